/*
 * Writes and reads record files: a head, frames padded to 8 bytes, and a trailing index of key
 * frames, with numbers stored low byte first. The writer appends frames while collecting the index
 * in memory, and closing it adds the index and completes the head. The reader takes the index from
 * a finished file or rebuilds it by walking the frames, then stands at the first frame for
 * sequential reads. Seeking to a virtual key frame takes two steps: the next read returns the key
 * frame it refers to, marked decode-only, and then moves the file to the virtual one. pending_ and
 * markNext_ carry that state from the seek to the read.
 */
#include "record_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <sys/stat.h>

namespace ydplay {
namespace {

void putLe(std::uint8_t* p, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t getLe(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}
// Size of a stored frame: the 40-byte header plus the payload, rounded up to a multiple of 8. A
// payload of 10 gives 57, masked to 56.
std::uint64_t paddedLength(std::uint64_t payload) { return (payload + 47) & ~std::uint64_t(7); }

bool seekTo(std::FILE* f, std::uint64_t off) { return std::fseek(f, static_cast<long>(off), SEEK_SET) == 0; }

// Bytes between the read position and the end of the file.
std::uint64_t bytesLeft(std::FILE* f) {
  struct stat st;
  const long pos = std::ftell(f);
  // A failure counts as nothing left, so the callers' length checks then refuse every nonzero
  // length.
  if (pos < 0 || ::fstat(fileno(f), &st) != 0 || st.st_size < pos) return 0;
  return std::uint64_t(st.st_size) - std::uint64_t(pos);
}

}  // namespace

RecordWriter::~RecordWriter() { close(); }

bool RecordWriter::create(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  // Bytes 16 to 23 (the trailer's offset) and 40 to 55 (begin and end times) stay zero until
  // close() fills them in.
  std::uint8_t head[56] = {};
  std::memcpy(head, "ALYDFile", 8);
  // Length of the block after the first 40 bytes; the reader adds the two to find the first frame
  // at 56.
  putLe(head + 8, 16, 4);
  std::memcpy(head + 12, "Data", 4);
  std::random_device rd;
  for (int i = 24; i < 40; ++i) head[i] = static_cast<std::uint8_t>(rd());
  if (std::fwrite(head, 1, sizeof head, file_) != sizeof head) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  offset_ = 56;
  begin_ = end_ = last_ = 0;
  started_ = false;
  index_.clear();
  return true;
}

bool RecordWriter::write(const std::uint8_t* frame, std::size_t length) {
  if (!file_) return false;
  FrameHeader h;
  if (!parseFrame(frame, length, h)) return true;  // not a frame: nothing to keep
  if (!started_) {
    // Frames before the first 'I' frame are dropped but reported as success, so a recording always
    // opens with a frame that other frames can refer to.
    if (h.type != 'I') return true;
    started_ = true;
    begin_ = h.absolute_time;
  }
  const std::size_t whole = kFrameHeaderSize + h.payload_length;
  static const std::uint8_t zeros[8] = {};
  // The outer remainder turns a pad of 8 into 0: a frame of 50 bytes gets 6 zeros, one of 48 gets
  // none.
  const std::size_t pad = (8 - whole % 8) % 8;
  if (std::fwrite(frame, 1, whole, file_) != whole || std::fwrite(zeros, 1, pad, file_) != pad) {
    // offset_ has not moved, so going back to it lets the next frame or the trailer overwrite the
    // partial record.
    seekTo(file_, offset_);
    return false;
  }
  if (h.isKey()) {
    // An 'I' frame refers to itself; another key frame inherits the reference of the entry before
    // it. With 'I' at 56, virtual key frames at 1000 and 2000 both refer to 56.
    const std::uint64_t ref = h.type == 'I' ? offset_ : (index_.empty() ? offset_ : index_.back().reference);
    // The end time moves only with key frames, so it matches the last index entry.
    end_ = h.absolute_time;
    index_.push_back({h.absolute_time, offset_, h.type == 'I' ? offset_ : ref});
  }
  last_ = h.absolute_time;
  offset_ += whole + pad;
  return true;
}

bool RecordWriter::close() {
  if (!file_) return true;
  bool ok = true;
  // With no frame written the head keeps its "Data" mark and gets neither times nor an index.
  if (offset_ != 56) {
    std::uint8_t v[16];
    putLe(v, offset_, 8);
    ok = seekTo(file_, 16) && std::fwrite(v, 1, 8, file_) == 8;
    putLe(v, begin_, 8);
    putLe(v + 8, end_, 8);
    ok = ok && seekTo(file_, 40) && std::fwrite(v, 1, 16, file_) == 16;
    // A 16-byte record header, then 16 bytes per key frame: 3 entries make 64 bytes, with 48
    // stored as the length. References are not stored; loadIndex() works them out again.
    std::vector<std::uint8_t> trailer(16 + index_.size() * 16, 0);
    std::memcpy(trailer.data(), "ListIdx", 7);
    putLe(trailer.data() + 10, 16, 2);
    putLe(trailer.data() + 12, index_.size() * 16, 4);
    for (std::size_t i = 0; i < index_.size(); ++i) {
      putLe(trailer.data() + 16 + i * 16, index_[i].time, 8);
      putLe(trailer.data() + 24 + i * 16, index_[i].offset, 8);
    }
    ok = ok && seekTo(file_, offset_) && std::fwrite(trailer.data(), 1, trailer.size(), file_) == trailer.size();
    // Written last and only if the steps before succeeded, because this mark makes the reader rely
    // on the trailer instead of scanning.
    ok = ok && seekTo(file_, 12) && std::fwrite("Full", 1, 4, file_) == 4;
  }
  // Closing flushes buffered data, so a write error may show up only here.
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  return ok;
}

bool hasRecordFileMagic(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t head[8] = {};
  const bool whole = std::fread(head, 1, 8, f) == 8;
  std::fclose(f);
  return whole && (std::memcmp(head, "ALYDFile", 8) == 0 || std::memcmp(head, "YDFm", 4) == 0);
}

RecordReader::~RecordReader() { close(); }

void RecordReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  index_.clear();
  begin_ = end_ = pending_ = 0;
  markNext_ = false;
}

OpenError RecordReader::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return errno == ENOENT ? OpenError::NotFound : OpenError::Access;
  std::uint8_t head[40] = {};
  const std::size_t got = std::fread(head, 1, 40, file_);
  bool ok = false;
  if (got == 40 && std::memcmp(head, "ALYDFile", 8) == 0) {
    const std::uint32_t block = static_cast<std::uint32_t>(getLe(head + 8, 4));
    std::uint8_t times[16] = {};
    // The two times are read from this block, so it must hold at least 16 bytes; the upper bound
    // rejects absurd lengths.
    if (block >= 16 && block < (1u << 20) && std::fread(times, 1, 16, file_) == 16) {
      begin_ = getLe(times, 8);
      end_ = getLe(times + 8, 8);
      first_ = 40 + block;
      if (std::memcmp(head + 12, "Full", 4) == 0)
        ok = loadIndex(getLe(head + 16, 8));
      else
        ok = scan(first_);
    }
  } else if (got == 40 && std::memcmp(head, "YDFm", 4) == 0) {
    // A plain frame file has no head: its frames start at offset 0 and its times come from the
    // scan.
    first_ = 0;
    begin_ = end_ = 0;
    ok = scan(0);
  }
  // Loading the index or scanning has moved the read position, so it is put back to the first
  // frame.
  if (!ok || !seekTo(file_, first_)) {
    close();
    return OpenError::Format;
  }
  return OpenError::None;
}

