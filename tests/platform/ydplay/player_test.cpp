#include "player_fixture.h"

#include "killed_fork.h"

using namespace ydplay_player_test;


TEST(Player, DecodesEveryCodecToPicturesOfTheStreamSize) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  struct {
    const char* name;
    std::uint8_t codec;
  } cases[] = {{"H.264", 2}, {"H.265", 8}, {"MJPEG", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frames = videoClip(c.codec, 12, 25, 6, 176, 144, kT0, dir.path());
    ASSERT_EQ(frames.size(), 12u);
    Observer obs;
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
    ASSERT_NE(port, 0u);
    obs.attach(port);
    ASSERT_EQ(YdPlayStartPlay(port), 0);
    feed(port, frames);
    EXPECT_TRUE(waitUntil([&] { return obs.pictures.load() >= 12; }, 20000));
    int w = 0, h = 0;
    EXPECT_EQ(YdPlayGetPlayPicSize(port, &w, &h), 0);
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 144);
    EXPECT_EQ(YdPlayGetCurPlayedTime(port), kT0 + 11 * 40000);
    EXPECT_EQ(YdPlayStopPlay(port), 0);
    EXPECT_EQ(YdPlayDestroyPlayInstance(port), 0);
    EXPECT_EQ(obs.pictures.load(), 12);
    for (auto s : obs.sizes) EXPECT_EQ(s, std::make_pair(176, 144));
  }
}

TEST(Player, PicturesBeforeTheFirstKeyFrameAreNotShown) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  auto frames = videoClip(2, 10, 25, 5, 160, 120, kT0, dir.path());
  ASSERT_EQ(frames.size(), 10u);
  Observer obs;
  const YdPlayPort port = startLive(obs);
  // Join the stream in the middle of the first group: frames 1..4 are 'P'.
  feed(port, std::vector<Bytes>(frames.begin() + 1, frames.end()));
  EXPECT_TRUE(waitUntil([&] { return obs.pictures.load() >= 5; }, 10000));
  YdPlayDestroyPlayInstance(port);
  EXPECT_EQ(obs.pictures.load(), 5);
  ASSERT_FALSE(obs.times.empty());
  EXPECT_EQ(obs.times.front(), kT0 + 5 * 40000);
}

TEST(Player, MessagesComeInOrderAndUnknownCodecsAreReportedOnce) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  auto frames = videoClip(2, 4, 25, 4, 160, 120, kT0, dir.path());
  Observer obs;
  const YdPlayPort port = startLive(obs);
  feed(port, frames);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 4; }));
  // A fisheye picture after normal ones.
  auto fish = videoClip(2, 1, 25, 1, 160, 120, kT0 + 1000000, dir.path());
  Bytes f = videoFrame('I', 2, 9, kT0 + 1000000, 160, 120,
                       QByteArray(reinterpret_cast<const char*>(fish[0].data() + 40), int(fish[0].size() - 40)),
                       ydplay::kFisheyeFlag);
  feed(port, {f});
  ASSERT_TRUE(waitUntil([&] { return obs.has(YDPLAY_MSG_FISHEYE_FRAME); }));
  // Two frames of a codec nobody decodes.
  feed(port, {videoFrame('I', 3, 10, kT0 + 2000000, 160, 120, QByteArray(20, 'z')),
              videoFrame('I', 3, 11, kT0 + 2040000, 160, 120, QByteArray(20, 'z'))});
  ASSERT_TRUE(waitUntil([&] { return obs.has(YDPLAY_MSG_DECODER_FAILED); }));
  YdPlayDestroyPlayInstance(port);
  const std::vector<int> expected{YDPLAY_MSG_NORMAL_FRAME, YDPLAY_MSG_RENDER_PICTURE, YDPLAY_MSG_FISHEYE_FRAME,
                                  YDPLAY_MSG_DECODER_FAILED};
  EXPECT_EQ(obs.messagesCopy(), expected);
}

// A picture's kind message (normal or fisheye) says a picture is shown:
// whoever it reaches and asks for the played time and the picture size gets
// that picture's, from a stream as from a file.
TEST(Player, TheFirstPicturesMessageComesWithItsPlayedTimeAndSize) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 6, 25, 6, 160, 120, kT0, dir.path());
  ASSERT_EQ(frames.size(), 6u);
  const std::string file = writeRecord(dir.file("kind.dat"), frames);
  struct Seen {
    std::atomic<YdPlayPort> port{0};
    std::mutex m;
    std::vector<std::uint64_t> played;
    std::vector<std::pair<int, int>> sizes;
    static void onMessage(int code, void* u, std::int64_t, std::int64_t) {
      if (code != YDPLAY_MSG_NORMAL_FRAME && code != YDPLAY_MSG_FISHEYE_FRAME) return;
      auto* s = static_cast<Seen*>(u);
      int w = 0, h = 0;
      YdPlayGetPlayPicSize(s->port.load(), &w, &h);
      const std::uint64_t t = YdPlayGetCurPlayedTime(s->port.load());
      std::lock_guard<std::mutex> lock(s->m);
      s->played.push_back(t);
      s->sizes.push_back({w, h});
    }
    // Someone looks at the pictures: without, nothing is decoded.
    static void onPicture(const YdPlayPicture*, void*) {}
    bool any() {
      std::lock_guard<std::mutex> lock(m);
      return !played.empty();
    }
  };
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "stream");
    Seen seen;
    std::vector<YdPlayFileEntry> entries;
    const YdPlayPort port = YdPlayCreatePlayInstance(fromFile ? YDPLAY_KIND_FILE : YDPLAY_KIND_LIVE);
    ASSERT_NE(port, 0u);
    seen.port = port;
    if (fromFile) {
      const YdPlayFileList list = fileList(entries, {file});
      ASSERT_EQ(YdPlayNewOpenPlayFileListExV1(port, &list), 0);
    }
    YdPlaySetCallbackMessageEx(port, &Seen::onMessage, &seen);
    YdPlayPictureInfo info{};
    info.callback = &Seen::onPicture;
    YdPlayRegisterPictureCallback(port, &info);
    ASSERT_EQ(YdPlayStartPlay(port), 0);
    if (!fromFile) feed(port, frames);
    EXPECT_TRUE(waitUntil([&] { return seen.any(); }, 20000));
    YdPlayDestroyPlayInstance(port);
    std::lock_guard<std::mutex> lock(seen.m);
    ASSERT_EQ(seen.played.size(), 1u);
    EXPECT_EQ(seen.played.front(), kT0);
    EXPECT_EQ(seen.sizes.front(), std::make_pair(160, 120));
  }
}

TEST(Player, NoCallbackArrivesAfterStopReturns) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(5, 6, 25, 1, 96, 64, kT0, dir.path());
  struct Guard {
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    std::atomic<int> calls{0};
    static void onMessage(int, void* u, std::int64_t, std::int64_t) { static_cast<Guard*>(u)->check(); }
    static void onPicture(const YdPlayPicture*, void* u) { static_cast<Guard*>(u)->check(); }
    static void onDraw(const YdPlayDrawInfo*, void* u) { static_cast<Guard*>(u)->check(); }
    void check() {
      ++calls;
      if (stopped.load()) ++late;
    }
  };
  for (int cycle = 0; cycle < 40; ++cycle) {
    Guard g;
    const YdPlayPort port = YdPlayCreatePlayInstance(cycle % 2 ? YDPLAY_KIND_LIVE : YDPLAY_KIND_PLAYBACK);
    YdPlaySetCallbackMessageEx(port, &Guard::onMessage, &g);
    YdPlayPictureInfo info{};
    info.callback = &Guard::onPicture;
    info.user = &g;
    YdPlayRegisterPictureCallback(port, &info);
    YdPlayRegisterSdkwrapperDrawCallback(port, &Guard::onDraw, &g);
    YdPlayStartPlay(port);
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
      std::uint32_t seq = 0;
      while (feeding.load()) {
        const Bytes& f = frames[seq % frames.size()];
        Bytes copy = f;
        copy[8] = static_cast<std::uint8_t>(seq++);
        feedOne(port, copy);
      }
    });
    waitUntil([&] { return g.calls.load() > cycle % 5; }, 5000);
    if (cycle % 3 == 0)
      YdPlayStopPlay(port);
    else
      YdPlayDestroyPlayInstance(port);
    g.stopped.store(true);
    // Frames still arrive after the stop; none may reach a callback.
    for (int i = 0; i < 20; ++i) feedOne(port, frames[0]);
    feeding.store(false);
    feeder.join();
    YdPlayDestroyPlayInstance(port);
    EXPECT_EQ(g.late.load(), 0) << "cycle " << cycle;
  }
}

