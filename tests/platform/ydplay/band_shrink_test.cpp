// A picture shrunk band by band as H.264 decodes it must be, to the byte, the
// picture the whole shrink makes once it is decoded, or nothing (and then the
// whole shrink is made): never rows read before the decoder finished them,
// nor rows of another picture.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include "decoder.h"
#include "media_fixtures.h"
#include "media_frame.h"
#include "picture_scaler.h"
#include "player.h"
#include "test_support.h"
#include "video_surface.h"
#include "ydplay.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// Named, not anonymous: the test files are built in batches, one unit each.
namespace band_shrink {

using ydplay::PictureScaler;
using ydplay::YuvImage;

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Band = std::pair<int, int>;  // first row, rows

int chromaShift(int format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return d ? d->log2_chroma_h : 1;
}

// Pseudo-random samples in every plane: any wrong row or weight changes bytes.
Frame noise(AVPixelFormat format, int w, int h, unsigned seed) {
  Frame f(av_frame_alloc());
  f->format = format;
  f->width = w;
  f->height = h;
  // Rows 64-byte aligned whatever the processor: one case lays the planes out
  // again with narrower rows.
  if (av_frame_get_buffer(f.get(), 64) < 0) return nullptr;
  unsigned s = seed * 2654435761u + 1;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  // Through plain row pointers: the suites' code is not optimised, and the
  // frame's accessors per sample were most of this suite's processor time.
  AVFrame* raw = f.get();
  for (int p = 0; p < 3; ++p) {
    const int pw = p ? -((-w) >> d->log2_chroma_w) : w, ph = p ? -((-h) >> d->log2_chroma_h) : h;
    for (int y = 0; y < ph; ++y) {
      std::uint8_t* row = raw->data[p] + y * raw->linesize[p];
      for (int x = 0; x < pw; ++x) {
        s = s * 1103515245u + 12345u;
        row[x] = static_cast<std::uint8_t>(16 + (s >> 16) % 220);
      }
    }
  }
  return f;
}

using ydplay_test::sameBytes;

// What the whole shrink makes of a decoded frame (a scaler of its own).
QImage wholeShrink(const AVFrame* f, const QRect& area, const QSize& target) {
  PictureScaler fresh;
  return fresh.shrinkPlanar(f, area, target).toImage();
}

// A picture as H.264 decodes it: a buffer of the coded size (whole
// macroblocks; the crop fields say which rows and columns are shown) whose
// rows hold the last picture's leftovers until the band that reports them
// final, and the frame it comes out as: the same planes, cut to the shown size.
struct Decoding {
  Frame coded, decoded, out;
  int width, height;
  Decoding(AVPixelFormat format, int w, int h, unsigned seed) : width(w), height(h) {
    const int cw = (w + 15) & ~15, ch = (h + 15) & ~15;
    coded = noise(format, cw, ch, seed ^ 0xA5A5u);
    decoded = noise(format, cw, ch, seed);
    coded->crop_right = static_cast<std::size_t>(cw - w);
    coded->crop_bottom = static_cast<std::size_t>(ch - h);
  }
  // Rows [y, y + rows) as decoded; chroma rows as far as they are covered.
  void finish(int y, int rows) {
    const int top = std::max(0, y), end = std::min(coded->height, y + rows);
    if (end <= top) return;
    const int shift = chromaShift(coded->format);
    for (int p = 0; p < 3; ++p) {
      const int from = p ? top >> shift : top, to = p ? end >> shift : end;
      for (int r = from; r < to; ++r)
        std::memcpy(coded->data[p] + r * coded->linesize[p], decoded->data[p] + r * decoded->linesize[p],
                    static_cast<std::size_t>(coded->linesize[p]));
    }
  }
  // Rows changed after their bands came (what concealment does).
  void scribble(int y, int rows) {
    for (int r = y; r < y + rows; ++r) std::memset(coded->data[0] + r * coded->linesize[0], 200, coded->width);
  }
  // Rows decoded again to other samples.
  void redecode(int y, int rows) {
    AVFrame* raw = decoded.get();
    for (int r = y; r < y + rows; ++r) {
      std::uint8_t* row = raw->data[0] + r * raw->linesize[0];
      for (int x = 0; x < raw->width; ++x) row[x] ^= 0x55;
    }
  }
  // The frame the decoder gives out: every row decoded, cut to its size.
  AVFrame* output() {
    finish(0, coded->height);
    out.reset(av_frame_clone(coded.get()));
    out->width = width;
    out->height = height;
    out->crop_left = out->crop_right = out->crop_top = out->crop_bottom = 0;
    return out.get();
  }
};

// The bands H.264 reports for a picture `height` rows high: one per
// macroblock row once the next row's deblocking is done with it (20 rows
// behind), the last band with the rest, cut to the shown rows.
std::vector<Band> decoderBands(int height) {
  const int mbRows = (height + 15) / 16, coded = 16 * mbRows;
  std::vector<Band> out;
  for (int mb = 0; mb < mbRows; ++mb) {
    int top = 16 * mb, rows = 16;
    if (top + rows >= coded) rows += 20;
    top -= 20;
    if (top >= coded || top + rows < 0) continue;
    rows = std::min(rows, coded - top);
    if (top < 0) rows += top, top = 0;
    out.push_back({top, std::min(rows, height - top)});
  }
  return out;
}
std::vector<Band> evenBands(int height, int rows) {
  std::vector<Band> out;
  for (int y = 0; y < height; y += rows) out.push_back({y, std::min(rows, height - y)});
  return out;
}
std::vector<Band> unevenBands(int height) {
  static const int sizes[] = {1, 7, 2, 33, 16, 5, 20, 3, 11, 64, 9};
  std::vector<Band> out;
  for (int y = 0, i = 0; y < height; ++i) {
    const int rows = std::min(sizes[i % 11], height - y);
    out.push_back({y, rows});
    y += rows;
  }
  return out;
}

// Bands reported as the decoder makes them final, then the frame taken.
YuvImage bandByBand(PictureScaler& s, Decoding& d, const std::vector<Band>& bands, const QRect& area,
                    const QSize& target) {
  s.expectBands(area, target);
  for (const Band& b : bands) {
    d.finish(b.first, b.second);
    s.band(d.coded.get(), b.first, b.second);
  }
  const YuvImage img = s.takeBands(d.output(), area, target);
  s.expectBands(QRect(), QSize());
  return img;
}

// Every way the shrink can go (a quarter landing on the cell, the rest after
// a quarter, halvings after the quarter, a halving and the rest, full range, a
// part of the picture at odd places, a one-pixel cell, odd sizes) with bands
// of every shape: each the whole shrink's bytes. Rows not reported yet hold
// another picture's samples, so that an output row made before every row it
// reads is final shows; one kept scaler makes them all, as a player's does.
TEST(BandShrink, EveryPlanAndBandShapeGivesTheWholeShrinksBytes) {
  const struct Plan {
    AVPixelFormat format;
    QSize source;
    QRect area;
    QSize target;
  } plans[] = {
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {480, 270}},  // a quarter lands on the cell
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {477, 247}},  // a quarter and the rest
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {240, 135}},  // a quarter and a halving land
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {}, {120, 67}},   // a quarter, a halving, the rest
      {AV_PIX_FMT_YUV420P, {640, 360}, {}, {237, 133}},    // a halving and the rest
      {AV_PIX_FMT_YUV420P, {640, 360}, {}, {320, 180}},    // a halving lands
      {AV_PIX_FMT_YUVJ420P, {1920, 1080}, {}, {473, 251}},
      {AV_PIX_FMT_YUV420P, {1920, 1080}, {QPoint(37, 11), QSize(1290, 720)}, {301, 167}},
      {AV_PIX_FMT_YUV420P, {1280, 720}, {QPoint(3, 301), QSize(641, 419)}, {160, 104}},
      {AV_PIX_FMT_YUV420P, {640, 360}, {QPoint(0, 200), QSize(640, 160)}, {37, 19}},  // the lower part only
      {AV_PIX_FMT_YUV420P, {64, 32}, {}, {1, 1}},
      {AV_PIX_FMT_YUV420P, {2, 2}, {}, {1, 1}},
      {AV_PIX_FMT_YUV420P, {642, 362}, {QPoint(1, 1), QSize(333, 201)}, {83, 50}},
      {AV_PIX_FMT_YUV420P, {1918, 1078}, {}, {479, 269}},
  };
  struct Shape {
    const char* name;
    std::function<std::vector<Band>(int)> bands;
  } const shapes[] = {
      {"decoder", decoderBands},
      {"1 row", [](int h) { return evenBands(h, 1); }},
      {"16 rows", [](int h) { return evenBands(h, 16); }},
      {"uneven", unevenBands},
  };
  PictureScaler kept;
  unsigned seed = 1;
  for (const Plan& p : plans)
    for (const Shape& shape : shapes) {
      Decoding d(p.format, p.source.width(), p.source.height(), seed++);
      const YuvImage banded = bandByBand(kept, d, shape.bands(p.source.height()), p.area, p.target);
      const QImage want = wholeShrink(d.out.get(), p.area, p.target);
      ASSERT_FALSE(want.isNull());
      EXPECT_FALSE(banded.isNull()) << shape.name << " " << p.target.width() << "x" << p.target.height();
      EXPECT_TRUE(sameBytes(banded.toImage(), want))
          << shape.name << " " << p.source.width() << "x" << p.source.height() << " part " << p.area.x() << ","
          << p.area.y() << " to " << p.target.width() << "x" << p.target.height();
    }
  EXPECT_EQ(kept.bandedPictures(), std::size(plans) * std::size(shapes));
}

