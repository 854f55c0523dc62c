// Converts decoded pictures to RGB at the size they are drawn at: a window
// cell is usually far smaller than the picture, so converting the whole
// picture and letting the painter shrink it costs several times the decoding.
// One scaler belongs to one player's worker thread; it keeps its conversion
// context and a few picture buffers from frame to frame.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace ydplay {

struct BlendTable;
class FirstStep;

// A 4:2:0 picture in a buffer of its own: rows padded to 64 bytes and one
// spare row per plane, for the converters' whole-block reads and writes.
struct PlanarPicture {
  QSize size;
  std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
  int stride[4] = {0, 0, 0, 0};
  explicit PlanarPicture(const QSize& s);
  ~PlanarPicture();
  PlanarPicture(const PlanarPicture&) = delete;
  PlanarPicture& operator=(const PlanarPicture&) = delete;

 private:
  std::uint8_t* base_ = nullptr;
};

// A picture shrunk within its 4:2:0 format to the size it is drawn at, made
// RGB only where and when it is drawn: converted by the worker, each picture
// of a wall was written once more as RGB and copied again into the window,
// and the RGB pictures of sixteen cells crowded the decoders out of the cache.
// Copies share the planes; the scaler writes them again only once every copy
// is gone.
class YuvImage {
 public:
  YuvImage() = default;
  YuvImage(std::shared_ptr<const PlanarPicture> planes, const QSize& size, bool fullRange)
      : planes_(std::move(planes)), size_(size), fullRange_(fullRange) {}
  bool isNull() const { return !planes_; }
  QSize size() const { return planes_ ? size_ : QSize(); }
  bool fullRange() const { return fullRange_; }
  // The pixels of `part` (clipped to the picture) as RGB32 into `dst`, the
  // place of part's top left pixel in rows `dstStride` bytes apart. Nothing
  // outside the part is written.
  void convert(const QRect& part, std::uint8_t* dst, int dstStride) const;
  // The whole picture as an RGB32 image of its own.
  QImage toImage() const;

 private:
  std::shared_ptr<const PlanarPicture> planes_;
  QSize size_;
  bool fullRange_ = false;
};

// A conversion context kept for as long as it is asked for with the same
// sizes, formats and flags. sws_getCachedContext compares the request with
// the flags the context ended up with, and swscale adds flags of its own (full
// chroma for an RGB picture of odd width), so it made a new context, tables
// and all, for every picture of such a cell.
class ScaleContext {
 public:
  ScaleContext() = default;
  ~ScaleContext() { reset(); }
  ScaleContext(const ScaleContext&) = delete;
  ScaleContext& operator=(const ScaleContext&) = delete;
  // The context for the request, made when it differs from the last one; null
  // when swscale refuses it.
  SwsContext* get(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags);
  void reset();
  // Contexts made so far.
  std::size_t made() const { return made_; }

 private:
  SwsContext* ctx_ = nullptr;
  int key_[7] = {0, 0, 0, 0, 0, 0, 0};
  std::size_t made_ = 0;
};

class PictureScaler {
 public:
  PictureScaler();
  ~PictureScaler();
  PictureScaler(const PictureScaler&) = delete;
  PictureScaler& operator=(const PictureScaler&) = delete;

  // The part `source` of the picture (in picture pixels; empty or invalid for
  // the whole picture, clipped to it) as a size-`target` RGB32 image. The image
  // shares a buffer of the scaler's; the buffer is written again only once every
  // copy of the image is gone. Null when the frame cannot be converted.
  QImage scale(const AVFrame* frame, const QRect& source, const QSize& target);
  // The same picture before its conversion to RGB, where the shrink keeps
  // the picture's own format (a 4:2:0 picture shrunk to half or less each
  // way): its toImage() gives the bytes scale() gives. Null otherwise, or
  // when the frame cannot be shrunk.
  YuvImage shrinkPlanar(const AVFrame* frame, const QRect& source, const QSize& target);

