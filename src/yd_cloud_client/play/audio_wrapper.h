#pragma once
// The audio pump of a stream: received audio frames decoded to 16-bit PCM
// and played through the wave-out device in the frames' own format; in a
// talk, the microphone captured through the wave-in device, queued, and
// encoded on a capture thread of its own into audio frames of about 1,400
// bytes that go to the talk stream's packet sink. What is played and what is
// sent can be dumped to files in the library's log directory.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <json/json.h>

#include "audio_converter.h"
#include "audio_device.h"
#include "buffer.h"
#include "yd_frame.h"

namespace yd_cloud {

// The name a dump file gets: `dir` as it is (no separator added), then
// "play_<ms>.data" or "record_<ms>.data". Empty when the name would not fit
// the 256 characters a dump name has, or when `dir` is empty or climbs out
// of itself through a ".." component.
std::string audio_dump_name(const std::string &dir, bool play, long long ms);

class audio_wrapper {
public:
  enum : int32_t { mode_play = 0, mode_full_duplex = 1, mode_half_duplex = 2 };
  // Results of render.
  enum : int { render_ok = 0, render_no_output = 1, render_failed = 2 };

  using sink_fn = std::function<void(buffer &&packet)>;

  audio_wrapper();
  ~audio_wrapper();
  audio_wrapper(const audio_wrapper &) = delete;
  audio_wrapper &operator=(const audio_wrapper &) = delete;

  // Set before the capture thread runs; it is called there.
  void set_packet_sink(sink_fn sink) { packet_sink_ = std::move(sink); }
  void set_did(const std::string &did);
  void set_type(const std::string &type);
  const std::string &log_prefix() const { return log_prefix_; }

  // Talk streams, at start: the talk options of the start JSON.
  void configure_talk(const Json::Value &json);
  // One received audio frame (header and payload): 0 handled, 1 no output
  // device, 2 failed.
  int render(const yd_frame &frame);
  // Half-duplex talk: binds and opens the microphone with an A-law encoder.
  void start_capture();
  // Closes the devices (they stay made) and ends the capture thread.
  void stop_devices();
  // PCM in the capture format for the capture thread; kept only while it
  // runs. Always 0.
  int32_t push_pcm(const uint8_t *bytes, uint64_t length);
  // What a capture device delivers its blocks to.
  int32_t capture_in(const uint8_t *bytes, uint64_t length);

  // The talk stream's switches.
  void set_mute_microphone(bool mute) { mute_microphone_ = mute; }
  bool mute_microphone() const { return mute_microphone_; }
  void set_voice_mode(int32_t mode) { voice_mode_ = mode; }
  int32_t voice_mode() const { return voice_mode_; }

  int32_t mode() const { return mode_; }
  int32_t codec() const { return codec_; }
  int32_t sample_rate() const { return sample_rate_; }
  bool enable_aec() const { return enable_aec_; }
  bool enable_yd_aec() const { return enable_yd_aec_; }
  bool disable_record() const { return disable_record_; }
  const std::string &dump_dir() const { return dump_dir_; }
  WaveAudioPlay *playback_device() const { return playback_device_.get(); }
  WaveAudioRecord *capture_device() const { return capture_device_.get(); }
  // Decoded PCM still waiting for a whole playback block.
  size_t pending_play_bytes() const { return pcm_out_.readable(); }
  bool capture_thread_running() const;

private:
  // What the capture thread encodes with; replaced only under queue_lock_,
  // and the thread holds its own reference for the round it is in.
  struct encoder_state {
    std::shared_ptr<audio_converter> converter;
    int32_t codec = 1;
    int32_t channels = 1;
    int32_t bits_per_sample = 16;
    int32_t sample_rate = 8000;
  };

  void rebuild_prefix();
  bool start_capture_thread();
  void make_encoder();
  void thread_fun();
  void dump(int &fd, bool play, const uint8_t *bytes, size_t length);

  sink_fn packet_sink_;
  std::string log_prefix_;
  std::string type_ = "empty";
  std::string did_ = "empty";
  int32_t mode_ = mode_play;

  // Current format (of the last received frame once one came).
  int32_t channels_ = 1;
  int32_t bits_per_sample_ = 16;
  int32_t sample_rate_ = 8000;
  int32_t codec_ = 1;
  bool enable_aec_ = false;
  bool enable_yd_aec_ = false;

  uint8_t last_codec_ = 255;
  int32_t last_channels_ = -1;
  int32_t last_bits_ = -1;
  int32_t last_rate_ = -1;

  // Decodes received frames, on the stream loop only.
  std::unique_ptr<audio_converter> converter_;
  buffer pcm_out_;

  // Lock order: queue_lock_ alone; nothing else is taken under it.
  mutable std::mutex queue_lock_;
  std::unique_ptr<std::condition_variable> capture_wakeup_;
  std::thread capture_thread_;
  bool capture_running_ = false;
  buffer capture_queue_;
  encoder_state encoder_;

  int32_t play_block_ = BaseAudio::block_size;
  int32_t capture_block_ = BaseAudio::block_size;
  std::atomic<bool> mute_microphone_{false};

  std::unique_ptr<WaveAudioRecord> capture_device_;
  std::unique_ptr<WaveAudioPlay> playback_device_;
  // The library's echo canceller cancels nothing: it is made and released
  // again when asked for.
  std::unique_ptr<audio_aec_yd> aec_device_;

  std::string dump_dir_;
  int play_dump_ = -1;
  int record_dump_ = -1;

  int32_t voice_mode_ = 0;
  bool disable_record_ = false;
};

}  // namespace yd_cloud
