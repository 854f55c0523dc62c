// Both derivations give OpenSSL's bytes for the same password, salt, count
// and length: passwords shorter than, as long as and longer than a block,
// empty and missing salts, lengths that end inside a block and that need
// several (an odd count of blocks as well, which the SHA instructions derive
// two at a time), and the counts the program uses (120000 for account
// passwords, 64000 for the databases' keys). SHA-1 is held to them both on
// the processor's SHA instructions, where it has them, and without.
#include "pbkdf.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <vector>

namespace {

using Derive = bool (*)(const unsigned char *, size_t, const unsigned char *, size_t, int, unsigned char *, size_t);

struct DeriveCase {
    QByteArray password, salt;
    int iterations;
    size_t length;
};

std::vector<unsigned char> reference(const EVP_MD *md, const DeriveCase &c)
{
    std::vector<unsigned char> out(c.length);
    PKCS5_PBKDF2_HMAC(c.password.constData(), c.password.size(),
                      reinterpret_cast<const unsigned char *>(c.salt.constData()), c.salt.size(), c.iterations, md,
                      int(c.length), out.data());
    return out;
}

} // namespace

TEST(PbkdfDerive, GivesTheReferenceBytes)
{
    const QByteArray salt16("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0\xd0\xe0\xf0\x00", 16);
    const DeriveCase cases[] = {
        {"password", "salt", 1, 32},           {"password", "salt", 2, 20},
        {"password", "salt", 4096, 25},        {QByteArray(), salt16, 3, 32},
        {QByteArray(64, 'b'), salt16, 9, 33},  {QByteArray(65, 'c'), salt16, 9, 64},
        {QByteArray(200, 'd'), salt16, 9, 65}, {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 5, 16},
        {"Admin123!", salt16, 120000, 32},     {"a key", salt16, 64000, 32},
        {"k", QByteArray(100, 's'), 4, 1},     {"a key", QByteArray(), 5, 41},
    };
    const struct {
        const char *name;
        Derive derive;
        const EVP_MD *md;
    } hashes[] = {{"SHA-256", pbkdfDerive, EVP_sha256()},
                  {"SHA-1", pbkdfDeriveSha1, EVP_sha1()},
                  {"SHA-1 without SHA instructions", pbkdfDeriveSha1WithoutShaInstructions, EVP_sha1()}};
    if (!pbkdfHasShaInstructions())
        std::printf("this processor has no SHA instructions: SHA-1 is derived without them both ways\n");
    for (const auto &h : hashes) {
        for (const DeriveCase &c : cases) {
            std::vector<unsigned char> mine(c.length, 0xee);
            ASSERT_TRUE(h.derive(reinterpret_cast<const unsigned char *>(c.password.constData()),
                                 size_t(c.password.size()), reinterpret_cast<const unsigned char *>(c.salt.constData()),
                                 size_t(c.salt.size()), c.iterations, mine.data(), mine.size()));
            EXPECT_EQ(mine, reference(h.md, c)) << h.name << ": " << c.password.size() << " byte password, "
                                                << c.salt.size() << " byte salt, " << c.iterations
                                                << " iterations, " << c.length << " bytes";
        }
        // Unusable arguments: false, and the output zero-filled.
        unsigned char out[4] = {1, 2, 3, 4};
        EXPECT_FALSE(h.derive(nullptr, 0, nullptr, 0, 0, out, sizeof out)) << h.name;
        EXPECT_EQ(std::vector<unsigned char>(out, out + 4), std::vector<unsigned char>(4, 0)) << h.name;
        EXPECT_FALSE(h.derive(nullptr, 0, nullptr, 0, 1, nullptr, 4)) << h.name;
    }
}
