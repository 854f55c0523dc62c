#include "private_record_file.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "yd_frame_header.h"

namespace yd_cloud {

namespace {

constexpr uint8_t list_index_tag[8] = {'L', 'i', 's', 't', 'I', 'd', 'x', 0};
constexpr size_t stored_entry_size = 16;
constexpr size_t full_entry_size = 32;
constexpr size_t back_info_time_begin = 112;
constexpr size_t back_info_time_end = 120;

uint64_t get64(const uint8_t *p, size_t off) { return yd_frame_header::get(p, off, 8); }
uint32_t get32(const uint8_t *p, size_t off) { return static_cast<uint32_t>(yd_frame_header::get(p, off, 4)); }
uint16_t get16(const uint8_t *p, size_t off) { return static_cast<uint16_t>(yd_frame_header::get(p, off, 2)); }
void put64(uint8_t *p, size_t off, uint64_t v) { yd_frame_header::put(p, off, 8, v); }
void put32(uint8_t *p, size_t off, uint32_t v) { yd_frame_header::put(p, off, 4, v); }
void put16(uint8_t *p, size_t off, uint16_t v) { yd_frame_header::put(p, off, 2, v); }

// A random identifier laid out like a GUID in memory (u32, u16, u16, eight
// bytes, the integers little-endian), version 4.
void make_identifier(uint8_t *out) {
  std::random_device device;
  for (size_t i = 0; i < 16; i += 4) put32(out, i, device());
  out[7] = static_cast<uint8_t>((out[7] & 0x0f) | 0x40);
  out[8] = static_cast<uint8_t>((out[8] & 0x3f) | 0x80);
}

bool is_video_frame(uint8_t type) {
  return type == yd_frame_header::type_key || type == yd_frame_header::type_virtual_key ||
         type == yd_frame_header::type_other;
}

}  // namespace

CYdPrivateRecordFile::~CYdPrivateRecordFile() { close(); }

void CYdPrivateRecordFile::reset() {
  index_.clear();
  write_offset_ = first_frame_offset;
  pending_offset_ = 0;
  latest_key_offset_ = 0;
  mark_next_read_ = true;
  plain_first_key_ = true;
  begin_time_ = end_time_ = 0;
  waiting_key_frame_ = true;
}

bool CYdPrivateRecordFile::position(uint64_t offset) {
  return file_ && fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

uint64_t CYdPrivateRecordFile::tell() {
  const off_t at = file_ ? ftello(file_) : -1;
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

// Reads `length` bytes at `offset`; bytes past the end of the file stay
// zero, which the callers' magic and type checks then refuse.
bool CYdPrivateRecordFile::read_at(uint64_t offset, uint8_t *buffer, size_t length) {
  std::memset(buffer, 0, length);
  if (!position(offset)) return false;
  return std::fread(buffer, 1, length, file_) == length;
}

int CYdPrivateRecordFile::open(const char *path, uint8_t read_mode, bool refuse, const uint8_t *back_info) {
  close();
  reset();
  std::memset(header_, 0, sizeof header_);
  file_size_ = 0;
  // A block is only ever the one of the file opened now.
  std::memset(back_info_, 0, back_info_size);
  has_back_info_ = false;
  if (!path) return -1;
  read_mode_ = read_mode ? 1 : 0;

  if (!read_mode_) {
    file_ = std::fopen(path, "wb");
    if (!file_) return -1;
    has_back_info_ = back_info != nullptr;
    if (has_back_info_)
      std::memcpy(back_info_, back_info, back_info_size);
    else
      std::memset(back_info_, 0, back_info_size);
    std::memcpy(back_info_, "BackInfo", 8);
    put32(back_info_, 8, static_cast<uint32_t>(back_info_size));

    uint8_t head[first_frame_offset] = {};
    std::memcpy(head, "ALYDFile", 8);
    put32(head, 8, time_block_size);
    std::memcpy(head + 12, "Data", 4);
    make_identifier(head + 24);
    if (std::fwrite(head, 1, sizeof head, file_) != sizeof head || std::fflush(file_) != 0) {
      std::fclose(file_);
      file_ = nullptr;
      return -1;
    }
    std::memcpy(header_, head, file_header_size);
    reset();
    return 0;
  }

  file_ = std::fopen(path, "rb");
  if (!file_) return -1;
  if (fseeko(file_, 0, SEEK_END) == 0) file_size_ = tell();
  read_at(0, header_, file_header_size);

  int result = -1;
  if (std::memcmp(header_, "QELTFile", 8) == 0) {
    if (refuse) return fallback(refused_magic);
  } else if (std::memcmp(header_, "ALYDFile", 8) != 0) {
    return fallback(result);
  }
  const uint32_t time_block = get32(header_, 8);
  if (time_block < time_block_size || time_block > file_size_) return fallback(result);
  uint8_t times[time_block_size];
  read_at(file_header_size, times, sizeof times);
  begin_time_ = get64(times, 0);
  end_time_ = get64(times, 8);
  const uint64_t first_frame = file_header_size + uint64_t(time_block);

  if (std::memcmp(header_ + 12, "Full", 4) == 0) {
    if (!load_index() || !resolve_index()) return fallback(result);
  } else {
    if (!position(first_frame) || !scan_frames()) return fallback(result);
  }
  if (!position(first_frame)) return fallback(result);
  return 0;
}

// A bare sequence of frame records (no file header) opens by a scan from 0.
int CYdPrivateRecordFile::fallback(int result) {
  uint8_t head[yd_frame_header::size];
  if (read_at(0, head, sizeof head) && yd_frame_header::has_magic(head)) {
    reset();
    if (position(0) && scan_frames() && position(0)) return 0;
  }
  std::fclose(file_);
  file_ = nullptr;
  reset();
  return result;
}

bool CYdPrivateRecordFile::load_index() {
  const uint64_t trailer = get64(header_, 16);
  // A trailer at or past the end of the file is a broken finish.
  if (trailer == 0 || trailer >= file_size_) return false;
  uint64_t at = trailer;
  for (;;) {
    if (at + trailer_record_header_size > file_size_) return false;
    uint8_t record[trailer_record_header_size];
    if (!read_at(at, record, sizeof record)) return false;
    const uint16_t skip = get16(record, 8);
    const uint16_t entry_length = get16(record, 10);
    const uint32_t data_length = get32(record, 12);
    if (data_length < skip) return false;
    if (std::memcmp(record, list_index_tag, sizeof list_index_tag) != 0) {
      at += trailer_record_header_size + data_length;
      continue;
    }
    if (entry_length < stored_entry_size) return false;
    const uint64_t count = (data_length - skip) / entry_length;
    if (count < 1) return false;
    const uint64_t entries_at = at + trailer_record_header_size + skip;
    const uint64_t entries_bytes = count * entry_length;
    // The index must lie inside the file: a crafted length cannot make us
    // allocate more than the file holds.
    if (entries_at > file_size_ || entries_bytes > file_size_ - entries_at) return false;
    std::vector<uint8_t> data(entries_bytes);
    if (!read_at(entries_at, data.data(), data.size())) return false;
    index_.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t *e = data.data() + i * entry_length;
      index_entry &entry = index_[i];
      entry.time = get64(e, 0);
      entry.offset = get64(e, 8);
      if (entry_length == full_entry_size) {
        entry.reference = get64(e, 16);
        entry.flag = e[24];
      } else {
        entry.reference = entry.offset;
        entry.flag = 0;
      }
    }
    if ((begin_time_ == 0 || end_time_ == 0) && index_.size() >= 2) {
      begin_time_ = index_.front().time;
      end_time_ = index_.back().time;
    }
    std::memset(back_info_, 0, back_info_size);
    has_back_info_ = false;
    uint8_t head[16];
    read_at(entries_at + entries_bytes, head, sizeof head);
    const uint32_t length = get32(head, 8);
    if (std::memcmp(head, "BackInfo", 8) == 0 && length >= 16 && length <= back_info_size) {
      std::memcpy(back_info_, head, sizeof head);
      std::fread(back_info_ + sizeof head, 1, length - sizeof head, file_);
      has_back_info_ = true;
    }
    return true;
  }
}

bool CYdPrivateRecordFile::resolve_index() {
  uint8_t head[yd_frame_header::size];
  for (index_entry &entry : index_) {
    read_at(entry.offset, head, sizeof head);
    if (!yd_frame_header::has_magic(head)) return false;
    const uint8_t type = head[yd_frame_header::off_frame_type];
    if (type == yd_frame_header::type_key)
      latest_key_offset_ = entry.offset;
    else if (type == yd_frame_header::type_virtual_key)
      entry.reference = latest_key_offset_;
    else
      return false;
  }
  // The record after the first indexed frame: a 'V' there means the file
  // starts with the key frame of a picture it only refers to.
  index_entry &first = index_.front();
  read_at(first.offset, head, sizeof head);
  const uint64_t next = first.offset + record_length(yd_frame_header::from(head).payload_length());
  read_at(next, head, sizeof head);
  if (yd_frame_header::has_magic(head) && head[yd_frame_header::off_frame_type] == yd_frame_header::type_virtual_key) {
    begin_time_ = yd_frame_header::from(head).absolute_time();
    mark_next_read_ = false;
    plain_first_key_ = false;
    first.flag = 1;
  }
  return true;
}

bool CYdPrivateRecordFile::scan_frames() {
  int video_frames = 0;
  for (;;) {
    const uint64_t at = tell();
    uint8_t head[yd_frame_header::size] = {};
    std::fread(head, 1, sizeof head, file_);
    if (!yd_frame_header::has_magic(head)) break;
    const yd_frame_header h = yd_frame_header::from(head);
    const uint64_t length = record_length(h.payload_length());
    // A frame cut off by the end of the file (a crash mid-write, or a file
    // still being written) is not a frame yet; missing padding is no matter.
    if (at + yd_frame_header::size + h.payload_length() > file_size_) break;
    const uint8_t type = h.frame_type();
    if (is_video_frame(type)) ++video_frames;
    bool add = false;
    if (type == yd_frame_header::type_key) {
      latest_key_offset_ = at;
      add = true;
    } else if (type == yd_frame_header::type_virtual_key) {
      if (video_frames == 2 && !index_.empty()) {
        index_.front().flag = 1;
        mark_next_read_ = false;
        plain_first_key_ = false;
      }
      add = true;
    }
    if (add) index_.push_back({h.absolute_time(), at, latest_key_offset_, 0});
    if (!position(at + length)) break;
  }
  if (index_.size() < 2) return false;
  begin_time_ = plain_first_key_ ? index_[0].time : index_[1].time;
  end_time_ = index_.back().time;
  return true;
}

int CYdPrivateRecordFile::read_frame(uint8_t *buffer, size_t &capacity) {
  if (!file_ || !read_mode_ || !buffer) return -1;
  const uint64_t at = tell();
  uint8_t head[yd_frame_header::size] = {};
  if (std::fread(head, 1, sizeof head, file_) != sizeof head) {
    // A header cut by the end of the file is no frame yet (its missing
    // fields would read as zeros); the reader comes back to it once the
    // writer has put the rest there.
    position(at);
    return -1;
  }
  if (!yd_frame_header::has_magic(head)) return -1;
  const uint64_t length = record_length(yd_frame_header::from(head).payload_length());
  if (length > capacity) {
    // Left at the record so that a caller with a larger buffer can take it.
    position(at);
    capacity = static_cast<size_t>(length);
    return -1;
  }
  std::memcpy(buffer, head, sizeof head);
  const size_t rest = static_cast<size_t>(length - sizeof head);
  const size_t got = std::fread(buffer + sizeof head, 1, rest, file_);
  if (got != rest) {
    // The padding of the file's last record may be missing; the payload may not.
    const uint32_t payload = yd_frame_header::from(head).payload_length();
    if (got < payload) {
      position(at);
      return -1;
    }
    std::memset(buffer + sizeof head + got, 0, rest - got);
    // The next record begins behind the padding, whenever the writer puts it there.
    if (!position(at + length)) return -1;
  }
  capacity = static_cast<size_t>(length);
  // The key frame read first after a seek to a virtual key frame, or at the
  // start of a file that begins with one, is there to be decoded, not shown.
  if (!mark_next_read_) {
    buffer[yd_frame_header::off_flags] |= yd_frame_header::flag_decode_only;
    mark_next_read_ = true;
  }
  if (pending_offset_) {
    const uint64_t next = pending_offset_;
    pending_offset_ = 0;
    if (!position(next)) return -1;
  }
  return 0;
}

int CYdPrivateRecordFile::write_frame(const uint8_t *record, size_t length) {
  if (!file_ || read_mode_ || !record || length < yd_frame_header::size || !yd_frame_header::has_magic(record))
    return -1;
  const yd_frame_header h = yd_frame_header::from(record);
  const uint64_t frame = yd_frame_header::size + uint64_t(h.payload_length());
  // The header must not promise more payload than the caller handed over.
  if (frame > length) return -1;
  const uint8_t type = h.frame_type();
  if (waiting_key_frame_) {
    if (type != yd_frame_header::type_key) return 0;
    waiting_key_frame_ = false;
    begin_time_ = h.absolute_time();
    put32(back_info_, 12, h.channel());
  }
  static const uint8_t zeros[8] = {};
  const size_t pad = static_cast<size_t>((8 - frame % 8) % 8);
  if (std::fwrite(record, 1, static_cast<size_t>(frame), file_) != frame ||
      std::fwrite(zeros, 1, pad, file_) != pad || std::fflush(file_) != 0) {
    // The next record goes where this one should have been, so the offsets
    // in the index stay true.
    std::clearerr(file_);
    position(write_offset_);
    return -1;
  }
  bool day_changed_now = false;
  if (type == yd_frame_header::type_key || type == yd_frame_header::type_virtual_key) {
    if (type == yd_frame_header::type_key) latest_key_offset_ = write_offset_;
    end_time_ = h.absolute_time();
    index_.push_back({end_time_, write_offset_, latest_key_offset_, 0});
    day_changed_now = check_day_change(end_time_);
  }
  write_offset_ += frame + pad;
  return day_changed_now ? day_changed : 0;
}

int CYdPrivateRecordFile::finish() {
  uint8_t field[16];
  put64(field, 0, write_offset_);
  if (!position(16) || std::fwrite(field, 1, 8, file_) != 8) return -1;
  put64(field, 0, begin_time_);
  put64(field, 8, end_time_);
  if (!position(40) || std::fwrite(field, 1, 16, file_) != 16) return -1;

  std::vector<uint8_t> trailer(trailer_record_header_size + index_.size() * stored_entry_size);
  std::memcpy(trailer.data(), list_index_tag, sizeof list_index_tag);
  put16(trailer.data(), 8, 0);
  put16(trailer.data(), 10, static_cast<uint16_t>(stored_entry_size));
  put32(trailer.data(), 12, static_cast<uint32_t>(index_.size() * stored_entry_size));
  for (size_t i = 0; i < index_.size(); ++i) {
    uint8_t *e = trailer.data() + trailer_record_header_size + i * stored_entry_size;
    put64(e, 0, index_[i].time);
    put64(e, 8, index_[i].offset);
  }
  if (!position(write_offset_) || std::fwrite(trailer.data(), 1, trailer.size(), file_) != trailer.size())
    return -1;
  if (has_back_info_) {
    put64(back_info_, back_info_time_begin, begin_time_);
    put64(back_info_, back_info_time_end, end_time_);
    if (std::fwrite(back_info_, 1, back_info_size, file_) != back_info_size) return -1;
  }
  // Everything else is on disk before the marker says the file is whole.
  if (std::fflush(file_) != 0) return -1;
  if (!position(12) || std::fwrite("Full", 1, 4, file_) != 4 || std::fflush(file_) != 0) return -1;
  std::memcpy(header_ + 12, "Full", 4);
  put64(header_, 16, write_offset_);
  return 0;
}

int CYdPrivateRecordFile::close() {
  int rc = 0;
  if (file_ && !read_mode_ && write_offset_ != first_frame_offset) rc = finish();
  if (file_ && std::fclose(file_) != 0) rc = -1;
  file_ = nullptr;
  reset_day_check();
  return rc;
}

int CYdPrivateRecordFile::seek(uint64_t time_us) {
  if (!file_ || !read_mode_ || index_.empty()) return -1;
  // The last entry not later than the time, or the first.
  auto it = std::upper_bound(index_.begin(), index_.end(), time_us,
                             [](uint64_t t, const index_entry &e) { return t < e.time; });
  const index_entry &entry = it == index_.begin() ? index_.front() : *(it - 1);
  if (!position(entry.reference)) return -1;
  if (entry.offset != entry.reference) {
    pending_offset_ = entry.offset;
    mark_next_read_ = false;
  } else {
    pending_offset_ = 0;
    // An 'I' entry is shown; only a reference-only key frame at the start
    // of the file is read to be decoded alone.
    mark_next_read_ = entry.flag != 1;
  }
  return 0;
}

int CYdPrivateRecordFile::time_range(uint64_t &begin_us, uint64_t &end_us) {
  begin_us = begin_time_;
  end_us = end_time_;
  return 0;
}

int CYdPrivateRecordFile::index_count() { return static_cast<int>(index_.size()); }

int CYdPrivateRecordFile::seek_to_index(int entry) {
  // The last entry is not accepted.
  if (entry < 0 || entry >= index_count() - 1) return -1;
  return seek(index_[static_cast<size_t>(entry)].time);
}

}  // namespace yd_cloud
