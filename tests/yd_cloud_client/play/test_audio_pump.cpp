// The audio pump over the file back end of the wave audio stand-in: received
// frames played in whole blocks in their own format, devices remade when the
// format changes, half-duplex talk playing nothing, talk audio read from the
// capture file, encoded in the device's codec and numbered, and the dump
// files with their names.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "record_test_util.h"
#include "audio_codec.h"
#include "audio_converter.h"
#include "audio_wrapper.h"
#include "global_config.h"
#include "log.h"
#include "stream_test_util.h"
#include "ydjson.h"

using namespace yd_cloud;
using H = yd_frame_header;

namespace {

struct pump_dir : record_test::temp_dir {
  pump_dir() : temp_dir("ydc_pump") {}
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }
};

// The sound back end of the devices opened in the scope.
struct pump_back_end {
  explicit pump_back_end(const std::string &folder) { setenv("YD_CLOUD_AUDIO", ("file:" + folder).c_str(), 1); }
  ~pump_back_end() { unsetenv("YD_CLOUD_AUDIO"); }
};

using pump_log = stream_test::library_log;

using stream_test::occurrences;

std::vector<uint8_t> file_bytes(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool eventually_within(const std::function<bool()> &f, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}

// Codes that never look like a G.711 unit header (which starts 0x00 0x01).
std::vector<uint8_t> g711_codes(size_t n) {
  std::vector<uint8_t> c(n);
  for (size_t i = 0; i < n; ++i) c[i] = uint8_t(0x40 + (i * 7) % 150);
  return c;
}

// One received audio frame; `unit` 0 means one unit of the whole payload.
yd_frame audio_frame(uint8_t codec, uint32_t rate, uint8_t channels, const std::vector<uint8_t> &payload,
                     uint16_t unit = 0) {
  yd_frame f;
  EXPECT_EQ(f.init_size(H::size + payload.size()), 0);
  H h;
  h.set_magic();
  h.set_frame_type(H::type_audio);
  h.set_codec(codec);
  h.set_payload_length(uint32_t(payload.size()));
  h.set_sample_rate(rate);
  h.set_channels(channels);
  h.set_bits_per_sample(16);
  h.set_unit_length(unit ? unit : uint16_t(payload.size()));
  std::copy(h.bytes, h.bytes + H::size, f.data());
  std::copy(payload.begin(), payload.end(), f.data() + H::size);
  f.size = H::size + payload.size();
  return f;
}

// The capture file: sample i of the microphone.
int16_t mic_sample(size_t i) { return int16_t(int((i * 37) % 20000) - 10000); }

void write_capture_file(const std::string &path, size_t samples) {
  std::ofstream f(path, std::ios::binary);
  for (size_t i = 0; i < samples; ++i) {
    const int16_t s = mic_sample(i);
    const char b[2] = {char(s & 0xFF), char((s >> 8) & 0xFF)};
    f.write(b, 2);
  }
}

Json::Value talk_json(const std::string &text) {
  Json::Value v;
  EXPECT_TRUE(ydjson::parse(text, v)) << text;
  return v;
}

// Packets the pump hands to its sink, as the talk stream would send them.
struct packet_catcher {
  std::mutex m;
  std::vector<std::vector<uint8_t>> packets;
  void attach(audio_wrapper &pump) {
    pump.set_packet_sink([this](buffer &&b) {
      std::lock_guard<std::mutex> lock(m);
      packets.emplace_back(b.read_ptr(), b.read_ptr() + b.readable());
    });
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(m);
    return packets.size();
  }
  std::vector<std::vector<uint8_t>> take() {
    std::lock_guard<std::mutex> lock(m);
    return packets;
  }
};

uint8_t compress(uint8_t codec, int16_t s) { return codec == frame_codec::alaw ? alaw_compress(s) : ulaw_compress(s); }

}  // namespace