  // The same shrink made while the picture is decoded, band by band as the
  // decoder finishes its rows, which are then still in the cache: read once
  // decoding ends, the decoded picture has mostly left it again.
  // expectBands asks for the next picture decoded at `source` and `target`
  // (the part and size the last one was drawn at; an empty target asks for
  // nothing and drops a picture begun). band() takes the decoder's report that
  // rows [y, y + height) of `picture` are final. takeBands gives the shrunk
  // picture when `frame` is that picture, every row of it came, and it is
  // drawn at the same part and size: the bytes shrinkPlanar gives. Null
  // otherwise; shrinkPlanar then does the whole shrink.
  void expectBands(const QRect& source, const QSize& target);
  void band(const AVFrame* picture, int y, int height);
  YuvImage takeBands(const AVFrame* frame, const QRect& source, const QSize& target);

  // The part of a w x h picture that `area` shows, aligned to whole chroma
  // samples of the pixel format so that the planes can be cut without copying.
  static QRect shownArea(int format, int width, int height, const QRect& area);

  // One row of a 4:2:0 picture as RGB32 (bytes B, G, R, 255): pixel x takes
  // chroma sample x / 2, BT.601 in limited (16..235) or full range. Every
  // picture shrunk within its own format ends here, a row at a time.
  static void rgbRow(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width, bool fullRange,
                     std::uint32_t* out);

  // Frees the conversion context and the buffers (the worker's end).
  void reset();

  // Picture buffers allocated so far, RGB and planar (any thread): a steady
  // stream at one size makes a few and then only reuses them.
  std::size_t buffersMade() const { return made_.load(std::memory_order_relaxed); }
  // Pictures takeBands gave so far (any thread).
  std::size_t bandedPictures() const { return banded_.load(std::memory_order_relaxed); }
  // Conversion contexts made so far (the worker's thread): one per road and
  // size, not one per picture.
  std::size_t contextsMade() const { return ctx_.made(); }

 private:
  struct Buffer;
  struct Cut;
  struct Bands;
  template <typename T>
  std::shared_ptr<T> take(std::vector<std::shared_ptr<T>>& pool, const QSize& size);
  static bool shrinkInTwoSteps(int format);
  static bool fits(const PlanarPicture* p, const QSize& size);
  static bool cut(const AVFrame* frame, const QRect& source, Cut& out);
  static bool cut(int format, int width, int height, const std::uint8_t* const data[], const int linesize[],
                  const QRect& source, Cut& out);
  // A shrink in two halves: its first step planned into `first`, then, once
  // every row of that step is made, the steps after it.
  bool startShrink(const std::uint8_t* const planes[4], const int strides[4], const QSize& source,
                   const QSize& target, PlanarPicture& result, FirstStep& first);
  bool endShrink(const FirstStep& first, const QSize& target, PlanarPicture& result);
  void dropBands();
  // The source planes shrunk into `out` (at least target's size).
  bool shrinkPlanes(const std::uint8_t* const planes[4], const int strides[4], const QSize& source,
                    const QSize& target, PlanarPicture& out);

  ScaleContext ctx_;
  // The shrinking road of 4:2:0 pictures: whole quarters and halvings, the
  // last of them taken straight to the target size, then the small
  // picture's rows converted to RGB.
  std::unique_ptr<PlanarPicture> small_;
  std::unique_ptr<PlanarPicture> halves_[2];  // whole steps before the shrink
  // The last whole step taken straight to the target size: one reduced row
  // and where each output sample blends it.
  std::vector<std::uint8_t> row_;
  std::unique_ptr<BlendTable> blend_[2];  // luma, chroma
  std::vector<std::shared_ptr<Buffer>> pool_;
  std::vector<std::shared_ptr<PlanarPicture>> planarPool_;  // pictures kept planar
  std::atomic<std::size_t> made_{0};
  std::atomic<std::size_t> banded_{0};
  std::unique_ptr<Bands> bands_;
};

}  // namespace ydplay
