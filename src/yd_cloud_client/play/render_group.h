#pragma once
// One window's renderer (the window renderer, or the fisheye renderer while
// the window shows dewarped fisheye pictures) and a stream's group of a main
// window and an optional second window that shows the lower part of each
// picture.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "fisheye.h"
#include "video_base.h"

namespace yd_cloud {

constexpr int32_t fisheye_off = 41;

// Dewarps fisheye pictures through the fisheye library, which draws into the
// window itself.
class video_fisheye : public video_base {
public:
  video_fisheye(render_target *owner, void *window);
  ~video_fisheye() override;

  // 0 handed to the library, 1 nothing done.
  int32_t render(const yd_picture &picture) override;
  // The library's answer to a mouse or PTZ control: 1 accepted.
  uint8_t control(const FishEyeControl &record);

  bool has_handle() const { return handle_ != nullptr; }
  int32_t applied_mode() const { return applied_mode_; }
  int32_t requested_mode = fisheye_off;

private:
  static void draw_into_window(void *user, const uint32_t *rgb, int width, int height, int stride_bytes);

  FishEyeHandle handle_ = nullptr;
  int32_t applied_mode_ = fisheye_off;
  FishEyeWindow sink_{};
  FishEyeSource source_{};
  FishEyeTarget target_{};
  uint8_t work_[FISHEYE_WORK_AREA_SIZE] = {};
};

class render_target {
public:
  explicit render_target(void *window, draw_callback callback = nullptr, void *user = nullptr);
  ~render_target();
  render_target(const render_target &) = delete;
  render_target &operator=(const render_target &) = delete;

  // 1 without a window, 2 when a renderer could not be made, else the
  // renderer's result.
  int32_t render(const yd_picture &picture);

  void *window() const { return window_; }
  video_ddraw *ddraw_renderer() const { return ddraw_.get(); }
  video_fisheye *fisheye_renderer() const { return fisheye_.get(); }
  // The renderer the window has now (either kind), or null.
  video_base *renderer() const;
  int32_t fisheye_mode = fisheye_off;
  // The stream's device id, for the log prefix of the window's renderer and
  // of every one that replaces it.
  void set_did(const std::string &did);

private:
  void *window_;
  std::string did_ = "empty";
  std::unique_ptr<video_ddraw> ddraw_;
  std::unique_ptr<video_fisheye> fisheye_;
};

// The top (`part` 0) or bottom (`part` 1) view of a decoded picture split at
// `percent` of its height, the line rounded up to a multiple of 8 rows and
// kept inside the picture. Other kinds of picture come back whole.
yd_picture make_split_view(const yd_picture &picture, int32_t percent, int part);

class render_group {
public:
  render_group(void *window, draw_callback callback, void *user, void *second_window, int32_t split_percent);

  // Under the group's lock.
  int32_t render(const yd_picture &picture);
  // Mouse and PTZ controls of fisheye windows: 0 accepted, -1 otherwise.
  int32_t fisheye_control(const FishEyeControl &record);
  void set_split_percent(int32_t percent);
  // Both windows' renderers, under the group's lock.
  void set_did(const std::string &did);
  int32_t split_percent() const { return split_percent_; }
  bool has_second_window() const { return has_second_; }

  std::mutex &lock() { return lock_; }
  // Whether the calling thread is drawing for this group now (inside the
  // caller's draw callback, with the lock held).
  bool drawing_here() const { return drawing_thread_.load() == std::this_thread::get_id(); }
  render_target &main() { return main_; }
  render_target &second() { return second_; }

private:
  std::mutex lock_;
  std::atomic<std::thread::id> drawing_thread_{};
  render_target main_;
  render_target second_;
  bool has_second_;
  int32_t split_percent_;
};

}  // namespace yd_cloud
