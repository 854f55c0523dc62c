/*
 * Checks the frame parser and the small lookups that go with it, all on bytes held in memory.
 * Fixture helpers build whole video and audio frames, parseFrame fills a FrameHeader from them,
 * and the expectations compare its fields with the values that went in. Damaged copies of a good
 * frame must be refused. The codec and audio prefix lookups are called directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media_fixtures.h"
#include "media_frame.h"

using namespace ydplay;
using ydplay_test::Bytes;

TEST(MediaFrame, HeaderFieldsSurviveWriteAndRead) {
  const Bytes v = ydplay_test::videoFrame('I', 8, 7, 1700000000123456ull, 1920, 1080, QByteArray(5, 'x'), kFisheyeFlag);
  FrameHeader h;
  ASSERT_TRUE(parseFrame(v.data(), v.size(), h));
  EXPECT_EQ(h.type, 'I');
  EXPECT_EQ(h.codec, 8);
  EXPECT_EQ(h.sequence, 7u);
  EXPECT_EQ(h.payload_length, 5u);
  EXPECT_EQ(h.absolute_time, 1700000000123456ull);
  EXPECT_EQ(h.width, 1920);
  EXPECT_EQ(h.height, 1080);
  EXPECT_TRUE(h.video_flags & kFisheyeFlag);

  const Bytes a = ydplay_test::audioFrame(1, 3, 99, 8000, QByteArray(160, 'a'), true);
  // The same header is filled again, so a failed parse has to stop the test here: the checks below
  // would otherwise read the video frame's values.
  ASSERT_TRUE(parseFrame(a.data(), a.size(), h));
  EXPECT_TRUE(h.isAudio());
  EXPECT_EQ(h.sample_rate, 8000u);
  // The 160 sound bytes plus the 4-byte unit prefix; the length in the header counts both.
  EXPECT_EQ(h.payload_length, 164u);
  EXPECT_EQ(audioUnitPrefix(a.data() + kFrameHeaderSize, h.payload_length), 4u);
}

TEST(MediaFrame, TheEndMarkIsAHeaderOfItsOwnKind) {
  // Zero filling leaves the payload length at 0, so the header alone is a complete frame.
  Bytes mark(kFrameHeaderSize, 0);
  std::memcpy(mark.data(), "YDFm", 4);
  mark[4] = 'E';
  mark[6] = 3;
  FrameHeader h;
  ASSERT_TRUE(parseFrame(mark.data(), mark.size(), h));
  EXPECT_TRUE(h.isEnd());
  EXPECT_FALSE(h.isVideo()) << "never paced or decoded as a picture";
  EXPECT_FALSE(h.isAudio());
  EXPECT_EQ(h.channel, 3);
  EXPECT_EQ(h.payload_length, 0u);
  // Pictures and sound are no end.
  const Bytes v = ydplay_test::videoFrame('I', 2, 0, 1, 16, 16, QByteArray(4, 'x'));
  ASSERT_TRUE(parseFrame(v.data(), v.size(), h));
  EXPECT_FALSE(h.isEnd());
}

TEST(MediaFrame, MalformedFramesAreRefused) {
  const Bytes good = ydplay_test::videoFrame('P', 2, 0, 1, 16, 16, QByteArray(10, 'x'));
  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
  } cases[] = {
      {"shorter than a header", [](Bytes& b) { b.resize(39); }},
      {"wrong magic", [](Bytes& b) { b[3] = 'M'; }},
      {"unknown frame type", [](Bytes& b) { b[4] = 'X'; }},
      {"payload longer than the bytes", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"payload length overflowing", [](Bytes& b) { b[15] = 0xFF; }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one defect at a time is tested.
    Bytes b = good;
    c.spoil(b);
    FrameHeader h;
    EXPECT_FALSE(parseFrame(b.data(), b.size(), h)) << c.name;
  }
  FrameHeader h;
  EXPECT_FALSE(parseFrame(nullptr, 100, h));
}

TEST(MediaFrame, CodecNumbersMapToDecoders) {
  struct {
    std::uint8_t code;
    VideoCodec video;
  } video[] = {{1, VideoCodec::H264}, {2, VideoCodec::H264}, {9, VideoCodec::H264}, {4, VideoCodec::Mjpeg},
               {5, VideoCodec::Mjpeg}, {7, VideoCodec::H265}, {8, VideoCodec::H265}, {10, VideoCodec::H265},
               {3, VideoCodec::Unknown}};
  for (auto c : video) EXPECT_EQ(videoCodecOf(c.code), c.video) << int(c.code);
  // Sound has a numbering of its own: 1 is H264 above but Alaw here, and 10 is H265 above but Aac
  // here.
  struct {
    std::uint8_t code;
    AudioCodec audio;
  } audio[] = {{1, AudioCodec::Alaw}, {2, AudioCodec::Ulaw}, {4, AudioCodec::G726_16}, {6, AudioCodec::G726_32},
               {38, AudioCodec::G726_32}, {39, AudioCodec::G726_40}, {10, AudioCodec::Aac}, {200, AudioCodec::Unknown}};
  for (auto c : audio) EXPECT_EQ(audioCodecOf(c.code), c.audio) << int(c.code);
}

TEST(MediaFrame, UnitPrefixOnlyWhenItCountsThePayload) {
  // The third byte, 2, fits the four bytes after the prefix when counted in pairs; 9 would need
  // 18.
  const std::uint8_t ok[] = {0, 1, 2, 0, 9, 9, 9, 9};
  const std::uint8_t wrongCount[] = {0, 1, 9, 0, 9, 9, 9, 9};
  // The count still fits here, so the first two bytes alone must rule the prefix out.
  const std::uint8_t noPrefix[] = {0xD5, 0x55, 2, 0, 9, 9, 9, 9};
  EXPECT_EQ(audioUnitPrefix(ok, sizeof ok), 4u);
  EXPECT_EQ(audioUnitPrefix(wrongCount, sizeof wrongCount), 0u);
  EXPECT_EQ(audioUnitPrefix(noPrefix, sizeof noPrefix), 0u);
}
