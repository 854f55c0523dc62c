/*
 * Makes the media the record tests feed to the library and takes apart the files that come back.
 * Source streams are produced by ffmpeg through a shell, cut into units and wrapped by frame()
 * behind a 40-byte little-endian header. In the other direction mp4_file reads big-endian MP4
 * boxes from a byte buffer, and probe_packets asks ffprobe for a second opinion. Failures while
 * making media throw, whereas lookups report absence through an empty result, so a test has to
 * check found() or a count before it reads on.
 */
#include "record_test_util.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace record_test {

temp_dir::temp_dir(const char *prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
  // mkdtemp overwrites the six X in place, so it needs the string's own writable buffer. When it
  // fails the constructor throws, and the destructor with its rm does not run for an object that
  // was not completed.
  const char *d = mkdtemp(&tmpl[0]);
  if (!d) throw std::runtime_error("no temporary folder " + tmpl + ": " + std::strerror(errno));
  dir = d;
}

temp_dir::~temp_dir() { run("rm -rf '" + dir + "'"); }

// A command that cannot be started and one ended by a signal both give -1; otherwise the shell's
// own exit status comes back, such as 127 for a program it cannot find.
int run(const std::string &command, std::string *out) {
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // The pipe has been read to its end by now, so the command cannot be stuck on a full pipe while
  // pclose waits for it.
  int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> solid_bmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  // Rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes (6 + 3) & ~3
  // = 8. The padding stays zero from the vector's initial fill.
  const uint32_t row = uint32_t(w * 3 + 3) & ~3u;
  std::vector<uint8_t> out(54 + size_t(row) * size_t(h), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  // A positive height is what marks the rows as stored bottom-up.
  put32(22, uint32_t(h));
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t *p = &out[54 + size_t(y) * row + size_t(x) * 3];
      // BMP pixels are stored blue first.
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return out;
}

namespace {

// Annex B with 3- or 4-byte start codes to units behind 4-byte codes only,
// the form frames take inside the library.
std::vector<uint8_t> four_byte_start_codes(const uint8_t *p, size_t n) {
  // Holds the offset just behind each 00 00 01. Bytes before the first start code are dropped, and
  // input without one gives an empty result.
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 <= n; ++i)
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
      starts.push_back(i + 3);
      i += 2;
    }
  std::vector<uint8_t> out;
  for (size_t k = 0; k < starts.size(); ++k) {
    size_t b = starts[k];
    // A unit ends where the next three-byte code begins; trimming zeros then removes the extra
    // zero of a four-byte code. In 00 00 01 65 AA 00 00 00 01 41 the starts are 3 and 9, so the
    // first unit's end moves from 6 to 5 and leaves 65 AA.
    size_t e = k + 1 < starts.size() ? starts[k + 1] - 3 : n;
    while (e > b && p[e - 1] == 0) --e;
    static const uint8_t code[4] = {0, 0, 0, 1};
    out.insert(out.end(), code, code + 4);
    out.insert(out.end(), p + b, p + e);
  }
  return out;
}

}  // namespace

