// Fisheye display through the player: the window shows the dewarped picture
// while a fisheye mode is set and the pictures carry the fisheye mark.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include <thread>

#include "fisheye.h"
#include "media_fixtures.h"
#include "test_support.h"
#include "video_surface.h"
#include "ydplay.h"

using namespace ydplay_test;
using yd::test::waitUntil;

namespace {

constexpr std::uint64_t kFisheyeT0 = 1700000000000000ull;

void feedOne(YdPlayPort port, const Bytes& f) {
  while (YdPlayInputNetFrame(port, f.data(), static_cast<std::uint32_t>(f.size())) == YDPLAY_E_OUTOFMEMORY)
    std::this_thread::yield();
}

// Share of pixels that differ clearly between two pictures of the same size.
double differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p(a.pixel(x, y)), q(b.pixel(x, y));
      n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60;
    }
  return double(n) / (a.width() * a.height());
}

TEST(PlayerFisheye, ModeChangesWhatIsDrawnAndOffRestoresIt) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  yd::test::TempDir dir;
  auto frames = videoClip(5, 12, 25, 1, 320, 240, kFisheyeT0, dir.path());
  ASSERT_EQ(frames.size(), 12u);
  for (auto& f : frames) f[39] |= 0x20;  // the fisheye mark, bit 13 of the flags at byte 38
  QWidget cell;
  cell.resize(480, 240);
  cell.show();
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  ASSERT_EQ(YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell.winId())), 0);
  YdPlayRenderActualProportion(port, YDPLAY_PROPORTION_PICTURE);
  YdPlayStartPlay(port);
  auto surface = [&] { return cell.findChild<ydplay::VideoSurface*>(); };
  std::size_t next = 0;
  // Feeds two pictures and returns the window once the second is drawn.
  auto show = [&] {
    const long before = surface() ? surface()->mailbox()->received() : 0;
    feedOne(port, frames[next++]);
    feedOne(port, frames[next++]);
    EXPECT_TRUE(waitUntil([&] { return surface() && surface()->showsLatestOf(before + 2); }));
    return cell.grab().toImage();
  };

  YdPlayFishControlInfo right{};
  right.mouse_control = 0;
  right.action = 1;
  right.x_or_speed = 1.0f;
  right.start = 1;
  EXPECT_EQ(YdPlayFishControl(port, &right), -1);  // no fisheye view yet

  const QImage plain = show();
  EXPECT_EQ(surface()->image().size(), QSize(320, 240));
  EXPECT_EQ(QColor(plain.pixel(20, 120)), QColor(Qt::black));  // bar beside the 4:3 picture

  EXPECT_EQ(YdPlayFishSetMode(port, 7), -1);
  ASSERT_EQ(YdPlayFishSetMode(port, FISHEYE_MODE_PTZ), 0);
  const QImage ptz = show();
  EXPECT_EQ(surface()->image().size(), QSize(480, 240));  // dewarped at the window's size
  EXPECT_GT(differing(plain, ptz), 0.3);

  // Half a turn shows another part of the circle.
  for (int i = 0; i < 18; ++i) ASSERT_EQ(YdPlayFishControl(port, &right), 0);
  const QImage turned = show();
  EXPECT_GT(differing(ptz, turned), 0.2);
  YdPlayFishControlInfo bad = right;
  bad.action = 12;
  EXPECT_EQ(YdPlayFishControl(port, &bad), -1);
  EXPECT_EQ(YdPlayFishControl(port, nullptr), -1);

  ASSERT_EQ(YdPlayFishSetMode(port, FISHEYE_MODE_OFF), 0);
  const QImage back = show();
  EXPECT_EQ(surface()->image().size(), QSize(320, 240));
  EXPECT_EQ(QColor(back.pixel(20, 120)), QColor(Qt::black));
  EXPECT_LT(differing(plain, back), 0.1);
  EXPECT_EQ(YdPlayFishControl(port, &right), -1);

  // A fisheye mode on pictures without the mark draws them plainly.
  for (auto& f : frames) f[39] &= ~0x20;
  ASSERT_EQ(YdPlayFishSetMode(port, FISHEYE_MODE_PANORAMA_360), 0);
  const QImage unmarked = show();
  EXPECT_EQ(surface()->image().size(), QSize(320, 240));
  EXPECT_LT(differing(plain, unmarked), 0.1);

  YdPlayStopPlay(port);
  YdPlayDestroyPlayInstance(port);
  EXPECT_EQ(YdPlayFishSetMode(port, FISHEYE_MODE_PTZ), -1);
}

}  // namespace