// Each way a picture shrunk band by band stops being the picture that comes
// out: none is given, and the whole shrink of the frame is what a player
// draws instead. Rows not reported hold another picture's samples until the
// frame comes out, as a decoder's buffer does.
TEST(BandShrink, APictureThatIsNotTheOneBandedIsRefused) {
  const QSize source(600, 360), target(150, 84);
  const QRect area;
  struct Case {
    const char* name;
    // Runs the bands on `a` (and maybe `b`, another picture) and gives the
    // frame that comes out and the part and size it is drawn at.
    std::function<AVFrame*(PictureScaler&, Decoding& a, Decoding& b, QRect& part, QSize& size)> run;
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
  };
  const auto bands = [](PictureScaler& s, Decoding& d, const std::vector<Band>& list) {
    for (const Band& b : list) {
      d.finish(b.first, b.second);
      s.band(d.coded.get(), b.first, b.second);
    }
  };
  const std::vector<Band> all = decoderBands(source.height());
  const std::vector<Band> head(all.begin(), all.begin() + 9), tail(all.begin() + 9, all.end());
  const auto armed = [&](PictureScaler& s) { s.expectBands(area, target); };
  const Case cases[] = {
      {"a gap between bands",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, head);
         bands(s, a, std::vector<Band>(tail.begin() + 1, tail.end()));
         return a.output();
       }},
      {"a band of another picture midway",
       [&](PictureScaler& s, Decoding& a, Decoding& b, QRect&, QSize&) {
         armed(s);
         bands(s, a, head);
         bands(s, b, {tail.front()});
         bands(s, a, std::vector<Band>(tail.begin() + 1, tail.end()));
         return a.output();
       }},
      {"another picture comes out",
       [&](PictureScaler& s, Decoding& a, Decoding& b, QRect&, QSize&) {
         armed(s);
         bands(s, a, all);
         return b.output();
       }},
      {"the planes laid out with other strides",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, all);
         AVFrame* f = a.output();
         // Rows as long as the coded ones, shorter than the buffer's.
         for (int p = 0; p < 3; ++p) {
           const int row = p ? a.coded->width / 2 : a.coded->width;
           EXPECT_LT(row, f->linesize[p]);
           f->linesize[p] = row;
         }
         return f;
       }},
      {"a frame of another size",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, all);
         AVFrame* f = a.output();
         f->height -= 16;
         return f;
       }},
      {"a frame of another format",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, all);
         AVFrame* f = a.output();
         f->format = AV_PIX_FMT_YUVJ420P;
         return f;
       }},
      {"drawn at another part",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect& part, QSize&) {
         armed(s);
         bands(s, a, all);
         part = QRect(32, 20, 600, 330);
         return a.output();
       }},
      {"drawn at another size",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize& size) {
         armed(s);
         bands(s, a, all);
         size = QSize(151, 84);
         return a.output();
       }},
      {"rows missing at the end",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, std::vector<Band>(all.begin(), all.end() - 1));
         return a.output();
       }},
      {"concealed errors",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, all);
         AVFrame* f = a.output();
         a.scribble(100, 40);
         f->decode_error_flags = FF_DECODE_ERROR_CONCEALMENT_ACTIVE;
         return f;
       }},
      {"a corrupt frame",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, all);
         AVFrame* f = a.output();
         a.scribble(100, 40);
         f->flags |= AV_FRAME_FLAG_CORRUPT;
         return f;
       }},
      {"an interlaced frame",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, all);
         AVFrame* f = a.output();
         a.scribble(101, 40);
         f->interlaced_frame = 1;
         return f;
       }},
      {"a cut at the top",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         a.coded->crop_top = 2;
         armed(s);
         bands(s, a, all);
         AVFrame* f = a.output();
         f->height -= 2;
         for (int p = 0; p < 3; ++p) f->data[p] += (p ? 1 : 2) * f->linesize[p];
         return f;
       }},
      {"a cut at the left",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         // Kept aligned, the planes come out uncut: the columns stay shown.
         a.coded->crop_left = 2;
         armed(s);
         bands(s, a, all);
         return a.output();
       }},
      {"not 4:2:0",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, all);
         return a.output();
       },
       AV_PIX_FMT_YUV422P},
      {"not armed",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         bands(s, a, all);
         return a.output();
       }},
      {"disarmed midway",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, head);
         s.expectBands(QRect(), QSize());
         armed(s);
         bands(s, a, tail);
         return a.output();
       }},
      {"asked for another part midway",
       [&](PictureScaler& s, Decoding& a, Decoding&, QRect&, QSize&) {
         armed(s);
         bands(s, a, head);
         s.expectBands(QRect(0, 0, 320, 180), target);
         armed(s);
         bands(s, a, tail);
         return a.output();
       }},
  };
  unsigned seed = 500;
  for (const Case& c : cases) {
    PictureScaler s;
    Decoding a(c.format, source.width(), source.height(), seed++);
    Decoding b(AV_PIX_FMT_YUV420P, source.width(), source.height(), seed++);
    QRect part = area;
    QSize size = target;
    AVFrame* f = c.run(s, a, b, part, size);
    const YuvImage banded = s.takeBands(f, part, size);
    EXPECT_TRUE(banded.isNull()) << c.name;
    s.expectBands(QRect(), QSize());
    // What a player draws then.
    const QImage drawn = s.shrinkPlanar(f, part, size).toImage();
    EXPECT_TRUE(sameBytes(drawn, wholeShrink(f, part, size))) << c.name;
    EXPECT_EQ(s.bandedPictures(), 0u) << c.name;
  }
}

