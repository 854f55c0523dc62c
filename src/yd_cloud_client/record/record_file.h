#pragma once
// The record file interface: the recorder writes and reads frames through
// it without knowing whether the file is our private record file or MP4.
// The base class itself handles a plain frame file: bare "YDFm" frame
// records padded to 8 bytes, no file header.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace yd_cloud {

class CBaseRecordFile {
public:
  static constexpr size_t back_info_size = 512;
  // Result of write_frame when the UTC day changed.
  static constexpr int day_changed = 2;

  CBaseRecordFile() = default;
  virtual ~CBaseRecordFile();
  CBaseRecordFile(const CBaseRecordFile &) = delete;
  CBaseRecordFile &operator=(const CBaseRecordFile &) = delete;

  // `read_mode` 1 reads, 0 writes; `back_info` is a 512-byte block or null.
  virtual int open(const char *path, uint8_t read_mode, bool refuse, const uint8_t *back_info);
  virtual int close();
  // On entry `capacity` is the buffer size, on success the frame's length.
  virtual int read_frame(uint8_t *buffer, size_t &capacity);
  virtual int write_frame(const uint8_t *record, size_t length);
  virtual int seek(uint64_t time_us);
  virtual int time_range(uint64_t &begin_us, uint64_t &end_us);
  virtual int index_count();
  virtual int seek_to_index(int entry);

  // Examines every fifth call; true on the first examined call after the
  // UTC date changed.
  bool check_day_change(uint64_t absolute_time_us);

  uint64_t begin_time() const { return begin_time_; }
  uint64_t end_time() const { return end_time_; }

protected:
  void reset_day_check();

  FILE *file_ = nullptr;
  uint8_t read_mode_ = 0;
  bool waiting_key_frame_ = false;
  uint64_t begin_time_ = 0;
  uint64_t end_time_ = 0;
  int day_calls_ = 0;
  int day_last_hour_ = 0;
  int day_last_yday_ = 0;
  bool day_initialised_ = false;
  bool has_back_info_ = false;
  uint8_t back_info_[back_info_size] = {};
};

}  // namespace yd_cloud