std::vector<media_unit> make_video(const temp_dir &dir, const std::string &encoder, int frames, int gop, int width,
                                   int height) {
  bool hevc = encoder == "libx265";
  std::string raw = dir.path(hevc ? "src.hevc" : "src.h264");
  std::ostringstream cmd;
  // No B-frames keeps decoding order equal to display order, and equal -g and -keyint_min without
  // scene cuts put key frames at exact multiples of gop, which the tests count on.
  cmd << "ffmpeg -v error -y -f lavfi -i testsrc2=size=" << width << "x" << height << ":rate=25 -frames:v " << frames
      << " -pix_fmt yuv420p -c:v " << encoder << " -g " << gop << " -keyint_min " << gop << " -bf 0 ";
  if (hevc)
    cmd << "-x265-params log-level=error:bframes=0:scenecut=0:open-gop=0 -f hevc ";
  else
    cmd << "-x264-params scenecut=0 -f h264 ";
  cmd << "'" << raw << "'";
  std::string out;
  if (run(cmd.str(), &out) != 0) throw std::runtime_error("ffmpeg failed: " + out);

  std::vector<media_unit> units;
  AVFormatContext *in = nullptr;
  if (avformat_open_input(&in, raw.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("cannot open " + raw);
  avformat_find_stream_info(in, nullptr);
  AVPacket *pkt = av_packet_alloc();
  // One packet is one coded frame. The payload is copied into the unit because av_packet_unref
  // releases the packet's data before the next read.
  while (av_read_frame(in, pkt) >= 0) {
    media_unit u;
    u.payload = four_byte_start_codes(pkt->data, static_cast<size_t>(pkt->size));
    u.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
    units.push_back(std::move(u));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&in);
  return units;
}

std::vector<media_unit> make_aac(const temp_dir &dir, int rate, int channels, double seconds) {
  std::string file = dir.path("src.aac");
  std::ostringstream cmd;
  cmd << "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=" << rate << ":duration=" << seconds
      << " -ac " << channels << " -c:a aac -b:a 64k -f adts '" << file << "'";
  std::string out;
  if (run(cmd.str(), &out) != 0) throw std::runtime_error("ffmpeg failed: " + out);
  std::vector<uint8_t> bytes = read_file(file);
  std::vector<media_unit> units;
  size_t pos = 0;
  while (pos + 7 <= bytes.size()) {
    const uint8_t *h = bytes.data() + pos;
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) throw std::runtime_error("lost ADTS sync");
    // The 13-bit frame length spans three bytes and includes the header. For 300 the parts are 0,
    // 37 and 4: 37 * 8 + 4 = 300.
    size_t len = ((h[3] & 3u) << 11) | (static_cast<size_t>(h[4]) << 3) | (h[5] >> 5);
    // A length below 7 could leave pos standing still, and a frame cut off at the end of the file
    // is left out.
    if (len < 7 || pos + len > bytes.size()) break;
    media_unit u;
    u.payload.assign(h, h + len);
    units.push_back(std::move(u));
    pos += len;
  }
  return units;
}

std::vector<uint8_t> frame(uint8_t type, uint8_t codec, uint64_t time, const std::vector<uint8_t> &payload,
                           uint32_t format_a, uint8_t channels, uint8_t bits, uint16_t unit) {
  yd_cloud::yd_frame_header h;
  h.set_magic();
  h.set_frame_type(type);
  h.set_codec(codec);
  h.set_payload_length(static_cast<uint32_t>(payload.size()));
  h.set_absolute_time(time);
  h.set_time_stamp(time);
  // Audio and video fields share the bytes from 32 on, so just one set may be written. For video,
  // format_a packs the height above the width: 320 by 240 is 0x00F00140.
  if (type == yd_cloud::yd_frame_header::type_audio) {
    h.set_sample_rate(format_a);
    h.set_channels(channels);
    h.set_bits_per_sample(bits);
    h.set_unit_length(unit);
  } else {
    h.set_width(static_cast<uint16_t>(format_a & 0xFFFF));
    h.set_height(static_cast<uint16_t>(format_a >> 16));
  }
  std::vector<uint8_t> f(h.bytes, h.bytes + yd_cloud::yd_frame_header::size);
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

std::vector<uint8_t> video_frame(uint8_t codec, bool key, uint64_t time, const std::vector<uint8_t> &payload,
                                 uint16_t width, uint16_t height) {
  return frame(key ? 'I' : 'P', codec, time, payload, width | (static_cast<uint32_t>(height) << 16));
}

std::vector<uint8_t> audio_frame(uint8_t codec, uint64_t time, const std::vector<uint8_t> &payload, uint32_t rate,
                                 uint8_t channels, uint16_t unit) {
  return frame('A', codec, time, payload, rate, channels, 16, unit);
}

// MP4 numbers are big-endian, unlike the frame header's. There is no range check, so four bytes
// must exist at the offset.
uint32_t mp4_file::u32(uint64_t at) const {
  const uint8_t *p = bytes_.data() + at;
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint16_t mp4_file::u16(uint64_t at) const {
  return static_cast<uint16_t>((bytes_[at] << 8) | bytes_[at + 1]);
}

uint64_t mp4_file::u64(uint64_t at) const { return (static_cast<uint64_t>(u32(at)) << 32) | u32(at + 4); }

std::vector<box> mp4_file::children(uint64_t from, uint64_t end) const {
  std::vector<box> out;
  // Sizes count the header. A size of 1 means a 64-bit size follows the type and moves the body to
  // 16; a size of 0 means the box runs to the end of the file. Anything still below 8 ends the
  // walk, since it could not advance past a header.
  while (from + 8 <= end && from + 8 <= bytes_.size()) {
    box b;
    b.offset = from;
    b.size = u32(from);
    b.type = tag(from + 4);
    b.body = from + 8;
    if (b.size == 1) {
      b.size = u64(from + 8);
      b.body = from + 16;
    } else if (b.size == 0) {
      b.size = bytes_.size() - from;
    }
    if (b.size < 8) break;
    out.push_back(b);
    from += b.size;
  }
  return out;
}

std::vector<box> mp4_file::top() const { return children(0, bytes_.size()); }

// Each path part is looked up among the children of the box found before, starting with the whole
// file. A missing part ends the search with a box of size 0, for which found() is false.
box mp4_file::find(const std::string &path) const {
  box cur;
  cur.size = bytes_.size();
  cur.body = 0;
  uint64_t end = bytes_.size();
  std::string rest = path;
  bool first = true;
  while (!rest.empty()) {
    std::string part = rest.substr(0, rest.find('/'));
    rest = rest.find('/') == std::string::npos ? "" : rest.substr(rest.find('/') + 1);
    int nth = 0;
    if (part.find('[') != std::string::npos) {
      nth = std::atoi(part.c_str() + part.find('[') + 1);
      part = part.substr(0, part.find('['));
    }
    uint64_t from = cur.body;
    if (!first) {
      // These boxes have fields ahead of their children: 8 bytes of version and entry count in
      // stsd, 78 bytes after the header in a video entry, 28 in an audio entry.
      if (cur.type == "stsd") from = cur.body + 8;
      if (cur.type == "avc1" || cur.type == "hvc1") from = cur.offset + 86;
      if (cur.type == "mp4a" || cur.type == "alaw" || cur.type == "ulaw" || cur.type == "fLaC")
        from = cur.offset + 36;
    }
    end = cur.offset + cur.size;
    box next;
    for (const box &b : children(from, end))
      if (part == "*" || b.type == part) {
        // Counts matches only, so trak[1] skips the first trak and ignores boxes of other types
        // between them.
        if (nth-- == 0) {
          next = b;
          break;
        }
      }
    if (!next.found()) return box();
    cur = next;
    first = false;
  }
  return cur;
}

std::vector<std::pair<uint32_t, uint32_t>> mp4_file::stts(int track) const {
  box b = find("moov/trak[" + std::to_string(track) + "]/mdia/minf/stbl/stts");
  std::vector<std::pair<uint32_t, uint32_t>> out;
  if (!b.found()) return out;
  // The entry count follows the version word; the pairs start at body + 8 and take 8 bytes each.
  uint32_t n = u32(b.body + 4);
  for (uint32_t i = 0; i < n; ++i) out.push_back({u32(b.body + 8 + 8 * i), u32(b.body + 12 + 8 * i)});
  return out;
}

std::vector<probed_packet> probe_packets(const std::string &file, const std::string &stream) {
  std::string out;
  // Messages go elsewhere: only packet lines are parsed.
  run("(ffprobe -v error -select_streams " + stream +
          " -show_packets -show_entries packet=pts_time,flags -of csv=p=0 '" + file + "' 2>/dev/null)",
      &out);
  std::vector<probed_packet> packets;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    probed_packet p;
    size_t comma = line.find(',');
    // Lines look like 0.040000,K__: the time, then flags whose first letter is K for a key frame.
    // A failed ffprobe gives no lines and so no packets.
    p.pts_time = std::atof(line.substr(0, comma).c_str());
    p.key = comma != std::string::npos && line.size() > comma + 1 && line[comma + 1] == 'K';
    packets.push_back(p);
  }
  return packets;
}

}  // namespace record_test