// A banded picture the window holds is never written again, neither by the
// pictures banded after it nor by those that fall back to the whole shrink;
// and banding takes no more buffers than the whole shrink did: one held, one
// being made, however many pictures.
TEST(BandShrink, PicturesTheWindowHoldsAreLeftAsTheyAre) {
  const QSize target(150, 84);
  PictureScaler s;
  Decoding first(AV_PIX_FMT_YUV420P, 640, 360, 40);
  const YuvImage held = bandByBand(s, first, decoderBands(360), QRect(), target);
  ASSERT_FALSE(held.isNull());
  const QImage before = held.toImage();
  for (unsigned i = 0; i < 8; ++i) {
    Decoding next(AV_PIX_FMT_YUV420P, 640, 360, 41 + i);
    std::vector<Band> bands = decoderBands(360);
    if (i % 2) bands.resize(10);  // stops midway: shrunk whole
    YuvImage img = bandByBand(s, next, bands, QRect(), target);
    EXPECT_EQ(img.isNull(), i % 2 == 1) << i;
    if (img.isNull()) img = s.shrinkPlanar(next.out.get(), QRect(), target);
    EXPECT_TRUE(sameBytes(img.toImage(), wholeShrink(next.out.get(), QRect(), target))) << i;
  }
  EXPECT_TRUE(sameBytes(held.toImage(), before));
  EXPECT_EQ(s.buffersMade(), 2u);
}

