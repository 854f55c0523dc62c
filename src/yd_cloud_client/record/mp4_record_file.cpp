#include "mp4_record_file.h"

#include "yd_frame_header.h"

namespace yd_cloud {

CYdMP4RecordFile::~CYdMP4RecordFile() {
  close();
  writer_.close();
}

int CYdMP4RecordFile::open(const char *path, uint8_t read_mode, bool, const uint8_t *) {
  if (read_mode) {
    if (reader_.open_input(path) != 0) return -1;
  } else {
    writer_.finalize();
    int rc = writer_.open(path);
    if (rc != 0) return rc;
  }
  waiting_key_frame_ = true;
  begin_time_ = end_time_ = 0;
  read_mode_ = read_mode;
  return 0;
}

int CYdMP4RecordFile::close() {
  int rc = 0;
  if (read_mode_)
    reader_.close_input();
  else
    rc = writer_.finalize();
  reset_day_check();
  return rc;
}

int CYdMP4RecordFile::read_frame(uint8_t *buffer, size_t &capacity) {
  if (!read_mode_) return -1;
  size_t length = 0;
  if (reader_.read_frame(buffer, capacity, length) != 0) {
    // A frame too large for the buffer waits for a larger one.
    if (length > capacity) capacity = length;
    return -1;
  }
  capacity = length;
  return 0;
}

int CYdMP4RecordFile::write_frame(const uint8_t *record, size_t length) {
  if (!record || length < yd_frame_header::size) return -1;
  yd_frame_header h = yd_frame_header::from(record);
  if (waiting_key_frame_) {
    if (h.frame_type() != yd_frame_header::type_key) return 0;
    waiting_key_frame_ = false;
    begin_time_ = h.absolute_time();
  }
  end_time_ = h.absolute_time();
  if (read_mode_) return -1;
  if (writer_.write_frame(record, length) != 0) return -1;
  return check_day_change(end_time_) ? day_changed : 0;
}

int CYdMP4RecordFile::seek(uint64_t time_us) {
  if (!read_mode_) return -1;
  return reader_.seek(time_us);
}

int CYdMP4RecordFile::time_range(uint64_t &begin_us, uint64_t &end_us) {
  if (read_mode_) {
    if (reader_.video_duration_us() == 0) return -1;
    begin_us = 0;
    end_us = reader_.video_duration_us();
    return 0;
  }
  begin_us = begin_time_;
  end_us = end_time_;
  return 0;
}

int CYdMP4RecordFile::index_count() { return read_mode_ ? -1 : 0; }

int CYdMP4RecordFile::seek_to_index(int) { return read_mode_ ? -1 : 0; }

}  // namespace yd_cloud
