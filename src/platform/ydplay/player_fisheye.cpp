// The player's fisheye views: the dewarping mode, its controls and the
// dewarped picture.
#include "player.h"

namespace ydplay {

// ---------------------------------------------------------------- Fisheye

int Player::setFisheyeMode(unsigned mode) {
  const auto m = static_cast<std::int32_t>(mode);
  if (mode > 0x7fffffffu || !fisheye::modeKnown(m)) return -1;
  std::lock_guard<std::mutex> lock(fisheyeMutex_);
  if (m == FISHEYE_MODE_OFF) {
    // Back to plain drawing; the next control has no view to move.
    fishEyeRealese(&fisheye_);
    fisheyeImage_ = QImage();
  } else {
    if (!fisheye_) {
      fisheye_ = fishEyeCreate();
      if (!fisheye_) return -1;
      fisheyeWindow_.draw = &Player::fisheyeDraw;
      fisheyeWindow_.user = this;
      FishEyeInit init{};
      init.window = &fisheyeWindow_;
      fishEyeInit(fisheye_, &init, FISHEYE_MODE_OFF);
    }
    fishEyeSetMode(fisheye_, m);
  }
  fisheyeMode_.store(mode);
  return 0;
}

int Player::fisheyeControl(const YdPlayFishControlInfo& info) {
  FishEyeControl c{};
  c.kind = info.mouse_control;
  c.code = info.action;
  c.x_or_speed = info.x_or_speed;
  c.y_or_zoom = info.y_or_zoom;
  if (info.mouse_control == 1)
    c.mouse_delta = info.mouse_delta;
  else
    c.start = info.start;
  std::lock_guard<std::mutex> lock(fisheyeMutex_);
  if (!fisheye_) return -1;
  return fishEyeUIControl(fisheye_, &c) == 1 ? 0 : -1;
}

void Player::fisheyeDraw(void* user, const std::uint32_t* rgb, int w, int h, int stride) {
  auto* self = static_cast<Player*>(user);
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    std::memcpy(image.scanLine(y), reinterpret_cast<const std::uint8_t*>(rgb) + std::size_t(y) * stride,
                std::size_t(w) * 4);
  self->fisheyeImage_ = std::move(image);
}

// The picture dewarped at the window's size, or a null image when it is to be
// drawn plainly: fisheye off, a picture without the fisheye mark, or one that
// is not I420.
QImage Player::dewarp(const AVFrame* f, const FrameHeader& h, const QSize& window) {
  if (fisheyeMode_.load() == FISHEYE_MODE_OFF || !(h.video_flags & kFisheyeFlag)) return QImage();
  if (f->format != AV_PIX_FMT_YUV420P && f->format != AV_PIX_FMT_YUVJ420P) return QImage();
  const QSize size = window.isEmpty() ? QSize(f->width, f->height) : window;
  FishEyeSource source{};
  source.format = FISHEYE_FORMAT_I420;
  for (int i = 0; i < 3; ++i) {
    source.plane[i] = f->data[i];
    source.width[i] = i ? f->width >> 1 : f->width;
    source.height[i] = i ? f->height >> 1 : f->height;
    source.stride[i] = f->linesize[i];
  }
  const FishEyeTarget target{0, 0, float(size.width()), float(size.height())};
  std::lock_guard<std::mutex> lock(fisheyeMutex_);
  if (!fisheye_) return QImage();
  fisheyeImage_ = QImage();
  if (fishEyeCorrect(fisheye_, &source, fisheyeWork_.data(), &target) != 0) return QImage();
  QImage out;
  out.swap(fisheyeImage_);
  return out;
}

}  // namespace ydplay