// The scaler's work pictures and tables serve one shrink at a time: a whole
// shrink made while a picture is banded (of another size, through either
// road) must not leave that picture finished with them.
TEST(BandShrink, AWholeShrinkMidwayEndsThePictureBeingBanded) {
  const struct Case {
    const char* name;
    QSize target;       // of the banded picture, 640 x 360
    QSize otherTarget;  // of the whole shrink, 1920 x 1080
    bool rgb;           // the whole shrink made to RGB
  } cases[] = {
      // The rest straight to the cell, with a blending table of other sizes.
      {"straight to the cell", {120, 67}, {477, 247}, false},
      {"straight to the cell, to RGB", {120, 67}, {477, 247}, true},
      // A quarter into a work picture, which the whole shrink needs larger.
      {"through a work picture", {80, 45}, {240, 135}, false},
      {"through a work picture, to RGB", {80, 45}, {240, 135}, true},
  };
  const Frame other = noise(AV_PIX_FMT_YUV420P, 1920, 1080, 77);
  const std::vector<Band> all = decoderBands(360);
  for (const Case& c : cases) {
    PictureScaler s;
    Decoding d(AV_PIX_FMT_YUV420P, 640, 360, 78);
    s.expectBands(QRect(), c.target);
    for (std::size_t i = 0; i < all.size(); ++i) {
      d.finish(all[i].first, all[i].second);
      s.band(d.coded.get(), all[i].first, all[i].second);
      if (i != 10) continue;
      if (c.rgb) {
        PictureScaler fresh;
        EXPECT_TRUE(sameBytes(s.scale(other.get(), QRect(), c.otherTarget).copy(),
                              fresh.scale(other.get(), QRect(), c.otherTarget).copy()))
            << c.name;
      } else {
        EXPECT_TRUE(sameBytes(s.shrinkPlanar(other.get(), QRect(), c.otherTarget).toImage(),
                              wholeShrink(other.get(), QRect(), c.otherTarget)))
            << c.name;
      }
    }
    AVFrame* f = d.output();
    const YuvImage banded = s.takeBands(f, QRect(), c.target);
    if (!banded.isNull()) {
      EXPECT_TRUE(sameBytes(banded.toImage(), wholeShrink(f, QRect(), c.target))) << c.name;
    }
  }
}

