/*
 * Tests a key exchange and the sealing built on it: one context seals for another's public key,
 * and the addressee opens with its own context and the sender's public key. make() gives a test
 * new contexts, each with its own key pair, and Ctx destroys them. The tests cover the binary and
 * the Base64 form of keys and sealed data, input that must be refused, and the info text, which is
 * set outside any context and so has to be put back after a change. The symmetric test takes its
 * key and nonce from the caller instead.
 */
#include "x25519.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
// Makes unique_ptr release a context through destroyX25519 instead of delete, also when a failed
// ASSERT leaves the test early.
struct CtxFree {
    void operator()(X25519Context *c) const { destroyX25519(c); }
};
using Ctx = std::unique_ptr<X25519Context, CtxFree>;
Ctx make()
{
    return Ctx(createX25519());
}
} // namespace

TEST(KeyExchange, PublicKeyForms)
{
    Ctx a = make();
    ASSERT_TRUE(a);
    const std::string raw = getPublicKey(a.get(), false);
    // One leading byte, checked below, and the 32 bytes of an X25519 public key.
    ASSERT_EQ(raw.size(), 33u);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0xB0);
    std::string decoded;
    ASSERT_TRUE(base64_decode(a.get(), getPublicKey(a.get(), true), decoded));
    EXPECT_EQ(decoded, raw);
    // The temporary context lives until the end of the whole expression, so the pointer from get()
    // is still valid during the call.
    EXPECT_NE(getPublicKey(make().get(), false), raw) << "each context has its own pair";
}

// A device seals for our key; we open with its key, in whichever form the key
// and the sealed data travel.
TEST(KeyExchange, SealedDataOpensOnlyForItsAddressee)
{
    Ctx client = make(), device = make(), stranger = make();
    const std::string plain = "device answer \x01\x02";
    for (bool asText : {false, true}) {
        std::string sealed;
        ASSERT_TRUE(encrypt(device.get(), getPublicKey(client.get(), asText), plain, sealed, false));
        // Sealing adds 29 bytes: the leading byte, a 12-byte nonce and a 16-byte tag. The 16 bytes
        // here become 45.
        EXPECT_EQ(sealed.size(), plain.size() + 29);
        std::string out;
        ASSERT_TRUE(decrypt(client.get(), getPublicKey(device.get(), asText), sealed, out, false));
        EXPECT_EQ(out, plain);
        EXPECT_FALSE(decrypt(stranger.get(), getPublicKey(device.get(), asText), sealed, out, false));
        // A refusal must also clear the output, which still held the plain text of the call
        // before.
        EXPECT_TRUE(out.empty());
    }
    std::string text, raw;
    ASSERT_TRUE(encrypt(device.get(), getPublicKey(client.get(), false), plain, text, true));
    ASSERT_TRUE(base64_decode(nullptr, text, raw));
    std::string out;
    // The text form is the Base64 of the binary one: decoded by hand, it opens with the text flag
    // off.
    EXPECT_TRUE(decrypt(client.get(), getPublicKey(device.get(), false), raw, out, false));
}

TEST(KeyExchange, TamperedOrShortDataIsRefused)
{
    Ctx client = make(), device = make();
    const std::string devKey = getPublicKey(device.get(), false);
    std::string sealed;
    ASSERT_TRUE(encrypt(device.get(), getPublicKey(client.get(), false), "hello", sealed, false));
    struct Case {
        const char *what;
        size_t offset;
    };
    // The sealed "hello" is 34 bytes: the leading byte at 0, ciphertext from 1 to 5, the nonce
    // from 6 to 17 and the tag from 18 to 33.
    const Case flips[] = {{"ciphertext", 1}, {"nonce", 1 + 5}, {"tag", sealed.size() - 1}};
    for (const Case &c : flips) {
        std::string bad = sealed, out;
        bad[c.offset] = char(bad[c.offset] ^ 0x01);
        EXPECT_FALSE(decrypt(client.get(), devKey, bad, out, false)) << c.what;
    }
    std::string out;
    // 28 bytes are one less than the smallest sealed data, that of an empty text, which is checked
    // below.
    EXPECT_FALSE(decrypt(client.get(), devKey, sealed.substr(0, 28), out, false));
    std::string leading = sealed;
    leading[0] = 'Z';
    EXPECT_TRUE(decrypt(client.get(), devKey, leading, out, false)) << "the leading byte is not checked";

    std::string empty;
    ASSERT_TRUE(encrypt(device.get(), getPublicKey(client.get(), false), "", empty, false));
    EXPECT_EQ(empty.size(), 29u);
    EXPECT_TRUE(decrypt(client.get(), devKey, empty, out, false));
    EXPECT_TRUE(out.empty());
}