TEST(Player, CallbackMayStopItsOwnPlayer) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 6, 25, 6, 96, 64, kT0, dir.path());
  struct Self {
    YdPlayPort port = 0;
    std::atomic<int> after{0};
    std::atomic<bool> done{false};
    std::atomic<bool> destroyed{false};
    static void onPicture(const YdPlayPicture*, void* u) {
      auto* s = static_cast<Self*>(u);
      if (s->done.load()) {
        ++s->after;
        return;
      }
      s->done = true;
      YdPlayStopPlay(s->port);
      YdPlayDestroyPlayInstance(s->port);
      s->destroyed = true;
    }
  } self;
  self.port = startLive(&Self::onPicture, &self);
  feed(self.port, frames);
  EXPECT_TRUE(waitUntil([&] { return self.destroyed.load(); }));
  EXPECT_EQ(feedOne(self.port, frames[0]), -1);
  EXPECT_EQ(self.after.load(), 0);
}

TEST(Player, FullBufferRefusesFramesAndAsksForDataWhenLow) {
  const Bytes f = videoFrame('I', 3, 0, kT0, 16, 16, QByteArray(4, 'x'));
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
  ASSERT_EQ(YdPlaySetCushionRange(port, 1, 3), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(feedOne(port, f), 0);
  EXPECT_EQ(feedOne(port, f), YDPLAY_E_OUTOFMEMORY);
  EXPECT_EQ(YdPlayInputNetFrame(port, f.data(), 39), -1);
  Observer obs;
  obs.attach(port);
  YdPlayStartPlay(port);
  EXPECT_TRUE(waitUntil([&] { return obs.has(YDPLAY_MSG_NEED_DATA); }));
  YdPlayDestroyPlayInstance(port);
  EXPECT_EQ(feedOne(0, f), -1);
}

// The "need data" asks of a playback player fed to its cushion: a source it
// turned away is asked again once a quarter of the cushion is free, while
// frames remain, and not again for each frame shown; a source never turned
// away is asked only when the buffer runs low; a buffer cleared while the
// source holds a refused frame asks at once, nothing being left to show.
TEST(Player, AsksARefusedSourceForDataOnceThereIsRoom) {
  struct Asks {
    std::mutex m;
    std::vector<std::int64_t> free;  // the free frames of each ask
    static void onMessage(int code, void* user, std::int64_t a, std::int64_t) {
      if (code != YDPLAY_MSG_NEED_DATA) return;
      auto* s = static_cast<Asks*>(user);
      std::lock_guard<std::mutex> lock(s->m);
      s->free.push_back(a);
    }
    std::vector<std::int64_t> copy() {
      std::lock_guard<std::mutex> lock(m);
      return free;
    }
  };
  struct Case {
    const char* name;
    int low, high;
    bool refuse;  // one frame more than the cushion holds
    bool clear;   // the buffer is cleared before the start
  };
  const Case cases[] = {
      {"refused, small cushion", 1, 8, true, false},
      {"refused, low mark above one", 2, 12, true, false},
      {"never refused", 1, 8, false, false},
      {"refused, then cleared", 1, 8, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
    ASSERT_EQ(YdPlaySetCushionRange(port, c.low, c.high), 0);
    Asks asks;
    YdPlaySetCallbackMessageEx(port, &Asks::onMessage, &asks);
    // Paced at 25 a second, so that the cushion drains while it is watched.
    for (int i = 0; i < c.high; ++i) {
      const Bytes f = videoFrame('I', 3, std::uint32_t(i), kT0 + std::uint64_t(i) * 40000, 16, 16, QByteArray(4, 'x'));
      ASSERT_EQ(feedOne(port, f), 0);
    }
    if (c.refuse) {
      const Bytes f = videoFrame('I', 3, 99, kT0 + std::uint64_t(c.high) * 40000, 16, 16, QByteArray(4, 'x'));
      ASSERT_EQ(feedOne(port, f), YDPLAY_E_OUTOFMEMORY);
    }
    if (c.clear) YdPlayClearFrameBuffer(port);
    YdPlayStartPlay(port);
    const std::int64_t quarter = std::max(1, c.high / 4);
    const std::int64_t lowAsk = c.high - c.low + 1;  // fewest free frames of an ask for a low buffer
    if (c.clear) {
      ASSERT_TRUE(waitUntil([&] { return !asks.copy().empty(); }));
      EXPECT_EQ(asks.copy().front(), c.high) << "asked with the whole cushion free";
    } else {
      // Drained to the low mark, which always asks.
      ASSERT_TRUE(waitUntil([&] {
        const auto a = asks.copy();
        return std::any_of(a.begin(), a.end(), [&](std::int64_t f) { return f >= lowAsk; });
      }));
      const auto a = asks.copy();
      if (c.refuse) {
        EXPECT_GE(a.front(), quarter) << "asked with room for a batch";
        EXPECT_LT(a.front(), lowAsk) << "asked while frames remain";
      }
      const std::size_t first = c.refuse ? 1 : 0;
      for (std::size_t i = first; i < a.size(); ++i)
        EXPECT_GE(a[i], lowAsk) << "ask " << i << ": no further ask before the buffer runs low";
    }
    YdPlayDestroyPlayInstance(port);
  }
}

TEST(Player, SnapshotsAreReadableAtThePictureSize) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 3, 25, 3, 200, 150, kT0, dir.path());
  Observer obs;
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  EXPECT_EQ(YdPlayCapturePicture(port, dir.file("none.jpg").toUtf8().constData()), -1);  // nothing shown yet
  obs.attach(port);
  YdPlayStartPlay(port);
  feed(port, frames);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 3; }));
  for (const char* name : {"snap.jpg", "snap.bmp", "snap.JPEG"}) {
    const QString path = dir.file(name);
    ASSERT_EQ(YdPlayCapturePicture(port, path.toUtf8().constData()), 0) << name;
    QImage img(path);
    ASSERT_FALSE(img.isNull()) << name;
    EXPECT_EQ(img.size(), QSize(200, 150)) << name;
  }
  QFile bmp(dir.file("snap.bmp"));
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  EXPECT_EQ(bmp.read(2), QByteArray("BM"));
  YdPlayDestroyPlayInstance(port);
}

TEST(Player, LocalRecordingReadsBackWithTheRecordReader) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 20, 10, 10, 160, 120, kT0, dir.path());
  Observer obs;
  const YdPlayPort port = startLive(obs);
  const QByteArray file = dir.file("rec.dat").toUtf8(), pic = dir.file("rec.jpg").toUtf8();
  YdPlayLocalRecordInfo info{};
  info.file_name = file.constData();
  info.picture_name = pic.constData();
  ASSERT_EQ(YdPlayStartlocalrecordFileEx(port, &info), 0);
  EXPECT_EQ(YdPlayStartlocalrecordFileEx(port, &info), -1);  // already recording
  // Starts mid-group: the frames before the next key frame are not kept.
  feed(port, std::vector<Bytes>(frames.begin() + 3, frames.end()));
  // Shown from the first key frame on: frames 10 to 19.
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 10; }));
  std::uint64_t begin = 0, end = 0;
  ASSERT_EQ(YdPlayStoplocalrecord(port, &begin, &end), 0);
  EXPECT_EQ(YdPlayStoplocalrecord(port, &begin, &end), -1);
  YdPlayDestroyPlayInstance(port);
  EXPECT_EQ(begin, kT0 + 1000000);
  EXPECT_EQ(end, kT0 + 1900000);

  ydplay::RecordReader r;
  ASSERT_EQ(r.open(file.toStdString()), ydplay::OpenError::None);
  EXPECT_EQ(r.beginTime(), kT0 + 1000000);
  std::vector<std::uint8_t> out;
  std::size_t n = 0;
  while (r.readFrame(out)) {
    EXPECT_EQ(out, frames[10 + n]);
    ++n;
  }
  EXPECT_EQ(n, 10u);
  QImage thumb(QString::fromUtf8(pic));
  EXPECT_EQ(thumb.size(), QSize(160, 120));
}


TEST(Player, AWindowlessRecordingSessionDecodesNothingUntilSomeoneLooks) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 40, 10, 10, 160, 120, kT0, dir.path());
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  YdPlayStartPlay(port);
  const QByteArray file = dir.file("rec.rf").toUtf8();
  YdPlayLocalRecordInfo info{};
  info.file_name = file.constData();
  ASSERT_EQ(YdPlayStartlocalrecordFileEx(port, &info), 0);
  feed(port, std::vector<Bytes>(frames.begin(), frames.begin() + 25));
  ASSERT_TRUE(handled(port, 25));
  EXPECT_EQ(ydplay::findPlayer(port)->shownFrames(), 0u) << "no window, no callback: nothing is decoded";
  // Someone looks: pictures come from the next key frame on.
  Observer obs;
  obs.attach(port);
  feed(port, std::vector<Bytes>(frames.begin() + 25, frames.end()));
  ASSERT_TRUE(handled(port, 40));
  std::uint64_t begin = 0, end = 0;
  ASSERT_EQ(YdPlayStoplocalrecord(port, &begin, &end), 0);
  YdPlayDestroyPlayInstance(port);
  {
    std::lock_guard<std::mutex> lock(obs.m);
    ASSERT_EQ(obs.times.size(), 10u);
    EXPECT_EQ(obs.times.front(), kT0 + 3000000);
  }
  // Every frame went into the file all the same.
  ydplay::RecordReader r;
  ASSERT_EQ(r.open(file.toStdString()), ydplay::OpenError::None);
  std::vector<std::uint8_t> out;
  std::size_t n = 0;
  while (r.readFrame(out)) EXPECT_EQ(out, frames[n++]);
  EXPECT_EQ(n, frames.size());
}

