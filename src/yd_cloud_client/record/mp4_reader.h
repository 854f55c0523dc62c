#pragma once
// Reads an MP4 recording with libavformat and hands out each packet as a
// "YDFm" frame: video in start-code form, AAC with an ADTS header in front.

#include <cstddef>
#include <cstdint>

#include "yd_frame_header.h"

struct AVFormatContext;
struct AVPacket;

namespace yd_cloud {

// Stream time conversions for a time base num/den, exact for any time base
// (1/12800, 1/90000, and bases below 1000 Hz as well). Truncate toward
// zero; a time base with a zero or negative part gives 0.
int64_t stream_ticks_to_usec(int64_t ticks, int num, int den);
int64_t usec_to_stream_ticks(int64_t usec, int num, int den);

// Sampling frequency index of an ADTS header for a rate; 11 when the rate
// has none.
int adts_frequency_index(uint32_t rate);
// The ADTS profile field (object type - 1) for a stream's FFmpeg AAC profile.
// HE-AAC and HE-AAC v2 are carried as their AAC LC core (SBR and PS are
// found by the decoder), as ADTS cannot name them: their profile numbers
// (4, 28) cut to two bits would read as Main. Unknown profiles are LC.
int adts_profile_of_stream(int ffmpeg_profile);
// The 7-byte ADTS header (MPEG-4, no CRC, one raw data block).
void make_adts_header(uint8_t out[7], int profile, uint32_t rate, int channels, size_t frame_length);

class mp4_reader {
public:
  static constexpr size_t adts_size = 7;

  mp4_reader();
  ~mp4_reader();
  mp4_reader(const mp4_reader &) = delete;
  mp4_reader &operator=(const mp4_reader &) = delete;

  int open_input(const char *path);
  void close_input();
  // On entry `capacity` is the buffer size; on success `length` is the
  // frame's length (40 + ADTS header + packet). When the buffer is too
  // small the packet is kept for the next call and `length` says how many
  // bytes it needs.
  int read_frame(uint8_t *buffer, size_t capacity, size_t &length);
  // Backward seek on the video stream to the key frame at or before the
  // time (microseconds of the file's time line).
  int seek(uint64_t time_us);
  uint64_t video_duration_us() const { return video_duration_; }
  int video_index() const { return video_index_; }
  int audio_index() const { return audio_index_; }

private:
  AVFormatContext *input_ = nullptr;
  AVPacket *packet_ = nullptr;
  bool packet_held_ = false;  // read, but too large for the last buffer
  int audio_index_ = -1;
  int video_index_ = -1;
  int audio_sequence_ = 0;
  int video_sequence_ = 0;
  uint64_t video_duration_ = 0;
  yd_frame_header video_template_;
  yd_frame_header audio_template_;
  int aac_profile_ = 1;
};

}  // namespace yd_cloud
