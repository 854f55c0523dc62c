#include "g726_decoder.h"

#include <cstdlib>

namespace yd_cloud {

namespace {

const int power2[15] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};

// Per-rate tables: log of the quantised difference, the scale factor
// multiplier (already times 32) and the speed-control weights.
const int dqln16[4] = {116, 365, 365, 116};
const int wi16[4] = {-704, 14048, 14048, -704};
const int fi16[4] = {0, 0xE00, 0xE00, 0};
const int dqln24[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
const int wi24[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
const int fi24[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};
const int dqln32[16] = {-2048, 4, 135, 213, 273, 323, 373, 425, 425, 373, 323, 273, 213, 135, 4, -2048};
const int wi32[16] = {-384, 576, 1312, 2048, 3584, 6336, 11360, 35904,
                      35904, 11360, 6336, 3584, 2048, 1312, 576, -384};
const int fi32[16] = {0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00, 0xE00, 0x600, 0x200, 0x200, 0x200, 0, 0, 0};
const int dqln40[32] = {-2048, -66, 28, 104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566,
                        566,   539, 514, 488, 459, 429, 395, 358, 318, 274, 224, 169, 104, 28,  -66, -2048};
const int wi40[32] = {448,   448,   768,   1248,  1280,  1312,  1856,  3200,  4512,  5728,  7008,
                      8960,  11456, 14080, 16928, 22272, 22272, 16928, 14080, 11456, 8960,  7008,
                      5728,  4512,  3200,  1856,  1312,  1280,  1248,  768,   448,   448};
const int fi40[32] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200, 0x200, 0x200, 0x400,
                      0x600, 0x800, 0xA00, 0xC00, 0xC00, 0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400,
                      0x200, 0x200, 0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

int quan(int val, const int *table, int size) {
  int i = 0;
  while (i < size && val >= table[i]) ++i;
  return i;
}

// Product of a predictor coefficient and a value in the 4-bit exponent,
// 6-bit mantissa floating form of the state.
int fmult(int an, int srn) {
  int anmag = an > 0 ? an : ((-an) & 0x1FFF);
  int anexp = quan(anmag, power2, 15) - 6;
  int anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
  int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
  int wanmant = (anmant * (srn & 077) + 0x30) >> 4;
  int retval = wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
  return (an ^ srn) < 0 ? -retval : retval;
}

int16_t to_float(int value, bool negative) {
  int mag = value;
  int exp = quan(mag, power2, 15);
  int f = (exp << 6) + ((mag << 6) >> exp);
  return static_cast<int16_t>(negative ? f - 0x400 : f);
}

}  // namespace

void g726_decoder::init(g726_decoder &state, int rate_index) {
  state = g726_decoder();
  if (rate_index < 0) rate_index = 0;
  if (rate_index > 3) rate_index = 3;
  state.bit_rate = 16000 + 8000 * rate_index;
  state.bits_per_code = 2 + rate_index;
}

int16_t g726_decoder::decode(int code) {
  const int *dqln, *wi, *fi;
  switch (bits_per_code) {
    case 2: dqln = dqln16; wi = wi16; fi = fi16; break;
    case 3: dqln = dqln24; wi = wi24; fi = fi24; break;
    case 5: dqln = dqln40; wi = wi40; fi = fi40; break;
    default: dqln = dqln32; wi = wi32; fi = fi32; break;
  }
  int size = bits_per_code;
  code &= (1 << size) - 1;
  int sign = code & (1 << (size - 1));

  int sezi = 0;
  for (int i = 0; i < 6; ++i) sezi += fmult(b[i] >> 2, dq[i]);
  int sez = sezi >> 1;
  int se = (sezi + fmult(a[1] >> 2, sr[1]) + fmult(a[0] >> 2, sr[0])) >> 1;

  // Step size.
  int y;
  if (ap >= 256) {
    y = yu;
  } else {
    y = yl >> 6;
    int dif = yu - y;
    int al = ap >> 2;
    if (dif > 0)
      y += (dif * al) >> 6;
    else if (dif < 0)
      y += (dif * al + 0x3F) >> 6;
  }

  // Reconstructed difference, sign-magnitude with the sign at 0x8000.
  int dql = dqln[code] + (y >> 2);
  int dqv;
  if (dql < 0) {
    dqv = sign ? -0x8000 : 0;
  } else {
    int dex = (dql >> 7) & 15;
    int dqt = 128 + (dql & 127);
    int m = (dqt << 7) >> (14 - dex);
    dqv = sign ? m - 0x8000 : m;
  }
  int srv = dqv < 0 ? se - (dqv & 0x7FFF) : se + dqv;
  int dqsez = srv - se + sez;

  // Adaptation.
  int pk0 = dqsez < 0 ? 1 : 0;
  int mag = dqv & 0x7FFF;
  int ylint = yl >> 15;
  int ylfrac = (yl >> 10) & 0x1F;
  int thr1 = (32 + ylfrac) << ylint;
  int thr2 = ylint > 9 ? 31 << 10 : thr1;
  int dqthr = (thr2 + (thr2 >> 1)) >> 1;
  int tr = (td != 0 && mag > dqthr) ? 1 : 0;

  yu = y + ((wi[code] - y) >> 5);
  if (yu < 544) yu = 544;
  if (yu > 5120) yu = 5120;
  yl += yu + ((-yl) >> 6);

  int a2p = 0;
  if (tr) {
    a[0] = a[1] = 0;
    for (int &c : b) c = 0;
  } else {
    int pks1 = pk0 ^ pk[0];
    a2p = a[1] - (a[1] >> 7);
    if (dqsez != 0) {
      int fa1 = pks1 ? a[0] : -a[0];
      if (fa1 < -8191)
        a2p -= 0x100;
      else if (fa1 > 8191)
        a2p += 0xFF;
      else
        a2p += fa1 >> 5;
      if (pk0 ^ pk[1]) {
        if (a2p <= -12160)
          a2p = -12288;
        else if (a2p >= 12416)
          a2p = 12288;
        else
          a2p -= 0x80;
      } else if (a2p <= -12416) {
        a2p = -12288;
      } else if (a2p >= 12160) {
        a2p = 12288;
      } else {
        a2p += 0x80;
      }
    }
    a[1] = a2p;
    a[0] -= a[0] >> 8;
    if (dqsez != 0) a[0] += pks1 == 0 ? 192 : -192;
    int a1ul = 15360 - a2p;
    if (a[0] < -a1ul)
      a[0] = -a1ul;
    else if (a[0] > a1ul)
      a[0] = a1ul;
    // The zeros leak more slowly at 40 kbit/s, as the Recommendation has it.
    int leak = bits_per_code == 5 ? 9 : 8;
    for (int i = 0; i < 6; ++i) {
      b[i] -= b[i] >> leak;
      if (dqv & 0x7FFF) b[i] += (dqv ^ dq[i]) >= 0 ? 128 : -128;
    }
  }
  for (int i = 5; i > 0; --i) dq[i] = dq[i - 1];
  if (mag == 0)
    dq[0] = static_cast<int16_t>(dqv >= 0 ? 0x20 : -992);
  else
    dq[0] = to_float(mag, dqv < 0);
  sr[1] = sr[0];
  if (srv == 0)
    sr[0] = 0x20;
  else if (srv > 0)
    sr[0] = to_float(srv, false);
  else if (srv > -32768)
    sr[0] = to_float(-srv, true);
  else
    sr[0] = -992;
  pk[1] = pk[0];
  pk[0] = pk0;
  td = tr ? 0 : (a2p < -11776 ? 1 : 0);
  dms += (fi[code] - dms) >> 5;
  dml += ((fi[code] << 2) - dml) >> 7;
  if (tr)
    ap = 256;
  else if (y < 1536 || td == 1 || std::abs((dms << 2) - dml) >= (dml >> 3))
    ap += (0x200 - ap) >> 4;
  else
    ap += (-ap) >> 4;

  int out = srv * 4;
  if (out > 32767) out = 32767;
  if (out < -32768) out = -32768;
  return static_cast<int16_t>(out);
}

size_t g726_decoder::decode_bytes(const uint8_t *p, size_t n, int16_t *out, size_t cap) {
  size_t produced = 0;
  size_t used = 0;
  for (;;) {
    if (bits_held < bits_per_code) {
      if (used >= n) break;
      bit_buffer = (bit_buffer << 8) | p[used++];
      bits_held += 8;
    }
    int code = static_cast<int>((bit_buffer >> (bits_held - bits_per_code)) & ((1u << bits_per_code) - 1));
    bits_held -= bits_per_code;
    bit_buffer &= (1u << bits_held) - 1;
    int16_t s = decode(code);
    if (produced < cap) out[produced++] = s;
  }
  return produced;
}

}  // namespace yd_cloud