TEST(Player, LocalRecordingWritesTheContainerItsNameAsksForWithoutReencoding) {
  NEED_FFMPEG();
  if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "ffprobe is not installed";
  yd::test::TempDir dir;
  // Three seconds at 25 frames a second, a key frame each second; AAC at
  // 16 kHz beside it where a case asks for sound.
  const QByteArray adts = ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000", "-t", "3", "-c:a",
                                  "aac", "-f", "adts"},
                                 dir.file("sound.aac"));
  const std::vector<QByteArray> units = splitAdts(adts);
  ASSERT_GT(units.size(), 40u);
  struct {
    const char* name;
    std::uint8_t codec;
    bool sound;
    const char* format;  // what ffprobe names the container
    const char* video;
  } cases[] = {
      {"h264.mp4", 2, false, "mp4", "h264"}, {"h265.MP4", 8, false, "mp4", "hevc"},
      {"h264.avi", 2, false, "avi", "h264"}, {"h265.avi", 8, false, "avi", "hevc"},
      {"mjpeg.avi", 5, false, "avi", "mjpeg"}, {"sound.mp4", 2, true, "mp4", "h264"},
      {"sound.avi", 2, true, "avi", "h264"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pictures = videoClip(c.codec, 75, 25, 25, 160, 120, kT0, dir.path());
    ASSERT_EQ(pictures.size(), 75u);
    std::vector<Bytes> frames;
    for (std::size_t v = 0, a = 0; v < pictures.size() || (c.sound && a < units.size());) {
      const std::uint64_t soundAt = kT0 + a * 64000, pictureAt = kT0 + v * 40000;
      if (c.sound && a < units.size() && (v >= pictures.size() || soundAt < pictureAt)) {
        frames.push_back(audioFrame(10, std::uint32_t(a), soundAt, 16000, units[a], false));
        ++a;
      } else
        frames.push_back(pictures[v++]);
    }
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
    YdPlayStartPlay(port);
    const QByteArray file = dir.file(c.name).toUtf8();
    YdPlayLocalRecordInfo info{};
    info.file_name = file.constData();
    ASSERT_EQ(YdPlayStartlocalrecordFileEx(port, &info), 0);
    // Starts mid-second: the file begins at the next key frame (1 s in;
    // every MJPEG picture is one), and ends with the last frame fed.
    const std::size_t from = 3;
    feed(port, std::vector<Bytes>(frames.begin() + from, frames.end()));
    ASSERT_TRUE(handled(port, frames.size() - from));
    std::uint64_t begin = 0, end = 0;
    ASSERT_EQ(YdPlayStoplocalrecord(port, &begin, &end), 0);
    YdPlayDestroyPlayInstance(port);
    std::uint64_t firstKey = 0, lastPicture = 0, lastFrame = 0;
    int recorded = 0;
    for (std::size_t i = from; i < frames.size(); ++i) {
      ydplay::FrameHeader h;
      ASSERT_TRUE(ydplay::parseFrame(frames[i].data(), frames[i].size(), h));
      if (!firstKey && h.type != 'I') continue;
      if (!firstKey) firstKey = h.absolute_time;
      lastFrame = h.absolute_time;
      if (h.isVideo()) {
        lastPicture = h.absolute_time;
        ++recorded;
      }
    }
    EXPECT_EQ(begin, firstKey);
    EXPECT_EQ(end, lastFrame);

    const Probe p = probe(dir.file(c.name));
    EXPECT_TRUE(p.format.contains(c.format)) << p.format.toStdString();
    ASSERT_GE(p.codecs.size(), 1);
    EXPECT_EQ(p.codecs.value(0), c.video);
    EXPECT_EQ(p.frames.value(0), recorded) << "the pictures from the first key frame on, each once";
    if (c.sound) {
      ASSERT_EQ(p.codecs.size(), 2);
      EXPECT_EQ(p.codecs.value(1), "aac");
      EXPECT_NEAR(p.frames.value(1), 2 * 16000 / 1024, 2) << "two seconds of sound";
    } else {
      EXPECT_EQ(p.codecs.size(), 1);
    }
    // The length is the recorded span of pictures and the last one's own time.
    EXPECT_NEAR(p.duration, double(lastPicture - begin + 40000) / 1e6, 0.1);

    // The file player reads it back at the recorded times.
    if (c.codec == 5) continue;  // (the file player plays MJPEG containers too, but by its own test)
    std::vector<YdPlayFileEntry> entries;
    Observer obs;
    YdPlayPort filePort = 0;
    ASSERT_NO_FATAL_FAILURE(openPaused({file.toStdString()}, entries, obs, filePort));
    std::uint64_t first = 0, last = 0;
    ASSERT_EQ(YdPlayGetPlayFileTimeRange(filePort, &first, &last), 0);
    YdPlayDestroyPlayInstance(filePort);
    EXPECT_EQ(first, begin);
    EXPECT_NEAR(double(last), double(lastPicture), 100000.0);
  }
}

TEST(Player, AnMp4RecordingKilledMidwayKeepsEveryFragmentWrittenBeforeTheKill) {
  NEED_FFMPEG();
  if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "ffprobe is not installed";
  yd::test::TempDir dir;
  // Three seconds, a key frame each second: fragments end at 1 s and 2 s.
  const auto frames = videoClip(2, 75, 25, 25, 160, 120, kT0, dir.path());
  ASSERT_EQ(frames.size(), 75u);
  const std::string path = dir.file("cut.mp4").toStdString();
  // The recording process writes every frame and never finishes its file.
  yd::test::killAfter([&] {
    auto* writer = new ydplay::ContainerWriter(false);  // never finished
    if (!writer->create(path)) return false;
    for (const auto& f : frames)
      if (!writer->write(f.data(), f.size())) return false;
    return true;
  });
  if (HasFatalFailure()) return;
  // The fragment still in memory at the kill is lost; the two before it play.
  const Probe p = probe(QString::fromStdString(path));
  EXPECT_EQ(p.codecs.value(0), "h264");
  EXPECT_EQ(p.frames.value(0), 50);
  std::vector<YdPlayFileEntry> entries;
  Observer obs;
  YdPlayPort port = 0;
  ASSERT_NO_FATAL_FAILURE(openPaused({path}, entries, obs, port));
  std::uint64_t first = 0, last = 0;
  EXPECT_EQ(YdPlayGetPlayFileTimeRange(port, &first, &last), 0);
  YdPlayDestroyPlayInstance(port);
  EXPECT_EQ(first, kT0);
}

TEST(Player, FilePlaybackSeeksToTheRequestedSecondAndEnds) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  // Two files of 3 s each at 10 fps, a key frame every second.
  auto frames = videoClip(2, 60, 10, 10, 128, 96, kT0, dir.path());
  ASSERT_EQ(frames.size(), 60u);
  const std::string a = writeRecord(dir.file("a.dat"), std::vector<Bytes>(frames.begin(), frames.begin() + 30));
  const std::string b = writeRecord(dir.file("b.dat"), std::vector<Bytes>(frames.begin() + 30, frames.end()));
  std::vector<YdPlayFileEntry> entries;
  Observer obs;
  YdPlayPort port = 0;
  ASSERT_NO_FATAL_FAILURE(openPaused({a, b}, entries, obs, port));
  std::uint64_t first = 0, last = 0;
  ASSERT_EQ(YdPlayGetPlayFileTimeRange(port, &first, &last), 0);
  EXPECT_EQ(first, kT0);
  EXPECT_EQ(last, kT0 + 5000000);
  ASSERT_EQ(YdPlayStartPlay(port), 0);
  // Into the second file, between two key frames.
  const std::uint64_t target = kT0 + 4350000;
  ASSERT_EQ(YdPlaySetCurPlayedTimeEX(port, target), 0);
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_FAST16, 0);
  ASSERT_TRUE(waitUntil([&] { return obs.has(YDPLAY_MSG_FILE_END); }, 20000));
  YdPlayDestroyPlayInstance(port);
  std::lock_guard<std::mutex> lock(obs.m);
  ASSERT_FALSE(obs.times.empty());
  // The first picture after the seek is the one due at the target, the
  // pictures before it were decoded but not shown.
  std::size_t afterSeek = 0;
  while (afterSeek < obs.times.size() && obs.times[afterSeek] < target) ++afterSeek;
  ASSERT_LT(afterSeek, obs.times.size());
  EXPECT_EQ(obs.times[afterSeek], kT0 + 4400000);
  EXPECT_EQ(obs.times.back(), kT0 + 5900000);
  EXPECT_EQ(obs.times.size() - afterSeek, 16u);
}