// Walks the records from the trailer's offset, passing over others until the index record, then
// checks each entry against the frame it points to.
bool RecordReader::loadIndex(std::uint64_t trailer) {
  if (trailer == 0 || !seekTo(file_, trailer)) return false;
  for (;;) {
    std::uint8_t rh[16];
    if (std::fread(rh, 1, 16, file_) != 16) return false;
    const std::uint32_t skip = static_cast<std::uint32_t>(getLe(rh + 8, 2));
    const std::uint32_t entry = static_cast<std::uint32_t>(getLe(rh + 10, 2));
    const std::uint32_t len = static_cast<std::uint32_t>(getLe(rh + 12, 4));
    // Keeps the unsigned subtraction len - skip below from wrapping.
    if (len < skip) return false;
    if (std::memcmp(rh, "ListIdx", 8) != 0) {
      if (std::fseek(file_, len, SEEK_CUR) != 0) return false;
      continue;
    }
    // An entry must hold at least a time and an offset; this also rules out a division by zero in
    // the count.
    if (std::fseek(file_, skip, SEEK_CUR) != 0 || entry < 16) return false;
    const std::uint32_t count = (len - skip) / entry;
    if (count < 1 || count > (1u << 24)) return false;
    // The count comes from the file: what it claims must be in the file
    // before anything is allocated for it.
    if (std::uint64_t(count) * entry > bytesLeft(file_)) return false;
    std::vector<std::uint8_t> data(std::size_t(count) * entry);
    if (std::fread(data.data(), 1, data.size(), file_) != data.size()) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = data.data() + std::size_t(i) * entry;
      // The reference starts as the entry's own offset; only 32-byte entries carry one of their
      // own.
      IndexEntry ie{getLe(e, 8), getLe(e + 8, 8), getLe(e + 8, 8)};
      if (entry == 32) ie.reference = getLe(e + 16, 8);
      index_.push_back(ie);
    }
    break;
  }
  // Resolve the references of virtual key frames.
  std::uint64_t lastI = 0;
  for (auto& e : index_) {
    std::uint8_t h[40];
    if (!seekTo(file_, e.offset) || std::fread(h, 1, 40, file_) != 40 || std::memcmp(h, "YDFm", 4) != 0)
      return false;
    if (h[4] == 'I') lastI = e.offset;
    else if (h[4] == 'V') e.reference = lastI ? lastI : e.offset;
    else return false;
  }
  // Times missing from the head are taken from the first and last key frames, which takes two
  // entries.
  if ((begin_ == 0 || end_ == 0) && index_.size() >= 2) {
    begin_ = index_.front().time;
    end_ = index_.back().time;
  }
  // A 'V' frame right after the first key frame makes that key frame
  // reference-only: the recording begins at the 'V' frame.
  std::uint8_t h[40];
  if (seekTo(file_, index_.front().offset) && std::fread(h, 1, 40, file_) == 40 &&
      seekTo(file_, index_.front().offset + paddedLength(getLe(h + 12, 4))) && std::fread(h, 1, 40, file_) == 40 &&
      std::memcmp(h, "YDFm", 4) == 0 && h[4] == 'V')
    startAtVirtualKey(getLe(h + 16, 8));
  return true;
}

