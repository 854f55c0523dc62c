#pragma once
// Stand-in for the window and display calls the cloud library's renderers
// make (window rectangle and visibility, monitors, copying a finished back
// buffer onto the window through its clipper). A window handle is a
// `yd_cloud_window` record of the caller's: a memory window (the caller's
// pixel buffer) or an X11 window. No Qt here.

#include <cstdint>
#include <vector>

namespace ddraw {

struct rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const rect &o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const rect &o) const { return !(*this == o); }
};
bool intersects(const rect &a, const rect &b);
rect intersection(const rect &a, const rect &b);

struct monitor {
  int32_t id = 0;
  rect area;  // screen coordinates
};
// The displays windows are shown on: by default one large enough for any
// window; tests set several.
std::vector<monitor> monitors();
void set_monitors(const std::vector<monitor> &list);

bool window_valid(const void *handle);
bool window_visible(const void *handle);
// The window's rectangle in screen coordinates.
bool window_rect(const void *handle, rect &out);
// Copies a window-sized top-down 0xAARRGGBB picture onto the window, only
// the part that lies inside `clip` (screen coordinates).
bool window_present(const void *handle, const uint32_t *pixels, int32_t width, int32_t height, int32_t stride,
                    const rect &clip);

}  // namespace ddraw
