#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "container_reader.h"
#include "media_fixtures.h"
#include "media_frame.h"

#include <vector>

using namespace ydplay_test;

namespace {

// Every frame of the reader until its end, each read into a vector of its own.
std::vector<Bytes> readFresh(ydplay::ContainerReader& r, std::size_t limit) {
  std::vector<Bytes> out;
  for (Bytes b; out.size() < limit && r.readFrame(b); b = Bytes()) out.push_back(b);
  return out;
}

// The same through one vector read into again and again, as the player's
// worker does: the reader fills the buffers the caller gave back.
std::vector<Bytes> readReused(ydplay::ContainerReader& r, std::size_t limit) {
  std::vector<Bytes> out;
  Bytes b;
  while (out.size() < limit && r.readFrame(b)) out.push_back(b);
  return out;
}

}  // namespace

// A container's frames are read into buffers the caller hands back: a shorter
// frame after a longer one must not keep the longer one's tail, a video frame
// must not carry a sound frame's bytes, and a seek must leave nothing of the
// frames before it. Read through one reused vector, every frame is the one a
// fresh vector gets, to the byte, and parses to exactly its length.
TEST(ContainerReader, FramesReadIntoReusedBuffersAreThoseOfFreshOnes) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  QTemporaryDir dir;
  const struct Case {
    const char* name;
    QStringList codecs;
  } cases[] = {
      {"clip.mp4", {"-c:v", "libx264", "-g", "12", "-bf", "0", "-c:a", "aac"}},
      {"clip.avi", {"-c:v", "libx264", "-g", "12", "-c:a", "pcm_alaw"}},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(c.name);
    // Key frames far larger than the frames between them, and sound frames
    // in between: buffer sizes go up and down.
    ASSERT_FALSE(ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                                    "sine=frequency=800:sample_rate=8000", "-t", "2", "-pix_fmt", "yuv420p"} +
                            c.codecs,
                        path)
                     .isEmpty())
        << c.name;
    ydplay::ContainerReader fresh, reused;
    ASSERT_TRUE(fresh.open(path.toStdString())) << c.name;
    ASSERT_TRUE(reused.open(path.toStdString())) << c.name;
    std::vector<Bytes> want = readFresh(fresh, 30), got = readReused(reused, 30);
    // On after a seek back to the start, to the end.
    const std::uint64_t start = fresh.beginTime();
    ASSERT_TRUE(fresh.seek(start));
    ASSERT_TRUE(reused.seek(start));
    for (Bytes& b : readFresh(fresh, 10000)) want.push_back(std::move(b));
    for (Bytes& b : readReused(reused, 10000)) got.push_back(std::move(b));
    ASSERT_GT(want.size(), 60u) << c.name;
    ASSERT_EQ(got.size(), want.size()) << c.name;
    int video = 0, audio = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i], want[i]) << c.name << " frame " << i;
      ydplay::FrameHeader h;
      ASSERT_TRUE(ydplay::parseFrame(got[i].data(), got[i].size(), h)) << c.name << " frame " << i;
      EXPECT_EQ(got[i].size(), ydplay::kFrameHeaderSize + h.payload_length) << c.name << " frame " << i;
      video += h.isVideo();
      audio += h.isAudio();
    }
    EXPECT_GT(video, 50) << c.name;
    EXPECT_GT(audio, 0) << c.name;
  }
}
