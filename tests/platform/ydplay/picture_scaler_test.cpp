#include <gtest/gtest.h>

#include <QColor>

#include "media_fixtures.h"
#include "picture_scaler.h"
#include "video_surface.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// A 64x32 YUV 4:2:0 frame: left half one colour, right half another, so that a
// wrongly cut chroma plane shows up as the wrong colour.
struct TwoColourFrame {
  AVFrame* f = av_frame_alloc();
  TwoColourFrame() {
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 64;
    f->height = 32;
    av_frame_get_buffer(f, 0);
    for (int y = 0; y < f->height; ++y)
      for (int x = 0; x < f->width; ++x) f->data[0][y * f->linesize[0] + x] = x < 32 ? 81 : 41;
    for (int y = 0; y < f->height / 2; ++y)
      for (int x = 0; x < f->width / 2; ++x) {
        f->data[1][y * f->linesize[1] + x] = x < 16 ? 90 : 240;   // red | blue
        f->data[2][y * f->linesize[2] + x] = x < 16 ? 240 : 110;
      }
  }
  ~TwoColourFrame() { av_frame_free(&f); }
};

bool reddish(QRgb p) { return qRed(p) > 180 && qBlue(p) < 80; }
bool bluish(QRgb p) { return qBlue(p) > 180 && qRed(p) < 80; }

}  // namespace

TEST(PictureScaler, ConvertsTheShownPartStraightToTheDrawnSize) {
  TwoColourFrame frame;
  ydplay::PictureScaler scaler;
  struct Case {
    QRect area;
    QSize target;
    bool (*colour)(QRgb);
  } cases[] = {
      {QRect(), QSize(16, 8), nullptr},                 // whole picture: both colours
      {QRect(40, 4, 20, 20), QSize(10, 10), bluish},    // inside the right half
      {QRect(3, 5, 20, 20), QSize(7, 7), reddish},      // odd corner, left half
      {QRect(50, 20, 100, 100), QSize(5, 5), bluish},   // clipped to the picture
  };
  for (const Case& c : cases) {
    const QImage img = scaler.scale(frame.f, c.area, c.target);
    ASSERT_EQ(img.size(), c.target) << c.area.x();
    if (!c.colour) {
      EXPECT_TRUE(reddish(img.pixel(1, 4)));
      EXPECT_TRUE(bluish(img.pixel(14, 4)));
      continue;
    }
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        ASSERT_TRUE(c.colour(img.pixel(x, y))) << c.area.x() << " at " << x << "," << y;
  }
  // The start of a cut is moved back to a whole chroma sample; the end stays.
  EXPECT_EQ(ydplay::PictureScaler::shownArea(AV_PIX_FMT_YUV420P, 64, 32, QRect(3, 5, 20, 20)),
            QRect(QPoint(2, 4), QPoint(22, 24)));
  EXPECT_EQ(ydplay::PictureScaler::shownArea(AV_PIX_FMT_YUV420P, 64, 32, QRect(70, 40, 5, 5)), QRect(0, 0, 64, 32));
}

TEST(PictureScaler, BuffersAreReusedOnlyOnceTheirPicturesAreGone) {
  TwoColourFrame frame;
  ydplay::PictureScaler scaler;
  const std::uint8_t* first = scaler.scale(frame.f, QRect(), QSize(32, 16)).constBits();
  // Dropped at once: the next picture goes into the same buffer.
  EXPECT_EQ(scaler.scale(frame.f, QRect(), QSize(32, 16)).constBits(), first);
  // Held (as the window holds the picture it shows): the next one goes elsewhere
  // and the held one is left as it was.
  const QImage held = scaler.scale(frame.f, QRect(0, 0, 32, 32), QSize(32, 16));
  const QImage next = scaler.scale(frame.f, QRect(32, 0, 32, 32), QSize(32, 16));
  EXPECT_NE(next.constBits(), held.constBits());
  EXPECT_TRUE(reddish(held.pixel(16, 8)));
  EXPECT_TRUE(bluish(next.pixel(16, 8)));
  // A picture outlives its scaler.
  QImage kept;
  {
    ydplay::PictureScaler other;
    kept = other.scale(frame.f, QRect(), QSize(8, 4));
  }
  EXPECT_TRUE(reddish(kept.pixel(0, 0)));
}

namespace {

// The mean and the worst difference per colour component between two images
// of the same size.
struct Difference {
  double mean = 0;
  int worst = 0;
};
Difference compare(const QImage& a, const QImage& b) {
  long total = 0;
  Difference r;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
        total += std::abs(d);
        r.worst = std::max(r.worst, std::abs(d));
      }
    }
  r.mean = double(total) / (3.0 * a.width() * a.height());
  return r;
}

// The frame converted in one bilinear pass, the way a picture looked before
// any shortcut.
QImage onePass(const AVFrame* f, const QSize& target) {
  QImage reference(target, QImage::Format_RGB32);
  SwsContext* one = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), target.width(),
                                   target.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!one) return {};
  std::uint8_t* dst[4] = {reference.bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(reference.bytesPerLine()), 0, 0, 0};
  sws_scale(one, f->data, f->linesize, 0, f->height, dst, dstStride);
  sws_freeContext(one);
  return reference;
}

// A w x h 4:2:0 frame: luma rises left to right and down over most of its
// range, chroma turns slowly.
// A w x h frame with its planes allocated (not written), or null.
AVFrame* blankFrame(AVPixelFormat format, int w, int h) {
  AVFrame* f = av_frame_alloc();
  if (!f) return nullptr;
  f->format = format;
  f->width = w;
  f->height = h;
  if (av_frame_get_buffer(f, 0) < 0) av_frame_free(&f);
  return f;
}

