#include "pbkdf.h"

// The SHA-256 block function is only in OpenSSL's low-level interface, which
// OpenSSL 3 marks as deprecated; the EVP interface has no way to start from
// a saved state, which is what makes the iterations cheap.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>

namespace {

constexpr size_t kDigest = SHA256_DIGEST_LENGTH; // 32
constexpr size_t kBlock = SHA256_CBLOCK;         // 64

void stateBytes(const SHA256_CTX &c, unsigned char *out)
{
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<unsigned char>(c.h[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(c.h[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(c.h[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(c.h[i]);
    }
}

// Block `index` (from 1) of the output: U1 = HMAC(P, S || INT(index)),
// Ui = HMAC(P, Ui-1), T = U1 ^ ... ^ Uc. After U1 every HMAC input is one
// digest, so each of its two hashes is a single block function call from
// the state that already absorbed the padded key (OpenSSL's generic HMAC
// copies and sets up its contexts for every one of them, four times slower).
void deriveBlock(const SHA256_CTX &inner, const SHA256_CTX &outer, const unsigned char *salt, size_t saltLen,
                 int iterations, unsigned index, unsigned char *t)
{
    unsigned char u[kDigest];
    SHA256_CTX c = inner;
    SHA256_Update(&c, salt, saltLen);
    const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                 static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    SHA256_Update(&c, be, sizeof be);
    SHA256_Final(u, &c);
    c = outer;
    SHA256_Update(&c, u, kDigest);
    SHA256_Final(u, &c);
    std::memcpy(t, u, kDigest);
    // One digest after the 64 bytes of the padded key, as SHA-256 pads it:
    // the end mark and the length in bits, (64 + 32) * 8.
    unsigned char block[kBlock] = {};
    block[kDigest] = 0x80;
    block[kBlock - 2] = static_cast<unsigned char>(((kBlock + kDigest) * 8) >> 8);
    block[kBlock - 1] = static_cast<unsigned char>((kBlock + kDigest) * 8);
    for (int i = 1; i < iterations; ++i) {
        std::memcpy(block, u, kDigest);
        c = inner;
        SHA256_Transform(&c, block);
        stateBytes(c, block);
        c = outer;
        SHA256_Transform(&c, block);
        stateBytes(c, u);
        for (size_t j = 0; j < kDigest; ++j)
            t[j] ^= u[j];
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(&c, sizeof c);
}

} // namespace

bool pbkdfDerive(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                 size_t saltLen, int iterations, unsigned char *out, size_t outLen)
{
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
        SHA256(password, passwordLen, key);
    else
        std::memcpy(key, password, passwordLen);
    unsigned char pad[kBlock];
    SHA256_CTX inner, outer;
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA256_Init(&inner);
    SHA256_Update(&inner, pad, kBlock);
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA256_Init(&outer);
    SHA256_Update(&outer, pad, kBlock);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    unsigned char t[kDigest];
    for (size_t done = 0, index = 1; done < outLen; done += kDigest, ++index) {
        deriveBlock(inner, outer, salt, saltLen, iterations, unsigned(index), t);
        std::memcpy(out + done, t, outLen - done < kDigest ? outLen - done : kDigest);
    }
    OPENSSL_cleanse(t, sizeof t);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    return true;
}
