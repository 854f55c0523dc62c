// Video output of a stream's windows: where a picture lands in the window
// (proportion, crop, bands), the split over two windows, the caller's
// overlays drawn on top, several monitors, the switch to the fisheye
// renderer and back, and moving pictures in an X11 window under Xvfb.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "render_group.h"
#include "video_base.h"
#include "xvfb_display.h"
#include "yd_cloud_window.h"

using namespace yd_cloud;

namespace {

// A decoded picture: rows [0, split) with luma y1, the rest with y2; chroma
// neutral unless given.
yd_picture picture(int w, int h, uint8_t y1, uint8_t y2 = 0, int split = -1, uint8_t u = 128, uint8_t v = 128,
                   bool fisheye = false) {
  picture_buffer *b = picture_buffer::make(w, h);
  if (split < 0) split = h;
  for (int y = 0; y < h; ++y) std::memset(b->y + size_t(y) * size_t(b->y_stride), y < split ? y1 : y2, size_t(w));
  for (int y = 0; y < b->chroma_height(); ++y) {
    std::memset(b->u + size_t(y) * size_t(b->uv_stride), u, size_t((w + 1) / 2));
    std::memset(b->v + size_t(y) * size_t(b->uv_stride), v, size_t((w + 1) / 2));
  }
  yd_picture p = yd_picture::adopt(b, yd_picture::kind_decoded);
  p.fisheye = fisheye ? 1 : 0;
  return p;
}

// Left half luma `left`, right half `right`.
yd_picture halves(int w, int h, uint8_t left, uint8_t right) {
  yd_picture p = picture(w, h, 0);
  auto *b = const_cast<picture_buffer *>(p.buffer());
  for (int y = 0; y < h; ++y) {
    std::memset(b->y + size_t(y) * size_t(b->y_stride), left, size_t(w / 2));
    std::memset(b->y + size_t(y) * size_t(b->y_stride) + w / 2, right, size_t(w - w / 2));
  }
  return p;
}

struct placed_window {
  placed_window(int w, int h, int left = 0, int top = 0) : pixels(size_t(w) * size_t(h), 0x12345678u) {
    rec.kind = YD_CLOUD_WINDOW_MEMORY;
    rec.visible = 1;
    rec.left = left;
    rec.top = top;
    rec.right = left + w;
    rec.bottom = top + h;
    rec.pixels = pixels.data();
    rec.stride = w * 4;
  }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(rec.right - rec.left) + size_t(x)]; }
  uint64_t presented() const { return __atomic_load_n(&rec.presented, __ATOMIC_ACQUIRE); }
  std::vector<uint32_t> pixels;
  yd_cloud_window rec{};
};

int red(uint32_t p) { return (p >> 16) & 0xFF; }
int green(uint32_t p) { return (p >> 8) & 0xFF; }
int blue(uint32_t p) { return p & 0xFF; }
bool is_opaque_black(uint32_t p) { return p == 0xFF000000u; }
bool is_light(uint32_t p) { return red(p) > 200 && green(p) > 200 && blue(p) > 200; }

}  // namespace

TEST(Renderer, DestinationFollowsTheProportion) {
  struct c {
    int W, H, w, h, proportion;
    ddraw::rect expected;
  };
  const c cases[] = {
      {1920, 1080, 800, 800, proportion_picture, {0, 175, 800, 625}},
      {1080, 1920, 800, 800, proportion_picture, {175, 0, 625, 800}},
      {1920, 1080, 800, 800, proportion_full, {0, 0, 800, 800}},
      {1920, 1080, 800, 800, 7, {0, 0, 800, 800}},
      {640, 480, 1000, 600, proportion_4_3, {100, 0, 900, 600}},
      {640, 480, 600, 1000, proportion_4_3, {0, 275, 600, 725}},
      {640, 480, 1000, 400, proportion_16_9, {144, 0, 856, 400}},
      {640, 480, 900, 900, proportion_16_9, {0, 197, 900, 703}},
  };
  for (const c &k : cases) {
    const ddraw::rect d = destination_rect({0, 0, k.w, k.h}, {0, 0, k.W, k.H}, k.proportion);
    EXPECT_EQ(d, k.expected) << k.W << "x" << k.H << " in " << k.w << "x" << k.h << " proportion " << k.proportion
                             << ": " << d.left << "," << d.top << "," << d.right << "," << d.bottom;
  }
}