AVFrame* rampFrame(AVPixelFormat format, int w, int h) {
  AVFrame* f = blankFrame(format, w, h);
  if (!f) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(16 + x * 160 / w + y * 60 / h);
  for (int y = 0; y < (h + 1) / 2; ++y)
    for (int x = 0; x < (w + 1) / 2; ++x) {
      f->data[1][y * f->linesize[1] + x] = static_cast<std::uint8_t>(64 + y * 128 / h);
      f->data[2][y * f->linesize[2] + x] = static_cast<std::uint8_t>(192 - x * 128 / w);
    }
  return f;
}

}  // namespace

// A wall cell shrinks in steps (within the picture's format, then to RGB);
// the colours must be those of converting in one pass, in both colour ranges
// (a small picture that lost the full range shows dark greys as black).
TEST(PictureScaler, ShrinkingInTwoStepsKeepsTheColoursOfOnePass) {
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
    AVFrame* f = blankFrame(format, 256, 128);
    ASSERT_NE(f, nullptr);
    // Luma runs over every value left to right; chroma turns slowly.
    for (int y = 0; y < f->height; ++y)
      for (int x = 0; x < f->width; ++x) f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(x);
    for (int y = 0; y < f->height / 2; ++y)
      for (int x = 0; x < f->width / 2; ++x) {
        f->data[1][y * f->linesize[1] + x] = static_cast<std::uint8_t>(64 + y * 2);
        f->data[2][y * f->linesize[2] + x] = static_cast<std::uint8_t>(192 - x);
      }
    const QSize target(64, 31);  // odd height: the small chroma plane rounds up
    ydplay::PictureScaler scaler;
    const QImage ours = scaler.scale(f, QRect(), target);
    ASSERT_EQ(ours.size(), target);
    const QImage reference = onePass(f, target);
    ASSERT_FALSE(reference.isNull());
    av_frame_free(&f);

    const Difference d = compare(ours, reference);
    EXPECT_LT(d.mean, 4.0) << "format " << format;
    EXPECT_LT(d.worst, 24) << "format " << format;
  }
}

// Pictures are first shrunk by whole quarters and halves while they stay at
// least the cell's size. Odd widths and heights (the last column or row pairs with
// itself), widths that end between the fast path's blocks and a rest shrunk
// bilinearly must all keep the picture's colours and place, edges included.
TEST(PictureScaler, WholeStepsKeepColoursAndEdgesAtEverySize) {
  const struct Case {
    QSize source, target;
  } cases[] = {
      {{1920, 1080}, {480, 270}},  // a 1080p stream in a 4x4 wall cell: one quarter only
      {{1920, 1080}, {240, 135}},  // a quarter, then a halving
      {{1917, 1079}, {479, 269}},  // odd both ways, the last block partial
      {{333, 201}, {100, 50}},     // one halving, then a bilinear rest
      {{66, 34}, {33, 17}},        // narrower than one fast block
      {{1280, 720}, {636, 358}},   // a cell less the grid's spacing
  };
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P})
    for (const Case& c : cases) {
      AVFrame* f = rampFrame(format, c.source.width(), c.source.height());
      ASSERT_NE(f, nullptr);
      ydplay::PictureScaler scaler;
      const QImage ours = scaler.scale(f, QRect(), c.target);
      ASSERT_EQ(ours.size(), c.target) << c.source.width();
      const QImage reference = onePass(f, c.target);
      av_frame_free(&f);
      const Difference d = compare(ours, reference);
      EXPECT_LT(d.mean, 3.0) << c.source.width() << "x" << c.source.height() << " format " << format;
      EXPECT_LT(d.worst, 24) << c.source.width() << "x" << c.source.height() << " format " << format;
      // The last column and row, where a sample read past the plane would show.
      const Difference right = compare(ours.copy(c.target.width() - 1, 0, 1, c.target.height()),
                                       reference.copy(c.target.width() - 1, 0, 1, c.target.height()));
      const Difference bottom = compare(ours.copy(0, c.target.height() - 1, c.target.width(), 1),
                                        reference.copy(0, c.target.height() - 1, c.target.width(), 1));
      EXPECT_LT(right.worst, 24) << c.source.width() << "x" << c.source.height();
      EXPECT_LT(bottom.worst, 24) << c.source.width() << "x" << c.source.height();
    }
}

// Detail finer than a cell's pixels (one-pixel stripes of black and white)
// must come out as the grey they average to, not as stripes or a flat black
// or white that picking single samples gives.
TEST(PictureScaler, FineDetailShrinksToItsMeanNotToStripes) {
  // Whole quarters only, and quarters or halvings with a small rest taken
  // with them (a playback cell, a 3x3 grid's cell).
  for (const QSize target : {QSize(480, 270), QSize(477, 247), QSize(639, 337)})
  for (const bool columns : {true, false}) {
    AVFrame* f = blankFrame(AV_PIX_FMT_YUV420P, 1920, 1080);
    ASSERT_NE(f, nullptr);
    for (int y = 0; y < f->height; ++y)
      for (int x = 0; x < f->width; ++x)
        f->data[0][y * f->linesize[0] + x] = ((columns ? x : y) & 1) ? 235 : 16;
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < f->height / 2; ++y)
        for (int x = 0; x < f->width / 2; ++x) f->data[p][y * f->linesize[p] + x] = 128;
    ydplay::PictureScaler scaler;
    const QImage img = scaler.scale(f, QRect(), target);
    av_frame_free(&f);
    ASSERT_EQ(img.size(), target);
    int lo = 255, hi = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        lo = std::min({lo, qRed(p), qGreen(p), qBlue(p)});
        hi = std::max({hi, qRed(p), qGreen(p), qBlue(p)});
      }
    // Luma 125.5 of 16..235 is a mid grey.
    EXPECT_GE(lo, 118) << (columns ? "columns" : "rows") << " at " << target.width();
    EXPECT_LE(hi, 138) << (columns ? "columns" : "rows") << " at " << target.width();
  }
}

