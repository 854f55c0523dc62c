/*
 * Draws each picture of a stream into one or two windows, with either the plain renderer or the
 * fisheye one in each. A group's render takes the lock, cuts the picture at the split line when a
 * second window is in use, and passes the parts to the windows' render targets. A target compares
 * its mode with the picture's fisheye flag and replaces its renderer when the other kind is
 * needed, carrying the window's state across. Fisheye controls take the same lock, so a group's
 * render cannot swap the renderer while one is being handled.
 */
#include "render_group.h"

#include <algorithm>
#include <vector>

namespace yd_cloud {

// ------------------------------------------------------------ fisheye

video_fisheye::video_fisheye(render_target *owner, void *window)
    : video_base(kind_fisheye, owner, window, "video_fisheye") {
  // The library calls back through a plain function pointer, so the object travels as the user
  // pointer. The sink is a member, which keeps the address given to fishEyeInit valid for as long
  // as the handle exists.
  sink_.draw = &video_fisheye::draw_into_window;
  sink_.user = this;
  handle_ = fishEyeCreate();
  if (handle_) {
    FishEyeInit init{};
    init.window = &sink_;
    fishEyeInit(handle_, &init, fisheye_off);
  }
}

video_fisheye::~video_fisheye() {
  // Released in the destructor body, while the sink and work area that the library was given still
  // exist.
  if (handle_) fishEyeRealese(&handle_);
}

// The library's picture for the window's client area, drawn onto the window.
void video_fisheye::draw_into_window(void *user, const uint32_t *rgb, int width, int height, int stride_bytes) {
  auto *self = static_cast<video_fisheye *>(user);
  ddraw::rect where;
  if (!self->window_ || !ddraw::window_rect(self->window_, where)) return;
  // The client area is measured again here, since the window may have been resized after render
  // set the target. A picture of the old size is dropped, and the next render asks for the new
  // size.
  if (where.width() != width || where.height() != height) return;
  // The library's pixels carry no alpha; the window's are opaque.
  std::vector<uint32_t> opaque(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    // The stride counts bytes and may exceed the row's pixels, so rows are stepped through a byte
    // pointer. With a width of 640 and a stride of 2624, row 2 starts at byte 5248. The copy is
    // packed tightly, hence width * 4 when it is presented.
    const auto *row = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(rgb) + size_t(y) * size_t(stride_bytes));
    for (int x = 0; x < width; ++x) opaque[size_t(y) * size_t(width) + size_t(x)] = row[x] | 0xFF000000u;
  }
  ddraw::window_present(self->window_, opaque.data(), width, height, width * 4, where);
}

int32_t video_fisheye::render(const yd_picture &picture) {
  if (!handle_ || !window_ || !ddraw::window_visible(window_) || picture.width() <= 0 || picture.height() <= 0)
    return 1;
  video_width_ = picture.width();
  video_height_ = picture.height();
  // The constructor initialised the library with fisheye_off, the starting value of applied_mode_,
  // so only real changes of mode are sent. A change asked for while the window is hidden stays
  // pending, because the check above returns first.
  if (requested_mode != applied_mode_) {
    fishEyeSetMode(handle_, requested_mode);
    applied_mode_ = requested_mode;
  }
  const picture_buffer *pb = picture.buffer();
  source_ = FishEyeSource{};
  source_.format = FISHEYE_FORMAT_I420;
  source_.plane[0] = pb->y;
  source_.plane[1] = pb->u;
  source_.plane[2] = pb->v;
  const int32_t w = pb->width, h = pb->height;
  source_.width[0] = w;
  // Chroma planes have half the size in each direction: 1920x1080 luma gives 960x540, and an odd
  // size rounds down.
  source_.width[1] = source_.width[2] = w >> 1;
  source_.height[0] = h;
  source_.height[1] = source_.height[2] = h >> 1;
  source_.stride[0] = pb->y_stride;
  source_.stride[1] = source_.stride[2] = pb->uv_stride;
  ddraw::rect client;
  if (!ddraw::window_rect(window_, client)) return 1;
  target_ = FishEyeTarget{0, 0, float(client.width()), float(client.height())};
  fishEyeCorrect(handle_, &source_, work_, &target_);
  return 0;
}

uint8_t video_fisheye::control(const FishEyeControl &record) {
  return handle_ ? fishEyeUIControl(handle_, &record) : 0;
}

// ------------------------------------------------------------ one window

render_target::render_target(void *window, draw_callback callback, void *user) : window_(window) {
  // Without a window no renderer is made, and render answers 1. This is the state of a group's
  // second target when it has no second window.
  if (window_) {
    ddraw_ = std::make_unique<video_ddraw>(this, window_);
    ddraw_->callback = callback;
    ddraw_->callback_user = user;
  }
}

render_target::~render_target() = default;

void render_target::set_did(const std::string &did) {
  if (did.empty() || did == "empty") return;
  // Kept here as well as in the renderer, because render hands it to each renderer it makes later.
  did_ = did;
  if (ddraw_) ddraw_->set_did(did);
  if (fisheye_) fisheye_->set_did(did);
}

video_base *render_target::renderer() const {
  if (ddraw_) return ddraw_.get();
  return fisheye_.get();
}

