// Cover pictures from outside BMP bytes: whatever the header announces, the
// reader stays inside the bytes given (the address sanitizer sees any read
// past them), and a picture it accepts has the announced size and saves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "yd_picture.h"

using namespace yd_cloud;

static void count_bytes(picture_callback_record *rec, void *user) {
  *static_cast<uint32_t *>(user) = rec->count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A copy of exactly `size` bytes, so that reading past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  yd_picture p = make_cover_picture(bytes.data(), bytes.size());
  if (p.empty()) return 0;
  int32_t w = int32_t(uint32_t(bytes[18]) | uint32_t(bytes[19]) << 8 | uint32_t(bytes[20]) << 16 |
                      uint32_t(bytes[21]) << 24);
  int32_t h = int32_t(uint32_t(bytes[22]) | uint32_t(bytes[23]) << 8 | uint32_t(bytes[24]) << 16 |
                      uint32_t(bytes[25]) << 24);
  if (p.width() != w || p.height() != std::abs(h) || p.kind != yd_picture::kind_cover) __builtin_trap();
  if (int64_t(w) * std::abs(h) > 1 << 20) return 0;
  picture_target t;
  t.mode = picture_target::mode_callback;
  t.format = picture_target::format_bmp;
  uint32_t count = 0;
  t.callback = count_bytes;
  t.user = &count;
  if (p.save(t, 0, 0) != 0 || count < 54) __builtin_trap();
  return 0;
}
