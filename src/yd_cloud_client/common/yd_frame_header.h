#pragma once
// The 40-byte "YDFm" header in front of every media payload the library
// moves: streams, decoders, record files and the MP4 frame index all share
// it. All fields are little-endian; the accessors read and write them byte by
// byte so a header may sit at any alignment inside a buffer.

#include <cstdint>
#include <cstring>

namespace yd_cloud {

struct yd_frame_header {
  static constexpr size_t size = 40;

  // Field offsets.
  static constexpr size_t off_magic = 0;
  static constexpr size_t off_frame_type = 4;
  static constexpr size_t off_codec = 5;
  static constexpr size_t off_channel = 6;
  static constexpr size_t off_flags = 7;
  static constexpr size_t off_sequence = 8;
  static constexpr size_t off_payload_length = 12;
  static constexpr size_t off_absolute_time = 16;
  static constexpr size_t off_time_stamp = 24;
  static constexpr size_t off_format = 32;
  // Video format bytes.
  static constexpr size_t off_width = 32;
  static constexpr size_t off_height = 34;
  static constexpr size_t off_video_flags = 38;
  // Audio format bytes.
  static constexpr size_t off_sample_rate = 32;
  static constexpr size_t off_channels = 36;
  static constexpr size_t off_bits = 37;
  static constexpr size_t off_unit_length = 38;

  static constexpr uint8_t type_key = 'I';
  static constexpr uint8_t type_other = 'P';
  static constexpr uint8_t type_virtual_key = 'V';
  static constexpr uint8_t type_audio = 'A';

  static constexpr uint8_t flag_decode_only = 0x01;
  static constexpr uint16_t video_flag_fisheye = 1u << 13;

  uint8_t bytes[size] = {};

  static uint64_t get(const uint8_t *p, size_t off, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[off + static_cast<size_t>(i)];
    return v;
  }
  static void put(uint8_t *p, size_t off, int width, uint64_t v) {
    for (int i = 0; i < width; ++i) p[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }

  static bool has_magic(const uint8_t *p) { return std::memcmp(p, "YDFm", 4) == 0; }
  void set_magic() { std::memcpy(bytes, "YDFm", 4); }

  uint8_t frame_type() const { return bytes[off_frame_type]; }
  void set_frame_type(uint8_t v) { bytes[off_frame_type] = v; }
  bool is_audio() const { return frame_type() == type_audio; }
  uint8_t codec() const { return bytes[off_codec]; }
  void set_codec(uint8_t v) { bytes[off_codec] = v; }
  uint8_t channel() const { return bytes[off_channel]; }
  void set_channel(uint8_t v) { bytes[off_channel] = v; }
  uint8_t flags() const { return bytes[off_flags]; }
  void set_flags(uint8_t v) { bytes[off_flags] = v; }
  uint32_t sequence() const { return static_cast<uint32_t>(get(bytes, off_sequence, 4)); }
  void set_sequence(uint32_t v) { put(bytes, off_sequence, 4, v); }
  uint32_t payload_length() const { return static_cast<uint32_t>(get(bytes, off_payload_length, 4)); }
  void set_payload_length(uint32_t v) { put(bytes, off_payload_length, 4, v); }
  uint64_t absolute_time() const { return get(bytes, off_absolute_time, 8); }
  void set_absolute_time(uint64_t v) { put(bytes, off_absolute_time, 8, v); }
  uint64_t time_stamp() const { return get(bytes, off_time_stamp, 8); }
  void set_time_stamp(uint64_t v) { put(bytes, off_time_stamp, 8, v); }

  uint16_t width() const { return static_cast<uint16_t>(get(bytes, off_width, 2)); }
  void set_width(uint16_t v) { put(bytes, off_width, 2, v); }
  uint16_t height() const { return static_cast<uint16_t>(get(bytes, off_height, 2)); }
  void set_height(uint16_t v) { put(bytes, off_height, 2, v); }
  uint16_t video_flags() const { return static_cast<uint16_t>(get(bytes, off_video_flags, 2)); }
  void set_video_flags(uint16_t v) { put(bytes, off_video_flags, 2, v); }
  bool fisheye() const { return (video_flags() & video_flag_fisheye) != 0; }

  uint32_t sample_rate() const { return static_cast<uint32_t>(get(bytes, off_sample_rate, 4)); }
  void set_sample_rate(uint32_t v) { put(bytes, off_sample_rate, 4, v); }
  uint8_t channels() const { return bytes[off_channels]; }
  void set_channels(uint8_t v) { bytes[off_channels] = v; }
  uint8_t bits_per_sample() const { return bytes[off_bits]; }
  void set_bits_per_sample(uint8_t v) { bytes[off_bits] = v; }
  uint16_t unit_length() const { return static_cast<uint16_t>(get(bytes, off_unit_length, 2)); }
  void set_unit_length(uint16_t v) { put(bytes, off_unit_length, 2, v); }

  static yd_frame_header from(const uint8_t *p) {
    yd_frame_header h;
    std::memcpy(h.bytes, p, size);
    return h;
  }
};

// Kinds of frame event: the first 32-bit field of a `yd_frame`.
enum frame_event_kind : int32_t {
  media = 1,
  end_of_data = 3,
  batch_done = 4,
  first_data = 5,
  capture_start = 6,
  progress = 7,
};

// Codec bytes of the header (video and audio share the byte).
namespace frame_codec {
constexpr uint8_t h264_a = 1, h264_b = 2, mjpeg_a = 4, mjpeg_b = 5, h265_a = 7, h265_b = 8, h264_c = 9,
                  h265_c = 10;
constexpr uint8_t alaw = 1, ulaw = 2, aac = 10, flac = 200;
inline bool is_h264(uint8_t c) { return c == h264_a || c == h264_b || c == h264_c; }
inline bool is_h265(uint8_t c) { return c == h265_a || c == h265_b || c == h265_c; }
inline bool is_mjpeg(uint8_t c) { return c == mjpeg_a || c == mjpeg_b; }
}  // namespace frame_codec

}  // namespace yd_cloud
