#pragma once
// Streaming MP4 writer for "YDFm" frames: each payload is appended as a
// sample the moment it arrives; `moov` and the trailing frame index are
// built from the kept sample records when the file is finalized.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "g726_decoder.h"

namespace yd_cloud {

class atom_basic;
class atom_trak;

class mp4_box_writer {
public:
  static constexpr size_t buffer_capacity = 524288;
  static constexpr int video_timescale = 90000;

  mp4_box_writer();
  ~mp4_box_writer();
  mp4_box_writer(const mp4_box_writer &) = delete;
  mp4_box_writer &operator=(const mp4_box_writer &) = delete;

  // 0, also when a file is already open; -1 null path or other failure,
  // -2 path not found, -3 access denied.
  int open(const char *path);
  // `frame` is a 40-byte header followed by its payload; `length` bounds
  // what may be read. 0 taken; -1 refused (malformed frame, a video codec
  // that MP4 recordings cannot carry, audio that cannot be transcoded) or a
  // write to the file failed.
  int write_frame(const uint8_t *frame, size_t length);
  // Completes and closes the file; -1 when any write of the file failed.
  int finalize();
  void close();

  // Buffered output (also used by the boxes).
  int64_t position() const;
  int64_t write_bytes(const void *data, size_t n);
  int seek(uint64_t p);

  bool avc1_flag() const { return avc1_; }
  int next_track_id() const { return next_track_id_; }
  int take_track_id() { return next_track_id_++; }
  atom_trak *video_track() const { return video_; }
  atom_trak *audio_track() const { return audio_; }
  bool is_open() const { return file_ != nullptr; }

private:
  void begin_file();
  atom_basic *moov();
  void add_video_track(int width, int height, int codec);
  void add_audio_track(int rate, int channels, int bits, int codec);
  void append_sample(const uint8_t *p, size_t n, const uint8_t *header, uint64_t t, uint8_t type, int codec);
  uint32_t write_length_prefixed(const uint8_t *p, size_t n);
  void write_frame_index();
  int64_t gap_ticks(uint64_t t, uint64_t &last, uint64_t &remainder, int timescale);
  void reset_file_state();
  // G.726 frame to an A-law frame in transcoded_; false when it yields
  // nothing.
  bool transcode_g726(const uint8_t *frame, size_t payload_length);
  bool flush_buffer();

  FILE *file_ = nullptr;
  std::vector<uint8_t> buffer_;
  size_t fill_ = 0;
  uint64_t file_pos_ = 0;
  bool write_failed_ = false;
  std::unique_ptr<atom_basic> root_;
  atom_trak *audio_ = nullptr;
  atom_trak *video_ = nullptr;
  int audio_timescale_ = 0;
  int video_timescale_ = 0;
  uint64_t last_video_time_ = 0;
  uint64_t last_audio_time_ = 0;
  // Sub-tick remainders of the gaps, so durations derived from microsecond
  // times do not drift from them.
  uint64_t video_remainder_ = 0;
  uint64_t audio_remainder_ = 0;
  bool avc1_ = true;
  int next_track_id_ = 1;
  bool video_made_ = false;
  bool audio_made_ = false;
  // G.726 decoder states by rate; kept across frames and files.
  g726_decoder g726_[4];
  std::vector<int16_t> pcm_buffer_;
  std::vector<uint8_t> transcoded_;
};

}  // namespace yd_cloud
