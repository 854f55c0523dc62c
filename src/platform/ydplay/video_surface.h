// The widget a player draws into: a child that covers the window the caller
// gave (the caller's widget paints nothing over running video) and lets its
// mouse events through to it.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

namespace ydplay {

// One overlay drawn over a frame; coordinates are fractions of the surface.
struct OverlayOp {
  enum Kind { Line, Rect, SolidRect, Circle, Text, Picture } kind = Rect;
  float v[4] = {0, 0, 0, 0};
  QColor colour = Qt::red;
  int line_width = 1;
  float alpha = 1.0f;
  QString text;
  QImage picture;
};

// Where a picture of size picture lands in a surface of size surface:
// proportion 0 fills the surface, 1 keeps the picture's proportion, 2 4:3,
// 3 16:9, each centred with bars on the free sides.
QRect targetRect(const QSize& surface, const QSize& picture, int proportion);

class VideoSurface : public QWidget {
 public:
  explicit VideoSurface(QWidget* parent);
  // GUI thread: the next picture and its presentation.
  void present(const QImage& image, const QRect& source, int proportion,
               std::vector<OverlayOp> overlays);
  const QImage& image() const { return image_; }
  int presented() const { return presented_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QImage image_;
  QRect source_;
  int proportion_ = 0;
  int presented_ = 0;
  std::vector<OverlayOp> overlays_;
};

}  // namespace ydplay