TEST(Renderer, CropMarginsApplyOnlyWhileTheyFit) {
  struct c {
    crop_margins crop;
    ddraw::rect expected;
  };
  const c cases[] = {
      {{false, 10, 10, 10, 10}, {0, 0, 100, 50}},
      {{true, 10, 5, 20, 15}, {10, 5, 80, 35}},
      {{true, 0, -3, 0, 0}, {0, 0, 100, 50}},
      {{true, 100, 0, 0, 0}, {0, 0, 100, 50}},    // as wide as the picture: not applied
      {{true, 60, 0, 40, 0}, {60, 0, 100, 50}},   // the right margin no longer fits the 40 left
      {{true, 60, 0, 39, 0}, {60, 0, 61, 50}},
  };
  for (const c &k : cases) {
    const ddraw::rect s = source_rect(100, 50, k.crop);
    EXPECT_EQ(s, k.expected) << s.left << "," << s.top << "," << s.right << "," << s.bottom;
  }
}

TEST(Renderer, PictureLandsBetweenBlackBandsAndCropPicksThePart) {
  placed_window win(80, 80);
  render_target target(&win.rec);
  ASSERT_NE(target.ddraw_renderer(), nullptr);
  target.ddraw_renderer()->set_proportion(proportion_picture);
  // 64 x 36 (16:9) in 80 x 80: (80 - 45) / 2 = 17 rows off the top and
  // the bottom each, the picture in rows 17..62.
  ASSERT_EQ(target.render(picture(64, 36, 235)), 0);
  EXPECT_EQ(win.presented(), 1u);
  for (int y : {0, 16, 63, 79}) EXPECT_TRUE(is_opaque_black(win.at(40, y))) << y;
  for (int y : {17, 40, 62}) EXPECT_TRUE(is_light(win.at(40, y))) << y;

  // Left half white, right half black; crop away the left half: all dark.
  target.ddraw_renderer()->set_proportion(proportion_full);
  ASSERT_EQ(target.render(halves(64, 36, 235, 16)), 0);
  EXPECT_TRUE(is_light(win.at(10, 40)));
  EXPECT_LT(red(win.at(70, 40)), 40);
  crop_margins crop;
  crop.on = true;
  crop.left = 32;
  target.ddraw_renderer()->set_crop(crop);
  ASSERT_EQ(target.render(halves(64, 36, 235, 16)), 0);
  EXPECT_LT(red(win.at(10, 40)), 40);
  EXPECT_LT(red(win.at(70, 40)), 40);

  // Nothing drawn: hidden window, empty picture.
  win.rec.visible = 0;
  EXPECT_EQ(target.render(picture(64, 36, 235)), 1);
  win.rec.visible = 1;
  EXPECT_EQ(target.render(yd_picture()), 1);
  render_target none(nullptr);
  EXPECT_EQ(none.render(picture(8, 8, 100)), 1);
}

TEST(Renderer, SplitOverTwoWindows) {
  struct c {
    int height, percent, top, bottom;
  };
  const c cases[] = {{1080, 50, 544, 536}, {1080, 100, 1080, 0}, {720, 33, 240, 480}, {100, 99, 100, 0}, {100, 90, 96, 4}, {36, 0, 0, 36}};
  for (const c &k : cases) {
    const yd_picture p = picture(16, k.height, 100);
    const yd_picture top = make_split_view(p, k.percent, 0), bottom = make_split_view(p, k.percent, 1);
    EXPECT_EQ(top.height(), k.top) << k.height << " at " << k.percent;
    EXPECT_EQ(bottom.height(), k.bottom) << k.height << " at " << k.percent;
  }
  // The top 40 % white and the rest black, split at 40 %: 16 rows of 40 are
  // rounded up to 16; each window gets its own part.
  placed_window top(32, 32), bottom(32, 32);
  render_group group(&top.rec, nullptr, nullptr, &bottom.rec, 40);
  ASSERT_EQ(group.render(picture(32, 40, 235, 16, 16)), 0);
  EXPECT_TRUE(is_light(top.at(16, 16)));
  EXPECT_LT(red(bottom.at(16, 16)), 40);
  EXPECT_EQ(group.split_percent(), 40);
  group.set_split_percent(150);
  EXPECT_EQ(group.split_percent(), 100);
  render_group single(&top.rec, nullptr, nullptr, nullptr, 40);
  EXPECT_EQ(single.split_percent(), 100);
}

