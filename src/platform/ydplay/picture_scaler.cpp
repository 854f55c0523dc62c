#include "picture_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <climits>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#include <xmmintrin.h>
#define YDPLAY_HALVE_SSE2 1
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace ydplay {

// A picture buffer with room past the right and bottom edges: the converter
// writes whole blocks of pixels.
struct PictureScaler::Buffer {
  std::uint8_t* data[1] = {nullptr};
  QSize size;
  int stride = 0;
  explicit Buffer(const QSize& s) : size(s) {
    stride = (s.width() * 4 + 127) & ~63;
    data[0] = static_cast<std::uint8_t*>(av_malloc(static_cast<std::size_t>(stride) * (s.height() + 2)));
  }
  ~Buffer() { av_free(data[0]); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
};

PlanarPicture::PlanarPicture(const QSize& s) : size(s) {
  const int cw = (s.width() + 1) / 2, ch = (s.height() + 1) / 2;
  stride[0] = (s.width() + 63) & ~63;
  stride[1] = stride[2] = (cw + 63) & ~63;
  const std::size_t luma = static_cast<std::size_t>(stride[0]) * (s.height() + 1);
  const std::size_t chroma = static_cast<std::size_t>(stride[1]) * (ch + 1);
  base_ = static_cast<std::uint8_t*>(av_malloc(luma + 2 * chroma));
  if (!base_) return;
  data[0] = base_;
  data[1] = base_ + luma;
  data[2] = base_ + luma + chroma;
}

PlanarPicture::~PlanarPicture() { av_free(base_); }

// The shown part of a frame's planes, cut out in place.
struct PictureScaler::Cut {
  QRect area;
  const std::uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
  int strides[4] = {0, 0, 0, 0};
};

// Where each output sample of a row blends two neighbouring reduced samples:
// the left one's index and the right one's weight in 128ths. For the fast
// path, per block of 8 outputs the byte offsets of each output's two samples
// from the block's first left sample, side by side (left, right), and their
// weights as bytes (128 - w, w); offsets of -1 mark a block that spans more
// than 16 samples (none do when the rest shrinks by less than two).
struct BlendTable {
  std::vector<int> at;
  std::vector<std::int16_t> weight;
  std::vector<std::int8_t> pairs;
  std::vector<std::uint8_t> weightPairs;
  // The table kept for the sizes it was made for: made afresh for every plane
  // of every picture, it cost half as much as the blending it serves.
  void ensure(int n, int tw, int sw, int by) {
    const int key[4] = {n, tw, sw, by};
    if (made_ && std::equal(key, key + 4, key_)) return;
    make(n, tw, sw, by);
    std::copy(key, key + 4, key_);
    made_ = true;
  }

 private:
  bool made_ = false;
  int key_[4] = {0, 0, 0, 0};
  void make(int n, int tw, int sw, int by) {
    at.resize(static_cast<std::size_t>(tw));
    weight.resize(static_cast<std::size_t>(tw));
    for (int x = 0; x < tw; ++x) {
      // Reduced sample i sits at source position by * i + by / 2.
      const double q = (x + 0.5) * sw / tw / by - 0.5;
      int i = static_cast<int>(std::floor(q));
      int w = static_cast<int>((q - i) * 128 + 0.5);
      if (i < 0) i = 0, w = 0;
      if (i >= n - 1) i = n - 1, w = 0;
      at[x] = i;
      weight[x] = static_cast<std::int16_t>(w);
    }
    pairs.assign(static_cast<std::size_t>(tw / 8) * 16, -1);
    weightPairs.assign(pairs.size(), 0);
    for (int b = 0; b + 8 <= tw; b += 8) {
      if (at[b + 7] + 1 - at[b] > 15) continue;
      for (int k = 0; k < 8; ++k) {
        pairs[b * 2 + 2 * k] = static_cast<std::int8_t>(at[b + k] - at[b]);
        pairs[b * 2 + 2 * k + 1] = static_cast<std::int8_t>(at[b + k] + 1 - at[b]);
        weightPairs[b * 2 + 2 * k] = static_cast<std::uint8_t>(128 - weight[b + k]);
        weightPairs[b * 2 + 2 * k + 1] = static_cast<std::uint8_t>(weight[b + k]);
      }
    }
  }
};

namespace {
// Up to three buffers are in flight: one being written, one waiting in the GUI
// thread's queue, one on screen.
constexpr std::size_t kPoolSize = 3;

// One row of a plane halved both ways: each output sample is the rounded mean
// of a 2x2 box of `r0` and `r1` (the same row at an odd plane's bottom edge);
// an odd last column pairs with itself.
void halveRow(const std::uint8_t* r0, const std::uint8_t* r1, int sw, std::uint8_t* d) {
  const int pairs = sw / 2;
  int x = 0;
#ifdef YDPLAY_HALVE_SSE2
  const __m128i low = _mm_set1_epi16(0x00ff), two = _mm_set1_epi16(2);
  for (; x + 16 <= pairs; x += 16) {
    __m128i sums[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * x + 16 * half));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * x + 16 * half));
      const __m128i rowA = _mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8));
      const __m128i rowB = _mm_add_epi16(_mm_and_si128(b, low), _mm_srli_epi16(b, 8));
      sums[half] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rowA, rowB), two), 2);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(sums[0], sums[1]));
  }
#endif
  for (; x < pairs; ++x) d[x] = static_cast<std::uint8_t>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2);
  if (sw & 1) d[pairs] = static_cast<std::uint8_t>((r0[sw - 1] + r1[sw - 1] + 1) >> 1);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define YDPLAY_HALVE_AVX2 1
// Every 256-bit routine ends with this before it returns or hands its row's
// rest on. The compiler does not put it there itself for these routines, and
// older (SSE) code run next on the thread with the registers' upper halves
// still in use runs slower: the decoder, whose band callback runs the shrink
// in the middle of its own work, took about one and a half times as long over
// its weighted prediction.
__attribute__((target("avx"))) inline void leaveAvx() { _mm256_zeroupper(); }

