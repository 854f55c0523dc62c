// Stored video frame records on their way to the decoder: whatever a record
// announces, turning it into a frame stays inside the bytes given and inside
// the frame's spare bytes (the address sanitizer sees any step past them),
// the length-prefix rewrite gives the payload back byte for byte, and the
// decode slot takes the frame without harm.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decoder_base.h"

using namespace yd_cloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A copy of exactly `size` bytes, so that reading past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  yd_frame f = yd_frame_from_record(bytes.data(), bytes.size());
  if (f.empty()) return 0;
  const yd_frame_header h = yd_frame_header::from(f.data());
  if (f.size != yd_frame_header::size + h.payload_length()) __builtin_trap();
  // The payload never outgrows what was stored plus the spare bytes.
  const size_t stored = yd_frame_header::get(bytes.data(), yd_frame_header::off_payload_length, 4);
  if (h.payload_length() > stored + record_spare_bytes) __builtin_trap();

  uint8_t *payload = f.data() + yd_frame_header::size;
  const std::vector<uint8_t> before(payload, payload + h.payload_length());
  const std::vector<size_t> at = start_codes_to_lengths(payload, h.payload_length());
  lengths_to_start_codes(payload, at);
  if (!before.empty() && std::memcmp(payload, before.data(), before.size()) != 0) __builtin_trap();

  // Small pictures only: a decode of a huge announced size is slow, not
  // wrong.
  if (h.width() > 1024 || h.height() > 1024) return 0;
  decode_slot slot(software_only);
  yd_picture pic;
  slot.decode(f, pic);
  if (!before.empty() && std::memcmp(payload, before.data(), before.size()) != 0) __builtin_trap();
  return 0;
}