TEST(Player, OpenResultsTellMissingFilesFromOtherFormats) {
  yd::test::TempDir dir;
  struct {
    const char* name;
    QByteArray bytes;
    bool create;
    int expected;
  } cases[] = {
      {"missing.dat", {}, false, YDPLAY_OPEN_NOT_FOUND},
      {"clip.mp4", QByteArray("\x00\x00\x00\x18" "ftypisom", 12) + QByteArray(40, '\0'), true, YDPLAY_OPEN_UNKNOWN_MP4},
      {"junk.dat", QByteArray(64, 'j'), true, YDPLAY_OPEN_UNKNOWN},
  };
  for (const auto& c : cases) {
    const QString path = c.create ? dir.write(c.name, c.bytes) : dir.file(c.name);
    std::vector<YdPlayFileEntry> entries;
    const YdPlayFileList list = fileList(entries, {path.toStdString()});
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    EXPECT_EQ(YdPlayNewOpenPlayFileListExV1(port, &list), c.expected) << c.name;
    YdPlayDestroyPlayInstance(port);
  }
}

// A recording killed before its second key frame leaves a record file the
// reader refuses; the player must not take it for a stream of another kind
// (its H.264 data would open as one, with times that are none of the
// file's), or the start-up repair would list it with those times.
TEST(Player, ARecordFileCutBeforeItsSecondKeyFrameIsNotOpenedAsAnotherFormat) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = ydplay_test::videoClip(2, 20, 25, 10, 320, 240, kT0, dir.path());
  ASSERT_EQ(frames.size(), 20u);
  // Unfinished, and cut in the frame after the first group.
  const QByteArray bytes = unfinishedRecordFile(frames, dir.file("whole.rf").toStdString());
  ASSERT_FALSE(bytes.isEmpty());
  std::size_t cut = 56;
  for (std::size_t i = 0; i < 10; ++i) cut += (frames[i].size() + 7) / 8 * 8;
  const QString path = dir.write("cut.rf", bytes.left(int(cut + 100)));
  RecordReader reader;
  ASSERT_EQ(reader.open(path.toStdString()), OpenError::Format);

  std::vector<YdPlayFileEntry> entries;
  const YdPlayFileList list = fileList(entries, {path.toStdString()});
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
  EXPECT_EQ(YdPlayNewOpenPlayFileListExV1(port, &list), YDPLAY_OPEN_UNKNOWN);
  YdPlayDestroyPlayInstance(port);
}

TEST(Player, GroupMembersPlayInStepAndEndTogether) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  auto frames = videoClip(2, 20, 10, 10, 96, 64, kT0, dir.path());
  const std::string a = writeRecord(dir.file("a.dat"), frames);
  const std::string b = writeRecord(dir.file("b.dat"), frames);
  Observer oa, ob, og;
  std::vector<YdPlayFileEntry> ea, eb;
  YdPlayPort pa = 0, pb = 0;
  ASSERT_NO_FATAL_FAILURE(openObserved({a}, ea, oa, pa));
  ASSERT_NO_FATAL_FAILURE(openObserved({b}, eb, ob, pb));
  const YdPlayPort group = YdPlayCreatePlayInstance(YDPLAY_KIND_SYNC);
  YdPlaySetCallbackMessageEx(group, &Observer::onMessage, &og);
  ASSERT_EQ(YdPlayAddSyncPlayInstance(group, pa), 0);
  ASSERT_EQ(YdPlayAddSyncPlayInstance(group, pb), 0);
  EXPECT_EQ(YdPlayAddSyncPlayInstance(group, 12345), -1);
  ASSERT_EQ(YdPlaySetPlayMode(group, YDPLAY_MODE_FAST8, 0), 0);
  ASSERT_EQ(YdPlayStartPlay(group), 0);
  // The members were never started by themselves: the group started them.
  ASSERT_TRUE(waitUntil([&] { return og.has(YDPLAY_MSG_FILE_END); }, 20000));
  EXPECT_EQ(oa.pictures.load(), 20);
  EXPECT_EQ(ob.pictures.load(), 20);
  YdPlayStopPlay(group);
  YdPlayDestroyPlayInstance(group);
  YdPlayDestroyPlayInstance(pa);
  YdPlayDestroyPlayInstance(pb);
}

// The end mark a device stream's source sends after the last frame of a range.
Bytes endMark() {
  Bytes f(ydplay::kFrameHeaderSize, 0);
  std::memcpy(f.data(), "YDFm", 4);
  f[4] = 'E';
  return f;
}

TEST(Player, AFedStreamEndsOnceItsLastPictureBeforeTheEndMarkIsShown) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 20, 10, 10, 96, 64, kT0, dir.path());
  Observer obs;
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
  obs.attach(port);
  // Paused on its first picture, the player holds the rest and the mark.
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_PAUSE, 0);
  YdPlayStartPlay(port);
  feed(port, frames);
  feed(port, {endMark()});
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 1; }));
  EXPECT_EQ(obs.count(YDPLAY_MSG_FILE_END), 0) << "paused before its end";
  // A seek drops what was fed, the mark with it: only the new stream's end is told.
  YdPlayClearFrameBuffer(port);
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_FAST16, 0);
  const auto later = videoClip(2, 10, 10, 10, 96, 64, kT0 + 5000000, dir.path());
  feed(port, later);
  feed(port, {endMark()});
  ASSERT_TRUE(waitUntil([&] { return obs.has(YDPLAY_MSG_FILE_END); }, 20000));
  {
    std::lock_guard<std::mutex> lock(obs.m);
    ASSERT_EQ(obs.picturesAtEnd.size(), 1u);
    EXPECT_GE(obs.picturesAtEnd[0], 10) << "the end follows the last picture";
    EXPECT_EQ(obs.times.back(), kT0 + 5000000 + 900000);
  }
  YdPlayDestroyPlayInstance(port);
  EXPECT_EQ(obs.count(YDPLAY_MSG_FILE_END), 1);
}

// Members fed by their device streams (a synchronous remote playback): each
// tells its own end, the group its end once every member has ended, and a
// member whose stream restarts (a seek) has not ended any more.
TEST(Player, AGroupOfFedMembersEndsWhenTheLastMemberEnds) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 10, 10, 10, 96, 64, kT0, dir.path());
  Observer oa, ob, og;
  const YdPlayPort pa = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
  const YdPlayPort pb = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
  oa.attach(pa);
  ob.attach(pb);
  const YdPlayPort group = YdPlayCreatePlayInstance(YDPLAY_KIND_SYNC);
  YdPlaySetCallbackMessageEx(group, &Observer::onMessage, &og);
  ASSERT_EQ(YdPlayAddSyncPlayInstance(group, pa), 0);
  ASSERT_EQ(YdPlayAddSyncPlayInstance(group, pb), 0);
  YdPlaySetPlayMode(group, YDPLAY_MODE_FAST16, 0);
  ASSERT_EQ(YdPlayStartPlay(group), 0);
  feed(pa, frames);
  feed(pb, frames);
  feed(pa, {endMark()});
  ASSERT_TRUE(waitUntil([&] { return oa.has(YDPLAY_MSG_FILE_END); }, 20000));
  EXPECT_EQ(og.count(YDPLAY_MSG_FILE_END), 0) << "one member still plays";
  // The first member seeks: its new stream runs while the second one ends.
  YdPlayClearFrameBuffer(pa);
  feed(pa, frames);
  feed(pb, {endMark()});
  ASSERT_TRUE(waitUntil([&] { return ob.has(YDPLAY_MSG_FILE_END); }, 20000));
  EXPECT_EQ(og.count(YDPLAY_MSG_FILE_END), 0) << "the member that sought plays again";
  feed(pa, {endMark()});
  ASSERT_TRUE(waitUntil([&] { return og.has(YDPLAY_MSG_FILE_END); }, 20000));
  // The member's own message and the group's come from different players:
  // either may be told first.
  EXPECT_TRUE(waitUntil([&] { return oa.count(YDPLAY_MSG_FILE_END) >= 2; }, 5000));
  EXPECT_EQ(oa.count(YDPLAY_MSG_FILE_END), 2);
  EXPECT_EQ(ob.count(YDPLAY_MSG_FILE_END), 1);
  YdPlayStopPlay(group);
  YdPlayDestroyPlayInstance(group);
  YdPlayDestroyPlayInstance(pa);
  YdPlayDestroyPlayInstance(pb);
  EXPECT_EQ(og.count(YDPLAY_MSG_FILE_END), 1);
}