// Each window of a split draws its own part: neither a main window that
// cannot draw (hidden, minimised) nor a top part of no rows keeps the second
// window from showing its part.
TEST(Renderer, TheSecondWindowDrawsWhateverTheMainWindowDid) {
  struct c {
    const char *what;
    int percent;
    bool main_visible;
    bool main_drawn, second_drawn;
  };
  const c cases[] = {
      {"both windows showing", 50, true, true, true},
      {"the main window hidden", 50, false, false, true},
      {"the whole picture in the second window", 0, true, false, true},
      {"nothing left for the second window", 99, true, true, false},
  };
  for (const c &k : cases) {
    placed_window top(32, 32), bottom(32, 32);
    top.rec.visible = k.main_visible ? 1 : 0;
    render_group group(&top.rec, nullptr, nullptr, &bottom.rec, k.percent);
    const int32_t result = group.render(picture(32, 100, 235, 16, 50));
    EXPECT_EQ(result, k.main_drawn || k.second_drawn ? 0 : 1) << k.what;
    EXPECT_EQ(top.presented() > 0, k.main_drawn) << k.what;
    EXPECT_EQ(bottom.presented() > 0, k.second_drawn) << k.what;
    if (k.second_drawn) {
      // The bottom part (black) fills the second window; at 0 % it is the
      // whole picture, white rows above.
      EXPECT_LT(red(bottom.at(16, 30)), 40) << k.what;
      EXPECT_EQ(is_light(bottom.at(16, 1)), k.percent == 0) << k.what;
    }
  }
}

