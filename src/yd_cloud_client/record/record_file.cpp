#include "record_file.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "yd_frame_header.h"

namespace yd_cloud {

CBaseRecordFile::~CBaseRecordFile() {
  if (file_) std::fclose(file_);
}

int CBaseRecordFile::open(const char *path, uint8_t read_mode, bool, const uint8_t *back_info) {
  close();
  if (!path) return -1;
  file_ = std::fopen(path, read_mode ? "rb" : "wb");
  if (!file_) return -1;
  read_mode_ = read_mode;
  waiting_key_frame_ = true;
  begin_time_ = end_time_ = 0;
  has_back_info_ = back_info != nullptr && !read_mode;
  if (has_back_info_) std::memcpy(back_info_, back_info, back_info_size);
  return 0;
}

int CBaseRecordFile::close() {
  int rc = 0;
  if (file_ && std::fclose(file_) != 0) rc = -1;
  file_ = nullptr;
  reset_day_check();
  return rc;
}

int CBaseRecordFile::read_frame(uint8_t *buffer, size_t &capacity) {
  if (!file_ || !read_mode_ || !buffer) return -1;
  uint8_t head[yd_frame_header::size];
  off_t at = ftello(file_);
  if (std::fread(head, 1, sizeof head, file_) != sizeof head || !yd_frame_header::has_magic(head)) return -1;
  size_t payload = yd_frame_header::from(head).payload_length();
  size_t length = yd_frame_header::size + payload;
  if (length > capacity) {
    fseeko(file_, at, SEEK_SET);
    return -1;
  }
  std::memcpy(buffer, head, sizeof head);
  if (std::fread(buffer + sizeof head, 1, payload, file_) != payload) return -1;
  size_t pad = (8 - length % 8) % 8;
  if (pad) fseeko(file_, static_cast<off_t>(pad), SEEK_CUR);
  capacity = length;
  return 0;
}

int CBaseRecordFile::write_frame(const uint8_t *record, size_t length) {
  if (!file_ || read_mode_ || !record || length < yd_frame_header::size || !yd_frame_header::has_magic(record))
    return -1;
  size_t frame = yd_frame_header::size + yd_frame_header::from(record).payload_length();
  if (frame > length) return -1;
  static const uint8_t zeros[8] = {};
  size_t pad = (8 - frame % 8) % 8;
  if (std::fwrite(record, 1, frame, file_) != frame || std::fwrite(zeros, 1, pad, file_) != pad) return -1;
  return 0;
}

int CBaseRecordFile::seek(uint64_t) { return -1; }
int CBaseRecordFile::time_range(uint64_t &, uint64_t &) { return -1; }
int CBaseRecordFile::index_count() { return -1; }
int CBaseRecordFile::seek_to_index(int) { return -1; }

void CBaseRecordFile::reset_day_check() {
  day_calls_ = 0;
  day_last_hour_ = 0;
  day_last_yday_ = 0;
  day_initialised_ = false;
}

bool CBaseRecordFile::check_day_change(uint64_t absolute_time_us) {
  if (++day_calls_ != 5) return false;
  time_t secs = static_cast<time_t>(absolute_time_us / 1000000u);
  struct tm utc = {};
  gmtime_r(&secs, &utc);
  if (!day_initialised_) {
    day_last_yday_ = utc.tm_yday;
    day_initialised_ = true;
  }
  bool changed = (utc.tm_hour == 0 && day_last_hour_ == 23) || utc.tm_yday != day_last_yday_;
  day_last_hour_ = utc.tm_hour;
  day_last_yday_ = utc.tm_yday;
  day_calls_ = 0;
  return changed;
}

}  // namespace yd_cloud
