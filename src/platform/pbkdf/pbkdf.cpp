#include "pbkdf.h"

// The SHA block functions are only in OpenSSL's low-level interface, which
// OpenSSL 3 marks as deprecated; the EVP interface has no way to start from
// a saved state, which is what makes the iterations cheap.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define ZEZ_PBKDF_SHA_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// What the derivation needs of a hash: its context, digest and block sizes,
// its functions, and its state words as the digest's bytes.
struct Sha256 {
    using Ctx = SHA256_CTX;
    static constexpr size_t kDigest = SHA256_DIGEST_LENGTH; // 32
    static constexpr size_t kBlock = SHA256_CBLOCK;         // 64
    static void init(Ctx *c) { SHA256_Init(c); }
    static void update(Ctx *c, const void *d, size_t n) { SHA256_Update(c, d, n); }
    static void final(unsigned char *out, Ctx *c) { SHA256_Final(out, c); }
    static void transform(Ctx *c, const unsigned char *block) { SHA256_Transform(c, block); }
    static void hash(const unsigned char *d, size_t n, unsigned char *out) { SHA256(d, n, out); }
    static SHA_LONG word(const Ctx &c, int i) { return c.h[i]; }
};

struct Sha1 {
    using Ctx = SHA_CTX;
    static constexpr size_t kDigest = SHA_DIGEST_LENGTH; // 20
    static constexpr size_t kBlock = SHA_CBLOCK;         // 64
    static void init(Ctx *c) { SHA1_Init(c); }
    static void update(Ctx *c, const void *d, size_t n) { SHA1_Update(c, d, n); }
    static void final(unsigned char *out, Ctx *c) { SHA1_Final(out, c); }
    static void transform(Ctx *c, const unsigned char *block) { SHA1_Transform(c, block); }
    static void hash(const unsigned char *d, size_t n, unsigned char *out) { SHA1(d, n, out); }
    static SHA_LONG word(const Ctx &c, int i)
    {
        const SHA_LONG h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
        return h[i];
    }
};

template <class H>
void stateBytes(const typename H::Ctx &c, unsigned char *out)
{
    for (int i = 0; i < int(H::kDigest / 4); ++i) {
        const SHA_LONG w = H::word(c, i);
        out[4 * i] = static_cast<unsigned char>(w >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(w >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(w >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(w);
    }
}

// U1 of block `index` (from 1): HMAC(P, S || INT(index)).
template <class H>
void firstU(const typename H::Ctx &inner, const typename H::Ctx &outer, const unsigned char *salt, size_t saltLen,
            unsigned index, unsigned char *u)
{
    typename H::Ctx c = inner;
    H::update(&c, salt, saltLen);
    const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                 static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    H::update(&c, be, sizeof be);
    H::final(u, &c);
    c = outer;
    H::update(&c, u, H::kDigest);
    H::final(u, &c);
    OPENSSL_cleanse(&c, sizeof c);
}

// Block `index` (from 1) of the output: U1 = HMAC(P, S || INT(index)),
// Ui = HMAC(P, Ui-1), T = U1 ^ ... ^ Uc. After U1 every HMAC input is one
// digest, so each of its two hashes is a single block function call from
// the state that already absorbed the padded key (OpenSSL's generic HMAC
// copies and sets up its contexts for every one of them, four times slower).
template <class H>
void deriveBlock(const typename H::Ctx &inner, const typename H::Ctx &outer, const unsigned char *salt,
                 size_t saltLen, int iterations, unsigned index, unsigned char *t)
{
    constexpr size_t kDigest = H::kDigest, kBlock = H::kBlock;
    unsigned char u[kDigest];
    firstU<H>(inner, outer, salt, saltLen, index, u);
    std::memcpy(t, u, kDigest);
    typename H::Ctx c;
    // One digest after the 64 bytes of the padded key, as both hashes pad
    // it: the end mark and the length in bits, (64 + digest) * 8.
    unsigned char block[kBlock] = {};
    block[kDigest] = 0x80;
    block[kBlock - 2] = static_cast<unsigned char>(((kBlock + kDigest) * 8) >> 8);
    block[kBlock - 1] = static_cast<unsigned char>((kBlock + kDigest) * 8);
    for (int i = 1; i < iterations; ++i) {
        std::memcpy(block, u, kDigest);
        c = inner;
        H::transform(&c, block);
        stateBytes<H>(c, block);
        c = outer;
        H::transform(&c, block);
        stateBytes<H>(c, u);
        for (size_t j = 0; j < kDigest; ++j)
            t[j] ^= u[j];
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(&c, sizeof c);
}

#ifdef ZEZ_PBKDF_SHA_X86
// The processor's SHA-1 instructions. A digest's five words sit in two
// registers as the instructions take them: A, B, C, D from the highest lane
// down, and E in the highest lane of the second with zeros below. After the
// first U every HMAC input is one digest, whose big-endian words are those
// state words themselves, so an iteration runs from register to register.
bool haveShaInstructions()
{
    static const bool have = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29)) != 0;
    }();
    return have;
}

struct ShaState {
    __m128i abcd, e;
};

template <int F>
__attribute__((target("sha"), always_inline)) inline void shaRounds(__m128i &abcd, __m128i &prev, __m128i e)
{
    prev = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
}

// One compression of the block whose sixteen words are `m` (four a
// register, the first word in the highest lane) into `s`.
__attribute__((target("sha"), always_inline)) inline void shaCompress(ShaState &s, const __m128i (&m)[4])
{
    __m128i w[20] = {m[0], m[1], m[2], m[3]};
    for (int g = 4; g < 20; ++g)
        w[g] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w[g - 4], w[g - 3]), w[g - 2]), w[g - 1]);
    __m128i abcd = s.abcd, prev;
    shaRounds<0>(abcd, prev, _mm_add_epi32(s.e, w[0]));
    for (int g = 1; g < 5; ++g)
        shaRounds<0>(abcd, prev, _mm_sha1nexte_epu32(prev, w[g]));
    for (int g = 5; g < 10; ++g)
        shaRounds<1>(abcd, prev, _mm_sha1nexte_epu32(prev, w[g]));
    for (int g = 10; g < 15; ++g)
        shaRounds<2>(abcd, prev, _mm_sha1nexte_epu32(prev, w[g]));
    for (int g = 15; g < 20; ++g)
        shaRounds<3>(abcd, prev, _mm_sha1nexte_epu32(prev, w[g]));
    s.e = _mm_sha1nexte_epu32(prev, s.e);
    s.abcd = _mm_add_epi32(abcd, s.abcd);
}

