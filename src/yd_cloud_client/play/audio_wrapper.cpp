#include "audio_wrapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <new>
#include <system_error>

#include "global_config.h"
#include "log.h"
#include "ydjson.h"

namespace yd_cloud {

namespace {

// Packets are kept near this size: sent once the next unit would cross it.
constexpr size_t packet_target = 1400;
// Dump names are formed in a buffer of this size.
constexpr size_t dump_name_room = 256;

// The counter dump names carry, in milliseconds.
long long counter_ms() {
  using namespace std::chrono;
  return static_cast<long long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t steady_us() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

bool has_parent_component(const std::string &dir) {
  size_t start = 0;
  while (start <= dir.size()) {
    size_t end = dir.find_first_of("/\\", start);
    if (end == std::string::npos) end = dir.size();
    if (dir.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

void reset(buffer &b) { b.read_pos = b.write_pos = 0; }

}  // namespace

std::string audio_dump_name(const std::string &dir, bool play, long long ms) {
  if (dir.empty() || dir.find('\0') != std::string::npos || has_parent_component(dir)) return {};
  char name[dump_name_room];
  const int n = std::snprintf(name, sizeof name, "%s%s_%lld.data", dir.c_str(), play ? "play" : "record", ms);
  if (n < 0 || size_t(n) >= sizeof name) return {};
  return std::string(name, size_t(n));
}

audio_wrapper::audio_wrapper() { rebuild_prefix(); }

audio_wrapper::~audio_wrapper() {
  // A stream stops its pump before releasing it; one that did not must not
  // leave a joinable thread behind.
  stop_devices();
  capture_device_.reset();
  playback_device_.reset();
  aec_device_.reset();
  if (play_dump_ >= 0) ::close(play_dump_);
  if (record_dump_ >= 0) ::close(record_dump_);
}

void audio_wrapper::rebuild_prefix() {
  log_prefix_ = fmt::format("this:{}, did:{}, type:{}", static_cast<const void *>(this), did_, type_);
}

void audio_wrapper::set_did(const std::string &did) {
  if (did == "empty") return;
  did_ = did;
  rebuild_prefix();
}

void audio_wrapper::set_type(const std::string &type) {
  type_ = type;
  rebuild_prefix();
}

bool audio_wrapper::capture_thread_running() const {
  std::lock_guard<std::mutex> lock(queue_lock_);
  return capture_running_ && capture_thread_.joinable();
}

void audio_wrapper::configure_talk(const Json::Value &json) {
  using ydjson::at;
  if (ydjson::flag_or(at(json, "save_talk_to_file"), false)) {
    const std::string &dir = global_config::instance().log_directory;
    // The longest counter decides whether every later name fits.
    if (audio_dump_name(dir, false, LLONG_MIN).empty())
      YDC_WARN(play, "[{}] <configure_talk> save_talk_to_file refused, log directory unusable for dumps:{}",
               log_prefix_, dir);
    else
      dump_dir_ = dir;
  }
  const std::string talk_mode = ydjson::string_or(at(json, "talk mode"));
  if (ydjson::present(json, "enable aec")) enable_aec_ = ydjson::flag_or(at(json, "enable aec"), false);
  if (ydjson::present(json, "enable yd aec")) enable_yd_aec_ = ydjson::flag_or(at(json, "enable yd aec"), false);
  if (ydjson::present(json, "disable record")) disable_record_ = ydjson::flag_or(at(json, "disable record"), false);
  if (disable_record_) enable_aec_ = enable_yd_aec_ = false;

  if (talk_mode != "half duplex") {
    mode_ = mode_full_duplex;
    if (enable_yd_aec_) enable_aec_ = false;
    return;
  }
  mode_ = mode_half_duplex;
  const int32_t rate = ydjson::int_or<int32_t>(at(json, "sample rate"), 0, 0, INT32_MAX);
  sample_rate_ = rate == 0 ? 8000 : rate;
  enable_aec_ = enable_yd_aec_ = false;
  stop_devices();
  capture_device_.reset();
  capture_device_.reset(new (std::nothrow) WaveAudioRecord(this, channels_, bits_per_sample_, sample_rate_));
  if (!capture_device_ || !start_capture_thread()) {
    capture_device_.reset();
    YDC_ERROR(play, "[{}] <configure_talk> capture not started", log_prefix_);
  }
}

bool audio_wrapper::start_capture_thread() {
  std::unique_lock<std::mutex> lock(queue_lock_);
  capture_running_ = true;
  capture_wakeup_.reset(new (std::nothrow) std::condition_variable);
  if (capture_wakeup_) {
    try {
      capture_thread_ = std::thread([this] { thread_fun(); });
      return true;
    } catch (const std::system_error &) {
    }
  }
  capture_wakeup_.reset();
  capture_running_ = false;
  return false;
}

void audio_wrapper::make_encoder() {
  std::shared_ptr<audio_converter> conv(new (std::nothrow) audio_converter(codec_));
  int32_t block = BaseAudio::block_size;
  if (conv && codec_ == frame_codec::aac) {
    // The AAC encoder takes whole frames of its own size: encoding blocks of
    // another size would pad each one with silence.
    if (conv->open_aac_encoder(sample_rate_, channels_, bits_per_sample_))
      block = conv->aac_input_size();
    else
      YDC_ERROR(play, "[{}] <make_encoder> aac encoder not opened, sample_rate:{}, channel:{}", log_prefix_,
                sample_rate_, channels_);
  }
  std::lock_guard<std::mutex> lock(queue_lock_);
  encoder_.converter = std::move(conv);
  encoder_.codec = codec_;
  encoder_.channels = channels_;
  encoder_.bits_per_sample = bits_per_sample_;
  encoder_.sample_rate = sample_rate_;
  capture_block_ = block;
}

int audio_wrapper::render(const yd_frame &frame) {
  if (mode_ == mode_half_duplex) return render_ok;
  const uint8_t *record = frame.data();
  if (!record || frame.size < yd_frame_header::size) return render_failed;
  const yd_frame_header h = yd_frame_header::from(record);

  if (!dump_dir_.empty())
    dump(play_dump_, true, record, std::min<size_t>(frame.size, yd_frame_header::size + size_t(h.payload_length())));

  const bool talk = mode_ != mode_play;
  // A first frame whose codec byte happens to equal the initial 255 still
  // needs a converter.
  if (h.codec() != last_codec_ || !converter_) {
    codec_ = h.codec();
    // In a talk the capture thread encodes in the received codec: it is
    // ended and everything remade below before its encoder changes.
    if (talk) last_channels_ = -1;
    converter_.reset(new (std::nothrow) audio_converter(codec_));
    if (!converter_) return render_failed;
    last_codec_ = h.codec();
  }

  const int32_t channels = h.channels(), bits = h.bits_per_sample();
  const int32_t rate = static_cast<int32_t>(std::min<uint32_t>(h.sample_rate(), INT32_MAX));
  if (channels != last_channels_ || bits != last_bits_ || rate != last_rate_) {
    stop_devices();
    playback_device_.reset();
    playback_device_.reset(new (std::nothrow) WaveAudioPlay(this, channels, bits, rate));
    if (talk) {
      capture_device_.reset();
      capture_device_.reset(new (std::nothrow) WaveAudioRecord(this, channels, bits, rate));
    }
    if (enable_yd_aec_) {
      // It would cancel nothing: made once for the request, then dropped.
      aec_device_.reset(new (std::nothrow) audio_aec_yd(this, channels, bits, rate));
      aec_device_.reset();
      enable_yd_aec_ = false;
    }
    if (talk && enable_aec_) {
      // No echo-cancelling duplex device exists here; talking on the plain
      // devices beats a talk in which nothing is played or sent.
      YDC_WARN(play, "[{}] <render> no echo-cancelling device, talking without echo cancelling", log_prefix_);
      enable_aec_ = false;
    }
    if (!playback_device_ || (talk && !capture_device_)) return render_failed;
    if (capture_device_)
      capture_device_->capture_callback = [this](const uint8_t *b, uint64_t n) { return capture_in(b, n); };

    channels_ = channels;
    bits_per_sample_ = bits;
    sample_rate_ = rate;
    if (talk) {
      make_encoder();
      if (!start_capture_thread()) {
        capture_device_.reset();
        return render_failed;
      }
      if (!disable_record_ && capture_device_->write(nullptr, 0) != 0)
        YDC_ERROR(play, "[{}] <render> microphone not opened", log_prefix_);
    }
    last_channels_ = channels;
    last_bits_ = bits;
    last_rate_ = rate;
    YDC_INFO(play, "[{}] [audio play]:channel:{}, bit_per_sample:{}, sample_rate:{}, encode:{}", log_prefix_,
             channels, bits, rate, codec_);
  }

  // A FLAC frame decodes to nothing, which is no failure.
  if (converter_->decode_to_pcm(frame, pcm_out_) == audio_converter::failed) return render_failed;

  if (!playback_device_) {
    reset(pcm_out_);
    return render_no_output;
  }
  while (pcm_out_.readable() >= size_t(play_block_)) {
    playback_device_->write(pcm_out_.read_ptr(), play_block_);
    pcm_out_.read_pos += uint64_t(play_block_);
  }
  if (pcm_out_.read_pos == pcm_out_.write_pos) reset(pcm_out_);
  return render_ok;
}

void audio_wrapper::start_capture() {
  if (mode_ != mode_half_duplex || !capture_device_) return;
  make_encoder();
  capture_device_->capture_callback = [this](const uint8_t *b, uint64_t n) { return capture_in(b, n); };
  if (!disable_record_ && capture_device_->write(nullptr, 0) != 0)
    YDC_ERROR(play, "[{}] <start_capture> microphone not opened", log_prefix_);
}

void audio_wrapper::stop_devices() {
  if (playback_device_) playback_device_->stop();
  if (capture_device_) capture_device_->stop();
  reset(pcm_out_);
  std::thread ending;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    reset(capture_queue_);
    if (capture_wakeup_ && capture_thread_.joinable()) {
      if (capture_thread_.get_id() == std::this_thread::get_id()) {
        YDC_ERROR(play, "[{}] <stop_devices> called on the capture thread", log_prefix_);
        return;
      }
      capture_running_ = false;
      capture_wakeup_->notify_all();
      ending = std::move(capture_thread_);
    }
  }
  if (ending.joinable()) ending.join();
  std::lock_guard<std::mutex> lock(queue_lock_);
  capture_wakeup_.reset();
  capture_running_ = false;
}

int32_t audio_wrapper::push_pcm(const uint8_t *bytes, uint64_t length) {
  if (!bytes || length == 0) return 0;
  std::lock_guard<std::mutex> lock(queue_lock_);
  if (!capture_running_) return 0;
  if (capture_queue_.append(bytes, size_t(length)) != 0) return 0;
  if (capture_wakeup_ && capture_queue_.readable() >= 2 * size_t(capture_block_)) capture_wakeup_->notify_all();
  return 0;
}

int32_t audio_wrapper::capture_in(const uint8_t *bytes, uint64_t length) {
  if (!bytes || length == 0) return 0;
  // An echo canceller in the way queues its own output instead.
  if (aec_device_) return -1;
  return push_pcm(bytes, length);
}

void audio_wrapper::dump(int &fd, bool play, const uint8_t *bytes, size_t length) {
  if (fd < 0) {
    const std::string name = audio_dump_name(dump_dir_, play, counter_ms());
    if (name.empty()) return;
    // Owner-only, never through a link, never over a file already there.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return;  // tried again with the next frame or packet
  }
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= size_t(n);
  }
}

void audio_wrapper::thread_fun() {
  buffer blocks, packet;
  uint32_t sequence = 1;
  bool format_logged = false;
  int32_t packet_codec = -1;
  for (;;) {
    encoder_state enc;
    size_t block = 0, moved = 0;
    {
      std::unique_lock<std::mutex> lock(queue_lock_);
      block = size_t(capture_block_);
      capture_wakeup_->wait(lock, [&] { return !capture_running_ || capture_queue_.readable() >= 2 * block; });
      if (!capture_running_) break;
      while (capture_queue_.readable() >= block) {
        if (blocks.append(capture_queue_.read_ptr(), block) != 0) break;
        capture_queue_.read_pos += block;
        ++moved;
      }
      if (capture_queue_.readable() == 0) reset(capture_queue_);
      enc = encoder_;
    }
    // A packet holds units of one codec only.
    if (enc.codec != packet_codec) {
      reset(packet);
      packet_codec = enc.codec;
    }
    for (size_t i = 0; i < moved; ++i) {
      int32_t unit = 0;
      if (!enc.converter ||
          enc.converter->encode_from_pcm(reinterpret_cast<const int16_t *>(blocks.read_ptr()), int32_t(block), packet,
                                         unit, mute_microphone_) != audio_converter::ok) {
        reset(packet);
        break;
      }
      blocks.read_pos += block;
      const size_t d = packet.readable();
      if (!((d < packet_target && d + size_t(std::max(unit, 0)) > packet_target) || d > packet_target)) continue;
      if (packet_sink_) {
        yd_frame_header h;
        h.set_magic();
        h.set_frame_type(yd_frame_header::type_audio);
        h.set_codec(uint8_t(enc.codec));
        h.set_sequence(sequence + 1);
        h.set_payload_length(uint32_t(d - yd_frame_header::size));
        const uint64_t now = steady_us();
        h.set_absolute_time(now);
        h.set_time_stamp(now);
        h.set_sample_rate(uint32_t(enc.sample_rate));
        h.set_channels(uint8_t(enc.channels));
        h.set_bits_per_sample(uint8_t(enc.bits_per_sample));
        const int32_t unit_field = enc.codec == frame_codec::aac ? unit : unit + 4;
        h.set_unit_length(uint16_t(std::clamp(unit_field, 0, 0xFFFF)));
        std::copy(h.bytes, h.bytes + yd_frame_header::size, packet.data + packet.read_pos);
        if (!dump_dir_.empty()) dump(record_dump_, false, packet.read_ptr(), d);
        packet_sink_(std::move(packet));
        ++sequence;
        if (!format_logged) {
          format_logged = true;
          YDC_INFO(play, "[{}] [audio record]:channel:{}, bit_per_sample:{}, sample_rate:{}, encode:{}", log_prefix_,
                   h.channels(), h.bits_per_sample(), h.sample_rate(), h.codec());
        }
      }
      reset(packet);
    }
    reset(blocks);
  }
}

}  // namespace yd_cloud