// A paced player shows each picture at its time and in order, and plays the
// sound that follows a picture after it, before the next picture: sound
// handled as soon as it is taken would run ahead of the pictures.
TEST(Player, PacedPicturesComeOnTimeAndTheSoundAfterEachFollowsIt) {
  NEED_FFMPEG();
  SinkGuard guard;
  yd::test::TempDir dir;
  // 2 s at 10 fps, each picture followed by 100 ms of A-law sound.
  const auto video = videoClip(2, 20, 10, 10, 96, 64, kT0, dir.path());
  std::vector<Bytes> frames;
  for (std::size_t i = 0; i < video.size(); ++i) {
    frames.push_back(video[i]);
    frames.push_back(audioFrame(1, std::uint32_t(i), kT0 + i * 100000, 8000, QByteArray(800, '\x55'), true));
  }
  struct Heard {
    std::mutex m;
    std::vector<int> picturesWhenPlayed;
  };
  auto heard = std::make_shared<Heard>();
  Observer obs;
  class OrderSink : public ydplay::AudioSink {
   public:
    OrderSink(std::shared_ptr<Heard> h, Observer* o) : h_(std::move(h)), o_(o) {}
    void play(const ydplay::PcmBlock&, int) override {
      std::lock_guard<std::mutex> lock(h_->m);
      h_->picturesWhenPlayed.push_back(o_->pictures.load());
    }

   private:
    std::shared_ptr<Heard> h_;
    Observer* o_;
  };
  ydplay::setAudioSinkFactory([heard, &obs] { return std::make_unique<OrderSink>(heard, &obs); });
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
  obs.attach(port);
  YdPlayStartPlay(port);
  ASSERT_EQ(YdPlayOpenSound(port, 0, 0, 0), 0);
  feed(port, frames);
  feed(port, {endMark()});
  ASSERT_TRUE(waitUntil([&] { return obs.has(YDPLAY_MSG_FILE_END); }, 20000));
  YdPlayDestroyPlayInstance(port);
  std::lock_guard<std::mutex> lock(obs.m);
  ASSERT_EQ(obs.times.size(), 20u);
  std::vector<double> gaps;
  for (std::size_t i = 1; i < obs.times.size(); ++i) {
    EXPECT_EQ(obs.times[i], obs.times[i - 1] + 100000) << i;
    gaps.push_back(std::chrono::duration<double, std::milli>(obs.shownAt[i] - obs.shownAt[i - 1]).count());
  }
  // Shown at the stream's pace, not as fast as they were decoded. Measured
  // over the whole clip and as a median: one picture shown late on a busy
  // machine shortens the gap to the next, which is due at its own time.
  EXPECT_GE(std::accumulate(gaps.begin(), gaps.end(), 0.0), 0.8 * 19 * 100);
  std::sort(gaps.begin(), gaps.end());
  EXPECT_GE(gaps[gaps.size() / 2], 80.0);
  ASSERT_EQ(obs.picturesAtEnd.size(), 1u);
  EXPECT_EQ(obs.picturesAtEnd[0], 20) << "the end follows the last picture";
  std::lock_guard<std::mutex> soundLock(heard->m);
  ASSERT_EQ(heard->picturesWhenPlayed.size(), 20u);
  for (std::size_t i = 0; i < heard->picturesWhenPlayed.size(); ++i)
    EXPECT_EQ(heard->picturesWhenPlayed[i], int(i) + 1) << "sound " << i << " after its picture, before the next";
}

// A pause holds the picture shown, each step shows the next one, and a seek
// while playing shows no picture of the old place after the sought one.
TEST(Player, APauseAStepAndASeekWhilePlayingActOnThePictureDueNext) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  // 6 s at 10 fps in one file, a key frame a second.
  const auto frames = videoClip(2, 60, 10, 10, 96, 64, kT0, dir.path());
  const std::string a = writeRecord(dir.file("a.dat"), frames);
  std::vector<YdPlayFileEntry> entries;
  Observer obs;
  YdPlayPort port = 0;
  ASSERT_NO_FATAL_FAILURE(openObserved({a}, entries, obs, port));
  ASSERT_EQ(YdPlayStartPlay(port), 0);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 5; }));
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_PAUSE, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int paused = obs.pictures.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(obs.pictures.load(), paused) << "nothing is shown while paused";
  for (int step = 1; step <= 5; ++step) {
    YdPlaySetPlayModeEx(port, YDPLAY_MODE_SINGLE_FRAME, 0);
    ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= paused + step; })) << step;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(obs.pictures.load(), paused + step) << "one picture a step";
  }
  {
    std::lock_guard<std::mutex> lock(obs.m);
    for (std::size_t i = 1; i < obs.times.size(); ++i) EXPECT_EQ(obs.times[i], obs.times[i - 1] + 100000) << i;
  }
  // Playing again, then a seek to the last second: the pictures of the old
  // place are not shown after it, and the end is told after the last picture.
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_NORMAL, 0);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= paused + 8; }));
  std::size_t atSeek;
  {
    std::lock_guard<std::mutex> lock(obs.m);
    atSeek = obs.times.size();
  }
  const std::uint64_t target = kT0 + 5000000;
  ASSERT_EQ(YdPlaySetCurPlayedTimeEX(port, target), 0);
  ASSERT_TRUE(waitUntil([&] { return obs.has(YDPLAY_MSG_FILE_END); }, 20000));
  YdPlayDestroyPlayInstance(port);
  std::lock_guard<std::mutex> lock(obs.m);
  std::size_t first = atSeek;
  while (first < obs.times.size() && obs.times[first] != target) ++first;
  ASSERT_LT(first, obs.times.size()) << "the sought picture was shown";
  // One picture may have been on its way to the window when the seek came.
  EXPECT_LE(first - atSeek, 1u) << "pictures of the old place after the seek";
  for (std::size_t i = first + 1; i < obs.times.size(); ++i) EXPECT_EQ(obs.times[i], obs.times[i - 1] + 100000) << i;
  EXPECT_EQ(obs.times.back(), kT0 + 5900000);
  ASSERT_EQ(obs.picturesAtEnd.size(), 1u);
  EXPECT_EQ(obs.picturesAtEnd[0], int(obs.times.size())) << "the end follows the last picture";
}

TEST(Player, GroupSpeedPacesItsMembers) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  // 2 s of pictures at 16 times speed take about 125 ms; at normal speed they
  // could not end in that time. The pause keeps them until released.
  auto frames = videoClip(2, 20, 10, 10, 96, 64, kT0, dir.path());
  const std::string a = writeRecord(dir.file("a.dat"), frames);
  std::vector<YdPlayFileEntry> ea;
  Observer oa;
  YdPlayPort pa = 0;
  ASSERT_NO_FATAL_FAILURE(openObserved({a}, ea, oa, pa));
  const YdPlayPort group = YdPlayCreatePlayInstance(YDPLAY_KIND_SYNC);
  YdPlayAddSyncPlayInstance(group, pa);
  YdPlaySetPlayMode(group, YDPLAY_MODE_PAUSE, 0);
  YdPlayStartPlay(group);
  // Paused, the first picture is still shown.
  ASSERT_TRUE(waitUntil([&] { return oa.pictures.load() >= 1; }));
  const auto resumed = std::chrono::steady_clock::now();
  YdPlaySetPlayMode(group, YDPLAY_MODE_FAST16, 0);
  ASSERT_TRUE(waitUntil([&] { return oa.has(YDPLAY_MSG_FILE_END); }, 10000));
  const auto took = std::chrono::steady_clock::now() - resumed;
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_GE(took, std::chrono::milliseconds(100));
  YdPlayDestroyPlayInstance(group);
  YdPlayDestroyPlayInstance(pa);
}

