#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "decoder.h"
#include "media_fixtures.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <string>

namespace {

// The mean and spread of a picture's luma.
struct Luma {
  double mean = 0, spread = 0;
};
Luma lumaOf(const AVFrame* f) {
  double sum = 0, squares = 0;
  for (int y = 0; y < f->height; ++y)
    for (int x = 0; x < f->width; ++x) {
      const double v = f->data[0][y * f->linesize[0] + x];
      sum += v;
      squares += v * v;
    }
  const double n = double(f->width) * f->height;
  return {sum / n, std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)))};
}

}  // namespace

// A stream whose later key frame is far larger than the first frames (a flat
// scene turning into noise): the copies of the frames for the decoder come
// from reused buffers, which must grow without losing or mixing up bytes.
TEST(VideoDecoder, FramesLargerThanTheFirstStillDecodeWhole) {
  if (!ydplay_test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  QTemporaryDir dir;
  const QStringList encode{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "0", "-g", "5", "-qp", "4", "-f", "h264"};
  const QByteArray flat = ydplay_test::ffmpeg(
      QStringList{"-f", "lavfi", "-i", "color=c=gray:s=320x240:r=25", "-frames:v", "5"} + encode, dir.path() + "/flat.h264");
  const QByteArray noise = ydplay_test::ffmpeg(
      QStringList{"-f", "lavfi", "-i", "nullsrc=s=320x240:r=25,geq=lum='random(1)*255':cb=128:cr=128", "-frames:v",
                  "5"} + encode,
      dir.path() + "/noise.h264");
  ASSERT_FALSE(flat.isEmpty());
  ASSERT_FALSE(noise.isEmpty());
  const auto flatUnits = ydplay_test::splitAnnexB(flat, false);
  const auto noiseUnits = ydplay_test::splitAnnexB(noise, false);
  ASSERT_EQ(flatUnits.size(), 5u);
  ASSERT_EQ(noiseUnits.size(), 5u);
  // Larger than the smallest buffers the decoder keeps, so that they grow.
  ASSERT_GT(noiseUnits.front().bytes.size(), 64 * 1024);

  ydplay::VideoDecoder decoder;
  ASSERT_TRUE(decoder.open(ydplay::VideoCodec::H264));
  std::vector<Luma> pictures;
  for (const auto* units : {&flatUnits, &noiseUnits})
    for (const auto& unit : *units)
      ASSERT_TRUE(decoder.decode(reinterpret_cast<const std::uint8_t*>(unit.bytes.constData()),
                                 std::size_t(unit.bytes.size()), 0,
                                 [&](const AVFrame* f) { pictures.push_back(lumaOf(f)); }));
  ASSERT_EQ(pictures.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(pictures[i].mean, 128, 8) << i;
    EXPECT_LT(pictures[i].spread, 3) << i;
    // Uniform noise over 0..255: a spread near 74; a picture decoded from
    // damaged bytes comes out smeared or grey.
    EXPECT_NEAR(pictures[5 + i].mean, 127.5, 10) << i;
    EXPECT_GT(pictures[5 + i].spread, 60) << i;
  }
}

// Bands are of the picture being decoded; the player shrinks by them only
// when that is the picture coming out, so a stream with B-frames (pictures
// out of their decoding order) must say that its pictures are reordered.
TEST(VideoDecoder, AStreamWithBFramesSaysItsPicturesComeOutOfOrder) {
  if (!ydplay_test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  QTemporaryDir dir;
  for (const char* bframes : {"0", "2"}) {
    const QByteArray stream = ydplay_test::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=s=320x180:r=25", "-frames:v", "8", "-c:v", "libx264", "-pix_fmt", "yuv420p",
         "-bf", bframes, "-g", "8", "-f", "h264"},
        dir.path() + "/clip" + bframes + ".h264");
    const auto units = ydplay_test::splitAnnexB(stream, false);
    ASSERT_EQ(units.size(), 8u) << bframes;
    ydplay::VideoDecoder decoder;
    EXPECT_TRUE(decoder.reorders());  // nothing known before it is open
    ASSERT_TRUE(decoder.open(ydplay::VideoCodec::H264));
    std::size_t pictures = 0;
    for (const auto& unit : units)
      ASSERT_TRUE(decoder.decode(reinterpret_cast<const std::uint8_t*>(unit.bytes.constData()),
                                 std::size_t(unit.bytes.size()), 0, [&](const AVFrame*) { ++pictures; }));
    EXPECT_GE(pictures, 6u) << bframes;
    EXPECT_EQ(decoder.reorders(), std::string(bframes) != "0");
  }
}
