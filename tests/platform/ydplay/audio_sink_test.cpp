// The sound output through Qt Multimedia, against a PulseAudio server of the
// test's own whose null sink's monitor the test records.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "audio_sink.h"
#include "null_sink_server.h"
#include "test_support.h"

namespace {

using yd::test::waitUntil;

// 50 ms of a 880 Hz tone at half scale, mono.
ydplay::PcmBlock toneBlock(int rate) {
  ydplay::PcmBlock b;
  b.sample_rate = rate;
  b.channels = 1;
  for (int i = 0; i < rate / 20; ++i)
    b.samples.push_back(std::int16_t(16383 * std::sin(2 * M_PI * 880.0 * i / rate)));
  return b;
}

// Decoded sound comes from the player's threads: the output plays what a
// thread of its own handed it, and is destroyed by that thread.
TEST(QtAudioOutput, PlaysTheBlocksAPlayerThreadHandsIt) {
  yd::test::NullSinkServer server;
  if (!server.start()) GTEST_SKIP() << "no PulseAudio server could be started here";
  // Before the process's first use of Qt Multimedia, which connects once.
  qputenv("PULSE_SERVER", server.address().toUtf8());
  ydplay::setAudioSinkFactory({});

  yd::test::SinkMonitor monitor;
  ASSERT_TRUE(monitor.start(server));
  const auto loudest = [&] { return monitor.loudest(); };

  enum { Unknown, Real, Null };
  std::atomic<int> kind{Unknown};
  std::atomic<bool> done{false};
  std::thread player([&] {
    std::unique_ptr<ydplay::AudioSink> sink = ydplay::makeAudioSink();
    kind = dynamic_cast<ydplay::NullAudioSink*>(sink.get()) ? Null : Real;
    const ydplay::PcmBlock block = toneBlock(44100);
    // Two seconds, handed over block by block as a decoder would.
    for (int i = 0; i < 40 && kind == Real; ++i) sink->play(block, 100);
    // The output lives until the test has listened.
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  const bool loud = waitUntil([&] { return kind == Null || loudest() > 4000; }, 10000);
  done = true;
  player.join();
  if (kind == Null) GTEST_SKIP() << "Qt Multimedia found no output device on the server";
  EXPECT_TRUE(loud) << "peak heard " << loudest();
  qunsetenv("PULSE_SERVER");
}

}  // namespace
