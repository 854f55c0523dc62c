/*
 * Checks the fisheye correction by painting a synthetic lens picture in which colour stands for
 * direction and then reading back which colour lands on which output pixel. The picture goes in
 * through fishEyeCorrect, the result comes out through the window's draw callback into a copy, and
 * the tests look up single pixels of that copy. Control calls draw nothing themselves: they change
 * the view held behind the handle, and the next correction shows it. Each test starts with a new
 * handle in the off mode, so a mode has to be set before a corrected view can be expected.
 */
#include "fisheye.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Yuv {
  std::uint8_t y, u, v;
};
// Four sectors of azimuth, each centred on a multiple of 90 degrees, and a
// white disc within 20 degrees of the lens axis.
const Yuv kSector[4] = {{82, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};
const Yuv kWhite = {235, 128, 128};

// Keeps the last picture drawn and counts all draws, so a test can tell a refused correction from
// one that drew the same picture again. at() does not check its bounds; x and y must lie within
// the last drawn size.
struct Drawn {
  std::vector<std::uint32_t> rgb;
  int w = 0, h = 0, calls = 0;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * w + x]; }
};

// The window's draw callback; user is the Drawn that the fixture registered. The stride is in
// bytes, so y * stride / 4 is the row's start in pixels. Rows are stored without padding, which
// lets at() index by width alone.
void drawInto(void* user, const std::uint32_t* rgb, int w, int h, int stride) {
  auto* d = static_cast<Drawn*>(user);
  d->w = w, d->h = h, ++d->calls;
  d->rgb.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) std::memcpy(&d->rgb[static_cast<std::size_t>(y) * w], rgb + y * stride / 4, w * 4);
}

// The same conversion the library documents (BT.601 limited range), to name
// the expected colours.
std::uint32_t rgbOf(const Yuv& c) {
  // Clamping matters even for the test's own colours: sector 0 gives a red of (66 * 298 + 409 *
  // 112 + 128) >> 8 = 256, which would spill into the alpha byte if it were not held to 255.
  auto cl = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  const int C = (c.y - 16) * 298, D = c.u - 128, E = c.v - 128;
  return 0xff000000u | (cl((C + 409 * E + 128) >> 8) << 16) | (cl((C - 100 * D - 208 * E + 128) >> 8) << 8) |
         cl((C + 516 * D + 128) >> 8);
}

// Maps an output pixel back to a direction: 0 to 3 for the sectors, 4 for the white disc, -1 for
// anything else. The match is exact, so a pixel blended across a border, or one outside the
// circle, belongs to no sector.
int sectorOf(std::uint32_t rgb) {
  for (int k = 0; k < 4; ++k)
    if (rgb == rgbOf(kSector[k])) return k;
  if (rgb == rgbOf(kWhite)) return 4;
  return -1;
}

// An equidistant fisheye picture (180 degrees across the circle) of the pattern.
struct Picture {
  // The chroma rows are 8 bytes longer than their picture, so code that steps by width instead of
  // stride would shear the colours and fail the sector checks.
  int w, h, uvStride;
  std::vector<std::uint8_t> Y, U, V;
  FishEyeSource source{};
  Picture(int width, int height) : w(width), h(height), uvStride(width / 2 + 8) {
    // Starts from black, luma 16 with neutral chroma 128, which is what stays outside the circle.
    Y.assign(static_cast<std::size_t>(w) * h, 16);
    U.assign(static_cast<std::size_t>(uvStride) * h / 2, 128);
    V = U;
    const double cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) / 2.0;
    auto colourAt = [&](double x, double y, Yuv* out) {
      const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
      if (r > radius) return false;
      // The angle from the axis grows evenly with the distance from the centre and reaches 90
      // degrees at the rim.
      const double theta = 90.0 * r / radius;
      // Adding 45 degrees puts the middle of a sector, not its edge, on each multiple of 90. The
      // 720 makes the angle positive before fmod: straight up is -90, then -45, 675 and 315, which
      // is sector 3. Image rows grow downwards, so azimuth 90 is the bottom.
      double az = std::atan2(dy, dx) * 180 / kPi + 45.0;
      az = std::fmod(az + 720.0, 360.0);
      *out = theta < 20 ? kWhite : kSector[static_cast<int>(az / 90.0) % 4];
      return true;
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Yuv c;
        // Luma is sampled at the pixel's centre, hence the half. Chroma below is sampled at 2x +
        // 1, the middle of the two by two block it covers, so both planes put the borders in the
        // same place.
        if (colourAt(x + 0.5, y + 0.5, &c)) Y[y * w + x] = c.y;
      }
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x) {
        Yuv c;
        if (colourAt(2 * x + 1.0, 2 * y + 1.0, &c)) U[y * uvStride + x] = c.u, V[y * uvStride + x] = c.v;
      }
    source.format = FISHEYE_FORMAT_I420;
    // The source points into this object's own vectors. A copy of the Picture would still point at
    // the first one's planes, so it must stay in place while its source is in use.
    source.plane[0] = Y.data(), source.plane[1] = U.data(), source.plane[2] = V.data();
    source.width[0] = w, source.width[1] = source.width[2] = w / 2;
    source.height[0] = h, source.height[1] = source.height[2] = h / 2;
    source.stride[0] = w, source.stride[1] = source.stride[2] = uvStride;
  }
};

