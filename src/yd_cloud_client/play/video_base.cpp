#include "video_base.h"

#include <cairo.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log.h"

namespace yd_cloud {

// ------------------------------------------------------------ geometry

ddraw::rect source_rect(int32_t video_width, int32_t video_height, const crop_margins &crop) {
  ddraw::rect r{0, 0, video_width, video_height};
  if (!crop.on) return r;
  int32_t w = video_width, h = video_height;
  if (crop.left > 0 && crop.left < w) {
    r.left = crop.left;
    w -= crop.left;
  }
  if (crop.right > 0 && crop.right < w) {
    r.right -= crop.right;
    w -= crop.right;
  }
  if (crop.top > 0 && crop.top < h) {
    r.top = crop.top;
    h -= crop.top;
  }
  if (crop.bottom > 0 && crop.bottom < h) {
    r.bottom -= crop.bottom;
    h -= crop.bottom;
  }
  return r;
}

ddraw::rect destination_rect(const ddraw::rect &window, const ddraw::rect &source, int32_t proportion) {
  ddraw::rect d = window;
  const int64_t W = source.width(), H = source.height(), w = window.width(), h = window.height();
  auto sides = [&](int64_t by) {
    d.left += static_cast<int32_t>(by);
    d.right -= static_cast<int32_t>(by);
  };
  auto ends = [&](int64_t by) {
    d.top += static_cast<int32_t>(by);
    d.bottom -= static_cast<int32_t>(by);
  };
  switch (proportion) {
    case proportion_picture:
      if (W <= 0 || H <= 0) break;
      if (H * w >= W * h)
        sides((w - W * h / H) / 2);
      else
        ends((h - H * w / W) / 2);
      break;
    case proportion_4_3:
      if (w * 3 >= h * 4)
        sides((w - h * 4 / 3) / 2);
      else
        ends((h - w * 3 / 4) / 2);
      break;
    case proportion_16_9:
      if (w * 9 >= h * 16)
        sides((w - h * 16 / 9) / 2);
      else
        ends((h - w * 9 / 16) / 2);
      break;
    default:
      break;
  }
  return d;
}

// ------------------------------------------------------------ base

video_base::video_base(int32_t kind, render_target *owner, void *window, const char *name)
    : kind_(kind), owner_(owner), window_(window), name_(name) {
  log_prefix_ = fmt::format("this:{}, did:{}, type:{}", static_cast<const void *>(this), "empty", name_);
  YDC_INFO(play, "[{}] create", log_prefix_);
}

void video_base::set_did(const std::string &did) {
  if (did.empty() || did == "empty") return;
  log_prefix_ = fmt::format("this:{}, did:{}, type:{}", static_cast<const void *>(this), did, name_);
}

video_base::~video_base() {
  for (int i = 1; i < picture_slots; ++i) free_slot(slots_[i]);
  YDC_INFO(play, "[{}] destroy", log_prefix_);
}

void video_base::free_slot(overlay_picture_slot &slot) {
  if (slot.image) cairo_surface_destroy(slot.image);
  slot.image = nullptr;
  slot.loaded = false;
  slot.bytes.clear();
  slot.bytes.shrink_to_fit();
}

void video_base::take_over(video_base &from) {
  callback = from.callback;
  callback_user = from.callback_user;
  proportion_ = from.proportion_;
  for (int i = 1; i < picture_slots; ++i) {
    free_slot(slots_[i]);
    std::swap(slots_[i].bytes, from.slots_[i].bytes);
    std::swap(slots_[i].image, from.slots_[i].image);
    std::swap(slots_[i].loaded, from.slots_[i].loaded);
  }
}

int32_t video_base::set_proportion(int32_t proportion) {
  proportion_ = proportion;
  return 0;
}

void video_base::run_draw_callback(uint32_t *pixels, int32_t width, int32_t height, int32_t stride,
                                   const ddraw::rect &area) {
  if (!callback) return;
  cairo_surface_t *surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(pixels),
                                                                 CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t *cr = cairo_create(surface);
  graphics_ = cr;
  has_pen_ = true;
  pen_color_ = 0xFF000000u;  // every frame starts with an opaque black pen
  area_ = area;
  draw_callback_info info;
  info.context = cr;
  info.width = area.width();
  info.height = area.height();
  info.left = area.left;
  info.top = area.top;
  callback(&info, callback_user);
  graphics_ = nullptr;
  has_pen_ = false;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

namespace {

void source_colour(cairo_t *cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

uint32_t byte_of(float f) { return static_cast<uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f); }

// The first UTF-16 code units of a UTF-8 text, as UTF-8 again. Bytes that
// do not form a character (cut or overlong sequences, surrogates, values
// past U+10FFFF) become U+FFFD each, as the caller's text would on a wide
// text conversion; cairo refuses such text and would leave the whole drawing
// context unusable for the rest of the frame.
std::string first_utf16_units(const char *text, size_t units) {
  static const char replacement[] = "\xEF\xBF\xBD";
  std::string out;
  size_t count = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    const unsigned char b = *p;
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    if (b < 0x80) {
      len = 1, cp = b;
    } else if ((b >> 5) == 6) {
      len = 2, cp = b & 0x1Fu, min = 0x80;
    } else if ((b >> 4) == 14) {
      len = 3, cp = b & 0x0Fu, min = 0x800;
    } else if ((b >> 3) == 30) {
      len = 4, cp = b & 0x07u, min = 0x10000;
    }
    size_t i = 1;
    for (; len > 1 && i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) break;
      cp = cp << 6 | (p[i] & 0x3Fu);
    }
    const bool valid = len > 0 && i == len && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    const size_t need = valid && cp >= 0x10000 ? 2 : 1;
    if (count + need > units) break;
    if (valid) {
      out.append(reinterpret_cast<const char *>(p), len);
      p += len;
    } else {
      out.append(replacement, 3);
      p += len > 1 ? i : 1;  // a cut sequence ends where it breaks
    }
    count += need;
  }
  return out;
}

struct png_reader {
  const uint8_t *at;
  size_t left;
};
cairo_status_t read_png(void *closure, unsigned char *data, unsigned int length) {
  auto *r = static_cast<png_reader *>(closure);
  if (length > r->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->at, length);
  r->at += length;
  r->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

// Overlay pictures: PNG, JPEG or 24-bit BMP bytes; null when none of them.
cairo_surface_t *decode_picture(const std::vector<uint8_t> &b) {
  static const uint8_t png_magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 8 && std::memcmp(b.data(), png_magic, 8) == 0) {
    png_reader r{b.data(), b.size()};
    cairo_surface_t *s = cairo_image_surface_create_from_png_stream(read_png, &r);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_destroy(s);
    return nullptr;
  }
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8) {
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    cairo_surface_t *s = nullptr;
    if (tj && tjDecompressHeader3(tj, b.data(), static_cast<unsigned long>(b.size()), &w, &h, &sub, &space) == 0 &&
        w > 0 && h > 0 && w <= 8192 && h <= 8192) {
      s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_surface_flush(s);
      if (tjDecompress2(tj, b.data(), static_cast<unsigned long>(b.size()), cairo_image_surface_get_data(s), w,
                        cairo_image_surface_get_stride(s), h, TJPF_BGRA, 0) != 0) {
        cairo_surface_destroy(s);
        s = nullptr;
      } else {
        cairo_surface_mark_dirty(s);
      }
    }
    if (tj) tjDestroy(tj);
    return s;
  }
  const yd_picture p = make_cover_picture(b.data(), b.size());
  if (p.empty()) return nullptr;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width(), p.height());
  cairo_surface_flush(s);
  const picture_buffer *pb = p.buffer();
  libyuv::I420ToARGB(pb->y, pb->y_stride, pb->u, pb->uv_stride, pb->v, pb->uv_stride, cairo_image_surface_get_data(s),
                     cairo_image_surface_get_stride(s), p.width(), p.height());
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