TEST(KeyExchange, PeerKeyFormsTable)
{
    Ctx client = make(), device = make();
    const std::string devRaw = getPublicKey(device.get(), false);
    std::string sealed;
    ASSERT_TRUE(encrypt(device.get(), getPublicKey(client.get(), false), "x", sealed, false));
    struct Case {
        const char *what;
        std::string key;
        bool opens;
    };
    // Length alone does not tell the forms apart: the text of a 33-byte key has 44 characters, and
    // a raw key with a tail is longer than 33 bytes too. A bare 32-byte key is refused, not taken
    // as one without its leading byte.
    const Case cases[] = {
        {"raw, 33 bytes", devRaw, true},
        {"raw with another leading byte", std::string(1, '\x07') + devRaw.substr(1), true},
        {"raw with trailing bytes", devRaw + "tail", true},
        {"text", getPublicKey(device.get(), true), true},
        {"32 bytes", devRaw.substr(1), false},
        {"empty", std::string(), false},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(decrypt(client.get(), c.key, sealed, out, false), c.opens) << c.what;
    }
}

TEST(KeyExchange, BothSidesMustShareTheInfoText)
{
    Ctx client = make(), device = make();
    std::string sealed, out;
    setX25519KeyInfo("OTHER-info");
    ASSERT_TRUE(encrypt(device.get(), getPublicKey(client.get(), false), "x", sealed, false));
    // The text applies to both contexts at once, so it is changed between sealing and opening to
    // make the two sides differ. This also leaves the default in place for later tests.
    setX25519KeyInfo(kDefaultX25519KeyInfo);
    EXPECT_FALSE(decrypt(client.get(), getPublicKey(device.get(), false), sealed, out, false));
}

TEST(KeyExchange, Base64RejectsNonBase64)
{
    std::string out;
    EXPECT_FALSE(base64_decode(nullptr, "not base64!", out));
    EXPECT_TRUE(base64_decode(nullptr, "aGk=", out));
    EXPECT_EQ(out, "hi");
}

TEST(KeyExchange, TextFormOfSealedDataOpens)
{
    Ctx client = make(), device = make();
    std::string text, out;
    ASSERT_TRUE(encrypt(device.get(), getPublicKey(client.get(), true), "over http", text, true));
    EXPECT_TRUE(decrypt(client.get(), getPublicKey(device.get(), true), text, out, true));
    EXPECT_EQ(out, "over http");
    EXPECT_FALSE(decrypt(client.get(), getPublicKey(device.get(), true), "%%%", out, true));
}

TEST(SymmetricSeal, KeyAndNonceOfTheCallerSealAndOpen)
{
    Ctx ctx = make();
    const std::string key(32, '\x21'), nonce = "abcdefghijkl", plain = "device list";
    std::string sealed, opened;
    ASSERT_TRUE(encrypt256(ctx.get(), key, nonce, plain, sealed, false));
    // The leading byte readers expect, and the nonce carried inside.
    EXPECT_EQ(static_cast<unsigned char>(sealed[0]), 0xB0);
    // For the 11 characters of "device list" that is 1 + 11 + 12 + 16 = 40 bytes.
    EXPECT_EQ(sealed.size(), 1 + plain.size() + 12 + 16);
    EXPECT_NE(sealed.find(nonce), std::string::npos);
    ASSERT_TRUE(decrypt256(ctx.get(), key, sealed, opened, false));
    EXPECT_EQ(opened, plain);
    // Another key, a changed byte or a wrong-sized key or nonce: refused.
    EXPECT_FALSE(decrypt256(ctx.get(), std::string(32, '\x22'), sealed, opened, false));
    std::string tampered = sealed;
    // Offset 3 lies in the ciphertext, which here fills offsets 1 to 11.
    tampered[3] ^= 1;
    EXPECT_FALSE(decrypt256(ctx.get(), key, tampered, opened, false));
    EXPECT_FALSE(encrypt256(ctx.get(), std::string(16, 'k'), nonce, plain, sealed, false));
    EXPECT_FALSE(encrypt256(ctx.get(), key, "short", plain, sealed, false));
    // Ten bytes cannot even hold the nonce and the tag, so the length has to be checked before
    // anything is cut out.
    EXPECT_FALSE(decrypt256(ctx.get(), key, std::string(10, '\0'), opened, false));
}