// halveRow 32 outputs at a time: one multiply-add by ones sums each pair of
// a row's samples, the two rows' sums add, and the rounding shift is the
// plain one, so the bytes are those of the plain loop. Packing works within
// each half of the register, which leaves the outputs' groups of eight in
// the order 0, 2 | 1, 3: one permute puts them back. The halving is the
// largest step of a sub stream's shrink into a wall cell of 64.
__attribute__((target("avx2"))) void halveRowAvx2(const std::uint8_t* r0, const std::uint8_t* r1, int sw,
                                                    std::uint8_t* d) {
  const int pairs = sw / 2;
  const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
  int x = 0;
  for (; x + 32 <= pairs; x += 32) {
    __m256i sums[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + 2 * x + 32 * half));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + 2 * x + 32 * half));
      const __m256i box = _mm256_add_epi16(_mm256_maddubs_epi16(a, ones), _mm256_maddubs_epi16(b, ones));
      sums[half] = _mm256_srli_epi16(_mm256_add_epi16(box, two), 2);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(sums[0], sums[1]), 0xd8));
  }
  leaveAvx();
  if (x < (sw + 1) / 2) halveRow(r0 + 2 * x, r1 + 2 * x, sw - 2 * x, d + x);
}
#endif

void halveRowBest(const std::uint8_t* r0, const std::uint8_t* r1, int sw, std::uint8_t* d) {
#ifdef YDPLAY_HALVE_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return halveRowAvx2(r0, r1, sw, d);
#endif
  halveRow(r0, r1, sw, d);
}

// A sw x sh plane halved into a (sw+1)/2 x (sh+1)/2 one.
void halvePlane(const std::uint8_t* src, int srcStride, int sw, int sh, std::uint8_t* dst, int dstStride) {
  const int dh = (sh + 1) / 2;
  for (int y = 0; y < dh; ++y) {
    const std::uint8_t* r0 = src + static_cast<std::ptrdiff_t>(2 * y) * srcStride;
    const std::uint8_t* r1 = 2 * y + 1 < sh ? r0 + srcStride : r0;
    halveRowBest(r0, r1, sw, dst + static_cast<std::ptrdiff_t>(y) * dstStride);
  }
}

// One row of a plane shrunk to a quarter both ways: each output sample is the
// rounded mean of the middle 2x2 of its 4x4 box (a bilinear sample at the
// box's centre), so that only rows 1 and 2 of every four are read. A partial
// box at the right edge takes its samples from the last column. The rows of
// the next output row (`next0`, `next1`, or null) are fetched meanwhile: the
// decoded picture is out of the cache by now, and the processor's own
// prefetching does not follow reads that skip rows.
void quarterRow(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* next0,
                const std::uint8_t* next1, int sw, std::uint8_t* d) {
  const int whole = sw / 4, all = (sw + 3) / 4;
  int x = 0;
  static_cast<void>(next0);  // used by the fast path only
  static_cast<void>(next1);
#ifdef YDPLAY_HALVE_SSE2
  const __m128i low = _mm_set1_epi32(0xff), two = _mm_set1_epi32(2);
  for (; x + 16 <= whole; x += 16) {
    if (next0) {
      _mm_prefetch(reinterpret_cast<const char*>(next0 + 4 * x), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(next1 + 4 * x), _MM_HINT_T0);
    }
    __m128i sums[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 4 * x + 16 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 4 * x + 16 * k));
      // Bytes 1 and 2 of every 32-bit lane, of both rows.
      const __m128i rowA = _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(a, 8), low), _mm_and_si128(_mm_srli_epi32(a, 16), low));
      const __m128i rowB = _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(b, 8), low), _mm_and_si128(_mm_srli_epi32(b, 16), low));
      sums[k] = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(rowA, rowB), two), 2);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                     _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3])));
  }
#endif
  for (; x < all; ++x) {
    const int c1 = std::min(4 * x + 1, sw - 1), c2 = std::min(4 * x + 2, sw - 1);
    d[x] = static_cast<std::uint8_t>((r0[c1] + r0[c2] + r1[c1] + r1[c2] + 2) >> 2);
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define YDPLAY_QUARTER_SSSE3 1
// quarterRow with one multiply-add per 16 source bytes of a row: weights 0, 1,
// 1, 0 give the sums of each box's two middle samples, a second multiply-add
// those of both rows. The same integers as the shifts and masks, in less than
// half the instructions (the quarter was the largest part of a wall cell's
// shrink).
__attribute__((target("ssse3"))) void quarterRowSsse3(const std::uint8_t* r0, const std::uint8_t* r1,
                                                        const std::uint8_t* next0, const std::uint8_t* next1, int sw,
                                                        std::uint8_t* d) {
  const int whole = sw / 4, all = (sw + 3) / 4;
  const __m128i middle = _mm_set1_epi32(0x00010100), ones = _mm_set1_epi16(1), two = _mm_set1_epi32(2);
  int x = 0;
  for (; x + 16 <= whole; x += 16) {
    if (next0) {
      _mm_prefetch(reinterpret_cast<const char*>(next0 + 4 * x), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(next1 + 4 * x), _MM_HINT_T0);
    }
    __m128i sums[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 4 * x + 16 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 4 * x + 16 * k));
      const __m128i pairs = _mm_add_epi16(_mm_maddubs_epi16(a, middle), _mm_maddubs_epi16(b, middle));
      sums[k] = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, ones), two), 2);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                     _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3])));
  }
  for (; x < all; ++x) {
    const int c1 = std::min(4 * x + 1, sw - 1), c2 = std::min(4 * x + 2, sw - 1);
    d[x] = static_cast<std::uint8_t>((r0[c1] + r0[c2] + r1[c1] + r1[c2] + 2) >> 2);
  }
}

// The same multiply-adds on 128 source bytes of each row at a time, 32
// outputs: a quarter of a wall cell's shrink less than the 16-output steps.
// Packing works within each half of the register, which leaves the outputs'
// groups of four in the order 0, 2, 4, 6 | 1, 3, 5, 7: one permute puts them
// back. The rest of a row takes the 16-output steps and the plain loop.
__attribute__((target("avx2"))) void quarterRowAvx2(const std::uint8_t* r0, const std::uint8_t* r1,
                                                      const std::uint8_t* next0, const std::uint8_t* next1, int sw,
                                                      std::uint8_t* d) {
  const int whole = sw / 4;
  const __m256i middle = _mm256_set1_epi32(0x00010100), ones = _mm256_set1_epi16(1), two = _mm256_set1_epi32(2);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 32 <= whole; x += 32) {
    if (next0) {
      for (int k = 0; k < 128; k += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(next0 + 4 * x + k), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next1 + 4 * x + k), _MM_HINT_T0);
      }
    }
    __m256i sums[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + 4 * x + 32 * k));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + 4 * x + 32 * k));
      const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(a, middle), _mm256_maddubs_epi16(b, middle));
      sums[k] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, ones), two), 2);
    }
    const __m256i packed =
        _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_permutevar8x32_epi32(packed, order));
  }
  leaveAvx();
  if (x < (sw + 3) / 4)
    quarterRowSsse3(r0 + 4 * x, r1 + 4 * x, next0 ? next0 + 4 * x : nullptr, next1 ? next1 + 4 * x : nullptr,
                    sw - 4 * x, d + x);
}
#endif