int32_t video_base::set_color(const float *rgb) {
  if (!has_pen_ || !rgb) return not_supported;
  pen_color_ = 0xFF000000u | byte_of(rgb[0]) << 16 | byte_of(rgb[1]) << 8 | byte_of(rgb[2]);
  return 0;
}

// Lines and outlines: one pixel wide in the pen's colour, on pixel centres.
int32_t video_base::stroke_quads(const float *quads, int32_t count, bool rectangles) {
  if (!graphics_ || !has_pen_) return not_supported;
  if (!quads || count <= 0) return 0;
  cairo_t *cr = graphics_;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  source_colour(cr, pen_color_);
  const double w = area_.width(), h = area_.height();
  for (int32_t i = 0; i < count; ++i) {
    const float *q = quads + 4 * i;
    const double x = std::floor(area_.left + q[0] * w) + 0.5, y = std::floor(area_.top + q[1] * h) + 0.5;
    if (rectangles) {
      cairo_rectangle(cr, x, y, std::floor((q[2] - q[0]) * w), std::floor((q[3] - q[1]) * h));
    } else {
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, std::floor(area_.left + q[2] * w) + 0.5, std::floor(area_.top + q[3] * h) + 0.5);
    }
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  return 0;
}

int32_t video_base::draw_line(const float *lines, int32_t count) { return stroke_quads(lines, count, false); }

