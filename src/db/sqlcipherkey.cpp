#include "sqlcipherkey.h"

#include <QFile>

// The SHA-1 block function is only in OpenSSL's low-level interface, which
// OpenSSL 3 marks as deprecated; the EVP interface has no way to start from
// a saved state, which is what makes the iterations cheap.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>
#include <thread>
#include <vector>

namespace sqlcipherkey {

namespace {

constexpr size_t kDigest = SHA_DIGEST_LENGTH; // 20
constexpr size_t kBlock = SHA_CBLOCK;         // 64

void stateBytes(const SHA_CTX &c, unsigned char *out)
{
    const SHA_LONG h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<unsigned char>(h[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(h[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(h[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(h[i]);
    }
}

// Block `index` (from 1) of the output: U1 = HMAC(P, S || INT(index)),
// Ui = HMAC(P, Ui-1), T = U1 ^ ... ^ Uc. After U1 every HMAC input is one
// digest, so each of its two hashes is a single block function call from
// the state that already absorbed the padded key.
void deriveBlock(const SHA_CTX &inner, const SHA_CTX &outer, const unsigned char *salt, size_t saltLen,
                 int iterations, unsigned index, unsigned char *t)
{
    unsigned char u[kDigest];
    SHA_CTX c = inner;
    SHA1_Update(&c, salt, saltLen);
    const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                 static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    SHA1_Update(&c, be, sizeof be);
    SHA1_Final(u, &c);
    c = outer;
    SHA1_Update(&c, u, kDigest);
    SHA1_Final(u, &c);
    std::memcpy(t, u, kDigest);
    // One digest after the 64 bytes of the padded key, as SHA-1 pads it:
    // the end mark and the length in bits, (64 + 20) * 8.
    unsigned char block[kBlock] = {};
    block[kDigest] = 0x80;
    block[kBlock - 2] = static_cast<unsigned char>(((kBlock + kDigest) * 8) >> 8);
    block[kBlock - 1] = static_cast<unsigned char>((kBlock + kDigest) * 8);
    for (int i = 1; i < iterations; ++i) {
        std::memcpy(block, u, kDigest);
        c = inner;
        SHA1_Transform(&c, block);
        stateBytes(c, block);
        c = outer;
        SHA1_Transform(&c, block);
        stateBytes(c, u);
        for (size_t j = 0; j < kDigest; ++j)
            t[j] ^= u[j];
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(&c, sizeof c);
}

} // namespace

bool pbkdf2HmacSha1(const QByteArray &password, const unsigned char *salt, size_t saltLen, int iterations,
                    unsigned char *out, size_t outLen)
{
    if (!out || outLen == 0)
        return false;
    std::memset(out, 0, outLen);
    if (iterations < 1)
        return false;
    static const unsigned char none = 0;
    if (!salt)
        salt = &none;
    // HMAC's key: a password longer than a block is hashed first.
    unsigned char key[kBlock] = {};
    if (size_t(password.size()) > kBlock)
        SHA1(reinterpret_cast<const unsigned char *>(password.constData()), size_t(password.size()), key);
    else
        std::memcpy(key, password.constData(), size_t(password.size()));
    unsigned char pad[kBlock];
    SHA_CTX inner, outer;
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, kBlock);
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, kBlock);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);

    const size_t blocks = (outLen + kDigest - 1) / kDigest;
    std::vector<unsigned char> t(blocks * kDigest);
    // The blocks do not depend on each other: all but the first run beside it.
    std::vector<std::thread> others;
    others.reserve(blocks - 1);
    for (size_t b = 1; b < blocks; ++b)
        others.emplace_back(deriveBlock, std::cref(inner), std::cref(outer), salt, saltLen, iterations,
                            unsigned(b + 1), &t[b * kDigest]);
    deriveBlock(inner, outer, salt, saltLen, iterations, 1, t.data());
    for (std::thread &th : others)
        th.join();
    std::memcpy(out, t.data(), outLen);
    OPENSSL_cleanse(t.data(), t.size());
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    return true;
}

QByteArray rawKeyForFile(const QString &path, const QByteArray &passphrase, int iterations, int pageSize)
{
    QFile f(path);
    if (passphrase.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() < pageSize)
        return {};
    const QByteArray salt = f.read(kSaltSize);
    if (salt.size() != kSaltSize || salt.startsWith(QByteArrayLiteral("SQLite format 3")))
        return {};
    unsigned char key[kKeySize];
    if (!pbkdf2HmacSha1(passphrase, reinterpret_cast<const unsigned char *>(salt.constData()), kSaltSize, iterations,
                        key, sizeof key))
        return {};
    static const char digits[] = "0123456789ABCDEF";
    QByteArray raw(3 + 2 * kKeySize, Qt::Uninitialized);
    raw[0] = 'x';
    raw[1] = '\'';
    for (int i = 0; i < kKeySize; ++i) {
        raw[2 + 2 * i] = digits[key[i] >> 4];
        raw[3 + 2 * i] = digits[key[i] & 0xf];
    }
    raw[raw.size() - 1] = '\'';
    OPENSSL_cleanse(key, sizeof key);
    return raw;
}

void wipe(QByteArray &secret)
{
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace sqlcipherkey
