#pragma once
// The MP4 kind of record file: reads through libavformat, writes through
// our streaming MP4 writer.

#include "mp4_box_writer.h"
#include "mp4_reader.h"
#include "record_file.h"

namespace yd_cloud {

class CYdMP4RecordFile : public CBaseRecordFile {
public:
  CYdMP4RecordFile() = default;
  ~CYdMP4RecordFile() override;

  int open(const char *path, uint8_t read_mode, bool refuse, const uint8_t *back_info) override;
  // In write mode finishes the file; -1 when writing it failed.
  int close() override;
  // As the private record file: a frame too large for the buffer stays
  // next and `capacity` says how many bytes it needs.
  int read_frame(uint8_t *buffer, size_t &capacity) override;
  int write_frame(const uint8_t *record, size_t length) override;
  int seek(uint64_t time_us) override;
  int time_range(uint64_t &begin_us, uint64_t &end_us) override;
  int index_count() override;
  int seek_to_index(int entry) override;

private:
  mp4_reader reader_;
  mp4_box_writer writer_;
};

}  // namespace yd_cloud
