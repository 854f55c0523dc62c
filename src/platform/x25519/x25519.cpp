#include "x25519.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

struct X25519Context {
    EVP_PKEY *key = nullptr;
};

namespace {

constexpr size_t kKeyLen = 32;
constexpr size_t kNonceLen = 12;
constexpr size_t kTagLen = 16;
constexpr char kInfo[] = "zez-credential-v1";

struct PkeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct PctxFree { void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); } };
struct CctxFree { void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); } };

std::string rawPublic(EVP_PKEY *key)
{
    unsigned char buf[kKeyLen];
    size_t len = sizeof buf;
    if (!key || EVP_PKEY_get_raw_public_key(key, buf, &len) != 1 || len != kKeyLen)
        return {};
    return std::string(reinterpret_cast<char *>(buf), len);
}

bool b64enc(const std::string &in, std::string &out)
{
    out.clear();
    if (in.empty())
        return true;
    std::vector<unsigned char> buf(4 * ((in.size() + 2) / 3) + 1);
    int n = EVP_EncodeBlock(buf.data(), reinterpret_cast<const unsigned char *>(in.data()), int(in.size()));
    if (n < 0)
        return false;
    out.assign(reinterpret_cast<char *>(buf.data()), size_t(n));
    return true;
}

bool isB64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool b64dec(const std::string &in, std::string &out)
{
    out.clear();
    if (in.empty())
        return true;
    if (in.size() % 4 != 0)
        return false;
    size_t pad = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '=') {
            if (i < in.size() - 2)
                return false;
            ++pad;
        } else if (!isB64Char(c) || pad) {
            return false;
        }
    }
    std::vector<unsigned char> buf(in.size() / 4 * 3 + 1);
    int n = EVP_DecodeBlock(buf.data(), reinterpret_cast<const unsigned char *>(in.data()), int(in.size()));
    if (n < 0)
        return false;
    out.assign(reinterpret_cast<char *>(buf.data()), size_t(n) - pad);
    return true;
}

std::unique_ptr<EVP_PKEY, PkeyFree> peerFrom(const std::string &peer, bool asText)
{
    std::string raw;
    if (asText) {
        if (!b64dec(peer, raw))
            return nullptr;
    } else {
        raw = peer;
    }
    if (raw.size() != kKeyLen)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, PkeyFree>(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_X25519, nullptr, reinterpret_cast<const unsigned char *>(raw.data()), raw.size()));
}

// Message key for one direction: the sender's and receiver's public keys are
// bound into the derivation so that a key cannot be reflected.
bool messageKey(EVP_PKEY *own, EVP_PKEY *peer, const std::string &senderPub,
                const std::string &receiverPub, unsigned char out[kKeyLen])
{
    std::unique_ptr<EVP_PKEY_CTX, PctxFree> dctx(EVP_PKEY_CTX_new(own, nullptr));
    unsigned char shared[kKeyLen];
    size_t slen = sizeof shared;
    if (!dctx || EVP_PKEY_derive_init(dctx.get()) != 1 || EVP_PKEY_derive_set_peer(dctx.get(), peer) != 1
        || EVP_PKEY_derive(dctx.get(), shared, &slen) != 1 || slen != kKeyLen)
        return false;
    std::string info = std::string(kInfo) + senderPub + receiverPub;
    std::unique_ptr<EVP_PKEY_CTX, PctxFree> hctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    size_t olen = kKeyLen;
    bool ok = hctx && EVP_PKEY_derive_init(hctx.get()) == 1
        && EVP_PKEY_CTX_set_hkdf_md(hctx.get(), EVP_sha256()) == 1
        && EVP_PKEY_CTX_set1_hkdf_key(hctx.get(), shared, int(slen)) == 1
        && EVP_PKEY_CTX_add1_hkdf_info(hctx.get(), reinterpret_cast<const unsigned char *>(info.data()), int(info.size())) == 1
        && EVP_PKEY_derive(hctx.get(), out, &olen) == 1 && olen == kKeyLen;
    OPENSSL_cleanse(shared, sizeof shared);
    return ok;
}

} // namespace

X25519Context *createX25519()
{
    auto *ctx = new X25519Context;
    std::unique_ptr<EVP_PKEY_CTX, PctxFree> kctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    if (kctx && EVP_PKEY_keygen_init(kctx.get()) == 1)
        EVP_PKEY_keygen(kctx.get(), &ctx->key);
    return ctx;
}

bool destroyX25519(X25519Context *ctx)
{
    if (!ctx)
        return false;
    EVP_PKEY_free(ctx->key);
    delete ctx;
    return true;
}

std::string getPublicKey(X25519Context *ctx, bool asText)
{
    if (!ctx)
        return {};
    std::string raw = rawPublic(ctx->key);
    if (!asText || raw.empty())
        return raw;
    std::string text;
    b64enc(raw, text);
    return text;
}

bool encrypt(X25519Context *ctx, const std::string &peerPublic, const std::string &plain,
             std::string &out, bool asText)
{
    out.clear();
    if (!ctx || !ctx->key)
        return false;
    auto peer = peerFrom(peerPublic, asText);
    if (!peer)
        return false;
    unsigned char key[kKeyLen];
    if (!messageKey(ctx->key, peer.get(), rawPublic(ctx->key), rawPublic(peer.get()), key))
        return false;
    std::string blob(kNonceLen + plain.size() + kTagLen, '\0');
    auto *b = reinterpret_cast<unsigned char *>(&blob[0]);
    std::unique_ptr<EVP_CIPHER_CTX, CctxFree> c(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    bool ok = RAND_bytes(b, int(kNonceLen)) == 1 && c
        && EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key, b) == 1
        && EVP_EncryptUpdate(c.get(), b + kNonceLen, &len, reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(c.get(), b + kNonceLen + len, &fin) == 1
        && EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, int(kTagLen), b + kNonceLen + plain.size()) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (!ok)
        return false;
    if (!asText) {
        out = blob;
        return true;
    }
    return b64enc(blob, out);
}

bool decrypt(X25519Context *ctx, const std::string &peerPublic, const std::string &cipher,
             std::string &out, bool asText)
{
    out.clear();
    if (!ctx || !ctx->key)
        return false;
    auto peer = peerFrom(peerPublic, asText);
    if (!peer)
        return false;
    std::string blob;
    if (asText) {
        if (!b64dec(cipher, blob))
            return false;
    } else {
        blob = cipher;
    }
    if (blob.size() < kNonceLen + kTagLen)
        return false;
    unsigned char key[kKeyLen];
    if (!messageKey(ctx->key, peer.get(), rawPublic(peer.get()), rawPublic(ctx->key), key))
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(blob.data());
    size_t ctLen = blob.size() - kNonceLen - kTagLen;
    std::string plain(ctLen, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, CctxFree> c(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    std::string tag = blob.substr(kNonceLen + ctLen);
    bool ok = c && EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key, b) == 1
        && EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char *>(&plain[0]), &len, b + kNonceLen, int(ctLen)) == 1
        && EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, int(kTagLen), &tag[0]) == 1
        && EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char *>(&plain[0]) + len, &fin) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (!ok)
        return false;
    out = plain;
    return true;
}

bool base64_encode(X25519Context *, const std::string &in, std::string &out) { return b64enc(in, out); }
bool base64_decode(X25519Context *, const std::string &in, std::string &out) { return b64dec(in, out); }