void quarterRowBest(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* next0,
                    const std::uint8_t* next1, int sw, std::uint8_t* d) {
#ifdef YDPLAY_QUARTER_SSSE3
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return quarterRowAvx2(r0, r1, next0, next1, sw, d);
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return quarterRowSsse3(r0, r1, next0, next1, sw, d);
#endif
  quarterRow(r0, r1, next0, next1, sw, d);
}

void blendRowPlain(const std::uint8_t* __restrict a, const BlendTable& t, int from, int tw, std::uint8_t* __restrict d) {
  for (int x = from; x < tw; ++x) {
    const int l = a[t.at[x]], r = a[t.at[x] + 1];
    d[x] = static_cast<std::uint8_t>(l + (((r - l) * t.weight[x] + 64) >> 7));
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define YDPLAY_BLEND_SSSE3 1
// Eight outputs at a time as 16-bit values: one byte shuffle lays each
// output's two neighbours side by side from the 16 samples at the block's
// start, one multiply-add weighs them. The samples go in offset by -128 (the
// multiply-add takes one signed side) and the offset comes back as 128 x 128:
// (128 - w)(l - 128) + w(r - 128) + 16384 + 64 = 128 l + w (r - l) + 64,
// which shifted by 7 is l + ((r - l) w + 64) >> 7, the plain blend to the
// byte. `a` has 16 bytes of room past its samples.
__attribute__((target("ssse3"))) inline __m128i blendBlockSsse3(const std::uint8_t* a, const BlendTable& t, int x) {
  const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + t.at[x]));
  const __m128i both = _mm_shuffle_epi8(src, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.pairs.data() + x * 2)));
  const __m128i sum = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.weightPairs.data() + x * 2)),
                                        _mm_xor_si128(both, _mm_set1_epi8(static_cast<char>(0x80))));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(16384 + 64)), 7);
}

// Whole blocks from `from` (a multiple of 8) on; the rest plainly.
__attribute__((target("ssse3"))) void blendRowSsse3(const std::uint8_t* __restrict a, const BlendTable& t, int from,
                                                      int tw, std::uint8_t* __restrict d) {
  int x = from;
  for (; x + 8 <= tw; x += 8) {
    if (t.pairs[x * 2] < 0) {
      blendRowPlain(a, t, x, x + 8, d);
      continue;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(blendBlockSsse3(a, t, x), _mm_setzero_si128()));
  }
  blendRowPlain(a, t, x, tw, d);
}

// Two blocks at a time, one in each half of the register.
__attribute__((target("avx2"))) void blendRowAvx2(const std::uint8_t* __restrict a, const BlendTable& t, int tw,
                                                    std::uint8_t* __restrict d) {
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80)), offset = _mm256_set1_epi16(16384 + 64);
  int x = 0;
  for (; x + 16 <= tw; x += 16) {
    if (t.pairs[x * 2] < 0 || t.pairs[x * 2 + 16] < 0) {
      blendRowPlain(a, t, x, x + 16, d);
      continue;
    }
    const __m256i src = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + t.at[x]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + t.at[x + 8])), 1);
    const __m256i both = _mm256_shuffle_epi8(src, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.pairs.data() + x * 2)));
    const __m256i sum = _mm256_maddubs_epi16(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.weightPairs.data() + x * 2)), _mm256_xor_si256(both, bias));
    const __m256i v = _mm256_srli_epi16(_mm256_add_epi16(sum, offset), 7);
    // Each half packs its eight outputs; the two low quarters hold them.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm256_castsi256_si128(packed));
  }
  leaveAvx();
  blendRowSsse3(a, t, x, tw, d);
}
#endif

void blendRow(const std::uint8_t* a, const BlendTable& t, int tw, std::uint8_t* d) {
#ifdef YDPLAY_BLEND_SSSE3
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return blendRowAvx2(a, t, tw, d);
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return blendRowSsse3(a, t, 0, tw, d);
#endif
  blendRowPlain(a, t, 0, tw, d);
}

}  // namespace

// One plane of a shrink's last whole step (a quarter, by 4, or a halving, by
// 2) and the small rest after it, a row of the tw x th result at a time: each
// output row is the step's reduction of the two source rows nearest its
// centre, each output sample the linear blend of the two reduced samples
// nearest its centre. The rest through swscale's bilinear shrink cost more
// than the whole steps before it. `scratch` and `table` are the caller's,
// kept from picture to picture.
class StepRows {
 public:
  StepRows(int by, const std::uint8_t* src, int srcStride, int sw, int sh, int tw, int th,
           std::vector<std::uint8_t>& scratch, BlendTable& table)
      : by_(by), src_(src), stride_(srcStride), sw_(sw), sh_(sh), tw_(tw), th_(th), n_((sw + by - 1) / by),
        scratch_(scratch), table_(table) {
    if (n_ == tw_) return;  // only rows to pick: reduced straight into the output
    // Room for the blender's whole-block reads past the last sample; the
    // row's bytes stay defined from picture to picture.
    if (scratch_.size() < static_cast<std::size_t>(n_) + 16) scratch_.assign(static_cast<std::size_t>(n_) + 16, 0);
    table_.ensure(n_, tw_, sw_, by_);
  }

  // The last source row that output row y reads.
  int lastRowRead(int y) const { return std::min(rowAt(y) + 1, sh_ - 1); }

  // Output row y into `out` (tw samples, with room for whole blocks past them).
  void row(int y, std::uint8_t* out) const {
    const int r = rowAt(y), r1 = std::min(r + 1, sh_ - 1);
    const bool direct = n_ == tw_;
    std::uint8_t* reduced = direct ? out : scratch_.data();
    if (by_ == 4) {
      const int next = y + 1 < th_ ? rowAt(y + 1) : -1;
      quarterRowBest(line(r), line(r1), next < 0 ? nullptr : line(next),
                     next < 0 ? nullptr : line(std::min(next + 1, sh_ - 1)), sw_, reduced);
    } else {
      halveRowBest(line(r), line(r1), sw_, reduced);
    }
    if (!direct) blendRow(reduced, table_, tw_, out);
  }

 private:
  int rowAt(int y) const {
    const double c = (y + 0.5) * sh_ / th_;
    return std::clamp(static_cast<int>(std::floor(c - 0.5)), 0, sh_ - 1);
  }
  const std::uint8_t* line(int y) const { return src_ + static_cast<std::ptrdiff_t>(y) * stride_; }

