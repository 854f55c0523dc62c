// The widget a player draws into: a child that covers the window the caller
// gave (the caller's widget paints nothing over running video) and lets its
// mouse events through to it.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "picture_scaler.h"

class QPainter;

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

// The next picture of one surface, on its way from the player's worker to the
// GUI thread. A picture still waiting when the next one comes is replaced: it
// would have been painted over before it was seen. So a GUI thread that falls
// behind holds one waiting picture per surface, not a queue of them, and the
// buffers of replaced pictures go back to the worker's scaler at once (each
// picture past the scaler's few buffers is a fresh allocation whose pages fault
// in while the converter writes them, which cost more than the conversion).
class PictureMailbox {
 public:
  struct Picture {
    QImage image;
    QSize shown;
    int proportion = 0;
    std::vector<OverlayOp> overlays;
    // Instead of `image`: the picture still planar, made RGB as it is drawn.
    YuvImage planar;
  };
  // Any thread. True when the box was empty: the caller arranges for one
  // take() on the GUI thread. False when a waiting picture was replaced.
  bool put(Picture picture);
  // The waiting picture, if any; the box is empty afterwards.
  std::optional<Picture> take();
  // Pictures put so far, those of them replaced before they were taken, and
  // whether one waits now.
  long received() const;
  long replaced() const;
  bool waiting() const;

 private:
  mutable std::mutex m_;
  std::optional<Picture> waiting_;
  long received_ = 0;
  long replaced_ = 0;
};

class VideoSurface;

// Any thread: has the surface present the picture just put in its mailbox
// (call it when put() said the box was empty). The surfaces of all players
// share one posted event while it waits for the GUI thread, and while pictures
// keep coming the GUI thread presents them once per tick of its own, without
// being woken: a wall of 64 cells would otherwise wake the GUI thread, and make
// a system call to do so, for each of its 1600 pictures a second.
void deliverPicture(const QPointer<VideoSurface>& surface, const std::shared_ptr<PictureMailbox>& mailbox);

class VideoSurface : public QWidget {
 public:
  explicit VideoSurface(QWidget* parent);
  // GUI thread: the next picture and its presentation. The picture (`image`,
  // or `planar` when set) is the shown part, already at the size it is drawn
  // at (any other size is scaled); `shown` is that part's size in picture
  // pixels, which the proportion follows.
  void present(PictureMailbox::Picture picture);
  // The picture shown, as RGB (a planar one converted on the first call).
  const QImage& image() const;
  // Paints that wrote a planar picture straight into the window's buffer,
  // and those that drew it as an image.
  int directPaints() const { return directPaints_; }
  int imagePaints() const { return imagePaints_; }
  const QSize& shownSize() const { return shown_; }
  int presented() const { return presented_; }

  // The surface's size, packed (width << 32 | height), readable from the
  // player's worker while the GUI thread resizes the surface.
  using SizeCell = std::shared_ptr<std::atomic<std::uint64_t>>;
  const SizeCell& sizeCell() const { return size_; }
  // The box the player's worker puts this surface's pictures in; it outlives
  // the surface while the worker holds it.
  const std::shared_ptr<PictureMailbox>& mailbox() const { return mailbox_; }
  // GUI thread: presents the picture waiting in the mailbox, if any.
  void presentWaiting();
  // At least `n` pictures came to this surface and the latest is the one it
  // shows (any before it was shown or replaced).
  bool showsLatestOf(long n) const { return mailbox_->received() >= n && !mailbox_->waiting(); }
  static QSize unpack(std::uint64_t packed) {
    return QSize(static_cast<int>(packed >> 32), static_cast<int>(packed & 0xffffffffu));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void storeSize();
  bool paintDirect(QPainter& painter, const QRect& target, const QRegion& region);

  SizeCell size_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<PictureMailbox> mailbox_ = std::make_shared<PictureMailbox>();
  mutable QImage image_;
  YuvImage planar_;
  QSize shown_;
  int proportion_ = 0;
  int presented_ = 0;
  int directPaints_ = 0;
  int imagePaints_ = 0;
  std::vector<OverlayOp> overlays_;
};

}  // namespace ydplay
