// What the MP4 and record-file tests share: little-endian reads, NAL
// payloads and a writer over a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mp4_box_writer.h"
#include "record_test_util.h"

namespace record_test {

inline uint64_t le(const uint8_t *p, size_t off, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[off + static_cast<size_t>(i)];
  return v;
}

// A start-code payload of one NAL unit of the given type and length.
inline std::vector<uint8_t> nal_payload(uint8_t nal_header, size_t length, uint8_t fill = 0x5A) {
  std::vector<uint8_t> p = {0, 0, 0, 1, nal_header};
  p.resize(4 + length, fill);
  return p;
}

struct written_file {
  temp_dir dir;
  std::string path = dir.path("out.mp4");
  yd_cloud::mp4_box_writer writer;
  written_file() { EXPECT_EQ(0, writer.open(path.c_str())); }
  int put(const std::vector<uint8_t> &f) { return writer.write_frame(f.data(), f.size()); }
  mp4_file finish() {
    EXPECT_EQ(0, writer.finalize());
    return mp4_file(read_file(path));
  }
};


}  // namespace record_test