// Holds one handle with all it refers to. The window, the drawn copy and the work area are members
// because draws happen long after SetUp has returned.
class Fisheye : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = fishEyeCreate();
    ASSERT_NE(handle, nullptr);
    window.draw = drawInto;
    window.user = &drawn;
    FishEyeInit init{};
    init.window = &window;
    fishEyeInit(handle, &init, FISHEYE_MODE_OFF);
  }
  void TearDown() override {
    // Release takes the handle's address and has to clear it.
    fishEyeRealese(&handle);
    EXPECT_EQ(handle, nullptr);
  }
  // Draws at the given size with the origin at 0, 0. The callback has run by the time this
  // returns, so drawn can be checked on the next line.
  int correct(int w, int h) {
    FishEyeTarget t{0, 0, float(w), float(h)};
    return fishEyeCorrect(handle, &picture.source, work, &t);
  }
  // Sends a control of kind 0. The result is 1 when the control was accepted and 0 when it was
  // refused; a stop is an accepted control too.
  std::uint8_t ptz(int code, float speed, float zoom, bool start) {
    FishEyeControl c{};
    c.kind = 0, c.code = code, c.x_or_speed = speed, c.y_or_zoom = zoom, c.start = start ? 1 : 0;
    return fishEyeUIControl(handle, &c);
  }
  // Sends a control of kind 1, with the position in pixels of the drawn picture; only the wheel
  // uses delta.
  std::uint8_t mouse(int code, float x, float y, float delta = 0) {
    FishEyeControl c{};
    c.kind = 1, c.code = code, c.x_or_speed = x, c.y_or_zoom = y, c.mouse_delta = delta;
    return fishEyeUIControl(handle, &c);
  }
  fisheye::ViewState view() {
    fisheye::ViewState s{};
    EXPECT_TRUE(fisheye::viewState(handle, &s));
    return s;
  }

  FishEyeHandle handle = nullptr;
  FishEyeWindow window{};
  Drawn drawn;
  // The circle has a radius of 120 around (160, 120), so 40 columns on either side stay black.
  Picture picture{320, 240};
  std::uint8_t work[FISHEYE_WORK_AREA_SIZE] = {};
};

TEST_F(Fisheye, PanoramaColumnsFollowTheAzimuthAndRowsTheAngleFromTheAxis) {
  struct Case {
    int mode;
    // The azimuth at column 0 and the degrees covered by the full width.
    double firstAzimuth, span;
  } cases[] = {{FISHEYE_MODE_PANORAMA_360, 0, 360}, {FISHEYE_MODE_PANORAMA_180, -90, 180}};
  for (const auto& c : cases) {
    ASSERT_EQ(fishEyeSetMode(handle, c.mode), 0);
    ASSERT_EQ(correct(720, 120), 0);
    ASSERT_EQ(drawn.w, 720);
    ASSERT_EQ(drawn.h, 120);
    // The range runs past both modes on purpose, and azimuths that fall off the picture are
    // skipped. For the 180 degree mode, azimuth 0 is column (0 + 90) / 180 * 720 = 360, and ten
    // degrees more is 40 columns on, so column 400 is looked at.
    for (int k = -4; k < 8; ++k) {
      const double az = k * 90.0;
      const double col = (az - c.firstAzimuth) / c.span * 720;
      if (col < 0 || col >= 720) continue;
      // A few degrees off the sector's centre, half way down: that sector.
      const int x = std::min(719, static_cast<int>(col + 720 * 10 / c.span));
      EXPECT_EQ(sectorOf(drawn.at(x, 60)), ((k % 4) + 4) % 4) << "mode " << c.mode << " azimuth " << az;
    }
    // The lowest rows look close to the axis: the white disc.
    EXPECT_EQ(sectorOf(drawn.at(360, 119)), 4) << "mode " << c.mode;
    EXPECT_NE(sectorOf(drawn.at(360, 0)), 4) << "mode " << c.mode;
  }
}

