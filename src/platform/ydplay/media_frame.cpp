/*
 * Turns the fixed header at the front of a media frame into a FrameHeader and back, byte by byte,
 * so neither host byte order nor struct padding matters. Reading and writing use the same offsets
 * and must change together. The type decides how bytes 32 to 39 are laid out, and also which codec
 * lookup applies, since the same codec byte means different things for video and audio.
 */
#include "media_frame.h"

#include <cstring>

namespace ydplay {
namespace {

template <typename T>
T readLe(const std::uint8_t* p) {
  // Lowest byte first: 34 12 reads as 0x1234.
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(p[i]) << (8 * i);
  return v;
}

template <typename T>
void writeLe(std::uint8_t* p, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool parseFrame(const std::uint8_t* data, std::size_t length, FrameHeader& out) {
  // The length test comes first, so the subtraction further down cannot wrap below zero.
  if (!data || length < kFrameHeaderSize || std::memcmp(data, "YDFm", 4) != 0) return false;
  FrameHeader h;
  h.type = static_cast<char>(data[4]);
  if (h.type != 'I' && h.type != 'P' && h.type != 'V' && h.type != 'A' && h.type != 'E') return false;
  h.codec = data[5];
  h.channel = data[6];
  h.flags = data[7];
  h.sequence = readLe<std::uint32_t>(data + 8);
  h.payload_length = readLe<std::uint32_t>(data + 12);
  // Bytes beyond the payload are accepted; only a payload that is cut short fails.
  if (h.payload_length > length - kFrameHeaderSize) return false;
  h.absolute_time = readLe<std::uint64_t>(data + 16);
  h.time_stamp = readLe<std::uint64_t>(data + 24);
  if (h.isAudio()) {
    h.sample_rate = readLe<std::uint32_t>(data + 32);
    h.channels = data[36];
    h.bits = data[37];
    h.unit_length = readLe<std::uint16_t>(data + 38);
  } else {
    // End frames take this branch too, as they are not audio.
    h.width = readLe<std::uint16_t>(data + 32);
    h.height = readLe<std::uint16_t>(data + 34);
    h.video_flags = readLe<std::uint16_t>(data + 38);
  }
  // Assigned last, so a rejected frame leaves the caller's header untouched.
  out = h;
  return true;
}

void writeFrameHeader(const FrameHeader& h, std::uint8_t* p) {
  // Clears the bytes no field covers, such as 36 and 37 of a video header.
  std::memset(p, 0, kFrameHeaderSize);
  std::memcpy(p, "YDFm", 4);
  p[4] = static_cast<std::uint8_t>(h.type);
  p[5] = h.codec;
  p[6] = h.channel;
  p[7] = h.flags;
  writeLe<std::uint32_t>(p + 8, h.sequence);
  writeLe<std::uint32_t>(p + 12, h.payload_length);
  writeLe<std::uint64_t>(p + 16, h.absolute_time);
  writeLe<std::uint64_t>(p + 24, h.time_stamp);
  if (h.isAudio()) {
    writeLe<std::uint32_t>(p + 32, h.sample_rate);
    p[36] = h.channels;
    p[37] = h.bits;
    writeLe<std::uint16_t>(p + 38, h.unit_length);
  } else {
    writeLe<std::uint16_t>(p + 32, h.width);
    writeLe<std::uint16_t>(p + 34, h.height);
    writeLe<std::uint16_t>(p + 38, h.video_flags);
  }
}

VideoCodec videoCodecOf(std::uint8_t codec) {
  switch (codec) {
    case 1: case 2: case 9: return VideoCodec::H264;
    case 4: case 5: return VideoCodec::Mjpeg;
    case 7: case 8: case 10: return VideoCodec::H265;
    default: return VideoCodec::Unknown;
  }
}

AudioCodec audioCodecOf(std::uint8_t codec) {
  switch (codec) {
    case 1: return AudioCodec::Alaw;
    case 2: return AudioCodec::Ulaw;
    case 4: case 36: return AudioCodec::G726_16;
    case 5: case 37: return AudioCodec::G726_24;
    case 6: case 38: return AudioCodec::G726_32;
    case 7: case 39: return AudioCodec::G726_40;
    case 10: return AudioCodec::Aac;
    default: return AudioCodec::Unknown;
  }
}

std::size_t audioUnitPrefix(const std::uint8_t* p, std::size_t length) {
  if (length < 4 || p[0] != 0x00 || p[1] != 0x01) return 0;
  // For example, 00 01 50 00 gives 80 words, so 160 bytes must follow and length must be at least
  // 164.
  const std::size_t half = readLe<std::uint16_t>(p + 2);
  // The unit header counts the bytes after it in 16-bit words; a unit may be
  // followed by further units of the same length.
  if (half == 0 || half * 2 + 4 > length) return 0;
  return 4;
}

}  // namespace ydplay