// The members of a group share its clock, but each is shown its frames its
// own share of a frame interval early, so that their decoders do not all
// wake at the same instant: the places 0, 1, 2, 3 get 0, 1/2, 1/4 and 3/4 of
// the interval, and every member stays within one interval of the clock.
TEST(Player, GroupMembersAreShownTheirFramesSpreadOverTheFrameInterval) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  constexpr int kFps = 10, kFrames = 20;
  constexpr double kIntervalMs = 1000.0 / kFps;
  const auto frames = videoClip(2, kFrames, kFps, kFps, 96, 64, kT0, dir.path());
  struct Shown {
    std::mutex m;
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> at;  // media time -> wall time shown
    static void onPicture(const YdPlayPicture* p, void* user) {
      auto* s = static_cast<Shown*>(user);
      const auto now = std::chrono::steady_clock::now();
      std::lock_guard<std::mutex> lock(s->m);
      s->at.emplace(p->absolute_time, now);
    }
  };
  const struct {
    std::size_t place;
    double share;  // of a frame interval, shown early
  } cases[] = {{0, 0.0}, {1, 0.5}, {2, 0.25}, {3, 0.75}};
  const YdPlayPort group = YdPlayCreatePlayInstance(YDPLAY_KIND_SYNC);
  std::vector<YdPlayPort> ports;
  std::vector<std::unique_ptr<Shown>> shown;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ports.push_back(YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK));
    shown.push_back(std::make_unique<Shown>());
    YdPlayPictureInfo info{};
    info.callback = &Shown::onPicture;
    info.user = shown.back().get();
    YdPlayRegisterPictureCallback(ports.back(), &info);
    ASSERT_EQ(YdPlayAddSyncPlayInstance(group, ports.back()), 0);
    // Fed before the start: every member has its first frame at once.
    feed(ports.back(), frames);
  }
  ASSERT_EQ(YdPlayStartPlay(group), 0);
  ASSERT_TRUE(waitUntil(
      [&] {
        for (auto& s : shown) {
          std::lock_guard<std::mutex> lock(s->m);
          if (s->at.size() < std::size_t(kFrames)) return false;
        }
        return true;
      },
      20000));
  YdPlayStopPlay(group);
  // For each member, how much earlier than the first member it showed each
  // frame (the first two left out: the clock anchors on them), as a median.
  auto earlierMs = [&](std::size_t member) {
    std::vector<double> d;
    std::lock_guard<std::mutex> a(shown[0]->m), b(shown[member]->m);
    for (const auto& [t, wall] : shown[0]->at) {
      if (t < kT0 + 200000) continue;
      auto it = shown[member]->at.find(t);
      if (it != shown[member]->at.end())
        d.push_back(std::chrono::duration<double, std::milli>(wall - it->second).count());
    }
    std::sort(d.begin(), d.end());
    return d.empty() ? -1e9 : d[d.size() / 2];
  };
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "place " << cases[i].place);
    const double early = earlierMs(i);
    EXPECT_NEAR(early, cases[i].share * kIntervalMs, kIntervalMs / 8);
    EXPECT_LT(early, kIntervalMs);
  }
  YdPlayDestroyPlayInstance(group);
  for (YdPlayPort p : ports) YdPlayDestroyPlayInstance(p);
}

// Members join and leave a group: one that joins after another left takes
// the lowest place no member holds, so that no two members are shown their
// frames at the same instants while a place stays empty; the others keep
// theirs. Each case adds members, takes one out before the start and adds
// one more; each member's share of a frame interval is measured against the
// member shown its frames on time.
TEST(Player, AMemberJoiningAfterAnotherLeftTakesTheEmptyPlace) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  constexpr int kFps = 10, kFrames = 20;
  constexpr double kIntervalMs = 1000.0 / kFps;
  const auto frames = videoClip(2, kFrames, kFps, kFps, 96, 64, kT0, dir.path());
  struct Shown {
    std::mutex m;
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> at;  // media time -> wall time shown
    static void onPicture(const YdPlayPicture* p, void* user) {
      auto* s = static_cast<Shown*>(user);
      const auto now = std::chrono::steady_clock::now();
      std::lock_guard<std::mutex> lock(s->m);
      s->at.emplace(p->absolute_time, now);
    }
  };
  const struct Case {
    std::size_t first;          // members added at first
    std::size_t leaving;        // which of them is taken out
    std::vector<double> shares;  // of the members left, then the one added last
  } cases[] = {
      {4, 1, {0.0, 0.25, 0.75, 0.5}},  // the second place left empty
      {3, 0, {0.5, 0.25, 0.0}},        // the first place left empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " members, leaving " << c.leaving);
    const YdPlayPort group = YdPlayCreatePlayInstance(YDPLAY_KIND_SYNC);
    std::vector<YdPlayPort> ports;
    std::vector<std::unique_ptr<Shown>> shown;
    const auto add = [&] {
      ports.push_back(YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK));
      shown.push_back(std::make_unique<Shown>());
      YdPlayPictureInfo info{};
      info.callback = &Shown::onPicture;
      info.user = shown.back().get();
      YdPlayRegisterPictureCallback(ports.back(), &info);
      ASSERT_EQ(YdPlayAddSyncPlayInstance(group, ports.back()), 0);
    };
    for (std::size_t i = 0; i < c.first; ++i) add();
    ASSERT_EQ(YdPlayDelSyncPlayInstance(group, ports[c.leaving]), 0);
    YdPlayDestroyPlayInstance(ports[c.leaving]);
    ports.erase(ports.begin() + std::ptrdiff_t(c.leaving));
    shown.erase(shown.begin() + std::ptrdiff_t(c.leaving));
    add();
    ASSERT_EQ(ports.size(), c.shares.size());
    // Fed before the start: every member has its first frame at once.
    for (YdPlayPort p : ports) feed(p, frames);
    ASSERT_EQ(YdPlayStartPlay(group), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
          for (auto& s : shown) {
            std::lock_guard<std::mutex> lock(s->m);
            if (s->at.size() < std::size_t(kFrames)) return false;
          }
          return true;
        },
        20000));
    YdPlayStopPlay(group);
    const std::size_t onTime =
        std::size_t(std::find(c.shares.begin(), c.shares.end(), 0.0) - c.shares.begin());
    // How much earlier than the member shown on time a member showed each
    // frame (the first two left out: the clock anchors on them), as a median.
    const auto earlierMs = [&](std::size_t member) {
      std::vector<double> d;
      std::lock_guard<std::mutex> a(shown[onTime]->m), b(shown[member]->m);
      for (const auto& [t, wall] : shown[onTime]->at) {
        if (t < kT0 + 200000) continue;
        auto it = shown[member]->at.find(t);
        if (it != shown[member]->at.end())
          d.push_back(std::chrono::duration<double, std::milli>(wall - it->second).count());
      }
      std::sort(d.begin(), d.end());
      return d.empty() ? -1e9 : d[d.size() / 2];
    };
    for (std::size_t i = 0; i < ports.size(); ++i) {
      if (i == onTime) continue;
      EXPECT_NEAR(earlierMs(i), c.shares[i] * kIntervalMs, kIntervalMs / 8) << "member " << i;
    }
    YdPlayDestroyPlayInstance(group);
    for (YdPlayPort p : ports) YdPlayDestroyPlayInstance(p);
  }
}

TEST(Player, SoundDecodesEveryAudioCodecToPcm) {
  NEED_FFMPEG();
  SinkGuard guard;
  yd::test::TempDir dir;
  struct {
    const char* name;
    std::uint8_t codec;
    QStringList encode;
    const char* ext;
  } cases[] = {
      {"A-law", 1, {"-c:a", "pcm_alaw", "-f", "alaw"}, "al"},
      {"u-law", 2, {"-c:a", "pcm_mulaw", "-f", "mulaw"}, "ul"},
      {"G.726-32", 6, {"-c:a", "g726le", "-b:a", "32k", "-f", "g726le"}, "g726"},
      {"AAC", 10, {"-c:a", "aac", "-b:a", "32k", "-f", "adts"}, "aac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray raw = ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1",
                                              "-ac", "1"} + c.encode,
                                  dir.file(QString("tone.") + c.ext));
    ASSERT_FALSE(raw.isEmpty());
    std::vector<Bytes> frames;
    if (c.codec == 10) {
      std::uint32_t seq = 0;
      for (const auto& unit : splitAdts(raw)) frames.push_back(audioFrame(10, seq++, kT0, 8000, unit, false));
    } else {
      const int unit = c.codec == 6 ? 80 : 160;  // 20 ms
      for (int i = 0, seq = 0; i < raw.size(); i += unit, ++seq)
        frames.push_back(audioFrame(c.codec, seq, kT0, 8000, raw.mid(i, unit), true));
    }
    auto sound = std::make_shared<CapturedSound>();
    ydplay::setAudioSinkFactory([sound] { return std::make_unique<CapturingSink>(sound); });
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
    ASSERT_EQ(YdPlaySetPlayVolume_s(port, 70), 0);
    EXPECT_EQ(YdPlayGetPlayVolume_s(port), 70);
    YdPlayStartPlay(port);
    ASSERT_EQ(YdPlayOpenSound(port, 0, 0, 0), 0);
    feed(port, frames);
    // AAC keeps its last frame's samples inside the decoder (priming).
    const std::size_t expected = 8000 - (c.codec == 10 ? 2048 : 0);
    EXPECT_TRUE(waitUntil([&] {
      std::lock_guard<std::mutex> lock(sound->m);
      return sound->samples >= expected;
    }));
    YdPlayDestroyPlayInstance(port);
    std::lock_guard<std::mutex> lock(sound->m);
    EXPECT_EQ(sound->rate, 8000);
    EXPECT_EQ(sound->channels, 1);
    // AAC adds the encoder's priming and padding frames; the others give
    // back exactly the second of samples.
    if (c.codec == 10)
      EXPECT_LE(sound->samples, 8000u + 3 * 1024u);
    else
      EXPECT_EQ(sound->samples, 8000u);
    EXPECT_EQ(sound->lastVolume, 70);
    // A full-scale-ish tone, not silence or noise of a wrong decoder.
    const double rms = std::sqrt(sound->energy / double(std::max<std::size_t>(1, sound->samples)));
    EXPECT_GT(rms, 1000.0);
  }
}

