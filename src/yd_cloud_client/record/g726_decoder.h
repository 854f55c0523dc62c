#pragma once
// ITU-T G.726 ADPCM decoding (16, 24, 32 and 40 kbit/s) for audio that an
// MP4 recording can only carry as G.711 A-law, and the A-law compression
// that follows it.

#include <cstddef>
#include <cstdint>

namespace yd_cloud {

struct g726_decoder {
  int32_t bit_rate = 32000;
  int32_t bits_per_code = 4;
  // Adaptive state, reset values of the Recommendation.
  int32_t yl = 34816;
  int32_t yu = 544;
  int32_t dms = 0;
  int32_t dml = 0;
  int32_t ap = 0;
  int32_t a[2] = {};
  int32_t b[6] = {};
  int32_t pk[2] = {};
  int16_t dq[6] = {32, 32, 32, 32, 32, 32};
  int16_t sr[2] = {32, 32};
  int32_t td = 0;
  // Codes are read most significant first from bytes appended below the
  // bits already held; leftover bits carry over to the next unit.
  uint32_t bit_buffer = 0;
  int32_t bits_held = 0;

  // Rate index 0..3: 16, 24, 32, 40 kbit/s.
  static void init(g726_decoder &state, int rate_index);
  // One code to a 16-bit sample (the reconstructed signal times 4).
  int16_t decode(int code);
  // Decodes the codes of `n` bytes, appending samples to `out` (at most
  // `cap`); returns the number of samples written.
  size_t decode_bytes(const uint8_t *p, size_t n, int16_t *out, size_t cap);
};

}  // namespace yd_cloud
