#pragma once
// Helpers of the record file tests: temporary folders, running ffmpeg,
// media made by ffmpeg and wrapped as "YDFm" frames, and a small MP4 box
// walker that reads what the writer produced.

#include <cstdint>
#include <string>
#include <vector>

#include "yd_frame_header.h"

namespace record_test {

// The time the record tests' frames start at.
inline constexpr uint64_t t0 = 1700000000000000ull;  // 2023-11-14 22:13:20 UTC

// A folder of its own under /tmp, removed with the object; `prefix` names
// it. Throws when it cannot be made (a full /tmp), naming the reason.
struct temp_dir {
  explicit temp_dir(const char *prefix = "ydc_record");
  ~temp_dir();
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::string dir;
};

// Runs a shell command; returns its exit status and fills `out` with what
// it printed (stdout and stderr together).
int run(const std::string &command, std::string *out = nullptr);

std::vector<uint8_t> read_file(const std::string &path);

// A 24-bit BMP of one colour, its rows bottom-up as files store them.
std::vector<uint8_t> solid_bmp(int w, int h, uint8_t r, uint8_t g, uint8_t b);

struct media_unit {
  std::vector<uint8_t> payload;  // video: 4-byte start codes; AAC: ADTS frame
  bool key = false;
};

// `encoder` "libx264" or "libx265"; every `gop`-th frame is a key frame.
std::vector<media_unit> make_video(const temp_dir &dir, const std::string &encoder, int frames, int gop, int width,
                                   int height);
// AAC LC frames with their ADTS headers.
std::vector<media_unit> make_aac(const temp_dir &dir, int rate, int channels, double seconds);

std::vector<uint8_t> frame(uint8_t type, uint8_t codec, uint64_t time, const std::vector<uint8_t> &payload,
                           uint32_t format_a = 0, uint8_t channels = 0, uint8_t bits = 0, uint16_t unit = 0);
std::vector<uint8_t> video_frame(uint8_t codec, bool key, uint64_t time, const std::vector<uint8_t> &payload,
                                 uint16_t width = 320, uint16_t height = 240);
std::vector<uint8_t> audio_frame(uint8_t codec, uint64_t time, const std::vector<uint8_t> &payload, uint32_t rate,
                                 uint8_t channels, uint16_t unit);

// A box found in a file: offset of its header, total size, body offset.
struct box {
  std::string type;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t body = 0;
  bool found() const { return size != 0; }
};

class mp4_file {
public:
  explicit mp4_file(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // Top-level boxes in file order.
  std::vector<box> top() const;
  // Path such as "moov/trak[1]/mdia/mdhd"; [n] picks the n-th box of that
  // type (0-based); sample entries are reached as "stsd/*".
  box find(const std::string &path) const;
  uint32_t u32(uint64_t at) const;
  uint16_t u16(uint64_t at) const;
  uint64_t u64(uint64_t at) const;
  std::string tag(uint64_t at) const { return std::string(bytes_.begin() + at, bytes_.begin() + at + 4); }
  const std::vector<uint8_t> &bytes() const { return bytes_; }
  // The (count, delta) entries of a track's stts.
  std::vector<std::pair<uint32_t, uint32_t>> stts(int track) const;

private:
  std::vector<box> children(uint64_t from, uint64_t end) const;
  std::vector<uint8_t> bytes_;
};

// ffprobe's packets of one stream ("v" or "a"): pts time and key flag.
struct probed_packet {
  double pts_time = 0;
  bool key = false;
};
std::vector<probed_packet> probe_packets(const std::string &file, const std::string &stream);

}  // namespace record_test
