// The audio pump's sound devices: blocks played in order and only reused
// once played, volume and mute before and after opening, capture in whole
// blocks cycling through the device's twenty, and real sound through a
// PulseAudio server of the test's own.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record_test_util.h"
#include "audio_device.h"

extern char **environ;

using namespace yd_cloud;

namespace {

struct audio_temp_dir : record_test::temp_dir {
  audio_temp_dir() : temp_dir("ydc_audio") {}
};

// Sets the sound back end for the devices opened in the scope.
struct back_end_scope {
  explicit back_end_scope(const std::string &v) { setenv("YD_CLOUD_AUDIO", v.c_str(), 1); }
  ~back_end_scope() { unsetenv("YD_CLOUD_AUDIO"); }
};

std::vector<uint8_t> read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int16_t sample(const std::vector<uint8_t> &b, size_t i) { return static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8)); }

// Block i: every sample equal to 100 * (i + 1).
std::vector<uint8_t> block(int i) {
  std::vector<uint8_t> b(BaseAudio::block_size);
  const int16_t v = static_cast<int16_t>(100 * (i + 1));
  for (size_t s = 0; s < b.size() / 2; ++s) {
    b[2 * s] = static_cast<uint8_t>(v & 0xFF);
    b[2 * s + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  return b;
}

bool wait_for(const std::function<bool()> &f, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}

}  // namespace

TEST(AudioPlay, BlocksArePlayedInOrderAndReusedOnlyOncePlayed) {
  audio_temp_dir dir;
  back_end_scope scope("file:" + dir.dir);
  // 48 kHz mono: a block lasts 10 ms, so 45 blocks written at once wrap the
  // twenty blocks more than twice before the first ones are played.
  WaveAudioPlay play(nullptr, 1, 16, 48000);
  const int blocks = 45;
  for (int i = 0; i < blocks; ++i) ASSERT_EQ(play.write(block(i).data(), BaseAudio::block_size), 0) << i;
  ASSERT_TRUE(wait_for([&] { return read_file(dir.path("play.pcm")).size() >= size_t(blocks) * 960; }, 5000));
  play.close();
  const std::vector<uint8_t> played = read_file(dir.path("play.pcm"));
  ASSERT_EQ(played.size(), size_t(blocks) * 960);
  for (int i = 0; i < blocks; ++i) {
    // No volume was set: the device plays at its own, full level.
    const int expected = 100 * (i + 1);
    EXPECT_EQ(sample(played, size_t(i) * 480), expected) << "block " << i;
    EXPECT_EQ(sample(played, size_t(i) * 480 + 479), expected) << "block " << i;
  }
}

TEST(AudioPlay, VolumeAndMuteBeforeAndAfterOpening) {
  struct step {
    const char *what;
    std::function<void(WaveAudioPlay &)> before;  // while closed
    std::function<void(WaveAudioPlay &)> after;   // once open, before the block
    int level;                                    // expected volume level of the block, 0 silence
    int volume_reported;
  };
  const step steps[] = {
      {"volume 30 before any sound", [](WaveAudioPlay &p) { EXPECT_EQ(p.set_volume(30), 0); }, nullptr, 30, 30},
      {"mute before the first write: silent", [](WaveAudioPlay &p) { p.set_mute_on(); }, nullptr, 0, 50},
      {"a pending mute wins over a pending volume",
       [](WaveAudioPlay &p) {
         p.set_volume(80);
         p.set_mute_on();
       },
       nullptr, 0, 80},
      {"volume set while muted stays silent", nullptr,
       [](WaveAudioPlay &p) {
         p.set_mute_on();
         EXPECT_EQ(p.set_volume(90), 0);
       },
       0, 90},
      {"unmuted after that: the new volume", nullptr,
       [](WaveAudioPlay &p) {
         p.set_mute_on();
         p.set_volume(90);
         p.set_mute_off();
       },
       90, 90},
      {"volume out of range is held to 100", nullptr, [](WaveAudioPlay &p) { p.set_volume(250); }, 100, 100},
  };
  for (const step &s : steps) {
    SCOPED_TRACE(s.what);
    audio_temp_dir dir;
    back_end_scope scope("file:" + dir.dir);
    WaveAudioPlay play(nullptr, 1, 16, 48000);
    if (s.before) s.before(play);
    ASSERT_EQ(play.open(), 0);
    if (s.after) s.after(play);
    EXPECT_EQ(play.get_volume(), s.volume_reported);
    ASSERT_EQ(play.write(block(99).data(), BaseAudio::block_size), 0);
    ASSERT_TRUE(wait_for([&] { return read_file(dir.path("play.pcm")).size() >= 960; }, 3000));
    play.close();
    const std::vector<uint8_t> played = read_file(dir.path("play.pcm"));
    EXPECT_EQ(sample(played, 10), int((int64_t(10000) * (s.level * 655)) / 0xFFFF));
    EXPECT_EQ(play.get_volume(), 50) << "a closed device is back at 50";
    EXPECT_FALSE(play.muted());
  }
}

TEST(AudioRecord, DeliversWholeBlocksInOrderCyclingThroughTwenty) {
  audio_temp_dir dir;
  // 30 blocks of capture, each block's samples numbered by block.
  {
    std::ofstream f(dir.path("capture.pcm"), std::ios::binary);
    for (int i = 0; i < 30; ++i) {
      const std::vector<uint8_t> b = block(i);
      f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    }
  }
  back_end_scope scope("file:" + dir.dir);
  WaveAudioRecord rec(nullptr, 1, 16, 48000);
  std::mutex m;
  std::vector<std::pair<const uint8_t *, int16_t>> got;
  std::vector<uint64_t> lengths;
  rec.capture_callback = [&](const uint8_t *bytes, uint64_t length) {
    std::lock_guard<std::mutex> lock(m);
    got.push_back({bytes, static_cast<int16_t>(bytes[0] | (bytes[1] << 8))});
    lengths.push_back(length);
    return 0;
  };
  EXPECT_EQ(rec.write(nullptr, 0), 0) << "write starts capturing";
  EXPECT_TRUE(rec.capturing());
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard<std::mutex> lock(m);
    return got.size() >= 32;
  }, 5000));
  EXPECT_EQ(rec.close(), 0);
  EXPECT_FALSE(rec.capturing());
  {
  std::lock_guard<std::mutex> lock(m);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(lengths[i], 960u);
    EXPECT_EQ(got[i].second, i < 30 ? int16_t(100 * (i + 1)) : 0) << i;  // silence after the file
    if (i >= 20) {
      EXPECT_EQ(got[i].first, got[i - 20].first) << "block " << i << " reuses block " << i - 20;
    } else if (i >= 1) {
      EXPECT_NE(got[i].first, got[i - 1].first);
    }
  }
  }
  // Capturing again after close starts afresh: the file from its start.
  {
    std::lock_guard<std::mutex> lock(m);
    got.clear();
  }
  ASSERT_EQ(rec.open(), 0);
  EXPECT_TRUE(wait_for([&] {
    std::lock_guard<std::mutex> lock(m);
    return !got.empty();
  }, 3000));
  rec.close();
  std::lock_guard<std::mutex> lock(m);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].second, 100);
}

