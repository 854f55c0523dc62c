#pragma once
// The sound devices of the audio pump: the playback device, the capture
// device with its own capture thread, and the echo-cancelling device (which
// does nothing here). Each works on 16-bit PCM in the format it was made
// with, in 20 blocks of 960 bytes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "wave_device.h"

namespace yd_cloud {

class audio_wrapper;

class BaseAudio {
public:
  static constexpr int block_size = 960;
  static constexpr int block_count = 20;
  static constexpr int not_supported = -17;
  using capture_fn = std::function<int32_t(const uint8_t *bytes, uint64_t length)>;

  BaseAudio(audio_wrapper *owner, int channels, int bits_per_sample, int sample_rate, const char *type_name);
  virtual ~BaseAudio();
  BaseAudio(const BaseAudio &) = delete;
  BaseAudio &operator=(const BaseAudio &) = delete;

  virtual int stop() = 0;
  virtual int write(const uint8_t *bytes, int length) = 0;
  virtual int set_volume(int volume);
  virtual int get_volume();
  virtual int set_mute_on();
  virtual int set_mute_off();
  virtual int open() = 0;
  virtual int close() = 0;

  // Called by a capture device with every captured block.
  capture_fn capture_callback;

  const std::string &log_prefix() const { return log_prefix_; }
  audio_wrapper *owner() const { return owner_; }

protected:
  static void lay_out_blocks(std::vector<uint8_t> &buffer, winmm::wave_header (&headers)[block_count]);

  std::string log_prefix_;
  std::string type_name_;
  audio_wrapper *owner_ = nullptr;
  int channels_ = 1, bits_per_sample_ = 16, sample_rate_ = 8000;               // capture
  int out_channels_ = 1, out_bits_per_sample_ = 16, out_sample_rate_ = 8000;   // playback
};

class WaveAudioPlay : public BaseAudio {
public:
  WaveAudioPlay(audio_wrapper *owner, int channels, int bits_per_sample, int sample_rate);
  ~WaveAudioPlay() override;

  int stop() override { return close(); }
  // Plays one block (at most 960 bytes), opening the device when closed.
  int write(const uint8_t *bytes, int length) override;
  int set_volume(int volume) override;
  int get_volume() override { return volume_; }
  int set_mute_on() override;
  int set_mute_off() override;
  int open() override;
  int close() override;

  bool is_open() const { return device_.is_open(); }
  bool muted() const { return muted_; }

private:
  static uint32_t device_volume(int volume);
  int set_muted(bool on);

  winmm::wave_out device_;
  std::vector<uint8_t> buffer_;
  winmm::wave_header headers_[block_count];
  int next_ = 0;
  std::atomic<int> volume_{50};
  std::atomic<bool> muted_{false};
  std::atomic<bool> settings_pending_{false};
};

class WaveAudioRecord : public BaseAudio {
public:
  WaveAudioRecord(audio_wrapper *owner, int channels, int bits_per_sample, int sample_rate);
  ~WaveAudioRecord() override;

  int stop() override { return close(); }
  // Starts capturing; the arguments are not used.
  int write(const uint8_t *bytes, int length) override;
  int open() override;
  int close() override;

  bool capturing() const { return capturing_; }

private:
  void capture_loop();

  winmm::wave_in device_;
  std::unique_ptr<winmm::message_queue> messages_;
  std::vector<uint8_t> buffer_;
  winmm::wave_header headers_[block_count];
  int next_ = 0;
  std::atomic<bool> capturing_{false};
  std::thread thread_;
};

// The library's echo canceller: it cancels nothing here.
class audio_aec_yd : public BaseAudio {
public:
  audio_aec_yd(audio_wrapper *owner, int channels, int bits_per_sample, int sample_rate);
  int stop() override { return 0; }
  int write(const uint8_t *, int) override { return -1; }
  int open() override { return -1; }
  int close() override { return -1; }
};

}  // namespace yd_cloud