// swscale marks a context for an RGB picture of odd width with full chroma
// of its own accord; asked again with the flags it was made with, the cached
// lookup saw a different request and made a new context for every picture of
// such a cell (a wall of 64 cells is full of odd widths). Every road through
// swscale keeps its contexts across pictures of one size and makes new ones
// when the size changes; the shrinking road of 4:2:0 pictures, in both colour
// ranges, needs none at all.
TEST(PictureScaler, ContextsAreMadeOncePerSizeNotPerPicture) {
  const struct Case {
    AVPixelFormat format;
    QSize source, target;
    bool throughSwscale;
  } cases[] = {
      {AV_PIX_FMT_YUV420P, {640, 360}, {237, 133}, false},   // halving and rest, converted row by row
      {AV_PIX_FMT_YUVJ420P, {640, 360}, {237, 133}, false},  // the same in full range
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {480, 270}, false}, // a whole quarter, converted row by row
      {AV_PIX_FMT_YUV420P, {320, 240}, {401, 301}, true},    // enlarged in one pass
      {AV_PIX_FMT_NV12, {320, 240}, {79, 59}, true},         // shrunk in one pass
  };
  for (const Case& c : cases) {
    AVFrame* f = rampFrame(c.format == AV_PIX_FMT_NV12 ? AV_PIX_FMT_YUV420P : c.format, c.source.width(),
                           c.source.height());
    ASSERT_NE(f, nullptr);
    if (c.format == AV_PIX_FMT_NV12) {
      // Same sizes, another layout: the one-pass road.
      AVFrame* nv = blankFrame(AV_PIX_FMT_NV12, c.source.width(), c.source.height());
      ASSERT_NE(nv, nullptr);
      av_frame_free(&f);
      f = nv;
    }
    ydplay::PictureScaler scaler;
    ASSERT_FALSE(scaler.scale(f, QRect(), c.target).isNull());
    const std::size_t first = scaler.contextsMade();
    if (c.throughSwscale)
      EXPECT_GE(first, 1u);
    else
      EXPECT_EQ(first, 0u) << c.target.width() << " format " << c.format;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(scaler.scale(f, QRect(), c.target).size(), c.target);
    EXPECT_EQ(scaler.contextsMade(), first) << c.target.width() << " format " << c.format;
    // Another cell size: new contexts where there are any, kept again.
    const QSize other(c.target.width() - 1, c.target.height() - 1);
    ASSERT_EQ(scaler.scale(f, QRect(), other).size(), other);
    const std::size_t second = scaler.contextsMade();
    if (c.throughSwscale)
      EXPECT_GT(second, first);
    else
      EXPECT_EQ(second, 0u) << other.width() << " format " << c.format;
    ASSERT_EQ(scaler.scale(f, QRect(), other).size(), other);
    EXPECT_EQ(scaler.contextsMade(), second);
    av_frame_free(&f);
  }
}

// swscale's fast 4:2:0 to RGB converter takes even heights only; a playback
// window (a wall cell less its title bar) is often of odd height and its
// pictures went through the general scaler at several times the cost of the
// rest of the shrink. Cells one row apart must cost about the same, not a
// multiple. The fastest of several rounds is compared, the two heights taking
// turns, so that a busy spell of the machine slows both and does not decide.
TEST(PictureScaler, OddCellHeightsCostWhatEvenOnesDo) {
  AVFrame* f = rampFrame(AV_PIX_FMT_YUV420P, 1920, 1080);
  ASSERT_NE(f, nullptr);
  const struct Case {
    QSize odd, even;
  } cases[] = {
      {{477, 247}, {477, 248}},  // a 4x4 playback grid: one quarter, then a small rest
      {{639, 337}, {639, 338}},  // a 3x3 grid: one halving, then a rest
  };
  for (const Case& c : cases) {
    ydplay::PictureScaler scaler;
    const auto batch = [&](const QSize& target) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < 10; ++i) EXPECT_EQ(scaler.scale(f, QRect(), target).size(), target);
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    batch(c.odd);  // contexts and buffers made before the clock runs
    batch(c.even);
    double odd = 1e9, even = 1e9;
    for (int round = 0; round < 9; ++round) {
      odd = std::min(odd, batch(c.odd));
      even = std::min(even, batch(c.even));
    }
    // The general scaler cost seven to ten times as much; with every core
    // busy the odd height was seen at up to 2.5 times, at the same cost
    // unloaded.
    EXPECT_LT(odd, 4.0 * even) << c.odd.width() << "x" << c.odd.height() << ": " << odd * 100 << " ms a picture, "
                               << even * 100 << " ms at the even height";
  }
  av_frame_free(&f);
}

namespace {

// A picture of pseudo-random samples: every wrong weight or neighbour of a
// shrink changes some byte of the result.
AVFrame* noiseFrame(int w, int h, unsigned seed) {
  AVFrame* f = blankFrame(AV_PIX_FMT_YUV420P, w, h);
  if (!f) return nullptr;
  unsigned s = seed;
  const auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(16 + (s >> 16) % 220);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = next();
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < (h + 1) / 2; ++y)
      for (int x = 0; x < (w + 1) / 2; ++x) f->data[p][y * f->linesize[p] + x] = next();
  return f;
}

using ydplay_test::sameBytes;

// A 4:2:0 picture at its own size through the row converter (checked on its
// own below): what a shrink must give once its small planes are right.
QImage converted(const AVFrame* small, const QSize& size, bool fullRange) {
  QImage out(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    ydplay::PictureScaler::rgbRow(small->data[0] + y * small->linesize[0], small->data[1] + y / 2 * small->linesize[1],
                                  small->data[2] + y / 2 * small->linesize[2], size.width(), fullRange,
                                  reinterpret_cast<std::uint32_t*>(out.scanLine(y)));
  return out;
}

}  // namespace