// A decoder's buffer goes to the next picture once the last one is let go.
// Bands of that picture which do not start at its top (its first rows lost)
// or which go back over rows made already (reported again, their samples
// changed) must not finish the last picture's shrink with them: what is given
// is that picture's whole shrink or nothing.
TEST(BandShrink, RowsOfTheBuffersLastPictureAreNeverGivenForTheNext) {
  const QSize source(640, 360), target(150, 84);
  const std::vector<Band> all = decoderBands(source.height());
  struct Case {
    const char* name;
    std::size_t first;  // the next picture's first band reported
  } const cases[] = {{"the next picture's top rows lost", 5}, {"only its last band", all.size() - 1}};
  for (const Case& c : cases) {
    PictureScaler s;
    Decoding d(AV_PIX_FMT_YUV420P, source.width(), source.height(), 31);
    s.expectBands(QRect(), target);
    for (const Band& b : all) {
      d.finish(b.first, b.second);
      s.band(d.coded.get(), b.first, b.second);
    }
    // Never taken: the next picture is decoded into the same buffer.
    d.decoded = noise(AV_PIX_FMT_YUV420P, d.coded->width, d.coded->height, 32);
    for (std::size_t i = c.first; i < all.size(); ++i) {
      d.finish(all[i].first, all[i].second);
      s.band(d.coded.get(), all[i].first, all[i].second);
    }
    AVFrame* f = d.output();
    const YuvImage banded = s.takeBands(f, QRect(), target);
    if (!banded.isNull()) {
      EXPECT_TRUE(sameBytes(banded.toImage(), wholeShrink(f, QRect(), target))) << c.name;
    }
  }
  // Rows reported again after output rows were made from them.
  PictureScaler s;
  Decoding d(AV_PIX_FMT_YUV420P, source.width(), source.height(), 33);
  s.expectBands(QRect(), target);
  const std::vector<Band> rows16 = evenBands(source.height(), 16);
  for (std::size_t i = 0; i < rows16.size(); ++i) {
    d.finish(rows16[i].first, rows16[i].second);
    s.band(d.coded.get(), rows16[i].first, rows16[i].second);
    if (i == 6) {
      // The next slice's deblocking reaches back over the last rows reported.
      d.redecode(rows16[i].first + 10, 6);
      d.finish(rows16[i].first + 10, 6);
      s.band(d.coded.get(), rows16[i].first + 10, 6);
    }
  }
  AVFrame* f = d.output();
  const YuvImage banded = s.takeBands(f, QRect(), target);
  if (!banded.isNull()) {
    EXPECT_TRUE(sameBytes(banded.toImage(), wholeShrink(f, QRect(), target))) << "rows again";
  }
}


// The NAL units of an Annex B stream, without their start codes.
std::vector<QByteArray> nalUnits(const QByteArray& s) {
  std::vector<QByteArray> out;
  int start = -1;
  for (int i = 0; i + 3 <= s.size();) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      int end = i;
      if (end > 0 && s[end - 1] == 0) --end;
      if (start >= 0) out.push_back(s.mid(start, end - start));
      start = i += 3;
    } else {
      ++i;
    }
  }
  if (start >= 0) out.push_back(s.mid(start));
  return out;
}
bool isSlice(const QByteArray& nal) { return (nal[0] & 0x1F) == 1 || (nal[0] & 0x1F) == 5; }
// A slice whose first macroblock is the picture's first (first_mb_in_slice
// is 0: its code is a single 1 bit).
bool startsPicture(const QByteArray& nal) { return isSlice(nal) && (nal[1] & 0x80); }