  int by_;
  const std::uint8_t* src_;
  int stride_, sw_, sh_, tw_, th_, n_;
  std::vector<std::uint8_t>& scratch_;
  BlendTable& table_;
};

// The first whole step of a 4:2:0 shrink, made a row at a time: either the
// last step as well, straight to the target through StepRows, or a whole
// quarter or halving into the picture that the steps after it start from.
// Row by row, so that a picture can be shrunk as its decoder finishes rows.
class FirstStep {
 public:
  // Plans the step from a `source`-sized picture towards `target`; false when
  // whole steps do not lead there. `out` takes the step's result (the target
  // itself when the step lands on it). The planes and the work buffers stay
  // the caller's until the step is made.
  bool plan(const std::uint8_t* const planes[4], const int strides[4], const QSize& source, const QSize& target,
            std::vector<std::uint8_t>& scratch, BlendTable& lumaTable, BlendTable& chromaTable) {
    planes_ = 0;
    if (source == target) return false;
    const auto atLeastTarget = [&](const QSize& s) { return s.width() >= target.width() && s.height() >= target.height(); };
    by_ = atLeastTarget(shrunk(source, 4)) ? 4 : 2;
    next_ = shrunk(source, by_);
    if (!atLeastTarget(next_)) return false;
    direct_ = next_ != target && !atLeastTarget(shrunk(next_, 2));
    const QSize chroma = shrunk(source, 2), targetChroma = shrunk(target, 2);
    for (int p = 0; p < 3; ++p) {
      Plane& pl = plane_[p];
      pl.src = planes[p];
      pl.stride = strides[p];
      const QSize in = p ? chroma : source;
      pl.sw = in.width();
      pl.sh = in.height();
      pl.done = 0;
      pl.step.reset();
      if (direct_) {
        const QSize out = p ? targetChroma : target;
        pl.rows = out.height();
        pl.step.emplace(by_, pl.src, pl.stride, pl.sw, pl.sh, out.width(), out.height(), scratch,
                        p ? chromaTable : lumaTable);
      } else {
        pl.rows = shrunk(in, by_).height();
      }
    }
    planes_ = 3;
    return true;
  }
  // The size the step leaves, and whether it is the target.
  QSize next(const QSize& target) const { return direct_ ? target : next_; }
  bool landed(const QSize& target) const { return direct_ || next_ == target; }
  void setOutput(PlanarPicture* out) { out_ = out; }
  // Makes every row not made yet that reads only rows of the source above
  // `lumaRows` (luma) and `chromaRows` (chroma).
  void rowsUpTo(int lumaRows, int chromaRows) {
    for (int p = 0; p < planes_; ++p) {
      Plane& pl = plane_[p];
      const int ready = p ? chromaRows : lumaRows;
      for (; pl.done < pl.rows && lastRowRead(pl, pl.done) < ready; ++pl.done) makeRow(p, pl.done);
    }
  }
  bool complete() const {
    for (int p = 0; p < planes_; ++p)
      if (plane_[p].done < plane_[p].rows) return false;
    return planes_ == 3;
  }
  static QSize shrunk(const QSize& s, int by) { return QSize((s.width() + by - 1) / by, (s.height() + by - 1) / by); }

 private:
  struct Plane {
    const std::uint8_t* src = nullptr;
    int stride = 0, sw = 0, sh = 0, rows = 0, done = 0;
    std::optional<StepRows> step;
  };
  int lastRowRead(const Plane& pl, int y) const {
    if (pl.step) return pl.step->lastRowRead(y);
    return std::min(by_ == 4 ? 4 * y + 2 : 2 * y + 1, pl.sh - 1);
  }
  // Row y of a whole quarter (the middle two of its four rows, the next
  // output row's fetched meanwhile) or of a whole halving.
  void makeRow(int p, int y) {
    const Plane& pl = plane_[p];
    std::uint8_t* dst = out_->data[p] + static_cast<std::ptrdiff_t>(y) * out_->stride[p];
    if (pl.step) return pl.step->row(y, dst);
    const auto line = [&](int r) { return pl.src + static_cast<std::ptrdiff_t>(std::min(r, pl.sh - 1)) * pl.stride; };
    if (by_ == 4) {
      const bool last = y + 1 == pl.rows;
      quarterRowBest(line(4 * y + 1), line(4 * y + 2), last ? nullptr : line(4 * y + 5), last ? nullptr : line(4 * y + 6),
                     pl.sw, dst);
    } else {
      halveRowBest(line(2 * y), line(2 * y + 1), pl.sw, dst);
    }
  }

  int by_ = 2;
  bool direct_ = false;
  QSize next_;
  int planes_ = 0;
  Plane plane_[3];
  PlanarPicture* out_ = nullptr;
};

