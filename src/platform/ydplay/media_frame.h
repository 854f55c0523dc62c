// The maker's media frame: a 40-byte "YDFm" header followed by its payload.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ydplay {

constexpr std::size_t kFrameHeaderSize = 40;

// End: the source has sent its last frame (a recording played to the end of
// its range); a header without payload, times 0. A player fed frame by frame
// cannot tell the end of a range from a stall of the link without it.
enum class FrameKind : std::uint8_t { Key = 'I', Delta = 'P', VirtualKey = 'V', Audio = 'A', End = 'E' };

enum class VideoCodec { Unknown, H264, H265, Mjpeg };
enum class AudioCodec { Unknown, Alaw, Ulaw, G726_16, G726_24, G726_32, G726_40, Aac };

// Video flags bit of a picture taken through a fisheye lens.
constexpr std::uint16_t kFisheyeFlag = 1u << 13;
// Header byte 7, bit 0: decode the frame but do not show it.
constexpr std::uint8_t kDecodeOnlyFlag = 0x01;

struct FrameHeader {
  char type = 0;  // 'I', 'P', 'V', 'A'
  std::uint8_t codec = 0;
  std::uint8_t channel = 0;
  std::uint8_t flags = 0;
  std::uint32_t sequence = 0;
  std::uint32_t payload_length = 0;
  std::uint64_t absolute_time = 0;  // microseconds since 1970
  std::uint64_t time_stamp = 0;     // microseconds
  // Video.
  std::uint16_t width = 0, height = 0, video_flags = 0;
  // Audio.
  std::uint32_t sample_rate = 0;
  std::uint8_t channels = 0, bits = 0;
  std::uint16_t unit_length = 0;

  bool isVideo() const { return type == 'I' || type == 'P' || type == 'V'; }
  bool isAudio() const { return type == 'A'; }
  bool isEnd() const { return type == 'E'; }
  bool isKey() const { return type == 'I' || type == 'V'; }
  // The time the player shows: the absolute time, or the time stamp when the
  // source writes no absolute time (frames of the RTSP client).
  std::uint64_t playTime() const { return absolute_time ? absolute_time : time_stamp; }
};

// Reads the header of a frame; false when the bytes are not a whole frame
// (too short, wrong magic, unknown type, payload longer than the bytes).
bool parseFrame(const std::uint8_t* data, std::size_t length, FrameHeader& out);

// Writes a header into 40 bytes.
void writeFrameHeader(const FrameHeader& h, std::uint8_t* out40);

VideoCodec videoCodecOf(std::uint8_t codec);
AudioCodec audioCodecOf(std::uint8_t codec);

// G.711 / G.726 units may start with a 4-byte unit header 00 01 len/2;
// returns how many bytes to skip at the front of such a payload.
std::size_t audioUnitPrefix(const std::uint8_t* payload, std::size_t length);

}  // namespace ydplay