// A scaler keeps what it worked out for one cell size (where each output
// sample blends its neighbours) from picture to picture, for the luma and the
// chroma planes apart. Whatever sizes came before, each picture must be the
// one a fresh scaler makes, to the byte: a kept table of another size, or the
// luma's used for the chroma, would blend the wrong samples.
TEST(PictureScaler, AKeptScalerGivesTheBytesOfAFreshOneWhateverCameBefore) {
  const struct Step {
    QSize source, target;
  } steps[] = {
      {{1920, 1080}, {477, 247}},  // a quarter, then the rest straight to the cell
      {{1920, 1080}, {473, 247}},  // the same reduced row, another cell width
      {{1920, 1080}, {477, 247}},  // back to the first
      {{1916, 1080}, {477, 247}},  // a narrower picture: another reduced row
      {{1920, 1080}, {477, 251}},  // another height only
      {{640, 360}, {237, 133}},    // a halving, then the rest
      {{1920, 1080}, {400, 225}},
      {{1920, 1080}, {477, 247}},
  };
  ydplay::PictureScaler kept;
  unsigned seed = 7;
  for (const Step& s : steps) {
    AVFrame* f = noiseFrame(s.source.width(), s.source.height(), seed++);
    ASSERT_NE(f, nullptr);
    ydplay::PictureScaler fresh;
    const QImage want = fresh.scale(f, QRect(), s.target).copy();
    const QImage got = kept.scale(f, QRect(), s.target).copy();
    ASSERT_EQ(want.size(), s.target);
    EXPECT_TRUE(sameBytes(got, want)) << s.source.width() << "x" << s.source.height() << " to " << s.target.width()
                                      << "x" << s.target.height();
    av_frame_free(&f);
  }
}

// A picture a quarter of the size both ways (a 1080p recording in a 4x4
// wall) is the mean of the middle 2x2 of each 4x4 box, rounded, with a
// partial box at the right and bottom edges taking the last column and row,
// then converted to RGB as it is: to the byte, whichever instructions the
// processor offers for it. The widths leave a part of a row past the last
// whole block of samples (of 32 reduced samples, of 16, single ones), and a
// partial box; one height leaves an odd number of rows, the last sharing its
// chroma row with none. A part of the picture starts its rows at places no
// vector load is aligned to.
TEST(PictureScaler, AQuarterIsTheRoundedMeanOfEachBoxsMiddleToTheByte) {
  const struct Case {
    QSize source;
    QRect area;  // empty: the whole picture
  } cases[] = {
      {{1920, 1080}, {}},
      {{1928, 1080}, {}},
      {{1925, 1078}, {}},
      {{644, 360}, {}},
      {{1930, 1066}, {}},
      {{1990, 1080}, {}},                                 // 15 steps of 32, one of 16, one sample and a part
      {{124, 68}, {}},                                    // narrower than a step of 32: 16 and the rest
      {{200, 100}, {}},                                   // one step of 32, one of 16 and a part
      {{1920, 1080}, {QPoint(300, 100), QSize(1201, 601)}},  // odd sizes
      {{1920, 1080}, {QPoint(37, 11), QSize(1290, 720)}},    // odd places, cut to whole chroma samples
  };
  unsigned seed = 99;
  for (const Case& c : cases) {
    const QSize& source = c.source;
    AVFrame* f = noiseFrame(source.width(), source.height(), seed++);
    ASSERT_NE(f, nullptr);
    const QRect shown = ydplay::PictureScaler::shownArea(AV_PIX_FMT_YUV420P, source.width(), source.height(), c.area);
    const QSize target((shown.width() + 3) / 4, (shown.height() + 3) / 4);
    AVFrame* small = blankFrame(AV_PIX_FMT_YUV420P, target.width(), target.height());
    ASSERT_NE(small, nullptr);
    for (int p = 0; p < 3; ++p) {
      const int sw = p ? (shown.width() + 1) / 2 : shown.width(), sh = p ? (shown.height() + 1) / 2 : shown.height();
      const int left = p ? shown.left() / 2 : shown.left(), top = p ? shown.top() / 2 : shown.top();
      const int tw = (sw + 3) / 4, th = (sh + 3) / 4;
      const auto at = [&](int x, int y) {
        return int(f->data[p][(top + std::min(y, sh - 1)) * f->linesize[p] + left + std::min(x, sw - 1)]);
      };
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
          small->data[p][y * small->linesize[p] + x] = static_cast<std::uint8_t>(
              (at(4 * x + 1, 4 * y + 1) + at(4 * x + 2, 4 * y + 1) + at(4 * x + 1, 4 * y + 2) + at(4 * x + 2, 4 * y + 2) + 2) >> 2);
    }
    const QImage want = converted(small, target, false);
    ydplay::PictureScaler scaler;
    const QImage got = scaler.scale(f, c.area, target).copy();
    EXPECT_TRUE(sameBytes(got, want)) << source.width() << "x" << source.height() << " part " << shown.x() << ","
                                      << shown.y() << " " << shown.width() << "x" << shown.height();
    av_frame_free(&small);
    av_frame_free(&f);
  }
}