int32_t video_base::draw_rect(const float *rects, int32_t count) { return stroke_quads(rects, count, true); }

int32_t video_base::draw_solid_rect(const float *rects, int32_t count, float alpha) {
  if (!graphics_ || !has_pen_) return not_supported;
  if (!rects || count <= 0) return 0;
  cairo_t *cr = graphics_;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  source_colour(cr, (pen_color_ & 0x00FFFFFFu) | byte_of(alpha) << 24);
  const double w = area_.width(), h = area_.height();
  for (int32_t i = 0; i < count; ++i) {
    const float *q = rects + 4 * i;
    cairo_rectangle(cr, std::floor(area_.left + q[0] * w), std::floor(area_.top + q[1] * h),
                    std::floor((q[2] - q[0]) * w), std::floor((q[3] - q[1]) * h));
  }
  cairo_fill(cr);
  cairo_restore(cr);
  return 0;
}

int32_t video_base::draw_text(const char *text, const float *rect) {
  if (!graphics_ || !text || !rect) return not_supported;
  double x, y, w, h;
  if (rect[0] < 1.1f) {
    x = area_.left + rect[0] * area_.width();
    y = area_.top + rect[1] * area_.height();
    w = (rect[2] - rect[0]) * area_.width();
    h = (rect[3] - rect[1]) * area_.height();
  } else {
    x = rect[0] + area_.left;
    y = rect[1] + area_.top;
    w = rect[2] - rect[0];
    h = rect[3] - rect[1];
  }
  // The text is laid out in the caller's box and cut at its edges, so that
  // a long text cannot run over the rest of the picture. A box without width
  // or height bounds nothing that way (a box of no size is a point).
  const std::string shown = first_utf16_units(text, 63);
  cairo_t *cr = graphics_;
  cairo_save(cr);
  if (w > 0 || h > 0) {
    const double big = 1e7;
    cairo_rectangle(cr, w > 0 ? x : -big, h > 0 ? y : -big, w > 0 ? w : 2 * big, h > 0 ? h : 2 * big);
    cairo_clip(cr);
  }
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 16);
  cairo_font_extents_t fe{};
  cairo_font_extents(cr, &fe);
  source_colour(cr, pen_color_);
  cairo_move_to(cr, x, y + fe.ascent);
  cairo_show_text(cr, shown.c_str());
  cairo_restore(cr);
  return 0;
}

int32_t video_base::upload_picture_from_memory(const uint8_t *bytes, int32_t length) {
  if (!bytes || length <= 0) return 0;
  for (int32_t id = 1; id < picture_slots; ++id) {
    overlay_picture_slot &slot = slots_[id];
    if (!slot.bytes.empty()) continue;
    try {
      slot.bytes.assign(bytes, bytes + length);
    } catch (const std::bad_alloc &) {
      return 0;
    }
    slot.loaded = false;
    return id;
  }
  return 0;
}

int32_t video_base::delete_picture(int32_t id) {
  if (id >= 1 && id < picture_slots) free_slot(slots_[id]);
  return 0;
}

int32_t video_base::draw_picture(int32_t id, const float *rect, float alpha) {
  if (!graphics_ || id < 1 || id >= picture_slots || !rect) return not_supported;
  overlay_picture_slot &slot = slots_[id];
  if (slot.bytes.empty()) return not_supported;
  if (!slot.loaded) {
    slot.image = decode_picture(slot.bytes);
    slot.loaded = true;
  }
  if (!slot.image) return 0;  // a picture that cannot be decoded draws nothing
  const double x = area_.left + rect[0] * area_.width(), y = area_.top + rect[1] * area_.height();
  const double w = (rect[2] - rect[0]) * area_.width(), h = (rect[3] - rect[1]) * area_.height();
  const int iw = cairo_image_surface_get_width(slot.image), ih = cairo_image_surface_get_height(slot.image);
  if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) return 0;
  cairo_t *cr = graphics_;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / iw, h / ih);
  cairo_set_source_surface(cr, slot.image, 0, 0);
  if (alpha == 1.0f)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0f, 1.0f));
  cairo_restore(cr);
  return 0;
}

// ------------------------------------------------------------ the window renderer

