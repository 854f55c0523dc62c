#pragma once
// Video output of a stream's window: the renderer interface with its overlay
// drawing (for the caller's draw callback), and the renderer that copies each
// picture into a video surface, stretches it into a window-sized back buffer
// with black bands, lets the caller draw overlays, and copies the back
// buffer onto the window, once per monitor the window lies on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "window_surface.h"
#include "yd_picture.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace yd_cloud {

class render_target;

// Handed to the caller's draw callback: `context` is the drawing context on
// the back buffer (a cairo context here), then the video area.
struct draw_callback_info {
  void *context = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
  uint8_t reserved[104] = {};
};
static_assert(sizeof(draw_callback_info) == 128, "draw callback record");

using draw_callback = void (*)(draw_callback_info *info, void *user);

enum : int32_t { proportion_full = 0, proportion_picture = 1, proportion_4_3 = 2, proportion_16_9 = 3 };

// Computes the source rectangle (crop) and where in `window` it is drawn
// (proportion), as the renderers do.
struct crop_margins {
  bool on = false;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
ddraw::rect source_rect(int32_t video_width, int32_t video_height, const crop_margins &crop);
ddraw::rect destination_rect(const ddraw::rect &window, const ddraw::rect &source, int32_t proportion);

struct overlay_picture_slot {
  std::vector<uint8_t> bytes;
  cairo_surface_t *image = nullptr;  // made at first draw
  bool loaded = false;
};

class video_base {
public:
  static constexpr int32_t kind_ddraw = 1;
  static constexpr int32_t kind_fisheye = 4;
  static constexpr int32_t not_supported = -17;
  static constexpr int picture_slots = 24;  // ids 1..23

  video_base(int32_t kind, render_target *owner, void *window, const char *name);
  virtual ~video_base();
  video_base(const video_base &) = delete;
  video_base &operator=(const video_base &) = delete;

  virtual int32_t render(const yd_picture &picture) = 0;
  virtual bool in_zoom() { return false; }
  virtual int32_t set_proportion(int32_t proportion);
  virtual int32_t set_color(const float *rgb);
  virtual int32_t draw_line(const float *lines, int32_t count);
  virtual int32_t draw_rect(const float *rects, int32_t count);
  virtual int32_t draw_solid_rect(const float *rects, int32_t count, float alpha);
  virtual int32_t draw_hollow_circle(const float *, int32_t) { return not_supported; }
  virtual int32_t draw_text(const char *text, const float *rect);
  virtual int32_t upload_picture_from_memory(const uint8_t *bytes, int32_t length);
  virtual int32_t delete_picture(int32_t id);
  virtual int32_t draw_picture(int32_t id, const float *rect, float alpha);

  int32_t kind() const { return kind_; }
  const std::string &name() const { return name_; }
  const std::string &log_prefix() const { return log_prefix_; }
  // Puts the stream's device id into the log prefix; an empty id or
  // "empty" changes nothing.
  void set_did(const std::string &did);
  int32_t proportion() const { return proportion_; }
  int32_t video_width() const { return video_width_; }
  int32_t video_height() const { return video_height_; }
  void set_crop(const crop_margins &c) { crop_ = c; }
  const crop_margins &crop() const { return crop_; }

  // The caller's drawing: moved from renderer to renderer with the window.
  draw_callback callback = nullptr;
  void *callback_user = nullptr;
  void take_over(video_base &from);

protected:
  // Publishes the drawing context on the back buffer for one callback.
  void run_draw_callback(uint32_t *pixels, int32_t width, int32_t height, int32_t stride, const ddraw::rect &area);

  int32_t kind_;
  render_target *owner_;
  void *window_;
  std::string name_;
  std::string log_prefix_;
  overlay_picture_slot slots_[picture_slots];
  cairo_t *graphics_ = nullptr;
  bool has_pen_ = false;
  uint32_t pen_color_ = 0xFF000000u;
  ddraw::rect area_;
  int32_t video_width_ = 0, video_height_ = 0;
  crop_margins crop_;
  int32_t proportion_ = proportion_full;

private:
  void free_slot(overlay_picture_slot &slot);
  int32_t stroke_quads(const float *quads, int32_t count, bool rectangles);
};

class video_ddraw : public video_base {
public:
  video_ddraw(render_target *owner, void *window);
  ~video_ddraw() override;

  // 0 drawn, 1 nothing drawn this time, 2 set-up failed.
  int32_t render(const yd_picture &picture) override;

  // Monitor states in use (tests).
  int active_monitors() const;

private:
  struct monitor_state {
    bool active = false;
    ddraw::rect window;  // the whole window, in this monitor's coordinates
    std::vector<uint32_t> back;  // window-sized
    int32_t back_width = 0, back_height = 0;
    std::vector<uint32_t> video;  // picture-sized
    int32_t video_width = 0, video_height = 0;
  };
  int32_t prepare(const yd_picture &picture);
  void release(monitor_state &s);

  std::vector<ddraw::monitor> monitors_;
  monitor_state states_[4];
  ddraw::rect last_window_;
};

}  // namespace yd_cloud