// A picture in a cell of half its size is halved once: each output sample is
// the rounded mean of its 2x2 box, an odd last column paired with itself;
// to the byte, whichever instructions the processor offers (the widths give
// rows of whole 32-output blocks, blocks and a rest of 16 or fewer, and rows
// narrower than a block, in the luma and the chroma planes).
TEST(PictureScaler, AHalvingIsTheRoundedMeanOfEachBoxToTheByte) {
  const QSize sources[] = {{640, 360}, {1290, 720}, {202, 100}, {66, 36}, {30, 20}, {130, 64}};
  unsigned seed = 7;
  for (const QSize& source : sources) {
    AVFrame* f = noiseFrame(source.width(), source.height(), seed++);
    ASSERT_NE(f, nullptr);
    const QSize target((source.width() + 1) / 2, source.height() / 2);
    AVFrame* small = blankFrame(AV_PIX_FMT_YUV420P, target.width(), target.height());
    ASSERT_NE(small, nullptr);
    for (int p = 0; p < 3; ++p) {
      const int sw = p ? (source.width() + 1) / 2 : source.width(), sh = p ? source.height() / 2 : source.height();
      const auto at = [&](int x, int y) { return int(f->data[p][y * f->linesize[p] + std::min(x, sw - 1)]); };
      for (int y = 0; y < sh / 2; ++y)
        for (int x = 0; x < (sw + 1) / 2; ++x)
          small->data[p][y * small->linesize[p] + x] = static_cast<std::uint8_t>(
              2 * x + 1 < sw ? (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) >> 2
                             : (at(2 * x, 2 * y) + at(2 * x, 2 * y + 1) + 1) >> 1);
    }
    const QImage want = converted(small, target, false);
    ydplay::PictureScaler scaler;
    const QImage got = scaler.scale(f, QRect(), target).copy();
    EXPECT_TRUE(sameBytes(got, want)) << source.width() << "x" << source.height();
    av_frame_free(&small);
    av_frame_free(&f);
  }
}

// A 1080p picture in a cell a little narrower than its quarter: each output
// row is the quarter reduction of the two source rows nearest its centre,
// each output sample the blend l + ((r - l) w + 64) >> 7 of the two reduced
// samples nearest its centre, w in 128ths; to the byte, whichever
// instructions the processor offers (blocks of 16, 8 and single samples all
// occur at these widths).
TEST(PictureScaler, TheRestAfterAQuarterBlendsNeighboursToTheByte) {
  const struct Case {
    QSize source, target;
  } cases[] = {{{1920, 1080}, {477, 248}}, {{1920, 1080}, {470, 264}}, {{1928, 1080}, {463, 250}}};
  unsigned seed = 41;
  for (const Case& c : cases) {
    AVFrame* f = noiseFrame(c.source.width(), c.source.height(), seed++);
    ASSERT_NE(f, nullptr);
    AVFrame* small = blankFrame(AV_PIX_FMT_YUV420P, c.target.width(), c.target.height());
    ASSERT_NE(small, nullptr);
    for (int p = 0; p < 3; ++p) {
      const int sw = p ? (c.source.width() + 1) / 2 : c.source.width();
      const int sh = p ? (c.source.height() + 1) / 2 : c.source.height();
      const int tw = p ? (c.target.width() + 1) / 2 : c.target.width();
      const int th = p ? (c.target.height() + 1) / 2 : c.target.height();
      const int n = (sw + 3) / 4;
      const auto at = [&](int x, int y) { return int(f->data[p][y * f->linesize[p] + std::min(x, sw - 1)]); };
      std::vector<int> reduced(static_cast<std::size_t>(n));
      for (int y = 0; y < th; ++y) {
        const int r0 = std::clamp(static_cast<int>(std::floor((y + 0.5) * sh / th - 0.5)), 0, sh - 1);
        const int r1 = std::min(r0 + 1, sh - 1);
        for (int i = 0; i < n; ++i)
          reduced[i] = (at(4 * i + 1, r0) + at(4 * i + 2, r0) + at(4 * i + 1, r1) + at(4 * i + 2, r1) + 2) >> 2;
        for (int x = 0; x < tw; ++x) {
          const double q = (x + 0.5) * sw / tw / 4 - 0.5;
          int i = static_cast<int>(std::floor(q));
          int w = static_cast<int>((q - i) * 128 + 0.5);
          if (i < 0) i = 0, w = 0;
          if (i >= n - 1) i = n - 1, w = 0;
          const int l = reduced[i], r = reduced[std::min(i + 1, n - 1)];
          small->data[p][y * small->linesize[p] + x] = static_cast<std::uint8_t>(l + (((r - l) * w + 64) >> 7));
        }
      }
    }
    ydplay::PictureScaler scaler;
    EXPECT_TRUE(sameBytes(scaler.scale(f, QRect(), c.target).copy(), converted(small, c.target, false)))
        << c.source.width() << "x" << c.source.height() << " to " << c.target.width() << "x" << c.target.height();
    av_frame_free(&small);
    av_frame_free(&f);
  }
}

