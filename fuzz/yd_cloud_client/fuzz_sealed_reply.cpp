// Opening of LAN search replies. The first byte chooses how the rest is used:
// even: the rest is a reply payload as it comes off the network;
// odd:  the rest is a plaintext, sealed to the fuzzer's own key first, so
//       the inner parse and the device report see arbitrary bytes too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "multicast.pb.h"
#include "sealed_reply.h"

namespace {

struct fixture {
    std::unique_ptr<yd_cloud::search_key> own = yd_cloud::search_key::generate();
    std::string device_raw;
    uint8_t aes_key[32] = {};

    fixture()
    {
        // A fixed device key, so runs are repeatable.
        uint8_t priv[32];
        for (int i = 0; i < 32; ++i)
            priv[i] = uint8_t(i * 7 + 1);
        EVP_PKEY *dev = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv, sizeof priv);
        uint8_t pub[32];
        size_t len = sizeof pub;
        EVP_PKEY_get_raw_public_key(dev, pub, &len);
        device_raw.assign(reinterpret_cast<char *>(pub), len);
        const auto &blob = own->key_blob();
        EVP_PKEY *peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, blob.data() + 1, 32);
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(dev, nullptr);
        uint8_t secret[32];
        size_t slen = sizeof secret;
        EVP_PKEY_derive_init(ctx);
        EVP_PKEY_derive_set_peer(ctx, peer);
        EVP_PKEY_derive(ctx, secret, &slen);
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(peer);
        EVP_PKEY_free(dev);
        const std::string info = std::string(yd_cloud::k_default_reply_key_info) + '\x01';
        unsigned klen = 0;
        HMAC(EVP_sha256(), secret, 32, reinterpret_cast<const uint8_t *>(info.data()), info.size(), aes_key, &klen);
    }

    std::string seal(const uint8_t *plain, size_t n)
    {
        const uint8_t nonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        std::string cipher(n + 16, '\0');
        int len = 0, fin = 0;
        uint8_t tag[16];
        EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, aes_key, nonce);
        if (n)
            EVP_EncryptUpdate(c, reinterpret_cast<uint8_t *>(&cipher[0]), &len, plain, int(n));
        EVP_EncryptFinal_ex(c, reinterpret_cast<uint8_t *>(&cipher[0]) + len, &fin);
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, tag);
        EVP_CIPHER_CTX_free(c);
        cipher.resize(size_t(len + fin));
        multicast::Multicast m;
        m.mutable_reply()->set_public_key("\xB0" + device_raw);
        m.mutable_reply()->set_enc_data("\x01" + cipher + std::string(reinterpret_cast<const char *>(nonce), 12) +
                                        std::string(reinterpret_cast<const char *>(tag), 16));
        return m.SerializeAsString();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fixture f;
    if (!f.own || size == 0 || size > 4096)
        return 0;
    std::string report;
    if (data[0] & 1) {
        const std::string payload = f.seal(data + 1, size - 1);
        const int32_t r = yd_cloud::open_sealed_reply(*f.own, reinterpret_cast<const uint8_t *>(payload.data()),
                                                      payload.size(), yd_cloud::k_default_reply_key_info, &report);
        // A reply sealed to our key always gets past the envelope and the seal.
        if (r == -1 || r == -2 || r == -3)
            __builtin_trap();
    } else {
        yd_cloud::open_sealed_reply(*f.own, data + 1, size - 1, yd_cloud::k_default_reply_key_info, &report);
    }
    return 0;
}