namespace {

// BT.601 in 16-bit fixed point: luma scaled by 2^14, chroma by 2^13, so that
// a rounding high multiply of Y << 7 or (C - 128) << 8 gives each term in
// 64ths. `base` is the luma offset in 64ths with the final rounding (+32) in
// it. Limited range stretches 16..235 and 16..240 to 0..255.
struct RgbCoefficients {
  std::int16_t base, y, rv, gu, gv, bu;
};
constexpr RgbCoefficients kLimitedRange{32 - 1192, 19077, 13075, 3209, 6660, 16525};
constexpr RgbCoefficients kFullRange{32, 16384, 11485, 2819, 5850, 14516};

// The vector instructions' integer steps, one sample at a time: the rows of
// every instruction set give the same bytes.
inline int saturate16(int v) { return std::clamp(v, -32768, 32767); }
inline int mulRound(int a, int b) { return (a * b + 0x4000) >> 15; }
inline std::uint32_t toByte(int v64) { return static_cast<std::uint32_t>(std::clamp(saturate16(v64) >> 6, 0, 255)); }

void rgbRowPlain(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int from, int width,
                 const RgbCoefficients& c, std::uint32_t* out) {
  for (int x = from; x < width; ++x) {
    const int luma = mulRound(y[x] << 7, c.y) + c.base;
    const int cb = (u[x >> 1] - 128) * 256, cr = (v[x >> 1] - 128) * 256;
    const int r = luma + mulRound(cr, c.rv);
    const int g = luma - (mulRound(cb, c.gu) + mulRound(cr, c.gv));
    const int b = luma + mulRound(cb, c.bu);
    out[x] = 0xff000000u | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b);
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define YDPLAY_RGB_SIMD 1
// Sixteen pixels a step; the chroma terms are worked out once for the two
// pixels that share them. The last step of a row of 16 or more pixels is
// moved back to end on the row's end, at an even start where a chroma pair
// begins: at most one pixel is left for the plain loop.
__attribute__((target("ssse3"))) void rgbRowSsse3(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                                                    int width, const RgbCoefficients& c, std::uint32_t* out) {
  if (width < 16) return rgbRowPlain(y, u, v, 0, width, c, out);
  const __m128i zero = _mm_setzero_si128(), sign = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i base = _mm_set1_epi16(c.base), ky = _mm_set1_epi16(c.y), krv = _mm_set1_epi16(c.rv),
                kgu = _mm_set1_epi16(c.gu), kgv = _mm_set1_epi16(c.gv), kbu = _mm_set1_epi16(c.bu),
                alpha = _mm_set1_epi8(static_cast<char>(0xff));
  for (int x = 0;; x += 16) {
    const bool last = x + 16 >= width;
    if (last) x = (width - 16) & ~1;
    const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    // (C - 128) << 8: the sample in the high byte, its top bit flipped.
    const __m128i cb = _mm_xor_si128(_mm_unpacklo_epi8(zero, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2))), sign);
    const __m128i cr = _mm_xor_si128(_mm_unpacklo_epi8(zero, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2))), sign);
    const __m128i rv = _mm_mulhrs_epi16(cr, krv);
    const __m128i guv = _mm_add_epi16(_mm_mulhrs_epi16(cb, kgu), _mm_mulhrs_epi16(cr, kgv));
    const __m128i bu = _mm_mulhrs_epi16(cb, kbu);
    __m128i rgb[3][2];
    for (int h = 0; h < 2; ++h) {
      const __m128i yw = _mm_slli_epi16(h ? _mm_unpackhi_epi8(ys, zero) : _mm_unpacklo_epi8(ys, zero), 7);
      const __m128i luma = _mm_add_epi16(_mm_mulhrs_epi16(yw, ky), base);
      const __m128i r1 = h ? _mm_unpackhi_epi16(rv, rv) : _mm_unpacklo_epi16(rv, rv);
      const __m128i g1 = h ? _mm_unpackhi_epi16(guv, guv) : _mm_unpacklo_epi16(guv, guv);
      const __m128i b1 = h ? _mm_unpackhi_epi16(bu, bu) : _mm_unpacklo_epi16(bu, bu);
      rgb[0][h] = _mm_srai_epi16(_mm_adds_epi16(luma, r1), 6);
      rgb[1][h] = _mm_srai_epi16(_mm_subs_epi16(luma, g1), 6);
      rgb[2][h] = _mm_srai_epi16(_mm_adds_epi16(luma, b1), 6);
    }
    const __m128i r = _mm_packus_epi16(rgb[0][0], rgb[0][1]), g = _mm_packus_epi16(rgb[1][0], rgb[1][1]),
                  b = _mm_packus_epi16(rgb[2][0], rgb[2][1]);
    const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
    const __m128i raLow = _mm_unpacklo_epi8(r, alpha), raHigh = _mm_unpackhi_epi8(r, alpha);
    __m128i* d = reinterpret_cast<__m128i*>(out + x);
    _mm_storeu_si128(d, _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
    if (last) return rgbRowPlain(y, u, v, x + 16, width, c, out);  // the odd last pixel, if any
  }
}

// 32 luma samples, sixteen in each half of the register.
__attribute__((target("avx2"))) inline __m256i lumaHalves(const std::uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), 1);
}
// Their 16 chroma samples, eight at the bottom of each half.
__attribute__((target("avx2"))) inline __m256i chromaHalves(const std::uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8)), 1);
}