TEST_F(Fisheye, PtzViewShowsTheSectorItIsTurnedTo) {
  ASSERT_EQ(fishEyeSetMode(handle, FISHEYE_MODE_PTZ), 0);
  ASSERT_EQ(correct(200, 150), 0);
  EXPECT_EQ(sectorOf(drawn.at(100, 75)), 0);
  // Speed 10 from the caller arrives as 1.0: ten degrees a step.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(ptz(1 /*right*/, 1.0f, 0, true), 1);
  EXPECT_NEAR(view().pan_deg, 90.0, 1e-9);
  ASSERT_EQ(correct(200, 150), 0);
  EXPECT_EQ(sectorOf(drawn.at(100, 75)), 1);
  // A stop moves nothing.
  ASSERT_EQ(ptz(0 /*left*/, 1.0f, 0, false), 1);
  EXPECT_NEAR(view().pan_deg, 90.0, 1e-9);
  // 27 steps of ten degrees from 90 lead to -180, which is sector 2. The way there passes zero, so
  // this also covers a negative pan.
  for (int i = 0; i < 27; ++i) ASSERT_EQ(ptz(0 /*left*/, 1.0f, 0, true), 1);
  ASSERT_EQ(correct(200, 150), 0);
  EXPECT_EQ(sectorOf(drawn.at(100, 75)), 2);
  // Down turns towards the axis until the white disc fills the centre.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(ptz(3 /*down*/, 1.0f, 0, true), 1);
  ASSERT_EQ(correct(200, 150), 0);
  EXPECT_EQ(sectorOf(drawn.at(100, 75)), 4);

  // Four views a quarter turn apart.
  mouse(4, 0, 0);
  ASSERT_EQ(fishEyeSetMode(handle, FISHEYE_MODE_QUAD_PTZ), 0);
  ASSERT_EQ(correct(400, 300), 0);
  // The centres of the four 200 by 150 quarters; quarter q should look at azimuth q * 90.
  const int at[4][2] = {{100, 75}, {300, 75}, {100, 225}, {300, 225}};
  for (int q = 0; q < 4; ++q) EXPECT_EQ(sectorOf(drawn.at(at[q][0], at[q][1])), q) << "quadrant " << q;
}

TEST_F(Fisheye, ZoomNarrowsTheView) {
  ASSERT_EQ(fishEyeSetMode(handle, FISHEYE_MODE_PTZ), 0);
  // Counts the pixels of the middle row that show sector 0. The sector is a fixed 90 degrees of
  // azimuth, so a narrower view gives it more of the row, and the count measures zoom from the
  // picture alone.
  auto ownSectorShare = [&] {
    EXPECT_EQ(correct(200, 150), 0);
    int n = 0;
    for (int x = 0; x < 200; ++x) n += sectorOf(drawn.at(x, 75)) == 0;
    return n;
  };
  const int wide = ownSectorShare();
  const double fov = view().fov_deg;
  ASSERT_EQ(ptz(8 /*zoom in*/, 0.5f, 1.0f, true), 1);
  ASSERT_EQ(ptz(8, 0.5f, 1.0f, true), 1);
  EXPECT_LT(view().fov_deg, fov);
  const int narrow = ownSectorShare();
  // The start view must show some of the neighbouring sectors, or there would be no room for the
  // share to grow.
  EXPECT_LT(wide, 200);
  EXPECT_GT(narrow, wide);
  // The wheel zooms too, and zooming out comes back.
  const double before = view().fov_deg;
  ASSERT_EQ(mouse(1, 0, 0, 120), 1);
  EXPECT_LT(view().fov_deg, before);
  // Ten steps out outweigh the two steps and the wheel turn in, so the view ends wider than it
  // began and not just back at its start.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(ptz(9 /*zoom out*/, 0.5f, -1.0f, true), 1);
  EXPECT_GT(view().fov_deg, fov);
  EXPECT_LT(ownSectorShare(), wide);
}

