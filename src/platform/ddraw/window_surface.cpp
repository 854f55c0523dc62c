#include "window_surface.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "window_record.h"

namespace ddraw {

namespace {

std::mutex monitors_lock;
std::vector<monitor> monitor_list = {{0, {-(1 << 20), -(1 << 20), 1 << 20, 1 << 20}}};

const yd_cloud_window *record(const void *handle) {
  const auto *w = static_cast<const yd_cloud_window *>(handle);
  if (!w || (w->kind != YD_CLOUD_WINDOW_MEMORY && w->kind != YD_CLOUD_WINDOW_X11)) return nullptr;
  return w;
}

bool x11_attributes(const yd_cloud_window *w, XWindowAttributes &a) {
  if (!w->display || !w->window) return false;
  auto *d = static_cast<Display *>(w->display);
  XLockDisplay(d);
  const bool ok = XGetWindowAttributes(d, static_cast<Window>(w->window), &a) != 0;
  XUnlockDisplay(d);
  return ok;
}

}  // namespace

bool intersects(const rect &a, const rect &b) { return !intersection(a, b).empty(); }

rect intersection(const rect &a, const rect &b) {
  rect r;
  r.left = std::max(a.left, b.left);
  r.top = std::max(a.top, b.top);
  r.right = std::min(a.right, b.right);
  r.bottom = std::min(a.bottom, b.bottom);
  return r;
}

std::vector<monitor> monitors() {
  std::lock_guard<std::mutex> lock(monitors_lock);
  return monitor_list;
}

void set_monitors(const std::vector<monitor> &list) {
  std::lock_guard<std::mutex> lock(monitors_lock);
  monitor_list = list;
}

bool window_valid(const void *handle) { return record(handle) != nullptr; }

bool window_visible(const void *handle) {
  const yd_cloud_window *w = record(handle);
  if (!w) return false;
  // The caller hides and shows a memory window while a render thread draws
  // into it: the flag is read with an atomic load, and what the caller set
  // before showing it again (its place, size and stride) is seen with it.
  if (w->kind == YD_CLOUD_WINDOW_MEMORY)
    return __atomic_load_n(&w->visible, __ATOMIC_ACQUIRE) != 0 && w->pixels != nullptr;
  XWindowAttributes a{};
  return x11_attributes(w, a) && a.map_state == IsViewable;
}

bool window_rect(const void *handle, rect &out) {
  const yd_cloud_window *w = record(handle);
  if (!w) return false;
  if (w->kind == YD_CLOUD_WINDOW_MEMORY) {
    out = {w->left, w->top, w->right, w->bottom};
    return true;
  }
  XWindowAttributes a{};
  if (!x11_attributes(w, a)) return false;
  auto *d = static_cast<Display *>(w->display);
  int x = 0, y = 0;
  Window child = 0;
  XLockDisplay(d);
  const bool ok = XTranslateCoordinates(d, static_cast<Window>(w->window), a.root, 0, 0, &x, &y, &child) != 0;
  XUnlockDisplay(d);
  if (!ok) return false;
  out = {x, y, x + a.width, y + a.height};
  return true;
}

bool window_present(const void *handle, const uint32_t *pixels, int32_t width, int32_t height, int32_t stride,
                    const rect &clip) {
  const yd_cloud_window *w = record(handle);
  rect where;
  if (!w || !pixels || !window_rect(handle, where)) return false;
  const rect part = intersection(intersection(where, clip), {where.left, where.top, where.left + width, where.top + height});
  if (part.empty()) return true;
  const int32_t x0 = part.left - where.left, y0 = part.top - where.top;
  if (w->kind == YD_CLOUD_WINDOW_MEMORY) {
    const int32_t ww = w->right - w->left, wh = w->bottom - w->top;
    auto *out = const_cast<yd_cloud_window *>(w);
    const int32_t cols = std::min(part.width(), ww - x0), rows = std::min(part.height(), wh - y0);
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(reinterpret_cast<uint8_t *>(out->pixels) + size_t(y0 + y) * size_t(w->stride) + size_t(x0) * 4,
                  reinterpret_cast<const uint8_t *>(pixels) + size_t(y0 + y) * size_t(stride) + size_t(x0) * 4,
                  size_t(std::max(cols, 0)) * 4);
    __atomic_add_fetch(&out->presented, 1, __ATOMIC_RELEASE);
    return true;
  }
  // The picture goes in the window's own visual and depth: a window of
  // another depth than the screen's (a 32-bit one with alpha) refuses an
  // image of the default depth with an X error, which ends the caller's
  // program unless it catches X errors.
  XWindowAttributes a{};
  if (!x11_attributes(w, a) || !a.visual || (a.depth != 24 && a.depth != 32)) return false;
  auto *d = static_cast<Display *>(w->display);
  XLockDisplay(d);
  XImage *image = XCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0,
                               reinterpret_cast<char *>(const_cast<uint32_t *>(pixels)), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, stride);
  bool ok = image != nullptr;
  if (ok) {
    GC gc = XCreateGC(d, static_cast<Window>(w->window), 0, nullptr);
    XPutImage(d, static_cast<Window>(w->window), gc, image, x0, y0, x0, y0, static_cast<unsigned>(part.width()),
              static_cast<unsigned>(part.height()));
    XFreeGC(d, gc);
    XFlush(d);
    image->data = nullptr;  // the pixels are the caller's
    XDestroyImage(image);
    __atomic_add_fetch(&const_cast<yd_cloud_window *>(w)->presented, 1, __ATOMIC_RELEASE);
  }
  XUnlockDisplay(d);
  return ok;
}

}  // namespace ddraw
