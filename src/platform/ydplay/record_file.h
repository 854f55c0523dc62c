// The private record file of local recordings: "ALYDFile" header, a time
// block, frame records padded to 8 bytes, and on finishing a key-frame index.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media_frame.h"

namespace ydplay {

struct IndexEntry {
  std::uint64_t time = 0;       // absolute time of the key frame
  std::uint64_t offset = 0;     // offset of its record
  std::uint64_t reference = 0;  // record to read first (the 'I' before a 'V')
};

// Where a file player reads its frames from: the private record file, or a
// container file (MP4, AVI) whose packets come out as the maker's frames.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Reads the next frame (header + payload, no padding) into out.
  virtual bool readFrame(std::vector<std::uint8_t>& out) = 0;
  // Positions at the last key frame not later than time (first when earlier).
  virtual bool seek(std::uint64_t time) = 0;
  virtual bool seekToIndex(std::size_t i) = 0;
  virtual std::uint64_t beginTime() const = 0;
  virtual std::uint64_t endTime() const = 0;
  virtual const std::vector<IndexEntry>& index() const = 0;
};

// Where a live player records its frames (see makeFrameRecorder).
class FrameRecorder {
 public:
  virtual ~FrameRecorder() = default;
  virtual bool create(const std::string& path) = 0;
  // Writes one frame (header + payload). Frames before the first 'I' frame
  // are dropped. Returns false on a write failure.
  virtual bool write(const std::uint8_t* frame, std::size_t length) = 0;
  // Finishes and closes; true when nothing failed.
  virtual bool close() = 0;
  virtual bool started() const = 0;
  virtual std::uint64_t bytesWritten() const = 0;
};

class RecordWriter : public FrameRecorder {
 public:
  RecordWriter() = default;
  ~RecordWriter() override;
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  bool create(const std::string& path) override;
  bool write(const std::uint8_t* frame, std::size_t length) override;
  // Finishes (index, times, "Full") and closes; true when nothing failed.
  bool close() override;

  bool isOpen() const { return file_ != nullptr; }
  bool started() const override { return started_; }
  std::uint64_t bytesWritten() const override { return offset_; }
  std::uint64_t beginTime() const { return begin_; }
  std::uint64_t endTime() const { return end_; }
  std::uint64_t lastFrameTime() const { return last_; }

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t offset_ = 56;
  std::uint64_t begin_ = 0, end_ = 0, last_ = 0;
  bool started_ = false;
  std::vector<IndexEntry> index_;
};

enum class OpenError { None, NotFound, Access, Format };

// True when the file starts as a record file ("ALYDFile") or a plain frame
// file (a "YDFm" frame) does, whether or not it can be read.
bool hasRecordFileMagic(const std::string& path);

class RecordReader : public FrameSource {
 public:
  RecordReader() = default;
  ~RecordReader() override;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  OpenError open(const std::string& path);
  void close();
  bool readFrame(std::vector<std::uint8_t>& out) override;
  bool seek(std::uint64_t time) override;
  bool seekToIndex(std::size_t i) override;
  std::uint64_t beginTime() const override { return begin_; }
  std::uint64_t endTime() const override { return end_; }
  const std::vector<IndexEntry>& index() const override { return index_; }

 private:
  bool loadIndex(std::uint64_t trailer);
  bool scan(std::uint64_t from);
  void startAtVirtualKey(std::uint64_t time);

  std::FILE* file_ = nullptr;
  std::uint64_t first_ = 0;
  std::uint64_t begin_ = 0, end_ = 0;
  std::uint64_t pending_ = 0;
  bool markNext_ = false;
  std::vector<IndexEntry> index_;
};

}  // namespace ydplay
