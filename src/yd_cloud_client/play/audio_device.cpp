#include "audio_device.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "log.h"

namespace yd_cloud {

BaseAudio::BaseAudio(audio_wrapper *owner, int channels, int bits_per_sample, int sample_rate, const char *type_name)
    : type_name_(type_name),
      owner_(owner),
      channels_(channels),
      bits_per_sample_(bits_per_sample),
      sample_rate_(sample_rate),
      out_channels_(channels),
      out_bits_per_sample_(bits_per_sample),
      out_sample_rate_(sample_rate) {
  log_prefix_ = fmt::format("this:{}, did:{}, type:{}", static_cast<const void *>(this), "empty", type_name_);
  YDC_INFO(play, "[{}] create", log_prefix_);
}

BaseAudio::~BaseAudio() { YDC_INFO(play, "[{}] destroy", log_prefix_); }

// The 20 blocks of 960 bytes in one buffer, each one free ("done").
void BaseAudio::lay_out_blocks(std::vector<uint8_t> &buffer, winmm::wave_header (&headers)[block_count]) {
  buffer.assign(size_t(block_size) * block_count, 0);
  for (int i = 0; i < block_count; ++i) {
    winmm::wave_header &h = headers[i];
    h.data = buffer.data() + size_t(i) * block_size;
    h.length = block_size;
    h.recorded = 0;
    h.flags = winmm::header_done;
  }
}

int BaseAudio::set_volume(int) { return not_supported; }
int BaseAudio::get_volume() { return 0; }
int BaseAudio::set_mute_on() { return not_supported; }
int BaseAudio::set_mute_off() { return not_supported; }

// ------------------------------------------------------------ playback

WaveAudioPlay::WaveAudioPlay(audio_wrapper *owner, int channels, int bits_per_sample, int sample_rate)
    : BaseAudio(owner, channels, bits_per_sample, sample_rate, "WaveAudioPlay") {}

WaveAudioPlay::~WaveAudioPlay() { close(); }

// The same 16-bit level in the left and the right half.
uint32_t WaveAudioPlay::device_volume(int volume) {
  const uint32_t level = static_cast<uint32_t>(std::clamp(volume, 0, 100)) * 655u;
  return level | (level << 16);
}

int WaveAudioPlay::open() {
  if (device_.is_open()) return 0;
  if (device_.open(winmm::pcm_format(out_channels_, out_bits_per_sample_, out_sample_rate_)) != winmm::ok) return -1;
  lay_out_blocks(buffer_, headers_);
  for (winmm::wave_header &h : headers_) {
    if (device_.prepare(&h) != winmm::ok) {
      device_.close();
      buffer_.clear();
      return -1;
    }
  }
  next_ = 0;
  if (settings_pending_) {
    // The volume first, then the mute, so that a pending mute wins.
    device_.set_volume(device_volume(volume_));
    if (muted_) device_.set_volume(0);
    settings_pending_ = false;
  }
  return 0;
}

int WaveAudioPlay::write(const uint8_t *bytes, int length) {
  if (!device_.is_open() && open() != 0) return -1;
  if (!bytes || length <= 0) return -1;
  winmm::wave_header &h = headers_[next_];
  // The block comes back to us only once the device has played it; a
  // device that stopped playing costs this block, not a block half played.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!(h.flags & winmm::header_done)) {
    if (std::chrono::steady_clock::now() > give_up) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const int n = std::min(length, block_size);
  std::memcpy(h.data, bytes, size_t(n));
  h.length = static_cast<uint32_t>(n);
  if (device_.write(&h) != winmm::ok) return -1;
  next_ = (next_ + 1) % block_count;
  return 0;
}

int WaveAudioPlay::set_volume(int volume) {
  volume = std::clamp(volume, 0, 100);
  if (!device_.is_open()) {
    volume_ = volume;
    settings_pending_ = true;
    return 0;
  }
  // Muted sound stays silent; the new volume is heard once unmuted.
  if (!muted_ && device_.set_volume(device_volume(volume)) != winmm::ok) return -1;
  volume_ = volume;
  return 0;
}

int WaveAudioPlay::set_mute_on() { return set_muted(true); }

int WaveAudioPlay::set_mute_off() { return set_muted(false); }

// Open: the device's volume at once (0 muted); closed: at the next open.
int WaveAudioPlay::set_muted(bool on) {
  if (device_.is_open()) {
    if (device_.set_volume(on ? 0 : device_volume(volume_)) != winmm::ok) return -1;
  } else {
    settings_pending_ = true;
  }
  muted_ = on;
  return 0;
}

int WaveAudioPlay::close() {
  if (device_.is_open()) {
    device_.reset();
    for (winmm::wave_header &h : headers_) device_.unprepare(&h);
    device_.close();
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  for (winmm::wave_header &h : headers_) h.data = nullptr;
  next_ = 0;
  volume_ = 50;
  muted_ = false;
  settings_pending_ = false;
  return 0;
}

// ------------------------------------------------------------ capture

WaveAudioRecord::WaveAudioRecord(audio_wrapper *owner, int channels, int bits_per_sample, int sample_rate)
    : BaseAudio(owner, channels, bits_per_sample, sample_rate, "WaveAudioRecord") {}

WaveAudioRecord::~WaveAudioRecord() { close(); }

int WaveAudioRecord::write(const uint8_t *, int) { return open(); }

int WaveAudioRecord::open() {
  if (device_.is_open()) return 0;
  messages_ = std::make_unique<winmm::message_queue>();
  if (device_.open(winmm::pcm_format(channels_, bits_per_sample_, sample_rate_), messages_.get()) != winmm::ok) {
    messages_.reset();
    return -1;
  }
  lay_out_blocks(buffer_, headers_);
  for (winmm::wave_header &h : headers_) {
    if (device_.prepare(&h) != winmm::ok || device_.add_buffer(&h) != winmm::ok) {
      device_.reset();
      for (winmm::wave_header &u : headers_) device_.unprepare(&u);
      device_.close();
      messages_.reset();
      buffer_.clear();
      return -1;
    }
  }
  next_ = 0;
  // Capturing is set before the first block can arrive: a data notice seen
  // while it is clear ends the capture thread.
  capturing_ = true;
  thread_ = std::thread([this] { capture_loop(); });
  if (device_.start() != winmm::ok) {
    close();
    return -1;
  }
  return 0;
}

void WaveAudioRecord::capture_loop() {
  winmm::message_queue::message m;
  while (messages_->get(m)) {
    if (m.id == winmm::notice_close) return;
    if (m.id != winmm::notice_data) continue;
    if (!capturing_) return;
    winmm::wave_header &h = headers_[next_];
    // Every block goes out whole, whatever the device says it recorded.
    if (capture_callback) capture_callback(h.data, block_size);
    if (device_.add_buffer(&h) != winmm::ok) return;
    next_ = (next_ + 1) % block_count;
  }
}

int WaveAudioRecord::close() {
  capturing_ = false;
  if (device_.is_open()) {
    // The blocks handed back by the reset wake the capture thread, which
    // then sees capturing cleared and ends.
    device_.reset();
  }
  if (thread_.joinable()) {
    if (messages_) messages_->quit();
    thread_.join();
  }
  if (device_.is_open()) {
    for (winmm::wave_header &h : headers_) device_.unprepare(&h);
    device_.close();
  }
  messages_.reset();
  buffer_.clear();
  buffer_.shrink_to_fit();
  for (winmm::wave_header &h : headers_) h.data = nullptr;
  next_ = 0;
  return 0;
}

// ------------------------------------------------------------ echo canceller

audio_aec_yd::audio_aec_yd(audio_wrapper *owner, int channels, int bits_per_sample, int sample_rate)
    : BaseAudio(owner, channels, bits_per_sample, sample_rate, "audio_aec_yd") {}

}  // namespace yd_cloud