TEST(AudioEchoCanceller, HasNoWorkingOperations) {
  audio_aec_yd aec(nullptr, 1, 16, 8000);
  EXPECT_EQ(aec.stop(), 0);
  EXPECT_EQ(aec.open(), -1);
  EXPECT_EQ(aec.close(), -1);
  EXPECT_EQ(aec.write(nullptr, 0), -1);
  EXPECT_EQ(aec.set_volume(10), BaseAudio::not_supported);
  EXPECT_EQ(aec.set_mute_on(), BaseAudio::not_supported);
  EXPECT_EQ(aec.set_mute_off(), BaseAudio::not_supported);
  EXPECT_EQ(aec.get_volume(), 0);
  WaveAudioRecord rec(nullptr, 1, 16, 8000);
  EXPECT_EQ(rec.set_volume(10), BaseAudio::not_supported);
  EXPECT_EQ(rec.get_volume(), 0);
}

// ------------------------------------------------------------ real sound

namespace {

class pulse_server {
public:
  bool start() {
    if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0) return false;
    chmod(dir_.dir.c_str(), 0700);
    socket_ = dir_.path("native");
    const std::string runtime = "XDG_RUNTIME_DIR=" + dir_.dir, home = "HOME=" + dir_.dir;
    std::vector<std::string> env_s;
    for (char **e = environ; *e; ++e)
      if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) && std::strncmp(*e, "HOME=", 5)) env_s.push_back(*e);
    env_s.push_back(runtime);
    env_s.push_back(home);
    std::vector<char *> env;
    for (auto &s : env_s) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> args_s = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                       "--use-pid-file=no", "--disable-shm=yes",
                                       "--load=module-null-sink sink_name=ydctest",
                                       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    std::vector<char *> args;
    for (auto &s : args_s) args.push_back(s.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, args.data(), env.data()) != 0) return false;
    if (!wait_for([&] {
          struct stat st {};
          return stat(socket_.c_str(), &st) == 0;
        }, 10000))
      return false;
    // The socket is there before the server serves: on a loaded machine a
    // stream opened at once was refused. Ready is when it answers.
    if (std::system("command -v pactl >/dev/null 2>&1") != 0) return true;
    const std::string ask = "pactl --server=" + address() + " info >/dev/null 2>&1";
    return wait_for([&] { return std::system(ask.c_str()) == 0; }, 10000);
  }
  ~pulse_server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int st = 0;
      waitpid(pid_, &st, 0);
    }
  }
  std::string address() const { return "unix:" + socket_; }