namespace {

struct overlay_run {
  std::function<void(video_base &, draw_callback_info &)> draw;
  video_base *renderer = nullptr;
  int calls = 0;
  draw_callback_info last{};
};

void on_draw(draw_callback_info *info, void *user) {
  auto *run = static_cast<overlay_run *>(user);
  ++run->calls;
  run->last = *info;
  if (run->draw) run->draw(*run->renderer, *info);
}

// A w x h PNG of one colour, made with cairo.
std::vector<uint8_t> png(int w, int h, double r, double g, double b) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t *cr = cairo_create(s);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> out;
  cairo_surface_write_to_png_stream(
      s,
      [](void *closure, const unsigned char *data, unsigned int length) {
        auto *o = static_cast<std::vector<uint8_t> *>(closure);
        o->insert(o->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(s);
  return out;
}

}  // namespace

TEST(Renderer, OverlaysAreDrawnOnTopDuringTheCallbackOnly) {
  placed_window win(100, 100);
  overlay_run run;
  render_target target(&win.rec, &on_draw, &run);
  video_ddraw *r = target.ddraw_renderer();
  run.renderer = r;
  const float red_rgb[3] = {1, 0, 0};
  EXPECT_EQ(r->set_color(red_rgb), video_base::not_supported) << "outside the callback";
  const float line[4] = {0, 0.5f, 1, 0.5f};
  EXPECT_EQ(r->draw_line(line, 1), video_base::not_supported);

  const std::vector<uint8_t> green_png = png(4, 4, 0, 1, 0);
  const int32_t pic = r->upload_picture_from_memory(green_png.data(), int32_t(green_png.size()));
  EXPECT_EQ(pic, 1);
  run.draw = [&](video_base &v, draw_callback_info &) {
    EXPECT_EQ(v.set_color(red_rgb), 0);
    EXPECT_EQ(v.draw_line(line, 1), 0);
    const float box[4] = {0.1f, 0.1f, 0.3f, 0.3f};
    EXPECT_EQ(v.draw_rect(box, 1), 0);
    const float solid[4] = {0.6f, 0.6f, 0.9f, 0.9f};
    EXPECT_EQ(v.draw_solid_rect(solid, 1, 0.5f), 0);
    const float at[4] = {0.0f, 0.7f, 0.5f, 0.9f};
    EXPECT_EQ(v.draw_picture(pic, at, 1.0f), 0);
    const float half[4] = {0.0f, 0.0f, 0.05f, 0.05f};
    EXPECT_EQ(v.draw_picture(pic, half, 0.5f), 0);
    EXPECT_EQ(v.draw_picture(9, at, 1.0f), video_base::not_supported) << "empty slot";
    EXPECT_EQ(v.draw_hollow_circle(nullptr, 0), video_base::not_supported);
    const float text_at[4] = {0.55f, 0.05f, 1.0f, 0.3f};
    EXPECT_EQ(v.draw_text("Hello", text_at), 0);
  };
  // A mid-grey picture: neither overlay colour.
  ASSERT_EQ(target.render(picture(50, 50, 126)), 0);
  EXPECT_EQ(run.calls, 1);
  EXPECT_EQ(run.last.width, 100);
  EXPECT_EQ(run.last.height, 100);
  EXPECT_NE(run.last.context, nullptr);
  const uint32_t grey = win.at(50, 20);
  const uint32_t on_line = win.at(20, 50);
  EXPECT_EQ(red(on_line), 255);
  EXPECT_EQ(green(on_line), 0);
  EXPECT_EQ(red(win.at(10, 20)), 255) << "the rectangle's left edge";
  EXPECT_EQ(win.at(20, 20), grey) << "inside the outline";
  const uint32_t blended = win.at(75, 75);
  EXPECT_NEAR(red(blended), (255 + red(grey)) / 2, 3);
  EXPECT_NEAR(green(blended), green(grey) / 2, 3);
  const uint32_t picture_px = win.at(20, 80);
  EXPECT_EQ(green(picture_px), 255);
  EXPECT_EQ(red(picture_px), 0);
  const uint32_t half_px = win.at(2, 2);
  EXPECT_NEAR(green(half_px), (255 + green(grey)) / 2, 3);
  // The text left some pen-coloured pixels in its box.
  int text_pixels = 0;
  for (int y = 5; y < 30; ++y)
    for (int x = 55; x < 100; ++x) text_pixels += red(win.at(x, y)) > 200 && green(win.at(x, y)) < 80 ? 1 : 0;
  EXPECT_GT(text_pixels, 10);

  // The next frame starts with a black pen again: nothing red without set_color.
  run.draw = [&](video_base &v, draw_callback_info &) { v.draw_line(line, 1); };
  ASSERT_EQ(target.render(picture(50, 50, 126)), 0);
  EXPECT_LT(red(win.at(20, 50)), 10);
}

// Text is laid out in the caller's box: what does not fit is cut at its
// edges, in both coordinate forms of the box; a side of no length bounds
// nothing.
TEST(Renderer, TextStaysInsideItsBox) {
  struct c {
    const char *name;
    float box[4];
    ddraw::rect pixels;  // the box in window pixels
  };
  const c cases[] = {
      {"narrow box in pixels", {10, 10, 40, 60}, {10, 10, 40, 60}},
      {"short box in pixels", {10, 10, 190, 16}, {10, 10, 190, 16}},
      {"narrow box in fractions", {0.05f, 0.1f, 0.2f, 0.6f}, {10, 10, 40, 60}},
      {"a box of no height bounds only the width", {10, 10, 40, 10}, {10, 0, 40, 100}},
      {"a box of no size is a point: nothing is cut", {10, 10, 10, 10}, {0, 0, 200, 100}},
  };
  for (const c &k : cases) {
    placed_window win(200, 100);
    overlay_run run;
    render_target target(&win.rec, &on_draw, &run);
    run.renderer = target.ddraw_renderer();
    const float red_rgb[3] = {1, 0, 0};
    run.draw = [&](video_base &v, draw_callback_info &) {
      EXPECT_EQ(v.set_color(red_rgb), 0);
      EXPECT_EQ(v.draw_text("WWWWWWWWWWWWWWWWWWWWWWWWWW", k.box), 0);
    };
    ASSERT_EQ(target.render(picture(50, 25, 126)), 0) << k.name;
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        const uint32_t p = win.at(x, y);
        if (red(p) < 200 || green(p) > 80) continue;
        const bool in = x >= k.pixels.left && x < k.pixels.right && y >= k.pixels.top && y < k.pixels.bottom;
        (in ? inside : outside) += 1;
      }
    EXPECT_GT(inside, 5) << k.name;
    EXPECT_EQ(outside, 0) << k.name;
  }
}

// A caller's text that is not valid UTF-8 is still drawn (broken bytes as
// replacement marks) and leaves the drawing context usable: the overlays
// drawn after it in the same callback, by us and by the caller on the
// context, still appear.
TEST(Renderer, BrokenUtf8TextSpoilsNoLaterOverlay) {
  const char *texts[] = {("ab\xFF" "cd"), "\xC3(", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"};
  for (const char *text : texts) {
    placed_window win(100, 100);
    overlay_run run;
    render_target target(&win.rec, &on_draw, &run);
    run.renderer = target.ddraw_renderer();
    const float red_rgb[3] = {1, 0, 0};
    const float line[4] = {0, 0.5f, 1, 0.5f};
    const float at[4] = {0.1f, 0.1f, 0.9f, 0.4f};
    run.draw = [&](video_base &v, draw_callback_info &info) {
      EXPECT_EQ(v.set_color(red_rgb), 0);
      EXPECT_EQ(v.draw_text(text, at), 0);
      EXPECT_EQ(v.draw_line(line, 1), 0);
      auto *cr = static_cast<cairo_t *>(info.context);
      cairo_set_source_rgb(cr, 0, 0, 1);
      cairo_rectangle(cr, 0, 80, 10, 10);
      cairo_fill(cr);
    };
    ASSERT_EQ(target.render(picture(50, 50, 126)), 0);
    EXPECT_EQ(red(win.at(50, 50)), 255) << "the line after the text " << testing::PrintToString(text);
    EXPECT_EQ(blue(win.at(5, 85)), 255) << "the caller's fill after the text " << testing::PrintToString(text);
  }
}

// At most 63 UTF-16 units of a text are drawn: a longer text ends where
// its first 63 end; a character outside the basic plane counts twice.
TEST(Renderer, TextIsCutAfterSixtyThreeUnits) {
  auto rightmost_red = [](const std::string &text) {
    placed_window win(1400, 30);
    overlay_run run;
    render_target target(&win.rec, &on_draw, &run);
    run.renderer = target.ddraw_renderer();
    const float red_rgb[3] = {1, 0, 0};
    const float box[4] = {2, 2, 1398, 28};
    run.draw = [&](video_base &v, draw_callback_info &) {
      v.set_color(red_rgb);
      v.draw_text(text.c_str(), box);
    };
    EXPECT_EQ(target.render(picture(20, 20, 16)), 0);
    int right = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 1400; ++x)
        if (red(win.at(x, y)) > 128 && green(win.at(x, y)) < 80) right = std::max(right, x);
    return right;
  };
  const std::string w63(63, 'W'), w62(62, 'W'), w61(61, 'W');
  const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600: two units
  const int full = rightmost_red(w63);
  ASSERT_GT(full, 100);
  EXPECT_EQ(rightmost_red(w63 + "WWWWWWW"), full);
  EXPECT_EQ(rightmost_red(w62 + smile), rightmost_red(w62)) << "no room for a pair";
  EXPECT_EQ(rightmost_red(w62 + "\xFF" "WWW"), rightmost_red(w62 + "\xEF\xBF\xBD")) << "a broken byte is one unit";
  EXPECT_EQ(rightmost_red(w61 + smile + "W"), rightmost_red(w61 + smile)) << "the pair fills the 63";
}

TEST(Renderer, TwentyThreePictureSlots) {
  placed_window win(10, 10);
  render_target target(&win.rec);
  video_ddraw *r = target.ddraw_renderer();
  const uint8_t bytes[4] = {1, 2, 3, 4};
  for (int id = 1; id <= 23; ++id) EXPECT_EQ(r->upload_picture_from_memory(bytes, 4), id);
  EXPECT_EQ(r->upload_picture_from_memory(bytes, 4), 0) << "the 24th";
  EXPECT_EQ(r->delete_picture(5), 0);
  EXPECT_EQ(r->delete_picture(0), 0);
  EXPECT_EQ(r->delete_picture(99), 0);
  EXPECT_EQ(r->upload_picture_from_memory(bytes, 4), 5);
  EXPECT_EQ(r->upload_picture_from_memory(nullptr, 4), 0);
}

TEST(Renderer, AWindowOverTwoMonitorsIsDrawnOnEach) {
  ddraw::set_monitors({{1, {0, 0, 50, 100}}, {2, {50, 0, 100, 100}}});
  placed_window win(60, 40, 20, 10);  // screen x 20..80: both monitors
  overlay_run run;
  render_target target(&win.rec, &on_draw, &run);
  ASSERT_EQ(target.render(picture(30, 20, 235)), 0);
  EXPECT_EQ(target.ddraw_renderer()->active_monitors(), 2);
  EXPECT_EQ(run.calls, 2) << "the callback runs once per monitor";
  EXPECT_TRUE(is_light(win.at(5, 20)));
  EXPECT_TRUE(is_light(win.at(55, 20)));
  EXPECT_EQ(win.presented(), 2u);
  // Moved onto the second monitor alone.
  win.rec.left = 60;
  win.rec.right = 120;
  ASSERT_EQ(target.render(picture(30, 20, 235)), 0);
  EXPECT_EQ(target.ddraw_renderer()->active_monitors(), 1);
  ddraw::set_monitors({{0, {-(1 << 20), -(1 << 20), 1 << 20, 1 << 20}}});
}

TEST(Renderer, FisheyePicturesSwitchTheWindowToTheDewarpingRenderer) {
  placed_window win(64, 64);
  overlay_run run;
  render_target target(&win.rec, &on_draw, &run);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  ASSERT_EQ(target.ddraw_renderer()->upload_picture_from_memory(bytes, 4), 1);
  target.ddraw_renderer()->set_proportion(proportion_picture);
  crop_margins crop;
  crop.on = true;
  crop.left = 4;
  target.ddraw_renderer()->set_crop(crop);

  // A mode set, but pictures without the fisheye flag: the window renderer stays.
  target.fisheye_mode = FISHEYE_MODE_PANORAMA_360;
  ASSERT_EQ(target.render(picture(64, 64, 200)), 0);
  ASSERT_NE(target.ddraw_renderer(), nullptr);
  EXPECT_EQ(target.fisheye_renderer(), nullptr);

  // A fisheye picture: the library draws into the window, no callback.
  const int calls = run.calls;
  const uint64_t shown = win.presented();
  ASSERT_EQ(target.render(picture(64, 64, 200, 0, -1, 128, 128, true)), 0);
  ASSERT_NE(target.fisheye_renderer(), nullptr);
  EXPECT_EQ(target.ddraw_renderer(), nullptr);
  EXPECT_TRUE(target.fisheye_renderer()->has_handle());
  EXPECT_EQ(target.fisheye_renderer()->applied_mode(), FISHEYE_MODE_PANORAMA_360);
  EXPECT_EQ(target.fisheye_renderer()->proportion(), proportion_picture);
  EXPECT_FALSE(target.fisheye_renderer()->crop().on) << "the crop is dropped";
  EXPECT_EQ(run.calls, calls);
  EXPECT_GT(win.presented(), shown);

  // Another mode: applied at the next picture, same handle.
  target.fisheye_mode = FISHEYE_MODE_PTZ;
  video_fisheye *same = target.fisheye_renderer();
  ASSERT_EQ(target.render(picture(64, 64, 200, 0, -1, 128, 128, true)), 0);
  EXPECT_EQ(target.fisheye_renderer(), same);
  EXPECT_EQ(same->applied_mode(), FISHEYE_MODE_PTZ);

  // Off again: the window renderer comes back with the uploaded picture.
  target.fisheye_mode = fisheye_off;
  ASSERT_EQ(target.render(picture(64, 64, 200, 0, -1, 128, 128, true)), 0);
  ASSERT_NE(target.ddraw_renderer(), nullptr);
  EXPECT_EQ(target.fisheye_renderer(), nullptr);
  EXPECT_EQ(target.ddraw_renderer()->upload_picture_from_memory(bytes, 4), 2) << "slot 1 came back taken";
  EXPECT_GT(run.calls, calls);
}

TEST(Renderer, FisheyeControlsReachTheSecondWindowOnlyAfterTheMainAccepted) {
  placed_window main_win(64, 64), second_win(64, 64);
  render_group group(&main_win.rec, nullptr, nullptr, &second_win.rec, 100);
  FishEyeControl ptz{};
  ptz.kind = 0;
  ptz.code = 1;
  ptz.x_or_speed = 1;
  ptz.start = 1;
  EXPECT_EQ(group.fisheye_control(ptz), -1) << "no fisheye renderer yet";
  group.main().fisheye_mode = FISHEYE_MODE_PTZ;
  ASSERT_EQ(group.render(picture(64, 64, 200, 0, -1, 128, 128, true)), 0);
  EXPECT_EQ(group.fisheye_control(ptz), -1) << "the second window has none";
  group.second().fisheye_mode = FISHEYE_MODE_PTZ;
  group.set_split_percent(50);
  ASSERT_EQ(group.render(picture(64, 64, 200, 0, -1, 128, 128, true)), 0);
  ASSERT_NE(group.second().fisheye_renderer(), nullptr);
  EXPECT_EQ(group.fisheye_control(ptz), 0);
  FishEyeControl refused = ptz;
  refused.code = 99;
  EXPECT_EQ(group.fisheye_control(refused), -1);
}

// ------------------------------------------------------------ X11

using cloud_test::xvfb;

TEST(Renderer, AnX11WindowShowsMovingPictures) {
  xvfb server;
  if (!server.start()) GTEST_SKIP() << "no Xvfb here";
  Display *d = server.display();
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 160, 120, 0, 0, 0);
  XMapWindow(d, w);
  XSync(d, False);
  yd_cloud_window rec{};
  rec.kind = YD_CLOUD_WINDOW_X11;
  rec.display = d;
  rec.window = w;
  for (int i = 0; i < 50 && !ddraw::window_visible(&rec); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(ddraw::window_visible(&rec));
  render_target target(&rec);
  // A bright bar moving down the picture: the window's pixels follow it.
  std::vector<int> bright_rows;
  for (int frame = 0; frame < 3; ++frame) {
    const int bar = 20 + frame * 30;
    ASSERT_EQ(target.render(picture(160, 120, 16, 16, -1)), 0);
    yd_picture p = picture(160, 120, 16);
    auto *b = const_cast<picture_buffer *>(p.buffer());
    for (int y = bar; y < bar + 10; ++y) std::memset(b->y + size_t(y) * size_t(b->y_stride), 235, 160);
    ASSERT_EQ(target.render(p), 0);
    XSync(d, False);
    XImage *img = XGetImage(d, w, 0, 0, 160, 120, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int first = -1;
    for (int y = 0; y < 120 && first < 0; ++y)
      if (((XGetPixel(img, 80, y) >> 16) & 0xFF) > 200) first = y;
    XDestroyImage(img);
    bright_rows.push_back(first);
  }
  EXPECT_EQ(bright_rows, (std::vector<int>{20, 50, 80}));
  EXPECT_GE(__atomic_load_n(&rec.presented, __ATOMIC_ACQUIRE), 6u);
  XDestroyWindow(d, w);
}

namespace {
int x_errors = 0;
int count_x_error(Display *, XErrorEvent *) {
  ++x_errors;
  return 0;
}
}  // namespace

// A window of another depth than the screen's default (a 32-bit window with
// alpha, as toolkits make for translucent widgets) is drawn in its own
// format, without an X error (which ends the program unless caught).
TEST(Renderer, AnX11WindowOfItsOwnDepthIsDrawnInIt) {
  xvfb server;
  if (!server.start()) GTEST_SKIP() << "no Xvfb here";
  Display *d = server.display();
  XVisualInfo vi{};
  if (!XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &vi)) GTEST_SKIP() << "no 32-bit visual";
  XSetWindowAttributes attrs{};
  attrs.colormap = XCreateColormap(d, DefaultRootWindow(d), vi.visual, AllocNone);
  attrs.border_pixel = 0;
  attrs.background_pixel = 0;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 10, 10, 64, 48, 0, 32, InputOutput, vi.visual,
                                 CWColormap | CWBorderPixel | CWBackPixel, &attrs);
  XMapWindow(d, w);
  XSync(d, False);
  XErrorHandler before = XSetErrorHandler(&count_x_error);
  x_errors = 0;
  yd_cloud_window rec{};
  rec.kind = YD_CLOUD_WINDOW_X11;
  rec.display = d;
  rec.window = w;
  for (int i = 0; i < 50 && !ddraw::window_visible(&rec); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(ddraw::window_visible(&rec));
  render_target target(&rec);
  EXPECT_EQ(target.render(picture(64, 48, 235)), 0);
  XSync(d, False);
  EXPECT_EQ(x_errors, 0);
  XImage *img = XGetImage(d, w, 0, 0, 64, 48, AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  const unsigned long px = XGetPixel(img, 32, 24);
  XDestroyImage(img);
  EXPECT_GT((px >> 16) & 0xFF, 200u) << std::hex << px;
  XSetErrorHandler(before);
  XDestroyWindow(d, w);
  XFreeColormap(d, attrs.colormap);
}