// The same steps on 32 pixels at a time, sixteen in each half of the
// registers.
__attribute__((target("avx2"))) void rgbRowAvx2(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                                                  int width, const RgbCoefficients& c, std::uint32_t* out) {
  if (width < 32) return rgbRowSsse3(y, u, v, width, c, out);
  const __m256i sign = _mm256_set1_epi16(static_cast<short>(0x8000));
  const __m256i base = _mm256_set1_epi16(c.base), ky = _mm256_set1_epi16(c.y), krv = _mm256_set1_epi16(c.rv),
                kgu = _mm256_set1_epi16(c.gu), kgv = _mm256_set1_epi16(c.gv), kbu = _mm256_set1_epi16(c.bu),
                alpha = _mm256_set1_epi8(static_cast<char>(0xff));
  const __m256i zero = _mm256_setzero_si256();
  for (int x = 0;; x += 32) {
    const bool last = x + 32 >= width;
    if (last) x = (width - 32) & ~1;
    const __m256i ys = lumaHalves(y + x);
    const __m256i cb = _mm256_xor_si256(_mm256_unpacklo_epi8(zero, chromaHalves(u + x / 2)), sign);
    const __m256i cr = _mm256_xor_si256(_mm256_unpacklo_epi8(zero, chromaHalves(v + x / 2)), sign);
    const __m256i rv = _mm256_mulhrs_epi16(cr, krv);
    const __m256i guv = _mm256_add_epi16(_mm256_mulhrs_epi16(cb, kgu), _mm256_mulhrs_epi16(cr, kgv));
    const __m256i bu = _mm256_mulhrs_epi16(cb, kbu);
    __m256i rgb[3][2];
    for (int h = 0; h < 2; ++h) {
      const __m256i yw = _mm256_slli_epi16(h ? _mm256_unpackhi_epi8(ys, zero) : _mm256_unpacklo_epi8(ys, zero), 7);
      const __m256i luma = _mm256_add_epi16(_mm256_mulhrs_epi16(yw, ky), base);
      const __m256i r1 = h ? _mm256_unpackhi_epi16(rv, rv) : _mm256_unpacklo_epi16(rv, rv);
      const __m256i g1 = h ? _mm256_unpackhi_epi16(guv, guv) : _mm256_unpacklo_epi16(guv, guv);
      const __m256i b1 = h ? _mm256_unpackhi_epi16(bu, bu) : _mm256_unpacklo_epi16(bu, bu);
      rgb[0][h] = _mm256_srai_epi16(_mm256_adds_epi16(luma, r1), 6);
      rgb[1][h] = _mm256_srai_epi16(_mm256_subs_epi16(luma, g1), 6);
      rgb[2][h] = _mm256_srai_epi16(_mm256_adds_epi16(luma, b1), 6);
    }
    const __m256i r = _mm256_packus_epi16(rgb[0][0], rgb[0][1]), g = _mm256_packus_epi16(rgb[1][0], rgb[1][1]),
                  b = _mm256_packus_epi16(rgb[2][0], rgb[2][1]);
    const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
    const __m256i raLow = _mm256_unpacklo_epi8(r, alpha), raHigh = _mm256_unpackhi_epi8(r, alpha);
    // Per half: pixels 0..3, 4..7, 8..11, 12..15 of the half.
    const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow), p1 = _mm256_unpackhi_epi16(bgLow, raLow);
    const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh), p3 = _mm256_unpackhi_epi16(bgHigh, raHigh);
    __m256i* d = reinterpret_cast<__m256i*>(out + x);
    _mm256_storeu_si256(d, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(d + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(d + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(d + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    if (last) {
      leaveAvx();
      return rgbRowPlain(y, u, v, x + 32, width, c, out);  // the odd last pixel, if any
    }
  }
}
#endif
}  // namespace

void PictureScaler::rgbRow(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width,
                           bool fullRange, std::uint32_t* out) {
  const RgbCoefficients& c = fullRange ? kFullRange : kLimitedRange;
#ifdef YDPLAY_RGB_SIMD
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return rgbRowAvx2(y, u, v, width, c, out);
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return rgbRowSsse3(y, u, v, width, c, out);
#endif
  rgbRowPlain(y, u, v, 0, width, c, out);
}

SwsContext* ScaleContext::get(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags) {
  const int key[7] = {srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags};
  if (ctx_ && std::equal(key, key + 7, key_)) return ctx_;
  reset();
  ctx_ = sws_getContext(srcW, srcH, static_cast<AVPixelFormat>(srcFormat), dstW, dstH,
                        static_cast<AVPixelFormat>(dstFormat), flags, nullptr, nullptr, nullptr);
  if (!ctx_) return nullptr;
  std::copy(key, key + 7, key_);
  ++made_;
  return ctx_;
}

void ScaleContext::reset() {
  if (ctx_) sws_freeContext(ctx_);
  ctx_ = nullptr;
}

// A picture being shrunk as it is decoded.
struct PictureScaler::Bands {
  QRect source;
  QSize target;  // empty: nothing asked for
  // The picture begun: its planes as the decoder's frame gives them, and the
  // size and format the frame it comes out as must have.
  bool begun = false;
  const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int strides[3] = {0, 0, 0};
  int width = 0, height = 0, format = -1;
  QRect area;    // the part shrunk
  int rows = 0;  // rows of the picture final so far
  std::shared_ptr<PlanarPicture> out;
  FirstStep first;
  void drop() {
    begun = false;
    out.reset();
  }
};

PictureScaler::PictureScaler() = default;
PictureScaler::~PictureScaler() { reset(); }

void PictureScaler::reset() {
  bands_.reset();
  ctx_.reset();
  small_.reset();
  for (auto& h : halves_) h.reset();
  pool_.clear();
  planarPool_.clear();
}

QRect PictureScaler::shownArea(int format, int width, int height, const QRect& area) {
  const QRect whole(0, 0, width, height);
  QRect r = area.isValid() ? area.intersected(whole) : whole;
  if (r.isEmpty()) return whole;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  if (!d || (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL))) return whole;
  if (r == whole) return whole;
  // Start on a whole chroma sample; the end stays where it was asked.
  const int ax = 1 << d->log2_chroma_w, ay = 1 << d->log2_chroma_h;
  const int left = r.left() / ax * ax, top = r.top() / ay * ay;
  return QRect(QPoint(left, top), r.bottomRight());
}

bool PictureScaler::shrinkInTwoSteps(int format) {
  // The formats H.264 and H.265 decoders give for 8-bit 4:2:0 pictures; the
  // small picture keeps the format so that its colour range stays as it was.
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool PictureScaler::fits(const PlanarPicture* p, const QSize& size) {
  return p && p->data[0] && p->size.width() >= size.width() && p->size.height() >= size.height();
}

bool PictureScaler::startShrink(const std::uint8_t* const planes[4], const int strides[4], const QSize& source,
                                const QSize& target, PlanarPicture& result, FirstStep& first) {
  // First whole steps while the picture stays at least the target's size: a
  // quarter (a bilinear sample at the centre of each 4x4 box, which reads
  // half the rows of the decoded picture, the part of the cost that grows
  // with it), then halvings (2x2 box means). A 1080p picture in a 480x270
  // cell needs nothing else; in a smaller one the last whole step goes
  // straight to the cell's size. The two work pictures take turns; the first
  // is the largest. The step that lands on the target writes the result.
  if (!fits(&result, target)) return false;
  for (auto& table : blend_)
    if (!table) table = std::make_unique<BlendTable>();
  if (!first.plan(planes, strides, source, target, row_, *blend_[0], *blend_[1])) return false;
  PlanarPicture* out = &result;
  if (!first.landed(target)) {
    std::unique_ptr<PlanarPicture>& work = halves_[0];
    const QSize next = first.next(target);
    if (!fits(work.get(), next)) work = std::make_unique<PlanarPicture>(next);
    if (!work->data[0]) {
      work.reset();
      return false;
    }
    out = work.get();
  }
  first.setOutput(out);
  return true;
}

bool PictureScaler::endShrink(const FirstStep& first, const QSize& target, PlanarPicture& result) {
  if (!first.complete()) return false;
  if (first.landed(target)) return true;
  const auto atLeastTarget = [&](const QSize& s) { return s.width() >= target.width() && s.height() >= target.height(); };
  const std::uint8_t* in[3] = {halves_[0]->data[0], halves_[0]->data[1], halves_[0]->data[2]};
  int inStride[3] = {halves_[0]->stride[0], halves_[0]->stride[1], halves_[0]->stride[2]};
  QSize size = first.next(target);
  for (int step = 1;; ++step) {
    // Landed on the target: a side of one pixel halves to one pixel again,
    // so a 1 x 1 cell would otherwise take whole steps for ever.
    if (size == target) return true;
    const QSize next = FirstStep::shrunk(size, 2);
    // The steps leave no other way to fall short of the target; a picture
    // that did would be drawn at the wrong size.
    if (!atLeastTarget(next)) return false;
    const QSize chroma = FirstStep::shrunk(size, 2);
    if (next != target && !atLeastTarget(FirstStep::shrunk(next, 2))) {
      // The last whole step and the rest after it, a plane at a time.
      // Each plane is read in one sweep: made a row of all three planes at a
      // time, the shrink of a playing wall's cells cost more, though the
      // small picture (a few hundred kilobytes) stays in the cache.
      const QSize targetChroma = FirstStep::shrunk(target, 2);
      const auto wholePlane = [&](const StepRows& rows, int p, int height) {
        for (int y = 0; y < height; ++y) rows.row(y, result.data[p] + static_cast<std::ptrdiff_t>(y) * result.stride[p]);
      };
      wholePlane(StepRows(2, in[0], inStride[0], size.width(), size.height(), target.width(), target.height(), row_,
                          *blend_[0]),
                 0, target.height());
      for (int p = 1; p < 3; ++p)
        wholePlane(StepRows(2, in[p], inStride[p], chroma.width(), chroma.height(), targetChroma.width(),
                            targetChroma.height(), row_, *blend_[1]),
                   p, targetChroma.height());
      return true;
    }
    PlanarPicture* out = &result;
    if (next != target) {
      std::unique_ptr<PlanarPicture>& work = halves_[step % 2];
      if (!fits(work.get(), next)) work = std::make_unique<PlanarPicture>(next);
      if (!work->data[0]) {
        work.reset();
        return false;
      }
      out = work.get();
    }
    halvePlane(in[0], inStride[0], size.width(), size.height(), out->data[0], out->stride[0]);
    for (int p = 1; p < 3; ++p) halvePlane(in[p], inStride[p], chroma.width(), chroma.height(), out->data[p], out->stride[p]);
    for (int p = 0; p < 3; ++p) {
      in[p] = out->data[p];
      inStride[p] = out->stride[p];
    }
    size = next;
  }
}

bool PictureScaler::shrinkPlanes(const std::uint8_t* const planes[4], const int strides[4], const QSize& source,
                                 const QSize& target, PlanarPicture& result) {
  // The work pictures are about to be written: a picture being shrunk band
  // by band cannot be finished any more.
  dropBands();
  FirstStep first;
  if (!startShrink(planes, strides, source, target, result, first)) return false;
  first.rowsUpTo(INT_MAX, INT_MAX);
  return endShrink(first, target, result);
}

namespace {
// The rows of `part` of a 4:2:0 picture as RGB32, `dst` at part's top left.
// A part that starts on an odd column converts that pixel alone, so that
// every further call starts where a chroma pair does.
void convertPart(const PlanarPicture& p, const QRect& part, bool fullRange, std::uint8_t* dst, int dstStride) {
  const int left = part.left(), width = part.width();
  for (int y = part.top(); y <= part.bottom(); ++y) {
    const std::uint8_t* ys = p.data[0] + static_cast<std::ptrdiff_t>(y) * p.stride[0];
    const std::uint8_t* us = p.data[1] + static_cast<std::ptrdiff_t>(y / 2) * p.stride[1];
    const std::uint8_t* vs = p.data[2] + static_cast<std::ptrdiff_t>(y / 2) * p.stride[2];
    auto* out = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y - part.top()) * dstStride);
    int x = left, n = width;
    if (x & 1) {
      PictureScaler::rgbRow(ys + x, us + x / 2, vs + x / 2, 1, fullRange, out);
      ++x, --n, ++out;
    }
    if (n > 0) PictureScaler::rgbRow(ys + x, us + x / 2, vs + x / 2, n, fullRange, out);
  }
}
}  // namespace