int32_t render_target::render(const yd_picture &picture) {
  if (!window_) return 1;
  // Both conditions must hold, so an ordinary picture brings the plain renderer back even while a
  // fisheye mode is set.
  const bool fisheye_wanted = fisheye_mode != fisheye_off && picture.fisheye != 0;
  if (fisheye_wanted) {
    if (!fisheye_) {
      std::unique_ptr<video_fisheye> made;
      try {
        // The new renderer is complete before the old one is dropped. If making it throws, the old
        // one stays in place and a later picture tries again.
        made = std::make_unique<video_fisheye>(this, window_);
      } catch (...) {
        return 2;
      }
      // Callback, proportion and uploaded pictures go with the window; the
      // crop does not.
      made->set_did(did_);
      // Must come before the reset below, as it reads from the renderer that is about to go.
      if (ddraw_) made->take_over(*ddraw_);
      ddraw_.reset();
      fisheye_ = std::move(made);
    }
    // Passed on with each picture, so a changed mode takes effect at the next one without a new
    // renderer.
    fisheye_->requested_mode = fisheye_mode;
    return fisheye_->render(picture);
  }
  if (!ddraw_) {
    std::unique_ptr<video_ddraw> made;
    try {
      made = std::make_unique<video_ddraw>(this, window_);
    } catch (...) {
      return 2;
    }
    made->set_did(did_);
    if (fisheye_) made->take_over(*fisheye_);
    fisheye_.reset();
    ddraw_ = std::move(made);
  }
  return ddraw_->render(picture);
}

// ------------------------------------------------------------ split views

yd_picture make_split_view(const yd_picture &picture, int32_t percent, int part) {
  // Both parts are then the whole picture, so each window of a split shows all of it.
  if (picture.kind != yd_picture::kind_decoded || picture.empty()) return picture;
  const picture_buffer *pb = picture.buffer();
  const uint32_t h = static_cast<uint32_t>(pb->height);
  const uint32_t p = static_cast<uint32_t>(std::clamp(percent, 0, 100));
  // The line rounded up to a multiple of 8 rows (chroma rows stay whole),
  // but never past the picture.
  uint32_t d = ((h * p / 100) + 7) & ~7u;
  if (d > h) d = h & ~1u;
  const int32_t top = part == 0 ? 0 : static_cast<int32_t>(d);
  const int32_t rows = part == 0 ? static_cast<int32_t>(d) : static_cast<int32_t>(h - d);
  picture_buffer *view = picture_buffer::make_view(*pb, 0, top, pb->width, rows);
  // render_group::render skips an empty picture, so a view that could not be made leaves its
  // window alone.
  if (!view) return yd_picture();
  yd_picture out = yd_picture::adopt(view, yd_picture::kind_decoded);
  out.absolute_time = picture.absolute_time;
  out.time_stamp = picture.time_stamp;
  out.frame_number = picture.frame_number;
  out.frame_type = picture.frame_type;
  // Without this flag render_target would choose the plain renderer for the parts of a fisheye
  // picture.
  out.fisheye = picture.fisheye;
  return out;
}

// ------------------------------------------------------------ a stream's windows

render_group::render_group(void *window, draw_callback callback, void *user, void *second_window,
                           int32_t split_percent)
    : main_(window, callback, user), second_(second_window), has_second_(second_window != nullptr) {
  // Relies on has_second_, which the initialiser list has already set. The caller's draw callback
  // goes to the main window only.
  set_split_percent(split_percent);
}

void render_group::set_did(const std::string &did) {
  std::lock_guard<std::mutex> hold(lock_);
  main_.set_did(did);
  second_.set_did(did);
}

void render_group::set_split_percent(int32_t percent) {
  split_percent_ = has_second_ ? std::clamp(percent, 0, 100) : 100;
}

int32_t render_group::render(const yd_picture &picture) {
  std::lock_guard<std::mutex> lock(lock_);
  // Lets drawing_here tell a draw callback that its own thread already holds the lock, which is
  // not recursive and must not be taken again. It is cleared below before the lock is released.
  drawing_thread_.store(std::this_thread::get_id());
  int32_t result;
  if (split_percent_ == 100 || !has_second_) {
    result = main_.render(picture);
  } else {
    // Each window draws its own part whatever the other did: a hidden or
    // minimised main window must not freeze the second, and a part of no
    // rows (the line at 0 % or rounded to the bottom) leaves its window as
    // it is rather than counting as a failure.
    const yd_picture top = make_split_view(picture, split_percent_, 0);
    const yd_picture bottom = make_split_view(picture, split_percent_, 1);
    const int32_t main_result = top.empty() ? 1 : main_.render(top);
    const int32_t second_result = bottom.empty() ? 1 : second_.render(bottom);
    // One drawn part is enough for 0. If neither drew, the main window's code is told, unless its
    // part was empty: an empty top and a second result of 2 give 2.
    if (main_result == 0 || second_result == 0)
      result = 0;
    else
      result = top.empty() ? second_result : main_result;
  }
  drawing_thread_.store(std::thread::id());
  return result;
}

int32_t render_group::fisheye_control(const FishEyeControl &record) {
  std::lock_guard<std::mutex> lock(lock_);
  video_fisheye *main_fisheye = main_.fisheye_renderer();
  // The library's 1 becomes 0 and its 0 becomes -1. The second window is asked only after the main
  // one accepted, and its answer then decides the result.
  int32_t result = main_fisheye && main_fisheye->has_handle() ? int32_t(main_fisheye->control(record)) - 1 : -1;
  if (result == 0 && has_second_) {
    video_fisheye *second_fisheye = second_.fisheye_renderer();
    result = second_fisheye && second_fisheye->has_handle() ? int32_t(second_fisheye->control(record)) - 1 : -1;
  }
  return result;
}

}  // namespace yd_cloud