private:
  audio_temp_dir dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace

// A tone played through the playback device is heard back by the capture
// device, whose default source is the null sink's monitor.
TEST(AudioPulse, ATonePlayedIsCapturedFromTheSinksMonitor) {
  pulse_server server;
  if (!server.start()) GTEST_SKIP() << "no PulseAudio server could be started here";
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  unsetenv("YD_CLOUD_AUDIO");

  WaveAudioRecord rec(nullptr, 1, 16, 8000);
  std::mutex m;
  int peak = 0;
  size_t blocks = 0;
  rec.capture_callback = [&](const uint8_t *bytes, uint64_t length) {
    std::lock_guard<std::mutex> lock(m);
    for (size_t i = 0; i + 1 < length; i += 2)
      peak = std::max(peak, std::abs(int(int16_t(bytes[i] | (bytes[i + 1] << 8)))));
    ++blocks;
    return 0;
  };
  ASSERT_EQ(rec.open(), 0);

  WaveAudioPlay play(nullptr, 1, 16, 8000);
  play.set_volume(100);
  std::vector<uint8_t> tone(BaseAudio::block_size);
  int n = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  bool heard = false;
  while (!heard && std::chrono::steady_clock::now() < end) {
    for (size_t s = 0; s < tone.size() / 2; ++s, ++n) {
      const int16_t v = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440.0 * n / 8000));
      tone[2 * s] = static_cast<uint8_t>(v & 0xFF);
      tone[2 * s + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    ASSERT_EQ(play.write(tone.data(), int(tone.size())), 0);
    std::lock_guard<std::mutex> lock(m);
    heard = peak > 8000;
  }
  play.close();
  rec.close();
  unsetenv("PULSE_SERVER");
  std::lock_guard<std::mutex> lock(m);
  EXPECT_GT(blocks, 0u);
  EXPECT_GT(peak, 8000) << "captured blocks " << blocks;
}