void YuvImage::convert(const QRect& part, std::uint8_t* dst, int dstStride) const {
  if (!planes_ || !dst) return;
  const QRect r = part.intersected(QRect(QPoint(0, 0), size_));
  if (r.isEmpty()) return;
  // Clipping moves the first pixel written along with the part.
  dst += static_cast<std::ptrdiff_t>(r.top() - part.top()) * dstStride + (r.left() - part.left()) * 4;
  convertPart(*planes_, r, fullRange_, dst, dstStride);
}

QImage YuvImage::toImage() const {
  if (!planes_ || size_.isEmpty()) return {};
  QImage img(size_, QImage::Format_RGB32);
  if (img.isNull()) return {};
  convert(QRect(QPoint(0, 0), size_), img.bits(), img.bytesPerLine());
  return img;
}

template <typename T>
std::shared_ptr<T> PictureScaler::take(std::vector<std::shared_ptr<T>>& pool, const QSize& size) {
  // A buffer only the pool holds is free: no image made from it is alive.
  // The count is read without ordering; the fence orders the last holder's
  // reads (on the GUI thread) before this thread writes the buffer again.
  for (auto& b : pool)
    if (b.use_count() == 1 && b->size == size) {
      std::atomic_thread_fence(std::memory_order_acquire);
      return b;
    }
  auto fresh = std::make_shared<T>(size);
  if (!fresh->data[0]) return nullptr;
  made_.fetch_add(1, std::memory_order_relaxed);
  auto spare = std::find_if(pool.begin(), pool.end(), [](const auto& b) { return b.use_count() == 1; });
  if (spare != pool.end())
    *spare = fresh;
  else if (pool.size() < kPoolSize)
    pool.push_back(fresh);
  else
    pool.front() = fresh;  // all in use: the oldest goes when its images do
  return fresh;
}

bool PictureScaler::cut(const AVFrame* f, const QRect& source, Cut& out) {
  return f && cut(f->format, f->width, f->height, f->data, f->linesize, source, out);
}

bool PictureScaler::cut(int format, int width, int height, const std::uint8_t* const data[], const int linesize[],
                        const QRect& source, Cut& out) {
  if (width <= 0 || height <= 0) return false;
  out.area = shownArea(format, width, height, source);
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  if (!d) return false;
  for (int p = 0; p < 4 && data[p]; ++p) {
    int step = 0;
    bool chroma = false;
    for (int c = 0; c < d->nb_components; ++c)
      if (d->comp[c].plane == p && step == 0) {
        step = d->comp[c].step;
        // Planar chroma is subsampled; packed formats and alpha are not.
        chroma = !(d->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2) && d->nb_components >= 3 &&
                 (d->flags & AV_PIX_FMT_FLAG_PLANAR);
      }
    if (step == 0) break;
    const int x = chroma ? out.area.left() >> d->log2_chroma_w : out.area.left();
    const int y = chroma ? out.area.top() >> d->log2_chroma_h : out.area.top();
    out.planes[p] = data[p] + static_cast<std::ptrdiff_t>(y) * linesize[p] + static_cast<std::ptrdiff_t>(x) * step;
    out.strides[p] = linesize[p];
  }
  return true;
}

namespace {
// A picture shrunk to half or less (a cell of a wall) takes the fast bilinear
// path: the full bilinear filter widens with the shrink factor and cost about
// three times as much per picture (a sixth of decoding a 1080p picture for a
// 4x4 wall cell), for a difference not seen at that size.
bool shrinking(const QRect& source, const QSize& target) {
  return target.width() * 2 <= source.width() && target.height() * 2 <= source.height();
}
// Full range by the format, as swscale takes it on the other road.
bool fullRangeOf(int format) { return format == AV_PIX_FMT_YUVJ420P; }
}  // namespace

