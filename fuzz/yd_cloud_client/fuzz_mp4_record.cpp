// MP4 recordings and the frames written into them. The first byte chooses
// how the rest is used:
// 0: the rest is an MP4 file, opened for reading, read to its end, seeked;
// 1: the rest is a key frame's payload for the configuration records;
// 2: the rest is a series of frames (header and payload, lengths as the
//    headers say) written to an MP4 file, which is then read back.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config_record.h"
#include "mp4_record_file.h"
#include "yd_frame_header.h"

namespace {

std::string temp_path() {
  static std::string path = "/tmp/fuzz_mp4_record_" + std::to_string(getpid()) + ".mp4";
  return path;
}

void read_back(const std::string &path) {
  yd_cloud::CYdMP4RecordFile file;
  if (file.open(path.c_str(), 1, false, nullptr) != 0) return;
  std::vector<uint8_t> buf(1 << 20);
  for (int i = 0; i < 10000; ++i) {
    size_t cap = buf.size();
    if (file.read_frame(buf.data(), cap) != 0) break;
  }
  uint64_t b = 0, e = 0;
  if (file.time_range(b, e) == 0) file.seek(e / 2);
  size_t cap = buf.size();
  file.read_frame(buf.data(), cap);
  file.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t *p = data + 1;
  size_t n = size - 1;
  std::string path = temp_path();
  switch (data[0] % 3) {
    case 0: {
      FILE *f = std::fopen(path.c_str(), "wb");
      if (!f) return 0;
      std::fwrite(p, 1, n, f);
      std::fclose(f);
      read_back(path);
      break;
    }
    case 1: {
      uint8_t out[1024];
      size_t len = sizeof out;
      yd_cloud::build_avc_config_record(p, n, out, len);
      len = sizeof out;
      yd_cloud::build_hevc_config_record(p, n, out, len);
      break;
    }
    default: {
      yd_cloud::CYdMP4RecordFile file;
      if (file.open(path.c_str(), 0, false, nullptr) != 0) return 0;
      size_t at = 0;
      while (n - at >= yd_cloud::yd_frame_header::size) {
        size_t len = yd_cloud::yd_frame_header::size + yd_cloud::yd_frame_header::from(p + at).payload_length();
        if (len > n - at) len = n - at;
        std::vector<uint8_t> frame(p + at, p + at + len);
        std::memcpy(frame.data(), "YDFm", 4);  // past the magic check, into the fields
        file.write_frame(frame.data(), frame.size());
        at += len;
      }
      file.close();
      read_back(path);
      break;
    }
  }
  std::remove(path.c_str());
  return 0;
}
