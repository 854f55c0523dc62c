#include "yd_picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <libyuv.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "log.h"
#include "picture_encoders.h"

namespace yd_cloud {

namespace {

constexpr size_t kSpareBytes = 60;
constexpr size_t kHeadBytes = (sizeof(picture_buffer) + 63) & ~size_t(63);

uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Length of a UTF-8 text in UTF-16 code units.
size_t utf16_units(const std::string &s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

bool write_whole_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace

picture_buffer *picture_buffer::make(int32_t width, int32_t height, size_t *bytes) {
  if (width <= 0 || height <= 0) return nullptr;
  uint64_t luma = uint64_t(width) * uint64_t(height);
  uint64_t chroma = uint64_t((width + 1) / 2) * uint64_t((height + 1) / 2);
  uint64_t total = kHeadBytes + luma + 2 * chroma + kSpareBytes;
  if (bytes) *bytes = size_t(total);
  if (total > std::numeric_limits<size_t>::max() / 2) return nullptr;
  void *block = std::malloc(size_t(total));
  if (!block) return nullptr;
  auto *b = new (block) picture_buffer;
  uint8_t *pixels = static_cast<uint8_t *>(block) + kHeadBytes;
  b->y = pixels;
  b->u = pixels + luma;
  b->v = pixels + luma + chroma;
  b->width = width;
  b->height = height;
  b->y_stride = width;
  b->uv_stride = (width + 1) / 2;
  return b;
}

picture_buffer *picture_buffer::make_view(const picture_buffer &parent, int32_t x, int32_t y, int32_t width,
                                          int32_t height) {
  // Views start on even rows and columns so that they share whole chroma
  // samples, and stay inside the parent.
  x &= ~1;
  y &= ~1;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > parent.width || y + height > parent.height)
    return nullptr;
  void *block = std::malloc(sizeof(picture_buffer));
  if (!block) return nullptr;
  auto *b = new (block) picture_buffer;
  b->y = parent.y + ptrdiff_t(y) * parent.y_stride + x;
  b->u = parent.u + ptrdiff_t(y / 2) * parent.uv_stride + x / 2;
  b->v = parent.v + ptrdiff_t(y / 2) * parent.uv_stride + x / 2;
  b->y_stride = parent.y_stride;
  b->uv_stride = parent.uv_stride;
  b->width = width;
  b->height = height;
  return b;
}

void picture_buffer::release(picture_buffer *b) {
  if (!b) return;
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  b->~picture_buffer();
  std::free(b);
}

yd_picture::yd_picture(const AVFrame *frame, const yd_frame_header *header) {
  if (!frame || !header || !frame->data[0] || !frame->data[1]) return;
  size_t bytes = 0;
  picture_buffer *b = picture_buffer::make(frame->width, frame->height, &bytes);
  if (!b) {
    YDC_ERROR(play, "===yd_picture_new_failed, size:{}", bytes);
    return;
  }
  int w = frame->width, h = frame->height;
  int r;
  auto fmt = static_cast<AVPixelFormat>(frame->format);
  if (!frame->data[2]) {
    r = libyuv::NV12ToI420(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], b->y, b->y_stride,
                           b->u, b->uv_stride, b->v, b->uv_stride, w, h);
  } else if (fmt == AV_PIX_FMT_YUV422P || fmt == AV_PIX_FMT_YUVJ422P) {
    r = libyuv::I422ToI420(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                           frame->linesize[2], b->y, b->y_stride, b->u, b->uv_stride, b->v, b->uv_stride, w, h);
  } else if (fmt == AV_PIX_FMT_YUV444P || fmt == AV_PIX_FMT_YUVJ444P) {
    r = libyuv::I444ToI420(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                           frame->linesize[2], b->y, b->y_stride, b->u, b->uv_stride, b->v, b->uv_stride, w, h);
  } else {
    r = libyuv::I420Copy(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                         frame->linesize[2], b->y, b->y_stride, b->u, b->uv_stride, b->v, b->uv_stride, w, h);
  }
  if (r != 0) {
    picture_buffer::release(b);
    return;
  }
  buffer_ = b;
  kind = kind_decoded;
  absolute_time = header->absolute_time();
  time_stamp = header->time_stamp();
  frame_number = static_cast<int32_t>(header->sequence());
  frame_type = static_cast<char>(header->frame_type());
  fisheye = (header->video_flags() & yd_frame_header::video_flag_fisheye) ? 1 : 0;
}

yd_picture::yd_picture(const yd_picture &o)
    : absolute_time(o.absolute_time), time_stamp(o.time_stamp), frame_number(o.frame_number),
      frame_type(o.frame_type), fisheye(o.fisheye), kind(o.kind), buffer_(o.buffer_) {
  if (buffer_) buffer_->refs.fetch_add(1, std::memory_order_relaxed);
}

yd_picture::yd_picture(yd_picture &&o) noexcept
    : absolute_time(o.absolute_time), time_stamp(o.time_stamp), frame_number(o.frame_number),
      frame_type(o.frame_type), fisheye(o.fisheye), kind(o.kind), buffer_(o.buffer_) {
  o.buffer_ = nullptr;
  o.clear_fields();
}

yd_picture &yd_picture::operator=(const yd_picture &o) {
  if (this == &o) return *this;
  yd_picture copy(o);
  *this = std::move(copy);
  return *this;
}

yd_picture &yd_picture::operator=(yd_picture &&o) noexcept {
  if (this == &o) return *this;
  release();
  absolute_time = o.absolute_time;
  time_stamp = o.time_stamp;
  frame_number = o.frame_number;
  frame_type = o.frame_type;
  fisheye = o.fisheye;
  kind = o.kind;
  buffer_ = o.buffer_;
  o.buffer_ = nullptr;
  o.clear_fields();
  return *this;
}

yd_picture::~yd_picture() { picture_buffer::release(buffer_); }

void yd_picture::clear_fields() {
  absolute_time = 0;
  time_stamp = 0;
  frame_number = 0;
  frame_type = 0;
  fisheye = 0;
  kind = kind_empty;
}

void yd_picture::release() {
  picture_buffer::release(buffer_);
  buffer_ = nullptr;
  clear_fields();
}

yd_picture yd_picture::adopt(picture_buffer *buffer, int32_t kind) {
  yd_picture p;
  if (!buffer) return p;
  p.buffer_ = buffer;
  p.kind = kind;
  return p;
}

yd_picture make_cover_picture(const uint8_t *bytes, size_t length) {
  yd_picture none;
  // File header (14 bytes) and the 40-byte information header.
  if (!bytes || length < 54 || bytes[0] != 'B' || bytes[1] != 'M') return none;
  int32_t width = static_cast<int32_t>(le32(bytes + 18));
  int32_t height = static_cast<int32_t>(le32(bytes + 22));
  if (width == 0 || height == 0 || le16(bytes + 28) != 24 || le16(bytes + 26) == 0 || le32(bytes + 30) != 0)
    return none;
  // Sizes no picture can have are refused before any arithmetic on them;
  // any other size is bounded by the bytes given, checked below.
  if (width < 0 || height == std::numeric_limits<int32_t>::min()) return none;
  int32_t rows = height < 0 ? -height : height;
  uint64_t offset = le32(bytes + 10);
  uint64_t row_bytes = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  if (row_bytes > uint64_t(std::numeric_limits<int32_t>::max())) return none;
  if (offset < 54 || offset > length || row_bytes * uint64_t(rows) > length - offset) return none;
  picture_buffer *b = picture_buffer::make(width, rows);
  if (!b) return none;
  const uint8_t *pixels = bytes + offset;
  // A positive height stores the rows bottom-up: libyuv reads them upwards
  // when given the negative height, so the caller's bytes stay as they are.
  int r = libyuv::RGB24ToI420(pixels, int(row_bytes), b->y, b->y_stride, b->u, b->uv_stride, b->v, b->uv_stride,
                              width, height > 0 ? -rows : rows);
  if (r != 0) {
    picture_buffer::release(b);
    return none;
  }
  yd_picture p = yd_picture::adopt(b, yd_picture::kind_cover);
  p.frame_type = 'I';
  return p;
}

int32_t picture_format_from_path(const std::string &path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return picture_target::format_jpeg;
  std::string ext = path.substr(dot + 1);
  if (ext == "bmp") return picture_target::format_bmp;
  if (ext == "png") return picture_target::format_png;
  return picture_target::format_jpeg;
}

int32_t yd_picture::save(const picture_target &target, int32_t width, int32_t height) const {
  if (!buffer_ || buffer_->width <= 0 || buffer_->height <= 0) return -1;
  if (target.mode != picture_target::mode_file && target.mode != picture_target::mode_callback) return -1;
  if (target.mode == picture_target::mode_callback && !target.callback) return -1;
  image_encoder encode = gdiplus_instance().for_format(target.format);
  if (!encode) return -1;
  // A zero in either size keeps the picture's own size; only a scaled save
  // can fail on its size.
  bool scale = width != 0 && height != 0;
  if (scale && (width < 0 || height < 0)) return -1;
  int32_t out_w = scale ? width : buffer_->width;
  int32_t out_h = scale ? height : buffer_->height;
  uint64_t rgb_size = uint64_t(out_w) * uint64_t(out_h) * 3;
  if (rgb_size > std::numeric_limits<size_t>::max() / 4) return -7;
  auto *rgb = static_cast<uint8_t *>(std::calloc(size_t(rgb_size), 1));
  if (!rgb) return -7;
  int r;
  if (scale) {
    picture_buffer *scaled = picture_buffer::make(out_w, out_h);
    if (!scaled) {
      std::free(rgb);
      return -1;
    }
    r = libyuv::I420Scale(buffer_->y, buffer_->y_stride, buffer_->u, buffer_->uv_stride, buffer_->v,
                          buffer_->uv_stride, buffer_->width, buffer_->height, scaled->y, scaled->y_stride,
                          scaled->u, scaled->uv_stride, scaled->v, scaled->uv_stride, out_w, out_h,
                          libyuv::kFilterBox);
    if (r == 0)
      r = libyuv::I420ToRGB24(scaled->y, scaled->y_stride, scaled->u, scaled->uv_stride, scaled->v,
                              scaled->uv_stride, rgb, out_w * 3, out_w, out_h);
    picture_buffer::release(scaled);
  } else {
    r = libyuv::I420ToRGB24(buffer_->y, buffer_->y_stride, buffer_->u, buffer_->uv_stride, buffer_->v,
                            buffer_->uv_stride, rgb, out_w * 3, out_w, out_h);
  }
  std::vector<uint8_t> image;
  bool ok = r == 0 && encode(rgb, out_w, out_h, image);
  std::free(rgb);
  if (!ok) return -1;
  if (target.mode == picture_target::mode_file) {
    if (target.path.empty() || utf16_units(target.path) > 519) return -1;
    return write_whole_file(target.path, image) ? 0 : -1;
  }
  picture_callback_record record;
  record.value = target.value;
  record.bytes = image.data();
  record.count = static_cast<uint32_t>(image.size());
  target.callback(&record, target.user);
  return 0;
}

}  // namespace yd_cloud
