#include "pbkdf.h"

// The SHA block functions are only in OpenSSL's low-level interface, which
// OpenSSL 3 marks as deprecated; the EVP interface has no way to start from
// a saved state, which is what makes the iterations cheap.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>
#include <thread>
#include <vector>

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
    typename H::Ctx c = inner;
    H::update(&c, salt, saltLen);
    const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                 static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    H::update(&c, be, sizeof be);
    H::final(u, &c);
    c = outer;
    H::update(&c, u, kDigest);
    H::final(u, &c);
    std::memcpy(t, u, kDigest);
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

template <class H>
bool derive(const unsigned char *password, size_t passwordLen, const unsigned char *salt, size_t saltLen,
            int iterations, unsigned char *out, size_t outLen, bool blocksSideBySide)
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
    // The blocks do not depend on each other: all but the first may run
    // beside it.
    std::vector<std::thread> others;
    for (size_t b = 1; b < blocks; ++b) {
        if (blocksSideBySide)
            others.emplace_back(deriveBlock<H>, std::cref(inner), std::cref(outer), salt, saltLen, iterations,
                                unsigned(b + 1), &t[b * kDigest]);
        else
            deriveBlock<H>(inner, outer, salt, saltLen, iterations, unsigned(b + 1), &t[b * kDigest]);
    }
    deriveBlock<H>(inner, outer, salt, saltLen, iterations, 1, t.data());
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
    return derive<Sha256>(password, passwordLen, salt, saltLen, iterations, out, outLen, false);
}

bool pbkdfDeriveSha1(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                     size_t saltLen, int iterations, unsigned char *out, size_t outLen)
{
    return derive<Sha1>(password, passwordLen, salt, saltLen, iterations, out, outLen, true);
}
