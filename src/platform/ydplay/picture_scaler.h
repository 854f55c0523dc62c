// Converts decoded pictures to RGB at the size they are drawn at: a window
// cell is usually far smaller than the picture, so converting the whole
// picture and letting the painter shrink it costs several times the decoding.
// One scaler belongs to one player's worker thread; it keeps its conversion
// context and a few picture buffers from frame to frame.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace ydplay {

class PictureScaler {
 public:
  PictureScaler() = default;
  ~PictureScaler();
  PictureScaler(const PictureScaler&) = delete;
  PictureScaler& operator=(const PictureScaler&) = delete;

  // The part `source` of the picture (in picture pixels; empty or invalid for
  // the whole picture, clipped to it) as a size-`target` RGB32 image. The image
  // shares a buffer of the scaler's; the buffer is written again only once every
  // copy of the image is gone. Null when the frame cannot be converted.
  QImage scale(const AVFrame* frame, const QRect& source, const QSize& target);

  // The part of a w x h picture that `area` shows, aligned to whole chroma
  // samples of the pixel format so that the planes can be cut without copying.
  static QRect shownArea(int format, int width, int height, const QRect& area);

  // Frees the conversion context and the buffers (the worker's end).
  void reset();

 private:
  struct Buffer;
  std::shared_ptr<Buffer> takeBuffer(const QSize& size);

  SwsContext* ctx_ = nullptr;
  std::vector<std::shared_ptr<Buffer>> pool_;
};

}  // namespace ydplay