TEST(AudioPumpPlay, DevicesFollowTheFormatAndTheFormatLineIsLoggedOncePerFormat) {
  struct fmt_frame {
    uint8_t codec;
    uint32_t rate;
  };
  const struct {
    const char *name;
    std::vector<fmt_frame> frames;
    std::vector<std::string> lines;  // format lines, once each
    size_t play_devices;             // playback devices made
  } cases[] = {
      {"three frames of one format", {{1, 8000}, {1, 8000}, {1, 8000}},
       {"[audio play]:channel:1, bit_per_sample:16, sample_rate:8000, encode:1"}, 1},
      {"a rate change reopens the devices", {{1, 8000}, {1, 16000}, {1, 16000}},
       {"[audio play]:channel:1, bit_per_sample:16, sample_rate:8000, encode:1",
        "[audio play]:channel:1, bit_per_sample:16, sample_rate:16000, encode:1"},
       2},
      {"a codec change alone keeps the devices of a playing stream", {{1, 8000}, {2, 8000}},
       {"[audio play]:channel:1, bit_per_sample:16, sample_rate:8000, encode:1"}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pump_dir dir;
    pump_back_end back(dir.dir);
    pump_log lg;
    {
      audio_wrapper pump;
      for (const fmt_frame &f : c.frames) {
        EXPECT_EQ(pump.render(audio_frame(f.codec, f.rate, 1, g711_codes(480))), audio_wrapper::render_ok);
        ASSERT_NE(pump.playback_device(), nullptr);
        EXPECT_TRUE(pump.playback_device()->is_open()) << "opened by the first write";
        EXPECT_EQ(pump.sample_rate(), int32_t(f.rate));
        EXPECT_EQ(pump.codec(), f.codec);
      }
      pump.stop_devices();
    }
    const std::string text = lg.text();
    EXPECT_EQ(occurrences(text, "[audio play]"), c.lines.size()) << text;
    for (const std::string &l : c.lines) EXPECT_EQ(occurrences(text, l), 1u) << l;
    EXPECT_EQ(occurrences(text, "type:WaveAudioPlay] create"), c.play_devices);
    EXPECT_EQ(occurrences(text, "type:WaveAudioRecord] create"), 0u) << "a playing stream captures nothing";
  }
}

TEST(AudioPumpPlay, PlaysWholeBlocksOnlyAndKeepsTheRestForTheNextFrame) {
  const struct {
    const char *name;
    std::vector<size_t> codes;  // A-law codes per frame: 2 bytes of PCM each
    size_t blocks_played;
    size_t left;
  } cases[] = {
      {"1,000 bytes: one block, 40 left", {500}, 1, 40},
      {"exactly one block", {480}, 1, 0},
      {"less than a block waits", {250}, 0, 500},
      {"the rest completes a block with the next frame", {500, 460}, 2, 0},
      {"several blocks from one frame", {1500}, 3, 120},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pump_dir dir;
    pump_back_end back(dir.dir);
    audio_wrapper pump;
    std::vector<int16_t> expected;
    for (size_t n : c.codes) {
      const std::vector<uint8_t> codes = g711_codes(n);
      for (uint8_t code : codes) expected.push_back(alaw_expand(code));
      EXPECT_EQ(pump.render(audio_frame(frame_codec::alaw, 8000, 1, codes)), audio_wrapper::render_ok);
    }
    EXPECT_EQ(pump.pending_play_bytes(), c.left);
    const size_t want = c.blocks_played * 960;
    if (want) {
      ASSERT_TRUE(eventually_within([&] { return file_bytes(dir.path("play.pcm")).size() >= want; }, 3000));
    }
    // A block written too many would show up within its 60 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pump.stop_devices();
    const std::vector<uint8_t> played = file_bytes(dir.path("play.pcm"));
    ASSERT_EQ(played.size(), want);
    for (size_t i = 0; i < want / 2; ++i)
      ASSERT_EQ(int16_t(played[2 * i] | (played[2 * i + 1] << 8)), expected[i]) << "sample " << i;
  }
}

TEST(AudioPumpPlay, FramesThatCannotBePlayedFailWithoutPlaying) {
  yd_frame too_short;
  ASSERT_EQ(too_short.init_size(64), 0);
  too_short.size = 20;
  yd_frame no_unit = audio_frame(frame_codec::alaw, 8000, 1, g711_codes(480));
  no_unit.data()[H::off_unit_length] = no_unit.data()[H::off_unit_length + 1] = 0;
  const struct {
    const char *name;
    yd_frame frame;
  } cases[] = {
      {"shorter than its header", too_short},
      {"codec byte 255, the one no frame had yet", audio_frame(255, 8000, 1, g711_codes(480))},
      {"a codec nothing decodes", audio_frame(77, 8000, 1, g711_codes(480))},
      {"unit length 0", no_unit},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pump_dir dir;
    pump_back_end back(dir.dir);
    audio_wrapper pump;
    EXPECT_EQ(pump.render(c.frame), audio_wrapper::render_failed);
    EXPECT_EQ(pump.pending_play_bytes(), 0u);
    pump.stop_devices();
    EXPECT_TRUE(file_bytes(dir.path("play.pcm")).empty());
  }
}

TEST(AudioPumpPlay, FramesThatDecodeToNothingAreHandledAndPlayNothing) {
  const struct {
    const char *name;
    yd_frame frame;
  } cases[] = {
      {"a FLAC frame: nothing to decode is no failure", audio_frame(frame_codec::flac, 8000, 1, g711_codes(480))},
      {"a payload shorter than its unit", audio_frame(frame_codec::alaw, 8000, 1, g711_codes(100), 480)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pump_dir dir;
    pump_back_end back(dir.dir);
    audio_wrapper pump;
    EXPECT_EQ(pump.render(c.frame), audio_wrapper::render_ok);
    EXPECT_NE(pump.playback_device(), nullptr);
    EXPECT_EQ(pump.pending_play_bytes(), 0u);
    pump.stop_devices();
    EXPECT_TRUE(file_bytes(dir.path("play.pcm")).empty());
  }
}

TEST(AudioPumpTalk, HalfDuplexPlaysNothingAndCapturesOnlyOnceAsked) {
  pump_dir dir;
  write_capture_file(dir.path("capture.pcm"), 16000);
  pump_back_end back(dir.dir);
  packet_catcher sink;  // outlives the pump's capture thread
  audio_wrapper pump;
  sink.attach(pump);
  pump.configure_talk(talk_json(R"({"talk mode":"half duplex","sample rate":16000,"enable aec":true})"));
  EXPECT_EQ(pump.mode(), audio_wrapper::mode_half_duplex);
  EXPECT_FALSE(pump.enable_aec()) << "no echo cancelling in half duplex";
  ASSERT_NE(pump.capture_device(), nullptr) << "made at configuration";
  EXPECT_TRUE(pump.capture_thread_running());
  EXPECT_FALSE(pump.capture_device()->capturing()) << "the microphone waits for the capture start";
  for (uint32_t rate : {8000u, 16000u, 44100u})
    for (uint8_t codec : {frame_codec::alaw, frame_codec::ulaw, frame_codec::aac})
      EXPECT_EQ(pump.render(audio_frame(codec, rate, 1, g711_codes(960))), audio_wrapper::render_ok);
  EXPECT_EQ(pump.playback_device(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(sink.count(), 0u) << "nothing captured before the capture start";

  pump.start_capture();
  EXPECT_TRUE(pump.capture_device()->capturing());
  // 16 kHz: a block is 30 ms, a packet (two blocks) 60 ms.
  ASSERT_TRUE(eventually_within([&] { return sink.count() >= 2; }, 3000));
  pump.stop_devices();
  EXPECT_FALSE(pump.capture_thread_running());
  const auto packets = sink.take();
  for (size_t k = 0; k < packets.size(); ++k) {
    const H h = H::from(packets[k].data());
    EXPECT_EQ(packets[k].size(), 1008u);
    EXPECT_EQ(h.codec(), frame_codec::alaw);
    EXPECT_EQ(h.sample_rate(), 16000u);
    EXPECT_EQ(h.sequence(), uint32_t(k + 2));
  }
  EXPECT_FALSE(file_bytes(dir.path("play.pcm")).size() > 0) << "nothing received was played";
}

TEST(AudioPumpTalk, ApplicationSoundIsSentWhenTheMicrophoneIsNeverOpened) {
  const struct {
    const char *name;
    const char *json;
    bool plays;  // the device's sound is played
  } cases[] = {
      {"half duplex", R"({"talk mode":"half duplex","disable record":true})", false},
      {"full duplex", R"({"disable record":true,"enable aec":true,"enable yd aec":true})", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pump_dir dir;
    write_capture_file(dir.path("capture.pcm"), 16000);
    pump_back_end back(dir.dir);
    packet_catcher sink;  // outlives the pump's capture thread
    audio_wrapper pump;
    sink.attach(pump);
    pump.configure_talk(talk_json(c.json));
    EXPECT_TRUE(pump.disable_record());
    EXPECT_FALSE(pump.enable_aec());
    EXPECT_FALSE(pump.enable_yd_aec());
    pump.start_capture();  // half duplex: the transport's capture start
    EXPECT_EQ(pump.render(audio_frame(frame_codec::alaw, 8000, 1, g711_codes(480))), audio_wrapper::render_ok);
    ASSERT_NE(pump.capture_device(), nullptr);
    EXPECT_FALSE(pump.capture_device()->capturing()) << "disable record: never opened";
    EXPECT_TRUE(pump.capture_thread_running());
    std::vector<uint8_t> pcm(1920);
    for (size_t i = 0; i < pcm.size(); i += 2) {
      pcm[i] = 1000 & 0xFF;
      pcm[i + 1] = 1000 >> 8;
    }
    EXPECT_EQ(pump.push_pcm(pcm.data(), pcm.size()), 0);
    ASSERT_TRUE(eventually_within([&] { return sink.count() == 1; }, 2000));
    if (c.plays) {
      EXPECT_TRUE(eventually_within([&] { return file_bytes(dir.path("play.pcm")).size() == 960; }, 2000));
    }
    pump.stop_devices();
    EXPECT_EQ(file_bytes(dir.path("play.pcm")).size(), c.plays ? 960u : 0u);
    const auto packets = sink.take();
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].size(), 1008u);
    for (size_t u = 0; u < 2; ++u)
      for (size_t i = 0; i < 480; ++i) ASSERT_EQ(packets[0][40 + u * 484 + 4 + i], alaw_compress(1000)) << i;
    EXPECT_EQ(pump.push_pcm(pcm.data(), pcm.size()), 0) << "dropped once the thread ended, still 0";
  }
}

TEST(AudioPumpTalk, FullDuplexSendsTheMicrophoneInTheDevicesCodec) {
  const struct {
    const char *name;
    uint8_t codec;
    const char *json;
    bool silent;
  } cases[] = {
      {"A-law", frame_codec::alaw, R"({"talk mode":"full duplex"})", false},
      {"mu-law is sent too", frame_codec::ulaw, R"({})", false},
      {"enable aec alone still plays and sends", frame_codec::alaw, R"({"enable aec":true})", false},
      {"enable yd aec", frame_codec::alaw, R"({"enable yd aec":true,"enable aec":true})", false},
      {"microphone closed: silence at the same rate", frame_codec::alaw, R"({})", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pump_dir dir;
    write_capture_file(dir.path("capture.pcm"), 24000);
    pump_back_end back(dir.dir);
    packet_catcher sink;  // outlives the pump's capture thread
    audio_wrapper pump;
    sink.attach(pump);
    pump.configure_talk(talk_json(c.json));
    EXPECT_EQ(pump.mode(), audio_wrapper::mode_full_duplex);
    pump.set_mute_microphone(c.silent);
    // Before the first frame nothing captures: application sound is lost.
    const std::vector<uint8_t> early(1920, 0x7F);
    EXPECT_EQ(pump.push_pcm(early.data(), early.size()), 0);
    EXPECT_FALSE(pump.capture_thread_running());

    EXPECT_EQ(pump.render(audio_frame(c.codec, 8000, 1, g711_codes(968))), audio_wrapper::render_ok);
    ASSERT_TRUE(eventually_within([&] { return sink.count() >= 3; }, 3000));
    ASSERT_TRUE(eventually_within([&] { return file_bytes(dir.path("play.pcm")).size() >= 960; }, 3000))
        << "the device's sound is played";
    pump.stop_devices();
    const auto packets = sink.take();
    for (size_t k = 0; k < packets.size(); ++k) {
      SCOPED_TRACE(k);
      const std::vector<uint8_t> &p = packets[k];
      ASSERT_EQ(p.size(), 1008u);
      const H h = H::from(p.data());
      EXPECT_TRUE(H::has_magic(p.data()));
      EXPECT_EQ(h.frame_type(), H::type_audio);
      EXPECT_EQ(h.codec(), c.codec);
      EXPECT_EQ(h.sequence(), uint32_t(k + 2));
      EXPECT_EQ(h.payload_length(), 968u);
      EXPECT_EQ(h.sample_rate(), 8000u);
      EXPECT_EQ(h.channels(), 1);
      EXPECT_EQ(h.bits_per_sample(), 16);
      EXPECT_EQ(h.unit_length(), 484);
      EXPECT_EQ(h.absolute_time(), h.time_stamp());
      // Packet k holds microphone blocks 2k and 2k + 1, each a unit with its
      // 4-byte unit header.
      for (size_t u = 0; u < 2; ++u) {
        const uint8_t *unit = p.data() + 40 + u * 484;
        EXPECT_EQ(unit[0], 0x00);
        EXPECT_EQ(unit[1], 0x01);
        for (size_t i = 0; i < 480; ++i) {
          const int16_t s = c.silent ? 0 : mic_sample((2 * k + u) * 480 + i);
          ASSERT_EQ(unit[4 + i], compress(c.codec, s)) << "unit " << u << " code " << i;
        }
      }
    }
  }
}

TEST(AudioPumpTalk, AacTalkSendsWholeAdtsFramesOfTheMicrophone) {
  pump_dir dir;
  write_capture_file(dir.path("capture.pcm"), 48000);
  pump_back_end back(dir.dir);
  packet_catcher sink;  // outlives the pump's capture thread
  audio_wrapper pump;
  sink.attach(pump);
  pump.configure_talk(talk_json("{}"));
  // What the device sent need not decode: the format comes from its header.
  pump.render(audio_frame(frame_codec::aac, 8000, 1, std::vector<uint8_t>(200, 0x11)));
  EXPECT_TRUE(pump.capture_thread_running());
  ASSERT_TRUE(eventually_within([&] { return sink.count() >= 5; }, 8000));
  pump.stop_devices();
  aac_decoder dec;
  std::vector<int16_t> decoded;
  const auto packets = sink.take();
  for (size_t k = 0; k < packets.size(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> &p = packets[k];
    const H h = H::from(p.data());
    EXPECT_EQ(h.codec(), frame_codec::aac);
    EXPECT_EQ(h.sequence(), uint32_t(k + 2));
    ASSERT_EQ(h.payload_length(), p.size() - 40);
    EXPECT_LT(p.size(), 1400u + 1024u) << "near 1,400 bytes";
    size_t at = 40, last = 0;
    while (at < p.size()) {
      last = adts_frame_length(p.data() + at, p.size() - at);
      ASSERT_GT(last, 0u) << "whole ADTS frames only, at " << at;
      ASSERT_GT(dec.decode(p.data() + at, last, decoded), 0);
      at += last;
    }
    EXPECT_GT(h.unit_length(), 0);
  }
  // The encoder took whole frames of its own size: about 1,024 samples a
  // frame of real sound, no padding between blocks.
  double energy = 0;
  for (int16_t s : decoded) energy += double(s) * s;
  ASSERT_FALSE(decoded.empty());
  EXPECT_GT(energy / double(decoded.size()), 1e6) << "the microphone's sound, not silence";
  // Blocks padded to the encoder's frame would leave gaps of silence between
  // them; the microphone's sawtooth crosses zero only for a few samples.
  size_t run = 0, longest = 0;
  for (size_t i = 2048; i < decoded.size(); ++i) {  // past the encoder's priming
    run = std::abs(decoded[i]) < 50 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LT(longest, 100u) << "no gaps between the encoded blocks";
  ASSERT_GT(decoded.size(), 4096u);
}

TEST(AudioPumpTalk, FormatOrCodecChangeRestartsTheCaptureThreadOnTheNewFormat) {
  const struct {
    const char *name;
    uint8_t codec;
    uint32_t rate;
  } cases[] = {
      {"sample rate change", frame_codec::alaw, 16000},
      {"codec change: the encoder is replaced with the thread stopped", frame_codec::ulaw, 8000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pump_dir dir;
    write_capture_file(dir.path("capture.pcm"), 48000);
    pump_back_end back(dir.dir);
    pump_log lg;
    packet_catcher sink;  // outlives the pump's capture thread
    audio_wrapper pump;
    sink.attach(pump);
    pump.configure_talk(talk_json("{}"));
    EXPECT_EQ(pump.render(audio_frame(frame_codec::alaw, 8000, 1, g711_codes(480))), audio_wrapper::render_ok);
    ASSERT_TRUE(eventually_within([&] { return sink.count() >= 1; }, 3000));
    EXPECT_EQ(pump.render(audio_frame(c.codec, c.rate, 1, g711_codes(480))), audio_wrapper::render_ok);
    EXPECT_TRUE(pump.capture_thread_running());
    const size_t before = sink.count();
    ASSERT_TRUE(eventually_within([&] { return sink.count() >= before + 2; }, 3000));
    pump.stop_devices();
    const auto packets = sink.take();
    // Every packet carries one codec; after the change the numbering starts
    // again at 2 in the new format.
    size_t first_new = packets.size();
    for (size_t k = 0; k < packets.size(); ++k) {
      const H h = H::from(packets[k].data());
      if (h.codec() == c.codec && h.sample_rate() == c.rate && first_new == packets.size()) first_new = k;
      EXPECT_EQ(packets[k].size(), 1008u);
    }
    ASSERT_LT(first_new, packets.size());
    ASSERT_GE(first_new, 1u);
    for (size_t k = first_new; k < packets.size(); ++k) {
      const H h = H::from(packets[k].data());
      EXPECT_EQ(h.codec(), c.codec);
      EXPECT_EQ(h.sample_rate(), c.rate);
      EXPECT_EQ(h.sequence(), uint32_t(k - first_new + 2));
    }
    const std::string text = lg.text();
    EXPECT_EQ(occurrences(text, "type:WaveAudioRecord] create"), 2u);
    EXPECT_EQ(occurrences(text, "[audio record]"), 2u) << "once per capture thread";
  }
}

TEST(AudioPumpDump, DumpNamesUseTheDirectoryAsItIsAndRefuseUnsafeOnes) {
  const std::string long_dir = "/" + std::string(235, 'd') + "/";  // 237 characters: room for short counters only
  const struct {
    std::string dir;
    bool play;
    long long ms;
    std::string name;
  } cases[] = {
      {"C:/logs/", true, 1234, "C:/logs/play_1234.data"},
      {"C:/logs/", false, 99, "C:/logs/record_99.data"},
      {"/var/log/ydc", true, 5, "/var/log/ydcplay_5.data"},  // no separator added
      {"logs/..old/", true, 1, "logs/..old/play_1.data"},
      {"", true, 1, ""},
      {"/tmp/../etc/", true, 1, ""},
      {"..", false, 1, ""},
      {"C:\\logs\\..\\", true, 1, ""},
      {long_dir, true, 1, long_dir + "play_1.data"},
      {long_dir, false, 123456789012345678LL, ""},
      {std::string("/tmp/\0x/", 8), true, 1, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(audio_dump_name(c.dir, c.play, c.ms), c.name) << c.dir.size() << " " << c.ms;
}

TEST(AudioPumpDump, SaveTalkToFileOnlyWhenAskedOwnerOnlyInTheLogDirectory) {
  const struct {
    const char *name;
    const char *json;
    bool unsafe_dir;
    bool dumps;
  } cases[] = {
      {"not asked", R"({})", false, false},
      {"asked off", R"({"save_talk_to_file":false})", false, false},
      {"asked", R"({"save_talk_to_file":true})", false, true},
      {"asked with a climbing log directory", R"({"save_talk_to_file":true})", true, false},
  };
  const std::string saved = global_config::instance().log_directory;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pump_dir audio, logs;
    write_capture_file(audio.path("capture.pcm"), 24000);
    global_config::instance().log_directory = c.unsafe_dir ? logs.dir + "/../" + logs.dir.substr(5) + "/" : logs.dir + "/";
    pump_back_end back(audio.dir);
    {
      packet_catcher sink;  // outlives the pump's capture thread
      audio_wrapper pump;
      sink.attach(pump);
      pump.configure_talk(talk_json(c.json));
      EXPECT_EQ(pump.dump_dir().empty(), !c.dumps);
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pump.render(audio_frame(frame_codec::alaw, 8000, 1, g711_codes(480))), audio_wrapper::render_ok);
      ASSERT_TRUE(eventually_within([&] { return sink.count() >= 2; }, 3000));
      pump.stop_devices();
    }
    const std::vector<std::string> names = logs.names();
    if (!c.dumps) {
      EXPECT_TRUE(names.empty());
      continue;
    }
    ASSERT_EQ(names.size(), 2u);
    for (const std::string &n : names) {
      SCOPED_TRACE(n);
      const bool play = n.rfind("play_", 0) == 0;
      EXPECT_TRUE(play || n.rfind("record_", 0) == 0);
      EXPECT_EQ(n.substr(n.size() - 5), ".data");
      struct stat st {};
      ASSERT_EQ(stat(logs.path(n).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner-only";
      const std::vector<uint8_t> bytes = file_bytes(logs.path(n));
      ASSERT_GE(bytes.size(), 40u);
      EXPECT_TRUE(H::has_magic(bytes.data()));
      if (play)
        EXPECT_EQ(bytes.size(), 2u * (40 + 480)) << "header and payload of every frame";
      else
        EXPECT_TRUE(bytes.size() >= 2 * 1008u && bytes.size() % 1008 == 0) << "every packet sent";
    }
  }
  global_config::instance().log_directory = saved;
}
