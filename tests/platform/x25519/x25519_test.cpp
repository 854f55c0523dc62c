#include "x25519.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
struct CtxFree {
    void operator()(x25519::Context *c) const { x25519::destroyX25519(c); }
};
using Ctx = std::unique_ptr<x25519::Context, CtxFree>;
Ctx make()
{
    return Ctx(x25519::createX25519());
}
} // namespace

TEST(KeyExchange, PublicKeyForms)
{
    Ctx a = make();
    ASSERT_TRUE(a);
    const std::string raw = x25519::getPublicKey(a.get(), false);
    ASSERT_EQ(raw.size(), 33u);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0xB0);
    std::string decoded;
    ASSERT_TRUE(x25519::base64_decode(a.get(), x25519::getPublicKey(a.get(), true), decoded));
    EXPECT_EQ(decoded, raw);
    EXPECT_NE(x25519::getPublicKey(make().get(), false), raw) << "each context has its own pair";
}

// A device seals for our key; we open with its key, in whichever form the key
// and the sealed data travel.
TEST(KeyExchange, SealedDataOpensOnlyForItsAddressee)
{
    Ctx client = make(), device = make(), stranger = make();
    const std::string plain = "device answer \x01\x02";
    for (bool asText : {false, true}) {
        std::string sealed;
        ASSERT_TRUE(x25519::encrypt(device.get(), x25519::getPublicKey(client.get(), asText), plain, sealed, false));
        EXPECT_EQ(sealed.size(), plain.size() + 29);
        std::string out;
        ASSERT_TRUE(x25519::decrypt(client.get(), x25519::getPublicKey(device.get(), asText), sealed, out));
        EXPECT_EQ(out, plain);
        EXPECT_FALSE(x25519::decrypt(stranger.get(), x25519::getPublicKey(device.get(), asText), sealed, out));
        EXPECT_TRUE(out.empty());
    }
    std::string text, raw;
    ASSERT_TRUE(x25519::encrypt(device.get(), x25519::getPublicKey(client.get(), false), plain, text, true));
    ASSERT_TRUE(x25519::base64_decode(nullptr, text, raw));
    std::string out;
    EXPECT_TRUE(x25519::decrypt(client.get(), x25519::getPublicKey(device.get(), false), raw, out));
}

TEST(KeyExchange, TamperedOrShortDataIsRefused)
{
    Ctx client = make(), device = make();
    const std::string devKey = x25519::getPublicKey(device.get(), false);
    std::string sealed;
    ASSERT_TRUE(x25519::encrypt(device.get(), x25519::getPublicKey(client.get(), false), "hello", sealed, false));
    struct Case {
        const char *what;
        size_t offset;
    };
    const Case flips[] = {{"ciphertext", 1}, {"nonce", 1 + 5}, {"tag", sealed.size() - 1}};
    for (const Case &c : flips) {
        std::string bad = sealed, out;
        bad[c.offset] = char(bad[c.offset] ^ 0x01);
        EXPECT_FALSE(x25519::decrypt(client.get(), devKey, bad, out)) << c.what;
    }
    std::string out;
    EXPECT_FALSE(x25519::decrypt(client.get(), devKey, sealed.substr(0, 28), out));
    std::string leading = sealed;
    leading[0] = 'Z';
    EXPECT_TRUE(x25519::decrypt(client.get(), devKey, leading, out)) << "the leading byte is not checked";

    std::string empty;
    ASSERT_TRUE(x25519::encrypt(device.get(), x25519::getPublicKey(client.get(), false), "", empty, false));
    EXPECT_EQ(empty.size(), 29u);
    EXPECT_TRUE(x25519::decrypt(client.get(), devKey, empty, out));
    EXPECT_TRUE(out.empty());
}

TEST(KeyExchange, PeerKeyFormsTable)
{
    Ctx client = make(), device = make();
    const std::string devRaw = x25519::getPublicKey(device.get(), false);
    std::string sealed;
    ASSERT_TRUE(x25519::encrypt(device.get(), x25519::getPublicKey(client.get(), false), "x", sealed, false));
    struct Case {
        const char *what;
        std::string key;
        bool opens;
    };
    const Case cases[] = {
        {"raw, 33 bytes", devRaw, true},
        {"raw with another leading byte", std::string(1, '\x07') + devRaw.substr(1), true},
        {"raw with trailing bytes", devRaw + "tail", true},
        {"text", x25519::getPublicKey(device.get(), true), true},
        {"32 bytes", devRaw.substr(1), false},
        {"empty", std::string(), false},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(x25519::decrypt(client.get(), c.key, sealed, out), c.opens) << c.what;
    }
}

TEST(KeyExchange, BothSidesMustShareTheInfoText)
{
    Ctx client = make(), device = make();
    std::string sealed, out;
    x25519::setKeyInfo("OTHER-info");
    ASSERT_TRUE(x25519::encrypt(device.get(), x25519::getPublicKey(client.get(), false), "x", sealed, false));
    x25519::setKeyInfo(x25519::kDefaultKeyInfo);
    EXPECT_FALSE(x25519::decrypt(client.get(), x25519::getPublicKey(device.get(), false), sealed, out));
}

TEST(KeyExchange, Base64RejectsNonBase64)
{
    std::string out;
    EXPECT_FALSE(x25519::base64_decode(nullptr, "not base64!", out));
    EXPECT_TRUE(x25519::base64_decode(nullptr, "aGk=", out));
    EXPECT_EQ(out, "hi");
}
