#pragma once
// The library's decoded video picture: a small descriptor over a shared,
// reference-counted I420 pixel buffer. Decoders make it, renderers draw it,
// snapshots save it; the pixels are never written after construction, so
// pictures pass between threads by reference.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "yd_frame_header.h"

struct AVFrame;

namespace yd_cloud {

// One allocation: this block, then (for buffers owning their pixels) the
// Y, U and V planes back to back and 60 spare bytes. Odd sizes round the
// chroma planes up: (width + 1) / 2 by (height + 1) / 2 samples.
struct picture_buffer {
  std::atomic<int32_t> refs{1};
  uint8_t *y = nullptr;
  uint8_t *u = nullptr;
  uint8_t *v = nullptr;
  int32_t y_stride = 0;
  int32_t uv_stride = 0;
  int32_t width = 0;
  int32_t height = 0;

  int32_t chroma_height() const { return (height + 1) / 2; }
  // A buffer that owns planes for `width` x `height`; null when the size is
  // not positive or the allocation fails. `bytes` gets the size asked for.
  static picture_buffer *make(int32_t width, int32_t height, size_t *bytes = nullptr);
  // A buffer without pixels pointing into `parent`'s planes (split views).
  static picture_buffer *make_view(const picture_buffer &parent, int32_t x, int32_t y, int32_t width,
                                   int32_t height);
  static void release(picture_buffer *b);
};

// Save target of `yd_picture::save`.
struct picture_callback_record {
  uint64_t value = 0;
  const uint8_t *bytes = nullptr;
  uint32_t count = 0;
  uint8_t reserved[260] = {};
};
using picture_callback = void (*)(picture_callback_record *record, void *user);

struct picture_target {
  enum : int32_t { mode_callback = 1, mode_file = 2 };
  enum : int32_t { format_bmp = 0, format_png = 1, format_jpeg = 2 };
  int32_t mode = mode_file;
  std::string path;                   // mode 2, UTF-8
  picture_callback callback = nullptr;  // mode 1
  void *user = nullptr;
  uint64_t value = 0;
  int32_t format = format_jpeg;
};

// "bmp" -> 0, "png" -> 1, anything else after the last '.' (or no '.') -> 2.
int32_t picture_format_from_path(const std::string &path);

class yd_picture {
public:
  enum : int32_t { kind_empty = 0, kind_decoded = 1, kind_cover = 8 };

  yd_picture() = default;
  // From a decoded frame (three-plane 4:2:0, NV12, or three-plane 4:2:2 and
  // 4:4:4, which are brought to 4:2:0); empty without frame, data or header.
  yd_picture(const AVFrame *frame, const yd_frame_header *header);
  yd_picture(const yd_picture &o);
  yd_picture(yd_picture &&o) noexcept;
  yd_picture &operator=(const yd_picture &o);
  yd_picture &operator=(yd_picture &&o) noexcept;
  ~yd_picture();

  // Drops this descriptor's reference and leaves it empty.
  void release();
  bool empty() const { return buffer_ == nullptr; }

  // Writes the picture as BMP, PNG or JPEG to a file or to the target's
  // callback, scaled to width x height when both are non-zero.
  // 0 done, -1 scaling, encoding or writing failed (or unknown mode), -7 no
  // memory for the RGB image.
  int32_t save(const picture_target &target, int32_t width, int32_t height) const;

  uint64_t absolute_time = 0;
  uint64_t time_stamp = 0;
  int32_t frame_number = 0;
  char frame_type = 0;
  uint8_t fisheye = 0;
  int32_t kind = kind_empty;

  const picture_buffer *buffer() const { return buffer_; }
  int32_t width() const { return buffer_ ? buffer_->width : 0; }
  int32_t height() const { return buffer_ ? buffer_->height : 0; }

  // Takes over a buffer with its one reference (views, tests).
  static yd_picture adopt(picture_buffer *buffer, int32_t kind);

private:
  void clear_fields();
  picture_buffer *buffer_ = nullptr;
};

// A cover picture from a 24-bit uncompressed BMP in memory, or an empty
// picture when the bytes are not one (or are shorter than they announce).
yd_picture make_cover_picture(const uint8_t *bytes, size_t length);

}  // namespace yd_cloud
