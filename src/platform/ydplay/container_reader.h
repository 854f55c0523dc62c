// MP4 and AVI files (anything libavformat opens with H.264, H.265 or MJPEG
// video) read as the maker's frames, so that the file player plays them
// like its own record files: key and delta frames with absolute times, and
// the sound (AAC with an ADTS header, G.711) as audio frames.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "record_file.h"

struct AVFormatContext;
struct AVBSFContext;
struct AVPacket;

namespace ydplay {

class ContainerReader : public FrameSource {
 public:
  ContainerReader() = default;
  ~ContainerReader() override;
  ContainerReader(const ContainerReader&) = delete;
  ContainerReader& operator=(const ContainerReader&) = delete;

  // False when libavformat cannot open the file or it holds no video the
  // player decodes.
  bool open(const std::string& path);
  void close();

  bool readFrame(std::vector<std::uint8_t>& out) override;
  bool seek(std::uint64_t time) override;
  bool seekToIndex(std::size_t i) override;
  std::uint64_t beginTime() const override { return begin_; }
  std::uint64_t endTime() const override { return end_; }
  const std::vector<IndexEntry>& index() const override { return index_; }

  bool hasAudio() const { return audioStream_ >= 0; }

 private:
  std::uint64_t absoluteTime(const AVPacket* p, int stream) const;
  void emitVideo(const AVPacket* p, std::vector<std::uint8_t>& out);
  bool emitAudio(const AVPacket* p, std::vector<std::uint8_t>& out);
  std::vector<std::uint8_t> takeSpare();
  void keepSpare(std::vector<std::uint8_t>&& v);

  AVFormatContext* fmt_ = nullptr;
  AVBSFContext* bsf_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVPacket* filtered_ = nullptr;
  int videoStream_ = -1, audioStream_ = -1;
  std::uint8_t videoCodec_ = 0, audioCodec_ = 0;
  int width_ = 0, height_ = 0;
  int sampleRate_ = 0, channels_ = 0;
  int aacRateIndex_ = 4, aacProfile_ = 1;
  std::uint64_t base_ = 0;  // absolute time of media time 0
  std::uint64_t begin_ = 0, end_ = 0;
  std::uint32_t sequence_ = 0;
  std::vector<IndexEntry> index_;
  std::deque<std::vector<std::uint8_t>> pending_;
  // Buffers of frames the caller is done with, filled again.
  std::vector<std::vector<std::uint8_t>> spares_;
};

}  // namespace ydplay