TEST(Player, TalkEncodesMicrophoneSoundIntoFramesAndReportsLevels) {
  SinkGuard guard;
  ydplay::setAudioSinkFactory([] { return std::make_unique<ydplay::NullAudioSink>(); });
  struct Talk {
    std::mutex m;
    std::vector<Bytes> frames;
    std::vector<int> levels;
    static int onDual(std::uint32_t len, const std::uint8_t* data, void* u) {
      auto* t = static_cast<Talk*>(u);
      std::lock_guard<std::mutex> lock(t->m);
      t->frames.emplace_back(data, data + len);
      return 0;
    }
    static void onDb(int rec, int, void* u) {
      auto* t = static_cast<Talk*>(u);
      std::lock_guard<std::mutex> lock(t->m);
      t->levels.push_back(rec);
    }
  } talk;
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_TALK);
  YdPlayRegisterSetDualCallback(port, &Talk::onDual, &talk);
  YdPlayRegisterSetAudioDbCallback(port, &Talk::onDb, &talk);
  YdPlayTalkInfo info{};
  info.sample_rate = 8000;
  info.bits_per_sample = 16;
  info.audio_format = 1;
  info.disable_record = 1;  // no microphone: the caller sends the sound
  ASSERT_EQ(YdPlayStartDualTalk_V1(port, &info), 0);
  std::vector<std::int16_t> tone(8000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(16000 * std::sin(i * 2 * M_PI * 440 / 8000));
  for (std::size_t i = 0; i < tone.size(); i += 800)
    ASSERT_EQ(YdPlaySendDualTalkData(port, reinterpret_cast<const std::uint8_t*>(tone.data() + i), 1600, 0), 0);
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard<std::mutex> lock(talk.m);
    return talk.frames.size() >= 50;
  }));
  YdPlayStopDualTalk(port);
  YdPlayDestroyPlayInstance(port);
  std::lock_guard<std::mutex> lock(talk.m);
  EXPECT_EQ(talk.frames.size(), 50u);  // 20 ms units
  ydplay::AudioDecoder dec;
  ASSERT_TRUE(dec.open(ydplay::AudioCodec::Alaw, 8000, 1));
  ydplay::PcmBlock pcm;
  for (const auto& f : talk.frames) {
    ydplay::FrameHeader h;
    ASSERT_TRUE(ydplay::parseFrame(f.data(), f.size(), h));
    EXPECT_EQ(h.type, 'A');
    EXPECT_EQ(h.codec, 1);
    const std::size_t skip = ydplay::audioUnitPrefix(f.data() + 40, h.payload_length);
    EXPECT_EQ(skip, 4u);
    ASSERT_TRUE(dec.decode(f.data() + 40 + skip, h.payload_length - skip, pcm));
  }
  ASSERT_EQ(pcm.samples.size(), tone.size());
  for (std::size_t i = 0; i < tone.size(); i += 97) EXPECT_NEAR(pcm.samples[i], tone[i], 600) << i;
  ASSERT_FALSE(talk.levels.empty());
  for (int l : talk.levels) EXPECT_NEAR(l, 81, 3);  // 16000 peak: rms 11314, 20 log10 = 81
}

// A live picture decoded by the pool (the player idle, waiting for frames)
// may stop its player from the picture callback, and start it again
// there or later from elsewhere: nothing waits for itself, and the pictures
// go on from the next key frame after the new start.
TEST(Player, ALivePlayerStoppedFromItsOwnPictureCallbackStartsAgain) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  // Two groups of six pictures: the second starts with a key frame.
  const auto frames = videoClip(2, 12, 25, 6, 176, 144, kT0, dir.path());
  ASSERT_EQ(frames.size(), 12u);
  struct Case {
    const char* what;
    bool startAgainInCallback;
  } cases[] = {{"stopped in the callback, started again by the test", false},
               {"stopped and started again in the callback", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct State {
      YdPlayPort port = 0;
      bool again = false;
      std::atomic<int> pictures{0};
      std::atomic<bool> stopped{false};
    } st;
    st.again = c.startAgainInCallback;
    // No picture comes before the first frame is fed, after the port is kept.
    st.port = startLive(
        [](const YdPlayPicture*, void* user) {
          auto* s = static_cast<State*>(user);
          if (++s->pictures != 1) return;
          YdPlayStopPlay(s->port);
          if (s->again) YdPlayStartPlay(s->port);
          s->stopped = true;
        },
        &st);
    ASSERT_NE(st.port, 0u);
    // Each frame once the player has gone idle again.
    const auto feedSlowly = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        feedOne(st.port, frames[i]);
      }
    };
    feedSlowly(0, 6);
    ASSERT_TRUE(waitUntil([&] { return st.stopped.load(); }, 10000));
    const int before = st.pictures.load();
    if (!c.startAgainInCallback) {
      ASSERT_EQ(YdPlayStartPlay(st.port), 0);
    }
    feedSlowly(6, 12);
    EXPECT_TRUE(waitUntil([&] { return st.pictures.load() >= before + 6; }, 10000)) << st.pictures.load();
    EXPECT_EQ(YdPlayStopPlay(st.port), 0);
    EXPECT_EQ(YdPlayDestroyPlayInstance(st.port), 0);
  }
}

// A frame a second thread gives while a live picture is being decoded waits
// for that picture; it keeps neither a stop from that picture's callback
// waiting nor anything asleep once the picture is done.
TEST(Player, AFrameFromASecondThreadWaitsForTheLivePictureBeingDecoded) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 6, 25, 6, 176, 144, kT0, dir.path());
  ASSERT_EQ(frames.size(), 6u);
  struct Case {
    const char* what;
    bool stopInCallback;
  } cases[] = {{"the first picture's callback stops the player", true},
               {"the first picture's callback returns", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct State {
      YdPlayPort port = 0;
      bool stop = false;
      const std::vector<std::uint8_t>* second = nullptr;
      std::atomic<int> pictures{0};
      std::atomic<bool> firstDone{false};
    } st;
    st.stop = c.stopInCallback;
    st.second = &frames[1];
    st.port = startLive(
        [](const YdPlayPicture*, void* user) {
          auto* s = static_cast<State*>(user);
          if (++s->pictures != 1) return;
          // The second thread's frame comes while this picture is still
          // being made.
          std::thread([s] {
            feedOne(s->port, *s->second);
          }).join();
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (s->stop) YdPlayStopPlay(s->port);
          s->firstDone = true;
        },
        &st);
    ASSERT_NE(st.port, 0u);
    // Given once the worker has gone idle: decoded by the pool.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::thread first([&] {
      feedOne(st.port, frames[0]);
    });
    if (!waitUntil([&] { return st.firstDone.load(); }, 10000)) {
      // The threads wait for each other: nothing can be joined any more.
      std::fprintf(stderr, "%s: the first picture's callback never returned\n", c.what);
      std::_Exit(1);
    }
    first.join();
    if (!c.stopInCallback) {
      EXPECT_TRUE(waitUntil([&] { return st.pictures.load() >= 2; }, 5000))
          << "the second thread's frame was not shown once the first picture was done";
    }
    EXPECT_EQ(YdPlayStopPlay(st.port), 0);
    EXPECT_EQ(YdPlayDestroyPlayInstance(st.port), 0);
  }
}

