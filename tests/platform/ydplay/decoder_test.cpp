#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "decoder.h"
#include "media_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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

// The H.264 decoder reports each picture's rows as it finishes them, and the
// player shrinks them at once: the bands must come in order, reach the
// picture's last row, and leave the decoded pictures as a decoder without
// them gives; a stream with B-frames (pictures out of their decoding order)
// says so, since its bands are of a picture other than the one coming out.
TEST(VideoDecoder, H264BandsCoverEveryRowInOrderAndLeaveThePicturesAsTheyAre) {
  if (!ydplay_test::haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  QTemporaryDir dir;
  for (const char* bframes : {"0", "2"}) {
    // 180 rows are coded as 192: the last bands end at the picture.
    const QByteArray stream = ydplay_test::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=s=320x180:r=25", "-frames:v", "12", "-c:v", "libx264", "-pix_fmt", "yuv420p",
         "-bf", bframes, "-g", "6", "-f", "h264"},
        dir.path() + "/clip" + bframes + ".h264");
    const auto units = ydplay_test::splitAnnexB(stream, false);
    ASSERT_EQ(units.size(), 12u) << bframes;

    struct Seen {
      std::vector<std::pair<const std::uint8_t*, std::pair<int, int>>> bands;
    } seen;
    ydplay::VideoDecoder decoder;
    decoder.setBandCallback(
        [](void* user, const AVFrame* picture, int y, int height) {
          static_cast<Seen*>(user)->bands.push_back({picture->data[0], {y, height}});
        },
        &seen);
    ASSERT_TRUE(decoder.open(ydplay::VideoCodec::H264));
    std::vector<std::vector<std::uint8_t>> pictures;
    const auto keep = [](std::vector<std::vector<std::uint8_t>>& into, const AVFrame* f) {
      std::vector<std::uint8_t> bytes;
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? (f->height + 1) / 2 : f->height); ++y) {
          const std::uint8_t* row = f->data[p] + std::ptrdiff_t(y) * f->linesize[p];
          bytes.insert(bytes.end(), row, row + (p ? (f->width + 1) / 2 : f->width));
        }
      into.push_back(std::move(bytes));
    };
    std::size_t checked = 0;
    for (const auto& unit : units) {
      seen.bands.clear();
      ASSERT_TRUE(decoder.decode(reinterpret_cast<const std::uint8_t*>(unit.bytes.constData()),
                                 std::size_t(unit.bytes.size()), 0, [&](const AVFrame* f) { keep(pictures, f); }));
      // One picture decoded per unit: its bands, top to bottom, without gaps.
      ASSERT_FALSE(seen.bands.empty()) << bframes;
      int rows = 0;
      for (const auto& [data, band] : seen.bands) {
        EXPECT_EQ(data, seen.bands.front().first);
        EXPECT_LE(band.first, rows);
        EXPECT_GT(band.second, 0);
        rows = std::max(rows, band.first + band.second);
      }
      EXPECT_EQ(seen.bands.front().second.first, 0);
      EXPECT_EQ(rows, 180) << bframes;
      ++checked;
    }
    EXPECT_EQ(checked, units.size());
    EXPECT_EQ(decoder.reorders(), std::string(bframes) != "0");
    // Drained by a decoder of FFmpeg's own without the reports.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ASSERT_NE(ctx, nullptr);
    ctx->thread_count = 1;
    ctx->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::vector<std::uint8_t>> plain;
    for (const auto& unit : units) {
      av_new_packet(packet, int(unit.bytes.size()));
      std::memcpy(packet->data, unit.bytes.constData(), std::size_t(unit.bytes.size()));
      ASSERT_EQ(avcodec_send_packet(ctx, packet), 0);
      av_packet_unref(packet);
      while (avcodec_receive_frame(ctx, frame) == 0) {
        keep(plain, frame);
        av_frame_unref(frame);
      }
    }
    avcodec_send_packet(ctx, nullptr);
    // Ours keeps reordered pictures until more come; compare those both gave.
    ASSERT_GE(pictures.size(), 8u) << bframes;
    ASSERT_GE(plain.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_TRUE(pictures[i] == plain[i]) << bframes << " picture " << i;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
  }
}