namespace {

// BT.601 in floating point, the colours a row converter must give within one
// step: limited range stretches luma 16..235 and chroma 16..240 to 0..255.
QRgb bt601(int y, int u, int v, bool fullRange) {
  const double luma = fullRange ? y : (y - 16) * 255.0 / 219.0;
  const double k = fullRange ? 1.0 : 255.0 / 224.0;
  const double cb = (u - 128) * k, cr = (v - 128) * k;
  const auto byte = [](double c) { return int(std::clamp(std::lround(c), 0L, 255L)); };
  return qRgb(byte(luma + 1.402 * cr), byte(luma - 0.344136 * cb - 0.714136 * cr), byte(luma + 1.772 * cb));
}

// A w x h 4:2:0 frame of eight upright bars, each of one colour.
struct Bar {
  int y, u, v;
};
const Bar kBars[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                      {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

AVFrame* barFrame(AVPixelFormat format, int w, int h) {
  AVFrame* f = blankFrame(format, w, h);
  if (!f) return nullptr;
  const auto bar = [&](int x) { return kBars[x * 8 / w]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(bar(x).y);
  for (int y = 0; y < (h + 1) / 2; ++y)
    for (int x = 0; x < (w + 1) / 2; ++x) {
      f->data[1][y * f->linesize[1] + x] = static_cast<std::uint8_t>(bar(2 * x).u);
      f->data[2][y * f->linesize[2] + x] = static_cast<std::uint8_t>(bar(2 * x).v);
    }
  return f;
}

int worstChannel(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

// Every luma value against chroma from one end to the other, in both ranges:
// within one step of BT.601, clamped at both ends, opaque; the pixels of a
// pair share their chroma sample; widths end between the fast blocks.
TEST(PictureScaler, RowsConvertToBt601InBothRanges) {
  for (const bool full : {false, true})
    for (const int width : {256, 263, 7, 1})
      for (int shift = 0; shift < 256; shift += 17) {
        std::vector<std::uint8_t> y(width), u((width + 1) / 2), v((width + 1) / 2);
        for (int x = 0; x < width; ++x) y[x] = static_cast<std::uint8_t>((x * 255) / std::max(1, width - 1));
        for (std::size_t i = 0; i < u.size(); ++i) {
          u[i] = static_cast<std::uint8_t>((i * 37 + shift) & 255);
          v[i] = static_cast<std::uint8_t>((i * 91 + 3 * shift) & 255);
        }
        std::vector<std::uint32_t> out(width + 1, 0x12345678u);
        ydplay::PictureScaler::rgbRow(y.data(), u.data(), v.data(), width, full, out.data());
        for (int x = 0; x < width; ++x) {
          const QRgb want = bt601(y[x], u[x / 2], v[x / 2], full);
          ASSERT_LE(worstChannel(out[x], want), 1) << (full ? "full" : "limited") << " width " << width << " x " << x
                                                   << " yuv " << int(y[x]) << "," << int(u[x / 2]) << ","
                                                   << int(v[x / 2]);
          ASSERT_EQ(qAlpha(out[x]), 255);
        }
        EXPECT_EQ(out[width], 0x12345678u) << "written past the row, width " << width;
      }
}

// Rows shorter than the widest vector step take narrower ones, down to one
// pixel at a time, and a row's last step may overlap the one before it:
// every pixel must come out the same whichever took it.
TEST(PictureScaler, RowsGiveTheSameBytesWhateverTheirWidth) {
  for (const bool full : {false, true}) {
    const int longest = 263;
    std::vector<std::uint8_t> y(longest), u((longest + 1) / 2), v((longest + 1) / 2);
    unsigned s = 5;
    const auto next = [&s] {
      s = s * 1103515245u + 12345u;
      return static_cast<std::uint8_t>(s >> 16);
    };
    for (auto& b : y) b = next();
    for (std::size_t i = 0; i < u.size(); ++i) u[i] = next(), v[i] = next();
    std::vector<std::uint32_t> whole(longest);
    ydplay::PictureScaler::rgbRow(y.data(), u.data(), v.data(), longest, full, whole.data());
    for (int width = 1; width <= 70; ++width) {
      std::vector<std::uint32_t> part(width);
      ydplay::PictureScaler::rgbRow(y.data(), u.data(), v.data(), width, full, part.data());
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(part[x], whole[x]) << (full ? "full" : "limited") << " width " << width << " x " << x;
    }
  }
}

// Colour bars shrunk into cells of odd and even sizes, whole and cut to a
// part, in both colour ranges: each pixel away from a bar's edge has its
// bar's colour, each bar lands where its share of the picture does, and
// the cell is covered to its last row and column.
TEST(PictureScaler, ShrunkBarsKeepTheirColoursAndPlaces) {
  const struct Case {
    QSize source;
    QRect area;  // empty: the whole picture
    QSize target;
  } cases[] = {
      {{1920, 1080}, {}, {477, 247}},                     // a 4x4 playback cell
      {{1920, 1080}, {}, {480, 270}},                     // a whole quarter
      {{1920, 1080}, {}, {239, 133}},                     // a quarter, a halving and a rest
      {{1920, 1080}, {}, {631, 353}},                     // a halving and a rest
      {{1920, 1080}, {QPoint(240, 100), QSize(960, 540)}, {301, 149}},  // a zoomed part
      {{1280, 720}, {QPoint(37, 11), QSize(1001, 601)}, {125, 75}},     // a part at odd places
      {{1918, 1078}, {}, {479, 269}},                     // odd sizes both sides
  };
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P})
    for (const Case& c : cases) {
      AVFrame* f = barFrame(format, c.source.width(), c.source.height());
      ASSERT_NE(f, nullptr);
      const QRect area = c.area.isEmpty() ? QRect(QPoint(0, 0), c.source) : c.area;
      const QRect shown = ydplay::PictureScaler::shownArea(format, c.source.width(), c.source.height(), c.area);
      ydplay::PictureScaler scaler;
      const QImage img = scaler.scale(f, c.area, c.target);
      av_frame_free(&f);
      ASSERT_EQ(img.size(), c.target);
      const double perPixel = double(shown.width()) / c.target.width();
      int checked = 0;
      for (int x = 0; x < c.target.width(); ++x) {
        const double sx = shown.left() + (x + 0.5) * perPixel;
        const double barWidth = c.source.width() / 8.0;
        const double fromEdge = std::abs(sx / barWidth - std::lround(sx / barWidth)) * barWidth;
        if (fromEdge < 3 * perPixel + 2) continue;  // blends its neighbours
        const Bar& b = kBars[int(sx / barWidth)];
        const QRgb want = bt601(b.y, b.u, b.v, format == AV_PIX_FMT_YUVJ420P);
        for (const int y : {0, c.target.height() / 2, c.target.height() - 1}) {
          ASSERT_LE(worstChannel(img.pixel(x, y), want), 2)
              << c.target.width() << "x" << c.target.height() << " of " << area.width() << " at " << x << "," << y
              << " format " << format;
          ++checked;
        }
      }
      EXPECT_GT(checked, c.target.width()) << c.target.width() << "x" << c.target.height();
    }
}

// The smallest cells a window can shrink to: the whole steps must stop once
// the picture is the cell's size, even where a halving leaves a side of one
// pixel as it was. Each picture is one colour, which the cell keeps. Run on
// a thread of its own, so that a shrink that never ends fails the case.
TEST(PictureScaler, TheSmallestCellsEndTheirShrinkWithThePicturesColour) {
  const struct Case {
    QSize source, target;
  } cases[] = {
      {{64, 32}, {1, 1}}, {{1920, 1080}, {1, 1}}, {{3, 2}, {1, 1}}, {{2, 2}, {1, 1}},
      {{64, 32}, {1, 2}}, {{64, 32}, {2, 1}},     {{1919, 1079}, {1, 3}},
  };
  const Bar colour = kBars[2];
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height() << " to " << c.target.width()
                                      << "x" << c.target.height() << " format " << format);
      AVFrame* f = blankFrame(format, c.source.width(), c.source.height());
      ASSERT_NE(f, nullptr);
      for (int y = 0; y < f->height; ++y) std::memset(f->data[0] + y * f->linesize[0], colour.y, f->width);
      for (int y = 0; y < (f->height + 1) / 2; ++y) {
        std::memset(f->data[1] + y * f->linesize[1], colour.u, (f->width + 1) / 2);
        std::memset(f->data[2] + y * f->linesize[2], colour.v, (f->width + 1) / 2);
      }
      // Left behind (frame and scaler both) if the shrink never returns.
      auto scaler = std::make_shared<ydplay::PictureScaler>();
      std::promise<QImage> done;
      std::future<QImage> shrunk = done.get_future();
      std::thread([scaler, f, target = c.target, done = std::move(done)]() mutable {
        done.set_value(scaler->scale(f, QRect(), target).copy());
      }).detach();
      ASSERT_EQ(shrunk.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the shrink never ended";
      const QImage img = shrunk.get();
      av_frame_free(&f);
      ASSERT_EQ(img.size(), c.target);
      const QRgb want = bt601(colour.y, colour.u, colour.v, format == AV_PIX_FMT_YUVJ420P);
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) EXPECT_LE(worstChannel(img.pixel(x, y), want), 1) << x << "," << y;
    }
}

// A wall's cells keep their shrunk pictures planar and make them RGB only as
// they are drawn: what is drawn must be, to the byte, what the RGB road gives,
// on every way a shrink can end (a quarter landing on the cell, the rest after
// a quarter or a halving, a part of the picture, full range) and nothing is
// kept planar that the RGB road would not shrink within its format.
TEST(PictureScaler, APlanarShrinkDrawsTheBytesOfTheRgbOne) {
  const struct Case {
    AVPixelFormat format;
    QSize source;
    QRect area;
    QSize target;
    bool planar;
  } cases[] = {
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {480, 270}, true},   // a quarter lands on the cell
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {477, 247}, true},   // a quarter, then the rest
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {120, 67}, true},    // a quarter, a halving, the rest
      {AV_PIX_FMT_YUV420P, {640, 360}, {}, {237, 133}, true},     // a halving, then the rest
      {AV_PIX_FMT_YUVJ420P, {1920, 1080}, {}, {473, 251}, true},  // full range
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {QPoint(37, 11), QSize(1290, 720)}, {301, 167}, true},
      {AV_PIX_FMT_YUV420P, {64, 32}, {}, {1, 1}, true},
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {1000, 540}, false},  // shrunk by less than half one way
      {AV_PIX_FMT_YUV422P, {1920, 1080}, {}, {480, 270}, false},   // not 4:2:0
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {0, 0}, false},
  };
  unsigned seed = 311;
  for (const Case& c : cases) {
    AVFrame* f = noiseFrame(c.source.width(), c.source.height(), seed++);
    ASSERT_NE(f, nullptr);
    f->format = c.format;  // the planes of 4:2:2 are larger: the noise fills only its first half
    ydplay::PictureScaler scaler;
    const ydplay::YuvImage planar = scaler.shrinkPlanar(f, c.area, c.target);
    EXPECT_EQ(!planar.isNull(), c.planar) << c.target.width() << "x" << c.target.height() << " format " << c.format;
    if (c.planar && !planar.isNull()) {
      EXPECT_EQ(planar.size(), c.target);
      EXPECT_EQ(planar.fullRange(), c.format == AV_PIX_FMT_YUVJ420P);
      ydplay::PictureScaler rgb;
      EXPECT_TRUE(sameBytes(planar.toImage(), rgb.scale(f, c.area, c.target).copy()))
          << c.source.width() << "x" << c.source.height() << " to " << c.target.width() << "x" << c.target.height();
    }
    av_frame_free(&f);
  }
  EXPECT_TRUE(ydplay::PictureScaler().shrinkPlanar(nullptr, QRect(), QSize(4, 4)).isNull());
}