// The units of each picture: the parameter sets and messages before it, then
// its slices.
std::vector<std::vector<QByteArray>> pictureUnits(const QByteArray& stream) {
  std::vector<std::vector<QByteArray>> pictures;
  std::vector<QByteArray> lead;
  for (const QByteArray& nal : nalUnits(stream)) {
    if (startsPicture(nal)) {
      pictures.push_back(std::move(lead));
      lead.clear();
    }
    if (isSlice(nal) && !pictures.empty())
      pictures.back().push_back(nal);
    else
      lead.push_back(nal);
  }
  return pictures;
}
QByteArray annexB(const std::vector<QByteArray>& nals) {
  QByteArray out;
  for (const QByteArray& nal : nals) out.append("\x00\x00\x00\x01", 4).append(nal);
  return out;
}

QByteArray h264(const QString& dir, const QString& name, const QString& source, int frames, const QString& params,
                int gop, int qp) {
  return ydplay_test::ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", QString::number(frames), "-c:v", "libx264",
                              "-preset", "ultrafast", "-bf", "0", "-g", QString::number(gop), "-qp", QString::number(qp),
                              "-x264-params", params, "-pix_fmt", "yuv420p", "-f", "h264"},
                             dir + "/" + name + ".h264");
}

bool samePlanes(const AVFrame* a, const AVFrame* b) {
  if (a->width != b->width || a->height != b->height || a->format != b->format) return false;
  for (int p = 0; p < 3; ++p) {
    const int w = p ? (a->width + 1) / 2 : a->width, h = p ? (a->height + 1) / 2 : a->height;
    for (int y = 0; y < h; ++y)
      if (std::memcmp(a->data[p] + y * a->linesize[p], b->data[p] + y * b->linesize[p], static_cast<std::size_t>(w)))
        return false;
  }
  return true;
}

// The pictures of a decoder told of no bands, as copies.
std::vector<Frame> plainDecode(const std::vector<QByteArray>& units) {
  std::vector<Frame> out;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;
  ctx->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  if (avcodec_open2(ctx, codec, nullptr) == 0)
    for (const QByteArray& u : units) {
      av_new_packet(pkt, static_cast<int>(u.size()));
      std::memcpy(pkt->data, u.constData(), static_cast<std::size_t>(u.size()));
      avcodec_send_packet(ctx, pkt);
      av_packet_unref(pkt);
      while (avcodec_receive_frame(ctx, f) == 0) {
        out.emplace_back(av_frame_clone(f));
        av_frame_unref(f);
      }
    }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return out;
}

// Bands as a player's worker takes them from its decoder.
struct Reported {
  const std::uint8_t* planes;
  int y, rows;
};
void record(void* user, const AVFrame* picture, int y, int height) {
  static_cast<std::vector<Reported>*>(user)->push_back({picture->data[0], y, height});
}
void toScaler(void* user, const AVFrame* picture, int y, int height) {
  static_cast<PictureScaler*>(user)->band(picture, y, height);
}


// With its bands reported, the decoder gives the pictures one told of none
// gives, and each picture's bands run from its top to its last shown row in
// order, none missing and none twice, whatever its slices.
TEST(BandShrinkDecoder, BandsCoverEachPictureInOrderAndChangeNoPicture) {
  if (!ydplay_test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  QTemporaryDir dir;
  const struct Stream {
    const char* name;
    QString source, params;
    int frames;
  } streams[] = {
      {"one slice", "testsrc=size=640x360:rate=25", "deblock=0,0:log-level=none", 6},
      {"four slices", "testsrc=size=640x360:rate=25", "slices=4:deblock=0,0:log-level=none", 6},
      {"1080p", "testsrc=size=1920x1080:rate=25", "slices=2:deblock=0,0:log-level=none", 3},
      {"odd macroblock rows", "testsrc=size=352x200:rate=25", "deblock=0,0:log-level=none", 4},
      {"no deblocking", "testsrc=size=640x360:rate=25", "slices=2:log-level=none", 3},
  };
  for (const Stream& st : streams) {
    const QByteArray stream = h264(dir.path(), st.name, st.source, st.frames, st.params, 3, 26);
    ASSERT_FALSE(stream.isEmpty()) << st.name;
    std::vector<QByteArray> units;
    for (const auto& p : pictureUnits(stream)) units.push_back(annexB(p));
    ASSERT_EQ(units.size(), std::size_t(st.frames)) << st.name;
    const std::vector<Frame> plain = plainDecode(units);
    ASSERT_EQ(plain.size(), units.size()) << st.name;

    ydplay::VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(ydplay::VideoCodec::H264));
    std::vector<Reported> bands;
    decoder.setBandCallback(record, &bands);
    std::size_t n = 0;
    for (const QByteArray& u : units)
      ASSERT_TRUE(decoder.decode(reinterpret_cast<const std::uint8_t*>(u.constData()), std::size_t(u.size()), 0,
                                 [&](const AVFrame* f) {
                                   ASSERT_LT(n, plain.size());
                                   EXPECT_TRUE(samePlanes(f, plain[n].get())) << st.name << " picture " << n;
                                   int next = 0;
                                   for (const Reported& b : bands) {
                                     EXPECT_EQ(b.planes, f->data[0]) << st.name << " picture " << n;
                                     EXPECT_EQ(b.y, next) << st.name << " picture " << n;
                                     next = b.y + b.rows;
                                   }
                                   EXPECT_EQ(next, f->height) << st.name << " picture " << n;
                                   bands.clear();
                                   ++n;
                                 }));
    EXPECT_EQ(n, units.size()) << st.name;
  }
}

