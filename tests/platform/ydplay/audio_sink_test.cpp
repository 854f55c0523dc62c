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
#include "test_support.h"

namespace {

using yd::test::waitUntil;

// Not started when PulseAudio or its recorder is not installed.
class NullSinkServer {
 public:
  ~NullSinkServer() {
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(5000)) server_.kill();
    }
  }
  bool start() {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
      return false;
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", dir_.path());
    env.insert("HOME", dir_.path());
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                 "--disable-shm=yes", "--load=module-null-sink sink_name=zeztest",
                                 "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket()});
    return server_.waitForStarted(5000) && waitUntil([&] { return QFileInfo::exists(socket()); }, 10000);
  }
  QString address() const { return "unix:" + socket(); }

 private:
  QString socket() const { return dir_.file("native"); }
  yd::test::TempDir dir_;
  QProcess server_;
};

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
  NullSinkServer server;
  if (!server.start()) GTEST_SKIP() << "no PulseAudio server could be started here";
  // Before the process's first use of Qt Multimedia, which connects once.
  qputenv("PULSE_SERVER", server.address().toUtf8());
  ydplay::setAudioSinkFactory({});

  QProcess monitor;
  monitor.start("parec", {"--server=" + server.address(), "--device=zeztest.monitor", "--raw", "--format=s16le",
                          "--rate=44100", "--channels=1"});
  ASSERT_TRUE(monitor.waitForStarted(5000));
  QByteArray heard;
  const auto loudest = [&] {
    heard += monitor.readAllStandardOutput();
    int peak = 0;
    for (int i = 0; i + 1 < heard.size(); i += 2)
      peak = std::max(peak, std::abs(int(std::int16_t(quint8(heard[i]) | (quint8(heard[i + 1]) << 8)))));
    return peak;
  };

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
  monitor.terminate();
  monitor.waitForFinished(5000);
  qunsetenv("PULSE_SERVER");
}

}  // namespace