YuvImage PictureScaler::shrinkPlanar(const AVFrame* f, const QRect& source, const QSize& target) {
  Cut c;
  if (target.isEmpty() || !cut(f, source, c) || !shrinking(c.area, target) || !shrinkInTwoSteps(f->format))
    return {};
  std::shared_ptr<PlanarPicture> out = take(planarPool_, target);
  if (!out || !shrinkPlanes(c.planes, c.strides, c.area.size(), target, *out)) return {};
  return YuvImage(std::move(out), target, fullRangeOf(f->format));
}

void PictureScaler::dropBands() {
  if (bands_) bands_->drop();
}

void PictureScaler::expectBands(const QRect& source, const QSize& target) {
  if (!bands_) {
    if (target.isEmpty()) return;
    bands_ = std::make_unique<Bands>();
  }
  Bands& b = *bands_;
  if (b.source != source || b.target != target) b.drop();
  b.source = source;
  b.target = target;
}

void PictureScaler::band(const AVFrame* pic, int y, int height) {
  if (!bands_ || bands_->target.isEmpty() || !pic || height <= 0) return;
  Bands& b = *bands_;
  // Bands come top to bottom: the first of a picture starts at row 0 (the
  // second field of a frame starts there again, and then rows of both
  // fields are final).
  if (y == 0) {
    b.drop();
    // The frame comes out cut to its picture: the coded rows below it (1088
    // of them for 1080) are not shown. A cut at the top or left moves the
    // planes; such a picture is shrunk whole when it comes out.
    if (pic->crop_top || pic->crop_left || pic->crop_right > std::size_t(pic->width) ||
        pic->crop_bottom > std::size_t(pic->height) || !shrinkInTwoSteps(pic->format))
      return;
    const int w = pic->width - static_cast<int>(pic->crop_right), h = pic->height - static_cast<int>(pic->crop_bottom);
    Cut c;
    if (!cut(pic->format, w, h, pic->data, pic->linesize, b.source, c) || !shrinking(c.area, b.target)) return;
    b.out = take(planarPool_, b.target);
    if (!b.out || !startShrink(c.planes, c.strides, c.area.size(), b.target, *b.out, b.first)) {
      b.out.reset();
      return;
    }
    for (int p = 0; p < 3; ++p) {
      b.planes[p] = pic->data[p];
      b.strides[p] = pic->linesize[p];
    }
    b.width = w;
    b.height = h;
    b.format = pic->format;
    b.area = c.area;
    b.rows = 0;
    b.begun = true;
  }
  if (!b.begun) return;
  // A band of another picture, one that leaves rows out, or one that goes
  // back over rows reported already (a slice that deblocks across its top
  // edge changes the last rows the slice above it reported; a picture decoded
  // into the last one's buffer with its first rows lost): the picture is
  // shrunk whole when it comes out.
  if (pic->data[0] != b.planes[0] || y != b.rows) {
    b.drop();
    return;
  }
  b.rows = std::max(b.rows, std::min(y + height, b.height));
  // Rows of the part, luma and chroma, final so far.
  b.first.rowsUpTo(b.rows - b.area.top(), b.rows / 2 - b.area.top() / 2);
}

YuvImage PictureScaler::takeBands(const AVFrame* f, const QRect& source, const QSize& target) {
  if (!bands_ || !bands_->begun || !f) return {};
  Bands& b = *bands_;
  const bool same = f->data[0] == b.planes[0] && f->data[1] == b.planes[1] && f->data[2] == b.planes[2] &&
                    f->linesize[0] == b.strides[0] && f->linesize[1] == b.strides[1] &&
                    f->linesize[2] == b.strides[2] && f->width == b.width && f->height == b.height &&
                    f->format == b.format && source == b.source && target == b.target;
  // Concealed errors change rows after their bands were reported.
  const bool sound = !f->interlaced_frame && !f->decode_error_flags && !(f->flags & AV_FRAME_FLAG_CORRUPT);
  std::shared_ptr<PlanarPicture> out = std::move(b.out);
  const bool whole = same && sound && b.rows >= b.height;
  FirstStep& first = b.first;
  b.begun = false;
  if (!whole) return {};
  first.rowsUpTo(INT_MAX, INT_MAX);
  if (!endShrink(first, target, *out)) return {};
  banded_.fetch_add(1, std::memory_order_relaxed);
  return YuvImage(std::move(out), target, fullRangeOf(f->format));
}

QImage PictureScaler::scale(const AVFrame* f, const QRect& source, const QSize& target) {
  Cut c;
  if (target.isEmpty() || !cut(f, source, c)) return {};
  std::shared_ptr<Buffer> buf = take(pool_, target);
  if (!buf) return {};
  if (shrinking(c.area, target) && shrinkInTwoSteps(f->format)) {
    // Shrinking within the picture's own format and converting the small
    // rows to RGB costs about two thirds of swscale doing both in one pass:
    // that road filters its chroma at the output's full resolution. Whole
    // quarters and halvings first cost a third of the bilinear shrink they
    // replace.
    if (!fits(small_.get(), target)) small_ = std::make_unique<PlanarPicture>(target);
    if (!small_->data[0]) {
      small_.reset();
      return {};
    }
    if (!shrinkPlanes(c.planes, c.strides, c.area.size(), target, *small_)) return {};
    convertPart(*small_, QRect(QPoint(0, 0), target), fullRangeOf(f->format), buf->data[0], buf->stride);
  } else {
    std::uint8_t* dst[4] = {buf->data[0], nullptr, nullptr, nullptr};
    int dstStride[4] = {buf->stride, 0, 0, 0};
    SwsContext* ctx = ctx_.get(c.area.width(), c.area.height(), f->format, target.width(), target.height(),
                               AV_PIX_FMT_BGRA, shrinking(c.area, target) ? SWS_FAST_BILINEAR : SWS_BILINEAR);
    if (!ctx) return {};
    sws_scale(ctx, c.planes, c.strides, 0, c.area.height(), dst, dstStride);
  }
  // The image reads the buffer in place and keeps it alive while any copy of
  // it is.
  auto* keep = new std::shared_ptr<Buffer>(buf);
  return QImage(
      buf->data[0], target.width(), target.height(), buf->stride, QImage::Format_RGB32,
      [](void* p) { delete static_cast<std::shared_ptr<Buffer>*>(p); }, keep);
}

}  // namespace ydplay