TEST_F(Fisheye, MouseDragTurnsTheViewByTheFieldCrossed) {
  ASSERT_EQ(fishEyeSetMode(handle, FISHEYE_MODE_PTZ), 0);
  // The drag is judged against this picture's width of 200.
  ASSERT_EQ(correct(200, 150), 0);
  const auto v0 = view();
  ASSERT_EQ(mouse(0, 10, 10), 1);  // moving without a button does nothing
  EXPECT_EQ(view().pan_deg, v0.pan_deg);
  // Code 2 presses the button and code 3 releases it. Only moves between the two turn the view, by
  // the share of the width crossed: 100 of 200 pixels is half the field, 45 degrees at the
  // starting field of 90.
  ASSERT_EQ(mouse(2, 150, 75), 1);
  ASSERT_EQ(mouse(0, 50, 75), 1);  // half the width to the left: the view turns right by half the field
  EXPECT_NEAR(view().pan_deg, v0.pan_deg + v0.fov_deg / 2, 1e-6);
  ASSERT_EQ(mouse(3, 50, 75), 1);
  // The same way back after the release must leave the pan alone.
  ASSERT_EQ(mouse(0, 150, 75), 1);
  EXPECT_NEAR(view().pan_deg, v0.pan_deg + v0.fov_deg / 2, 1e-6);
  ASSERT_EQ(mouse(5, 0, 0), 1);  // double click: back to the start
  EXPECT_EQ(view().pan_deg, v0.pan_deg);
}

