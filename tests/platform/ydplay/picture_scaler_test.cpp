#include <gtest/gtest.h>

#include <QColor>

#include "picture_scaler.h"
#include "video_surface.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>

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

// A wall cell shrinks in two steps (within the picture's format, then to RGB);
// the colours must be those of converting in one pass, in both colour ranges
// (a small picture that lost the full range shows dark greys as black).
TEST(PictureScaler, ShrinkingInTwoStepsKeepsTheColoursOfOnePass) {
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = 256;
    f->height = 128;
    ASSERT_EQ(av_frame_get_buffer(f, 0), 0);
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

    QImage reference(target, QImage::Format_RGB32);
    SwsContext* one = sws_getContext(f->width, f->height, format, target.width(), target.height(), AV_PIX_FMT_BGRA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    ASSERT_NE(one, nullptr);
    std::uint8_t* dst[4] = {reference.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(reference.bytesPerLine()), 0, 0, 0};
    sws_scale(one, f->data, f->linesize, 0, f->height, dst, dstStride);
    sws_freeContext(one);
    av_frame_free(&f);

    long total = 0;
    int worst = 0;
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x) {
        const QRgb a = ours.pixel(x, y), b = reference.pixel(x, y);
        for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
          total += std::abs(d);
          worst = std::max(worst, std::abs(d));
        }
      }
    const double mean = double(total) / (3.0 * target.width() * target.height());
    EXPECT_LT(mean, 4.0) << "format " << format;
    EXPECT_LT(worst, 24) << "format " << format;
  }
}
