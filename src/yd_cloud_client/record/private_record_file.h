#pragma once
// Our own record file: a 40-byte "ALYDFile" header, a time block, the frames
// as "YDFm" records padded to 8 bytes, and once the file is finished a
// trailer with the key-frame index ("ListIdx") and, when the creator gave
// one, the 512-byte BackInfo block. A file that was never finished (the
// recorder crashed, or is still writing it) is opened by scanning its frames.

#include <cstdint>
#include <vector>

#include "record_file.h"

namespace yd_cloud {

class CYdPrivateRecordFile : public CBaseRecordFile {
public:
  static constexpr size_t file_header_size = 40;
  static constexpr uint32_t time_block_size = 16;
  static constexpr uint64_t first_frame_offset = file_header_size + time_block_size;  // as we write them
  static constexpr size_t trailer_record_header_size = 16;
  // Result of `open` for a "QELTFile" when the caller refuses that magic.
  static constexpr int refused_magic = -4;

  // Bytes a frame of `payload_length` bytes occupies in the file.
  static uint64_t record_length(uint32_t payload_length) { return (uint64_t(payload_length) + 47) & ~uint64_t(7); }

  struct index_entry {
    uint64_t time = 0;       // absolute time of the 'I' or 'V' frame
    uint64_t offset = 0;     // its record
    uint64_t reference = 0;  // the record to read first when seeking here
    uint8_t flag = 0;        // 1: the first entry is a reference-only key frame
  };

  CYdPrivateRecordFile() = default;
  ~CYdPrivateRecordFile() override;

  int open(const char *path, uint8_t read_mode, bool refuse, const uint8_t *back_info) override;
  // In write mode finishes the file first; -1 when finishing failed (the
  // file then keeps its "Data" marker and stays readable by the scan).
  int close() override;
  // On success `capacity` becomes the padded record length. When the buffer
  // is too small the read position stays at the record and `capacity` says
  // how many bytes it needs.
  int read_frame(uint8_t *buffer, size_t &capacity) override;
  int write_frame(const uint8_t *record, size_t length) override;
  int seek(uint64_t time_us) override;
  int time_range(uint64_t &begin_us, uint64_t &end_us) override;
  int index_count() override;
  int seek_to_index(int entry) override;

  const std::vector<index_entry> &index() const { return index_; }
  bool has_back_info() const { return has_back_info_; }
  const uint8_t *back_info() const { return back_info_; }

private:
  void reset();
  int finish();
  bool read_at(uint64_t offset, uint8_t *buffer, size_t length);
  bool position(uint64_t offset);
  uint64_t tell();
  bool load_index();
  bool resolve_index();
  bool scan_frames();
  int fallback(int result);

  uint8_t header_[file_header_size] = {};
  std::vector<index_entry> index_;
  uint64_t file_size_ = 0;  // when opened for reading
  uint64_t write_offset_ = first_frame_offset;
  uint64_t pending_offset_ = 0;
  uint64_t latest_key_offset_ = 0;
  bool mark_next_read_ = true;
  bool plain_first_key_ = true;
};

}  // namespace yd_cloud