// A stream decoded as a player's worker does it (bands asked for before each
// picture, taken as it comes out) gives every picture its whole shrink to the
// byte, band by band where the picture allows. Damaged pictures (a slice
// lost, the rest concealed) and pictures whose slices deblock differently
// (the edge of a slice that filters across it changes the rows the slice
// above reported) may fall back to the whole shrink, never give other bytes.
TEST(BandShrinkDecoder, APlayersStreamGivesEachPictureItsWholeShrink) {
  if (!ydplay_test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  QTemporaryDir dir;
  // Detail at every slice edge, for the deblocking to change.
  const QString src = "testsrc2=size=640x360:rate=25";
  const auto pictures = [&](const char* name, const QString& params, int gop) {
    return pictureUnits(h264(dir.path(), name, src, 6, params, gop, 30));
  };
  const auto whole = [](const std::vector<std::vector<QByteArray>>& ps) {
    std::vector<QByteArray> out;
    for (const auto& p : ps) out.push_back(annexB(p));
    return out;
  };
  // The picture's units without its slice `lost` (counted among its slices).
  const auto without = [](std::vector<QByteArray> p, int lost) {
    int slice = 0;
    for (auto it = p.begin(); it != p.end(); ++it)
      if (isSlice(*it) && slice++ == lost) {
        p.erase(it);
        break;
      }
    return annexB(p);
  };
  const auto plain = pictures("plain", "slices=3:deblock=0,0:log-level=none", 3);
  // Coded 1088 rows high, 8 of them cut off.
  const auto hd = pictureUnits(h264(dir.path(), "hd", "testsrc2=size=1920x1080:rate=25", 3,
                                    "deblock=0,0:log-level=none", 3, 30));
  // Each picture coded as two fields in one (its rows filtered field by field).
  const auto fields = pictures("fields", "interlaced=1:deblock=0,0:log-level=none", 3);
  std::vector<QByteArray> damaged = whole(plain), topLost = whole(plain);
  damaged[4] = without(plain[4], 1);
  topLost[2] = without(plain[2], 0);
  // The same pictures coded twice, without and with deblocking, their slices
  // mixed: the upper slice unfiltered, the lower filtering across its top.
  const auto open = pictures("open", "slices=2:no-deblock=1:log-level=none", 1);
  const auto filtered = pictures("filtered", "slices=2:deblock=0,0:log-level=none", 1);
  ASSERT_EQ(open.size(), filtered.size());
  std::vector<QByteArray> mixed;
  for (std::size_t i = 0; i < open.size(); ++i) {
    std::vector<QByteArray> p;
    int slice = 0;
    for (const QByteArray& nal : open[i])
      if (!isSlice(nal) || slice++ == 0) p.push_back(nal);
    slice = 0;
    for (const QByteArray& nal : filtered[i])
      if (isSlice(nal) && slice++ == 1) p.push_back(nal);
    ASSERT_EQ(slice, 2) << "two slices a picture";
    mixed.push_back(annexB(p));
  }
  const struct Case {
    const char* name;
    std::vector<QByteArray> units;
    QRect area;
    QSize target;
    bool allBanded;
  } cases[] = {
      {"plain", whole(plain), {}, {160, 90}, true},
      {"plain, a part", whole(plain), {QPoint(37, 11), QSize(401, 300)}, {97, 61}, true},
      {"a slice lost", damaged, {}, {151, 83}, false},
      {"the top slice lost", topLost, {}, {151, 83}, false},
      {"slices deblocked differently", mixed, {}, {160, 90}, false},
      {"1080p", whole(hd), {}, {477, 247}, true},
      {"1080p, a part", whole(hd), {QPoint(100, 700), QSize(900, 380)}, {201, 93}, true},
      {"interlaced", whole(fields), {}, {160, 90}, false},
  };
  for (const Case& c : cases) {
    ydplay::VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(ydplay::VideoCodec::H264));
    PictureScaler scaler;
    decoder.setBandCallback(toScaler, &scaler);
    std::size_t shown = 0, banded = 0;
    for (const QByteArray& u : c.units) {
      scaler.expectBands(c.area, c.target);
      decoder.decode(reinterpret_cast<const std::uint8_t*>(u.constData()), std::size_t(u.size()), 0,
                     [&](const AVFrame* f) {
                       const YuvImage img = scaler.takeBands(f, c.area, c.target);
                       const QImage want = wholeShrink(f, c.area, c.target);
                       ++shown;
                       if (img.isNull()) return;
                       ++banded;
                       EXPECT_TRUE(sameBytes(img.toImage(), want)) << c.name << " picture " << shown - 1;
                     });
      scaler.expectBands(QRect(), QSize());
    }
    EXPECT_EQ(shown, c.units.size()) << c.name;
    if (c.allBanded) {
      EXPECT_EQ(banded, shown) << c.name;
    }
  }
}