// Sixteen live streams, each fed from a thread of its own at 25 pictures a
// second, as a wall's streams are: their pictures are decoded by a few shared
// threads, none of them a feeding thread, each stream's in the order it came
// and every one soon after it came.
TEST(Player, ManyLiveStreamsShareAFewDecodingThreadsInOrderAndOnTime) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  constexpr int kStreams = 16, kFrames = 50;
  const auto frames = videoClip(2, kFrames, 25, 25, 176, 144, kT0, dir.path());
  ASSERT_EQ(frames.size(), std::size_t(kFrames));
  struct Stream {
    std::mutex m;
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> fedAt;  // by the picture's time
    std::vector<std::uint64_t> times;
    std::vector<double> delaysMs;
    std::set<std::thread::id> decoders;
    std::thread::id feeder;
    std::atomic<int> pictures{0};
  };
  std::vector<std::unique_ptr<Stream>> streams;
  std::vector<YdPlayPort> ports;
  for (int i = 0; i < kStreams; ++i) {
    streams.push_back(std::make_unique<Stream>());
    ports.push_back(startLive(
        [](const YdPlayPicture* p, void* user) {
          auto* s = static_cast<Stream*>(user);
          const auto now = std::chrono::steady_clock::now();
          std::lock_guard<std::mutex> lock(s->m);
          s->times.push_back(p->absolute_time);
          s->decoders.insert(std::this_thread::get_id());
          const auto fed = s->fedAt.find(p->absolute_time);
          if (fed != s->fedAt.end())
            s->delaysMs.push_back(std::chrono::duration<double, std::milli>(now - fed->second).count());
          ++s->pictures;
        },
        streams.back().get()));
    ASSERT_NE(ports.back(), 0u);
  }
  // Give the workers time to go idle, waiting for frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<std::thread> feeders;
  for (int i = 0; i < kStreams; ++i)
    feeders.emplace_back([&, i] {
      Stream& s = *streams[i];
      {
        std::lock_guard<std::mutex> lock(s.m);
        s.feeder = std::this_thread::get_id();
      }
      auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * i);
      for (int k = 0; k < kFrames; ++k) {
        std::this_thread::sleep_until(due);
        due += std::chrono::milliseconds(40);
        {
          std::lock_guard<std::mutex> lock(s.m);
          s.fedAt[kT0 + std::uint64_t(k) * 40000] = std::chrono::steady_clock::now();
        }
        feedOne(ports[i], frames[k]);
      }
    });
  for (auto& f : feeders) f.join();
  std::set<std::thread::id> decoders;
  std::vector<double> delays;
  for (int i = 0; i < kStreams; ++i) {
    Stream& s = *streams[i];
    EXPECT_TRUE(waitUntil([&] { return s.pictures.load() == kFrames; }, 10000)) << "stream " << i << ": " << s.pictures.load();
    std::lock_guard<std::mutex> lock(s.m);
    EXPECT_TRUE(std::is_sorted(s.times.begin(), s.times.end()) &&
                std::adjacent_find(s.times.begin(), s.times.end()) == s.times.end())
        << "stream " << i << "'s pictures came out of order";
    EXPECT_EQ(s.decoders.count(s.feeder), 0u) << "stream " << i << " was decoded on its feeding thread";
    decoders.insert(s.decoders.begin(), s.decoders.end());
    delays.insert(delays.end(), s.delaysMs.begin(), s.delaysMs.end());
  }
  for (YdPlayPort port : ports) EXPECT_EQ(YdPlayDestroyPlayInstance(port), 0);
  // A picture of this size takes a fraction of a millisecond: sixteen
  // streams of them are a few per cent of one thread (the bound leaves room
  // for a loaded machine, or a sanitizer's, where pictures wait longer).
  EXPECT_LE(decoders.size(), 8u) << "the streams were spread over as many threads as they came on";
  ASSERT_EQ(delays.size(), std::size_t(kStreams * kFrames));
  std::sort(delays.begin(), delays.end());
  // Loose bounds for a loaded machine; a frame interval is 40 ms.
  EXPECT_LT(delays[delays.size() / 2], 20.0) << "the median picture came late";
  EXPECT_LT(delays[delays.size() * 95 / 100], 100.0) << "the slowest twentieth came late";
}

// A live player stopped while its frames wait for the decoding threads shows
// none of them, and the pool holds it no longer: started again it shows the
// next frames; destroyed, it is gone.
TEST(Player, ALivePlayerStoppedWithFramesWaitingForTheDecodersShowsNoneOfThem) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  // Two groups of six pictures: the second starts with a key frame.
  const auto frames = videoClip(2, 12, 25, 6, 176, 144, kT0, dir.path());
  ASSERT_EQ(frames.size(), 12u);
  struct Case {
    const char* what;
    bool destroy;
  } cases[] = {{"started again", false}, {"destroyed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct State {
      std::atomic<int> pictures{0};
      std::atomic<bool> inFirst{false};
    } st;
    const YdPlayPort port = startLive(
        [](const YdPlayPicture*, void* user) {
          auto* s = static_cast<State*>(user);
          if (++s->pictures != 1) return;
          // The next frames come while this picture's thread is held here.
          s->inFirst = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        },
        &st);
    ASSERT_NE(port, 0u);
    std::shared_ptr<ydplay::Player> held = ydplay::findPlayer(port);
    ASSERT_TRUE(held);
    std::weak_ptr<ydplay::Player> player = held;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    feedOne(port, frames[0]);
    ASSERT_TRUE(waitUntil([&] { return st.inFirst.load(); }, 10000));
    for (int i = 1; i < 6; ++i) feedOne(port, frames[i]);
    // Returns once the first picture is done. No callback comes after a
    // stop, so what the player decodes is counted where it decodes.
    EXPECT_EQ(YdPlayStopPlay(port), 0);
    const std::uint64_t handled = held->handledFrames();
    EXPECT_EQ(handled, 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(held->handledFrames(), handled) << "frames given before the stop were decoded after it";
    EXPECT_EQ(st.pictures.load(), 1);
    if (c.destroy) {
      EXPECT_EQ(YdPlayDestroyPlayInstance(port), 0);
      held.reset();
      EXPECT_TRUE(waitUntil([&] { return player.expired(); }, 5000)) << "the destroyed player was kept";
      continue;
    }
    ASSERT_EQ(YdPlayStartPlay(port), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 6; i < 12; ++i) {
      feedOne(port, frames[i]);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waitUntil([&] { return st.pictures.load() == 7; }, 10000)) << st.pictures.load();
    EXPECT_EQ(YdPlayDestroyPlayInstance(port), 0);
  }
}

// One live player's picture callback held (an operator's snapshot waiting on
// the disk, say) freezes no other stream: the other's next pictures get a
// decoding thread of their own.
TEST(Player, APictureCallbackHeldKeepsNoOtherStreamWaiting) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 25, 25, 25, 176, 144, kT0, dir.path());
  ASSERT_EQ(frames.size(), 25u);
  struct State {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<int> held{0}, other{0};
  } st;
  const YdPlayPort holding = startLive(
      [](const YdPlayPicture*, void* user) {
        auto* s = static_cast<State*>(user);
        if (++s->held != 1) return;
        // Held until the other stream has shown ten pictures (or 10 s).
        std::unique_lock<std::mutex> lock(s->m);
        s->cv.wait_for(lock, std::chrono::seconds(10), [&] { return s->other.load() >= 10; });
      },
      &st);
  const YdPlayPort other = startLive(
      [](const YdPlayPicture*, void* user) {
        auto* s = static_cast<State*>(user);
        std::lock_guard<std::mutex> lock(s->m);
        ++s->other;
        s->cv.notify_all();
      },
      &st);
  ASSERT_NE(holding, 0u);
  ASSERT_NE(other, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  feedOne(holding, frames[0]);
  ASSERT_TRUE(waitUntil([&] { return st.held.load() == 1; }, 10000));
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 25 && st.other.load() < 10; ++i) {
    feedOne(other, frames[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  EXPECT_TRUE(waitUntil([&] { return st.other.load() >= 10; }, 3000)) << "the other stream showed " << st.other.load();
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(YdPlayDestroyPlayInstance(other), 0);
  EXPECT_EQ(YdPlayDestroyPlayInstance(holding), 0);
}

// A fed playback decodes on the player's own worker, not the pool: that
// thread is marked for as long as the player runs (the benchmarks count the
// decoding threads' CPU by these marks), and no longer once it stops.
TEST(Player, APacedPlayerDecodesOnAThreadMarkedAsDecodingUntilItStops) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(2, 10, 10, 10, 96, 64, kT0, dir.path());
  const std::vector<long> before = ydplay::DecodingThreadMark::threadIds();
  struct Seen {
    std::atomic<int> pictures{0}, unmarked{0};
  } seen;
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
  YdPlayPictureInfo info{};
  info.callback = [](const YdPlayPicture*, void* user) {
    auto* s = static_cast<Seen*>(user);
    const std::vector<long> ids = ydplay::DecodingThreadMark::threadIds();
    if (std::find(ids.begin(), ids.end(), long(gettid())) == ids.end()) ++s->unmarked;
    ++s->pictures;
  };
  info.user = &seen;
  YdPlayRegisterPictureCallback(port, &info);
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_FAST16, 0);
  YdPlayStartPlay(port);
  feed(port, frames);
  ASSERT_TRUE(waitUntil([&] { return seen.pictures.load() >= 5; }, 20000));
  EXPECT_EQ(seen.unmarked.load(), 0) << "pictures decoded on an unmarked thread";
  EXPECT_EQ(ydplay::DecodingThreadMark::threadIds().size(), before.size() + 1);
  YdPlayStopPlay(port);
  EXPECT_EQ(ydplay::DecodingThreadMark::threadIds(), before);
  YdPlayDestroyPlayInstance(port);
}