// The window asks for the parts it repaints, at any place, and the other
// widgets' pixels around them must stay as they are: each part written, to
// the byte, as the whole picture's conversion has it, and not one pixel
// outside it. Parts start on odd columns (whose pixel shares its chroma with
// the one to its left), are one pixel wide, and run off the picture.
TEST(YuvImage, APartIsConvertedIntoItsPlaceAndNothingAroundIt) {
  AVFrame* f = noiseFrame(300, 170, 5);
  ASSERT_NE(f, nullptr);
  ydplay::PictureScaler scaler;
  const ydplay::YuvImage planar = scaler.shrinkPlanar(f, QRect(), QSize(75, 43));
  ASSERT_FALSE(planar.isNull());
  const QImage whole = planar.toImage();
  const QRect parts[] = {
      {0, 0, 75, 43}, {5, 3, 40, 4},   {6, 3, 40, 4}, {7, 0, 1, 43}, {8, 9, 1, 1},
      {70, 40, 20, 20}, {-3, -2, 9, 7}, {75, 0, 5, 5}, {33, 1, 33, 41},
  };
  constexpr QRgb kGuard = 0x12345678;
  for (const QRect& part : parts) {
    // A buffer with room around the picture's place, all guard.
    QImage buffer(120, 80, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(kGuard);
    const QPoint at(20, 15);  // where the part's top left pixel goes
    planar.convert(part, buffer.bits() + at.y() * buffer.bytesPerLine() + at.x() * 4, buffer.bytesPerLine());
    const QRect written = part.intersected(whole.rect());
    int wrong = 0;
    for (int y = 0; y < buffer.height(); ++y)
      for (int x = 0; x < buffer.width(); ++x) {
        const QPoint in = QPoint(x, y) - at + part.topLeft();  // the picture's pixel placed here
        const QRgb want = written.contains(in) ? whole.pixel(in) : kGuard;
        if (buffer.pixel(x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
  }
  av_frame_free(&f);
}

// A planar picture the window still shows is not written over by the next
// ones, and the few buffers are reused once it is let go.
TEST(PictureScaler, PlanarPicturesHeldByTheWindowAreLeftAsTheyAre) {
  AVFrame* a = noiseFrame(640, 360, 21);
  AVFrame* b = noiseFrame(640, 360, 22);
  ASSERT_TRUE(a && b);
  ydplay::PictureScaler scaler;
  const ydplay::YuvImage held = scaler.shrinkPlanar(a, QRect(), QSize(150, 80));
  ASSERT_FALSE(held.isNull());
  const QImage before = held.toImage();
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(scaler.shrinkPlanar(b, QRect(), QSize(150, 80)).isNull());
  EXPECT_TRUE(sameBytes(held.toImage(), before));
  EXPECT_FALSE(sameBytes(scaler.shrinkPlanar(b, QRect(), QSize(150, 80)).toImage(), before));
  // One held, one made at a time: two buffers, however many pictures.
  EXPECT_EQ(scaler.buffersMade(), 2u);
  av_frame_free(&a);
  av_frame_free(&b);
}

#if defined(__GNUC__) && defined(__x86_64__)
namespace {

// The processor tells whether the upper halves of its 256-bit registers hold
// anything (XGETBV with ECX=1, bit 2), where it offers that question at all.
bool canAskAboutWideRegisters() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d)) return false;
  return a & (1u << 2);
}

bool wideRegistersInUse() {
  unsigned lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return lo & (1u << 2);
}

__attribute__((target("avx"))) void clearWideRegisters() { _mm256_zeroupper(); }

// Fills an upper half and asks at once, in one statement: an optimising
// compiler ends a function that touches the wide registers with a clear of
// its own, so that a fill in one function and the question after its return
// would find them clear and skip the test in every optimised build.
bool filledWideRegistersShow() {
  unsigned lo, hi;
  asm volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0\n\txgetbv" : "=a"(lo), "=d"(hi) : "c"(1) : "xmm0");
  return lo & (1u << 2);
}

}  // namespace

// The shrink runs on the decoder's thread, in the middle of its work, and the
// conversion on the GUI thread: whatever runs there next is mostly older SSE
// code, which runs slower while the wide registers' upper halves are still in
// use. Each routine must leave them clear, on every road
// its rows take (whole steps, the rest of a row, the odd last pixel).
TEST(PictureScaler, TheWideRegistersAreLeftClearForTheCodeThatRunsNext) {
  if (!canAskAboutWideRegisters() || !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor cannot tell";
  const bool seenDirty = filledWideRegistersShow();
  clearWideRegisters();
  if (!seenDirty || wideRegistersInUse()) GTEST_SKIP() << "the processor's answer does not follow its registers";

  std::vector<std::uint8_t> y(2000, 90), u(1000, 100), v(1000, 160);
  std::vector<std::uint32_t> rgb(2000);
  AVFrame* f = noiseFrame(1990, 1080, 7);
  ASSERT_NE(f, nullptr);
  // Each case says whether it made its picture: a shrink refused on the way
  // would run no wide routine at all and leave nothing to find.
  const struct Case {
    const char* what;
    std::function<bool()> run;
  } cases[] = {
      {"a row of whole steps",
       [&] {
         ydplay::PictureScaler::rgbRow(y.data(), u.data(), v.data(), 64, false, rgb.data());
         return true;
       }},
      {"a row with an odd last pixel",
       [&] {
         ydplay::PictureScaler::rgbRow(y.data(), u.data(), v.data(), 101, true, rgb.data());
         return true;
       }},
      {"a quarter with a rest of its row",
       [&] { return !ydplay::PictureScaler().shrinkPlanar(f, QRect(), QSize(498, 270)).isNull(); }},
      {"a quarter then a blend",
       [&] { return !ydplay::PictureScaler().shrinkPlanar(f, QRect(), QSize(471, 250)).isNull(); }},
      {"a shrink made RGB", [&] { return !ydplay::PictureScaler().scale(f, QRect(), QSize(471, 250)).isNull(); }},
      {"a planar picture drawn", [&] {
         const ydplay::YuvImage small = ydplay::PictureScaler().shrinkPlanar(f, QRect(), QSize(480, 270));
         if (small.isNull()) return false;
         std::vector<std::uint32_t> out(480 * 270);
         small.convert(QRect(0, 0, 480, 270), reinterpret_cast<std::uint8_t*>(out.data()), 480 * 4);
         return true;
       }},
  };
  for (const Case& c : cases) {
    clearWideRegisters();
    const bool made = c.run();
    EXPECT_FALSE(wideRegistersInUse()) << c.what;
    EXPECT_TRUE(made) << c.what;
  }
  av_frame_free(&f);
}
#endif