// A wall cell playing H.264: once a picture is drawn at the cell's size,
// every next one is shrunk while it is decoded, and what the window shows is
// the whole shrink of the decoded picture, to the byte. Resized, the cell's
// first picture at the new size is shrunk whole (its bands were asked for at
// the old size) and the ones after it while decoded again.
TEST(BandShrinkPlayer, AWallCellsPicturesAreShrunkAsTheyAreDecoded) {
  if (!ydplay_test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  QTemporaryDir dir;
  const int n = 8, more = 4;  // pictures after the resize
  const auto frames = ydplay_test::videoClip(2, n + more, 25, 4, 640, 360, 1700000000000000ull, dir.path());
  ASSERT_EQ(frames.size(), std::size_t(n + more));
  // The pictures as the decoder gives them.
  std::vector<Frame> decoded;
  {
    ydplay::VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(ydplay::VideoCodec::H264));
    for (const auto& f : frames)
      decoder.decode(f.data() + ydplay::kFrameHeaderSize, f.size() - ydplay::kFrameHeaderSize, 0,
                     [&](const AVFrame* pic) { decoded.emplace_back(av_frame_clone(pic)); });
    ASSERT_EQ(decoded.size(), frames.size());
  }
  QWidget cell;
  cell.resize(160, 90);
  cell.show();
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  ASSERT_EQ(YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell.winId())), 0);
  const auto player = ydplay::findPlayer(port);
  ASSERT_TRUE(player);
  YdPlayStartPlay(port);
  const auto feed = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      while (YdPlayInputNetFrame(port, frames[i].data(), static_cast<std::uint32_t>(frames[i].size())) ==
             YDPLAY_E_OUTOFMEMORY)
        std::this_thread::yield();
  };
  auto* surface = cell.findChild<ydplay::VideoSurface*>();
  ASSERT_NE(surface, nullptr);
  // Pictures drawn before the window's size is known are not shrunk at all.
  long fed = 0;
  while (fed < n) {
    feed(std::size_t(fed), std::size_t(fed + 1));
    ++fed;
    ASSERT_TRUE(yd::test::waitUntil([&] { return surface->showsLatestOf(fed); }));
    if (surface->image().size() == QSize(160, 90)) break;
  }
  ASSERT_LT(fed, n - 2) << "never drawn at the cell's size";
  std::size_t before = player->drawBandedPictures();
  feed(std::size_t(fed), std::size_t(n));
  ASSERT_TRUE(yd::test::waitUntil([&] { return surface->showsLatestOf(n); }));
  EXPECT_EQ(player->drawBandedPictures() - before, std::size_t(n - fed));
  const QImage shown = surface->image();
  EXPECT_EQ(shown.size(), QSize(160, 90));
  EXPECT_TRUE(sameBytes(shown.convertToFormat(QImage::Format_RGB32), wholeShrink(decoded[n - 1].get(), QRect(), QSize(160, 90))));

  cell.resize(200, 100);
  ASSERT_TRUE(yd::test::waitUntil([&] { return surface->size() == QSize(200, 100); }));
  before = player->drawBandedPictures();
  feed(std::size_t(n), frames.size());
  ASSERT_TRUE(yd::test::waitUntil([&] { return surface->showsLatestOf(long(frames.size())); }));
  EXPECT_EQ(player->drawBandedPictures() - before, std::size_t(more - 1));
  const QImage resized = surface->image();
  EXPECT_EQ(resized.size(), QSize(200, 100));
  EXPECT_TRUE(sameBytes(resized.convertToFormat(QImage::Format_RGB32),
                        wholeShrink(decoded.back().get(), QRect(), QSize(200, 100))));
  YdPlayDestroyPlayInstance(port);
}

}  // namespace band_shrink
