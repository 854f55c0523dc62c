// Private record files from outside: the bytes are a file, opened with and
// without refusing the second magic, read to its end, seeked by time and by
// index entry. With the first byte odd, the rest is also written as frames
// through the writer and the result read back.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "private_record_file.h"
#include "yd_frame_header.h"

namespace {

std::string temp_path() {
  static std::string path = "/tmp/fuzz_private_record_" + std::to_string(getpid()) + ".yd";
  return path;
}

void read_back(const std::string &path, bool refuse) {
  yd_cloud::CYdPrivateRecordFile file;
  if (file.open(path.c_str(), 1, refuse, nullptr) != 0) return;
  std::vector<uint8_t> buf(1 << 16);
  for (int i = 0; i < 4096; ++i) {
    size_t cap = buf.size();
    if (file.read_frame(buf.data(), cap) != 0) break;
  }
  uint64_t b = 0, e = 0;
  file.time_range(b, e);
  file.seek(b + (e - b) / 2);
  size_t cap = buf.size();
  file.read_frame(buf.data(), cap);
  cap = buf.size();
  file.read_frame(buf.data(), cap);
  file.seek_to_index(file.index_count() / 2);
  cap = buf.size();
  file.read_frame(buf.data(), cap);
  file.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string path = temp_path();
  const uint8_t *p = data + 1;
  const size_t n = size - 1;
  if (data[0] & 1) {
    yd_cloud::CYdPrivateRecordFile file;
    if (file.open(path.c_str(), 0, true, n >= 512 ? p : nullptr) != 0) return 0;
    size_t at = 0;
    while (n - at >= yd_cloud::yd_frame_header::size) {
      size_t len = yd_cloud::yd_frame_header::size + yd_cloud::yd_frame_header::from(p + at).payload_length();
      if (len > n - at) len = n - at;
      std::vector<uint8_t> frame(p + at, p + at + len);
      std::memcpy(frame.data(), "YDFm", 4);
      file.write_frame(frame.data(), frame.size());
      at += len;
    }
    file.close();
  } else {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(p, 1, n, f);
    std::fclose(f);
  }
  read_back(path, true);
  read_back(path, false);
  std::remove(path.c_str());
  return 0;
}