TEST_F(Fisheye, TableIsBuiltOncePerModeSizeAndView) {
  ASSERT_EQ(fishEyeSetMode(handle, FISHEYE_MODE_PANORAMA_360), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(correct(360, 90), 0);
  // Five pictures were drawn from one table. A turn, a new size and a new mode each cost one build
  // further down, however many pictures follow.
  EXPECT_EQ(view().table_builds, 1);
  EXPECT_EQ(drawn.calls, 5);
  ASSERT_EQ(ptz(1, 1.0f, 0, true), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(correct(360, 90), 0);
  EXPECT_EQ(view().table_builds, 2);
  ASSERT_EQ(correct(400, 90), 0);
  EXPECT_EQ(view().table_builds, 3);
  ASSERT_EQ(fishEyeSetMode(handle, FISHEYE_MODE_PTZ), 0);
  ASSERT_EQ(correct(400, 90), 0);
  ASSERT_EQ(correct(400, 90), 0);
  EXPECT_EQ(view().table_builds, 4);
  // Auto scan turns the view on every picture until it is stopped.
  ASSERT_EQ(ptz(10, 1.0f, 0, true), 1);
  const double pan = view().pan_deg;
  ASSERT_EQ(correct(400, 90), 0);
  ASSERT_EQ(correct(400, 90), 0);
  EXPECT_GT(view().pan_deg, pan);
  ASSERT_EQ(ptz(10, 1.0f, 0, false), 1);
  // Taken after the scan has stopped. The next picture may build nothing, so the last scanned
  // picture's table must already fit the pan at which the scan ended.
  const int builds = view().table_builds;
  ASSERT_EQ(correct(400, 90), 0);
  EXPECT_EQ(view().table_builds, builds);
}

TEST_F(Fisheye, OffAndOriginalDrawTheWholePictureScaled) {
  for (int mode : {int(FISHEYE_MODE_OFF), int(FISHEYE_MODE_ORIGINAL)}) {
    ASSERT_EQ(fishEyeSetMode(handle, mode), 0);
    ASSERT_EQ(correct(160, 120), 0);
    // The output is half the picture's size, so the circle has its centre at (80, 60) and a radius
    // of 60. Column 137 and row 117 lie about 57.5 from the centre, some 86 degrees off the axis
    // and just inside the rim.
    EXPECT_EQ(sectorOf(drawn.at(80, 60)), 4);                 // the centre
    EXPECT_EQ(sectorOf(drawn.at(137, 60)), 0);                // right rim: azimuth 0
    EXPECT_EQ(sectorOf(drawn.at(80, 117)), 1);                // bottom rim: azimuth 90
    EXPECT_EQ(drawn.at(2, 2), rgbOf({16, 128, 128}));         // outside the circle
  }
}

TEST_F(Fisheye, BadRecordsAndModesAreRefused) {
  ASSERT_EQ(fishEyeSetMode(handle, FISHEYE_MODE_PTZ), 0);
  // A refused mode must leave the current one in force.
  for (int mode : {-1, 5, 40, 42, 1000}) {
    EXPECT_EQ(fishEyeSetMode(handle, mode), -1) << mode;
    EXPECT_EQ(view().mode, FISHEYE_MODE_PTZ);
  }
  EXPECT_EQ(fishEyeSetMode(nullptr, FISHEYE_MODE_PTZ), -1);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Source {
    const char* what;
    // Spoils one field of a copy of a good source, so each refusal can only come from that field.
    // The copy shares the picture's planes.
    void (*spoil)(FishEyeSource&);
  } sources[] = {
      {"format", [](FishEyeSource& s) { s.format = 21; }},
      {"no U plane", [](FishEyeSource& s) { s.plane[1] = nullptr; }},
      {"zero width", [](FishEyeSource& s) { s.width[0] = 0; }},
      {"negative height", [](FishEyeSource& s) { s.height[0] = -4; }},
      {"short luma stride", [](FishEyeSource& s) { s.stride[0] = s.width[0] - 1; }},
      {"short chroma stride", [](FishEyeSource& s) { s.stride[1] = s.stride[2] = 10; }},
      {"small chroma planes", [](FishEyeSource& s) { s.height[1] = 3; }},
  };
  for (const auto& c : sources) {
    FishEyeSource s = picture.source;
    c.spoil(s);
    FishEyeTarget t{0, 0, 100, 100};
    EXPECT_EQ(fishEyeCorrect(handle, &s, work, &t), -1) << c.what;
  }
  // Zero, negative, not a number and far too large. The last two need their own checks, since
  // comparisons with NaN are false and 1e9 pixels cannot sensibly be allocated.
  const FishEyeTarget targets[] = {{0, 0, 0, 100}, {0, 0, 100, -1}, {0, 0, nan, 100}, {0, 0, 1e9f, 100}};
  for (const auto& t : targets) EXPECT_EQ(fishEyeCorrect(handle, &picture.source, work, &t), -1);
  // No correction in this test has succeeded up to here, so a single draw would mean that a
  // refused record still reached the window.
  EXPECT_EQ(drawn.calls, 0);

  EXPECT_EQ(ptz(11, 1, 0, true), 0);
  EXPECT_EQ(ptz(-1, 1, 0, true), 0);
  EXPECT_EQ(ptz(1, nan, 0, true), 0);
  EXPECT_EQ(ptz(1, -1, 0, true), 0);
  EXPECT_EQ(mouse(6, 0, 0), 0);
  EXPECT_EQ(mouse(0, nan, 0), 0);
  EXPECT_EQ(mouse(1, 0, 0, std::numeric_limits<float>::infinity()), 0);
  FishEyeControl other{};
  other.kind = 2;
  EXPECT_EQ(fishEyeUIControl(handle, &other), 0);
  EXPECT_EQ(fishEyeUIControl(handle, nullptr), 0);
  EXPECT_EQ(fishEyeUIControl(nullptr, &other), 0);
  // None of the refused controls may have moved the view: it still has its starting pan of 0 and
  // field of 90.
  const auto v = view();
  EXPECT_EQ(v.pan_deg, 0.0);
  EXPECT_EQ(v.fov_deg, 90.0);
  // There is no result to compare; the check is that both calls return. The fixture's own handle
  // is still released in TearDown.
  FishEyeHandle none = nullptr;
  fishEyeRealese(&none);
  fishEyeRealese(nullptr);
}

}  // namespace
