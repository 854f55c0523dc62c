// Where a live player records its frames: the private record file, or an MP4
// or AVI file that libavformat writes from the frames as they are (Annex B
// video, ADTS sound), never re-encoded. The file name's extension decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media_frame.h"
#include "record_file.h"

struct AVFormatContext;
struct AVStream;
struct AVPacket;

namespace ydplay {

// The recorder the file name asks for: ".mp4" and ".avi" (any case) a
// container, anything else the private record file.
std::unique_ptr<FrameRecorder> makeFrameRecorder(const std::string& path);

// What an ADTS header says of its AAC frame.
struct AacFormat {
  bool valid = false;
  int profile = 1, rateIndex = 0, rate = 0, channels = 0;
  std::uint32_t headerLength = 0;
};
AacFormat readAdts(const std::uint8_t* p, std::uint32_t length);
// The two bytes of the AudioSpecificConfig of that format.
void aacSpecificConfig(const AacFormat& f, std::uint8_t out[2]);

// The codec tag a stream of `codec` gets in the container: AVI has no tag of
// its own for H.265 (without one it reads back as raw pictures); 0 lets the
// muxer choose.
unsigned containerCodecTag(bool avi, int avCodecId);

// The parameter sets of a key frame: its bytes up to its first picture slice.
std::vector<std::uint8_t> parameterSets(const std::uint8_t* p, std::size_t n, bool h265);

class ContainerWriter : public FrameRecorder {
 public:
  // avi: an AVI file, else a fragmented MP4 (a file cut off by a crash keeps
  // every fragment written before it).
  explicit ContainerWriter(bool avi) : avi_(avi) {}
  ~ContainerWriter() override;
  ContainerWriter(const ContainerWriter&) = delete;
  ContainerWriter& operator=(const ContainerWriter&) = delete;

  bool create(const std::string& path) override;
  bool write(const std::uint8_t* frame, std::size_t length) override;
  bool close() override;
  bool started() const override { return started_; }
  std::uint64_t bytesWritten() const override { return bytes_; }
  bool isOpen() const { return out_ != nullptr; }

 private:
  struct Held {
    FrameHeader header;
    std::vector<std::uint8_t> bytes;
  };
  bool headerDue() const;
  bool writeHeader();
  bool writeFrame(const FrameHeader& h, const std::uint8_t* payload);
  void release();

  const bool avi_;
  std::string path_;
  AVFormatContext* out_ = nullptr;
  AVStream* video_ = nullptr;
  AVStream* sound_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool started_ = false;
  bool headerWritten_ = false;
  bool failed_ = false;
  VideoCodec codec_ = VideoCodec::Unknown;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> sets_;
  AacFormat aac_;
  std::uint64_t first_ = 0, previous_ = 0, interval_ = 40000;
  std::int64_t lastVideoTick_ = 0, lastSoundTick_ = 0;
  bool haveVideoTick_ = false, haveSoundTick_ = false;
  int videoFrames_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t heldBytes_ = 0;
  // Frames from the first key frame until the streams are known (the frame
  // interval, whether sound comes): then the header is written.
  std::vector<Held> held_;
};

}  // namespace ydplay