void RecordReader::startAtVirtualKey(std::uint64_t time) {
  begin_ = time;
  markNext_ = true;  // the first read returns the key frame, decode-only
}

// Rebuilds the index from frame headers alone, jumping over payloads. Anything that is not a frame
// ends the walk without being an error by itself.
bool RecordReader::scan(std::uint64_t from) {
  if (!seekTo(file_, from)) return false;
  // A file that was never finished ends where the writer was stopped: its
  // last record may be cut, and a frame whose payload is not all there is
  // no frame (its time is not the file's end, nor a place to seek to).
  struct stat st;
  if (::fstat(fileno(file_), &st) != 0) return false;
  const std::uint64_t size = std::uint64_t(st.st_size);
  std::uint64_t pos = from, lastI = 0;
  bool haveI = false;  // a plain frame file has its first key frame at offset 0
  int videoFrames = 0;
  bool virtualStart = false;
  for (;;) {
    std::uint8_t h[40];
    if (std::fread(h, 1, 40, file_) != 40 || std::memcmp(h, "YDFm", 4) != 0) break;
    const std::uint64_t payload = getLe(h + 12, 4);
    if (pos + 40 + payload > size) break;
    if (h[4] == 'I' || h[4] == 'P' || h[4] == 'V') ++videoFrames;
    // True when the second video frame is virtual and the first was a key frame; sound frames
    // between them do not count.
    if (h[4] == 'V' && videoFrames == 2 && !index_.empty()) virtualStart = true;
    if (h[4] == 'I') {
      lastI = pos;
      haveI = true;
    }
    if (h[4] == 'I' || h[4] == 'V')
      index_.push_back({getLe(h + 16, 8), pos, h[4] == 'I' ? pos : (haveI ? lastI : pos)});
    pos += paddedLength(payload);
    if (!seekTo(file_, pos)) break;
  }
  if (begin_ != 0 && end_ != 0) return false;
  // Fewer than two key frames give no time range, so the file is refused.
  if (index_.size() < 2) return false;
  begin_ = index_.front().time;
  end_ = index_.back().time;
  if (virtualStart) startAtVirtualKey(index_[1].time);
  return true;
}

// Returns the next frame, header included, and leaves the file at the following one. Reaching the
// trailer gives false, since its record does not start with the frame mark.
bool RecordReader::readFrame(std::vector<std::uint8_t>& out) {
  if (!file_) return false;
  std::uint8_t h[40];
  if (std::fread(h, 1, 40, file_) != 40 || std::memcmp(h, "YDFm", 4) != 0) return false;
  const std::uint64_t payload = getLe(h + 12, 4);
  // The length comes from the file: it must be in the file before the frame
  // buffer grows for it.
  if (payload > (64u << 20) || payload > bytesLeft(file_)) return false;
  out.resize(40 + payload);
  std::memcpy(out.data(), h, 40);
  if (payload && std::fread(out.data() + 40, 1, payload, file_) != payload) return false;
  const std::uint64_t pad = paddedLength(payload) - 40 - payload;
  if (pad && std::fseek(file_, static_cast<long>(pad), SEEK_CUR) != 0) return false;
  if (markNext_) {
    out[7] |= kDecodeOnlyFlag;
    markNext_ = false;
  }
  // The reference frame has just been delivered, so the frames between it and the seek's target
  // are skipped.
  if (pending_) {
    if (!seekTo(file_, pending_)) return false;
    pending_ = 0;
  }
  return true;
}

// Binary search for the last key frame at or before time, which needs the index in time order.
// With entries at 100, 200 and 300, a seek to 250 picks 200; a time before the first entry picks
// the first.
bool RecordReader::seek(std::uint64_t time) {
  if (!file_ || index_.empty()) return false;
  std::size_t lo = 0, hi = index_.size();
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (index_[mid].time <= time) lo = mid; else hi = mid;
  }
  return seekToIndex(lo);
}

bool RecordReader::seekToIndex(std::size_t i) {
  if (!file_ || i >= index_.size()) return false;
  const IndexEntry& e = index_[i];
  if (!seekTo(file_, e.reference)) return false;
  // For a virtual key frame at 1000 that refers to 56, the next read returns the frame at 56 as
  // decode-only and the one after it starts at 1000. 0 means no jump is waiting.
  pending_ = e.offset != e.reference ? e.offset : 0;
  markNext_ = pending_ != 0;
  return true;
}

}  // namespace ydplay