video_ddraw::video_ddraw(render_target *owner, void *window) : video_base(kind_ddraw, owner, window, "video_ddraw") {
  monitors_ = ddraw::monitors();
  while (monitors_.size() < 4) monitors_.push_back({-1, {}});
}

video_ddraw::~video_ddraw() {
  for (monitor_state &s : states_) release(s);
}

void video_ddraw::release(monitor_state &s) { s = monitor_state(); }

int video_ddraw::active_monitors() const {
  int n = 0;
  for (const monitor_state &s : states_) n += s.active ? 1 : 0;
  return n;
}

int32_t video_ddraw::prepare(const yd_picture &picture) {
  if (!window_ || !ddraw::window_visible(window_) || picture.width() <= 0 || picture.height() <= 0) return 1;
  ddraw::rect window;
  if (!ddraw::window_rect(window_, window) || window.empty()) return 1;
  if (window != last_window_) {
    for (int i = 0; i < 4; ++i) {
      monitor_state &s = states_[i];
      const ddraw::monitor &m = monitors_[size_t(i)];
      if (m.id < 0 || !ddraw::intersects(window, m.area)) {
        release(s);
        continue;
      }
      s.window = {window.left - m.area.left, window.top - m.area.top, window.right - m.area.left,
                  window.bottom - m.area.top};
      if (!s.active || s.back_width != window.width() || s.back_height != window.height()) {
        try {
          s.back.assign(size_t(window.width()) * size_t(window.height()), 0xFF000000u);
        } catch (const std::bad_alloc &) {
          release(s);
          return 2;
        }
        s.back_width = window.width();
        s.back_height = window.height();
        s.active = true;
      }
    }
  }
  for (monitor_state &s : states_) {
    if (!s.active) continue;
    if (s.video_width != picture.width() || s.video_height != picture.height()) {
      try {
        s.video.assign(size_t(picture.width()) * size_t(picture.height()), 0xFF000000u);
      } catch (const std::bad_alloc &) {
        release(s);
        return 2;
      }
      s.video_width = picture.width();
      s.video_height = picture.height();
    }
    video_width_ = picture.width();
    video_height_ = picture.height();
  }
  last_window_ = window;
  return 0;
}

int32_t video_ddraw::render(const yd_picture &picture) {
  const int32_t prepared = prepare(picture);
  if (prepared != 0) return prepared;
  const picture_buffer *pb = picture.buffer();
  for (int i = 0; i < 4; ++i) {
    monitor_state &s = states_[i];
    if (!s.active) continue;
    const int32_t vw = s.video_width, vh = s.video_height;
    if (libyuv::I420ToARGB(pb->y, pb->y_stride, pb->u, pb->uv_stride, pb->v, pb->uv_stride,
                           reinterpret_cast<uint8_t *>(s.video.data()), vw * 4, vw, vh) != 0)
      return 1;
    const ddraw::rect src = source_rect(vw, vh, crop_);
    const ddraw::rect dst = destination_rect(s.window, src, proportion_);
    // The video area in back-buffer pixels.
    const ddraw::rect area{dst.left - s.window.left, dst.top - s.window.top, dst.right - s.window.left,
                           dst.bottom - s.window.top};
    const int32_t bw = s.back_width, bh = s.back_height;
    if (dst != s.window) {
      for (int32_t y = 0; y < bh; ++y) {
        uint32_t *row = s.back.data() + size_t(y) * size_t(bw);
        if (y < area.top || y >= area.bottom) {
          std::fill(row, row + bw, 0xFF000000u);
        } else {
          std::fill(row, row + std::clamp(area.left, 0, bw), 0xFF000000u);
          std::fill(row + std::clamp(area.right, 0, bw), row + bw, 0xFF000000u);
        }
      }
    }
    if (!area.empty() && !src.empty()) {
      const uint8_t *from =
          reinterpret_cast<const uint8_t *>(s.video.data()) + (size_t(src.top) * size_t(vw) + size_t(src.left)) * 4;
      uint8_t *to = reinterpret_cast<uint8_t *>(s.back.data()) + (size_t(area.top) * size_t(bw) + size_t(area.left)) * 4;
      if (libyuv::ARGBScale(from, vw * 4, src.width(), src.height(), to, bw * 4, area.width(), area.height(),
                            libyuv::kFilterBilinear) != 0)
        return 1;
    }
    run_draw_callback(s.back.data(), bw, bh, bw * 4, area);
    if (!ddraw::window_present(window_, s.back.data(), bw, bh, bw * 4, monitors_[size_t(i)].area)) return 1;
  }
  return 0;
}

}  // namespace yd_cloud