ShaState shaState(const SHA_CTX &c)
{
    return {_mm_set_epi32(int(c.h0), int(c.h1), int(c.h2), int(c.h3)), _mm_set_epi32(int(c.h4), 0, 0, 0)};
}

ShaState shaDigest(const unsigned char *d)
{
    auto be = [d](int i) {
        return int(unsigned(d[4 * i]) << 24 | unsigned(d[4 * i + 1]) << 16 | unsigned(d[4 * i + 2]) << 8 |
                   unsigned(d[4 * i + 3]));
    };
    return {_mm_set_epi32(be(0), be(1), be(2), be(3)), _mm_set_epi32(be(4), 0, 0, 0)};
}

void shaBytes(const ShaState &s, unsigned char *out)
{
    alignas(16) unsigned w[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(w), s.abcd);
    _mm_store_si128(reinterpret_cast<__m128i *>(w + 4), s.e);
    const unsigned words[5] = {w[3], w[2], w[1], w[0], w[7]};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<unsigned char>(words[i] >> (24 - 8 * k));
    OPENSSL_cleanse(w, sizeof w);
}

// `Chains` blocks at once (indexes from `first`), each into its 20 bytes of
// `t`: their iterations do not depend on each other, so the processor runs
// the chains' instructions side by side on one core.
template <int Chains>
__attribute__((target("sha"))) void shaBlocks(const SHA_CTX &inner, const SHA_CTX &outer, const unsigned char *salt,
                                              size_t saltLen, int iterations, unsigned first, unsigned char *t)
{
    const ShaState in = shaState(inner), out = shaState(outer);
    // The rest of the block after the digest: the end mark and the length
    // in bits, (64 + 20) * 8.
    const __m128i mark = _mm_set_epi32(0, int(0x80000000u), 0, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i length = _mm_set_epi32(0, 0, 0, (64 + 20) * 8);
    ShaState u[Chains], sum[Chains];
    for (int k = 0; k < Chains; ++k) {
        unsigned char d[SHA_DIGEST_LENGTH];
        firstU<Sha1>(inner, outer, salt, saltLen, first + unsigned(k), d);
        u[k] = sum[k] = shaDigest(d);
        OPENSSL_cleanse(d, sizeof d);
    }
    for (int i = 1; i < iterations; ++i) {
        // Unrolled, so the chains' instructions meet in one stretch.
#pragma GCC unroll 2
        for (int k = 0; k < Chains; ++k) {
            ShaState s = in;
            shaCompress(s, {u[k].abcd, _mm_or_si128(u[k].e, mark), zero, length});
            u[k] = out;
            shaCompress(u[k], {s.abcd, _mm_or_si128(s.e, mark), zero, length});
            sum[k].abcd = _mm_xor_si128(sum[k].abcd, u[k].abcd);
            sum[k].e = _mm_xor_si128(sum[k].e, u[k].e);
        }
    }
    for (int k = 0; k < Chains; ++k)
        shaBytes(sum[k], t + size_t(k) * SHA_DIGEST_LENGTH);
}
#endif

// How the blocks of one derivation run: one after another, on threads side
// by side, or (SHA-1 only) on the processor's SHA instructions where it has
// them, two blocks at once on one thread, else side by side.
enum class Blocks { InTurn, SideBySide, Fastest };

template <class H>
bool derive(const unsigned char *password, size_t passwordLen, const unsigned char *salt, size_t saltLen,
            int iterations, unsigned char *out, size_t outLen, Blocks mode)
{
    constexpr size_t kDigest = H::kDigest, kBlock = H::kBlock;
    if (!out || outLen == 0)
        return false;
    std::memset(out, 0, outLen);
    if (iterations < 1)
        return false;
    static const unsigned char empty = 0;
    if (!password)
        password = &empty, passwordLen = 0;
    if (!salt)
        salt = &empty, saltLen = 0;
    // HMAC's key: a password longer than a block is hashed first.
    unsigned char key[kBlock] = {};
    if (passwordLen > kBlock)
        H::hash(password, passwordLen, key);
    else
        std::memcpy(key, password, passwordLen);
    unsigned char pad[kBlock];
    typename H::Ctx inner, outer;
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    H::init(&inner);
    H::update(&inner, pad, kBlock);
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    H::init(&outer);
    H::update(&outer, pad, kBlock);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);

    const size_t blocks = (outLen + kDigest - 1) / kDigest;
    std::vector<unsigned char> t(blocks * kDigest);
    std::vector<std::thread> others;
    bool started = false;
#ifdef ZEZ_PBKDF_SHA_X86
    if constexpr (std::is_same_v<H, Sha1>) {
        if (mode == Blocks::Fastest && haveShaInstructions()) {
            // Two blocks a thread, the threads side by side.
            const auto pairOrOne = [&](size_t b) { return b + 2 <= blocks ? &shaBlocks<2> : &shaBlocks<1>; };
            for (size_t b = 2; b < blocks; b += 2)
                others.emplace_back(pairOrOne(b), std::cref(inner), std::cref(outer), salt, saltLen, iterations,
                                    unsigned(b + 1), &t[b * kDigest]);
            pairOrOne(0)(inner, outer, salt, saltLen, iterations, 1, t.data());
            started = true;
        }
    }
#endif
    if (!started) {
        // The blocks do not depend on each other: all but the first may run
        // beside it.
        for (size_t b = 1; b < blocks; ++b) {
            if (mode != Blocks::InTurn)
                others.emplace_back(deriveBlock<H>, std::cref(inner), std::cref(outer), salt, saltLen, iterations,
                                    unsigned(b + 1), &t[b * kDigest]);
            else
                deriveBlock<H>(inner, outer, salt, saltLen, iterations, unsigned(b + 1), &t[b * kDigest]);
        }
        deriveBlock<H>(inner, outer, salt, saltLen, iterations, 1, t.data());
    }
    for (std::thread &th : others)
        th.join();
    std::memcpy(out, t.data(), outLen);
    OPENSSL_cleanse(t.data(), t.size());
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    return true;
}

} // namespace

bool pbkdfDerive(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                 size_t saltLen, int iterations, unsigned char *out, size_t outLen)
{
    return derive<Sha256>(password, passwordLen, salt, saltLen, iterations, out, outLen, Blocks::InTurn);
}

bool pbkdfDeriveSha1(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                     size_t saltLen, int iterations, unsigned char *out, size_t outLen)
{
    return derive<Sha1>(password, passwordLen, salt, saltLen, iterations, out, outLen, Blocks::Fastest);
}

bool pbkdfDeriveSha1WithoutShaInstructions(const unsigned char *password, size_t passwordLen,
                                           const unsigned char *salt, size_t saltLen, int iterations,
                                           unsigned char *out, size_t outLen)
{
    return derive<Sha1>(password, passwordLen, salt, saltLen, iterations, out, outLen, Blocks::SideBySide);
}

bool pbkdfHasShaInstructions()
{
#ifdef ZEZ_PBKDF_SHA_X86
    return haveShaInstructions();
#else
    return false;
#endif
}
