#include "x25519.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>

namespace {

constexpr unsigned char kKeyBlobTag = 0xB0;
constexpr unsigned char kSealedTag = 0x01;
// Leading byte of what encrypt256 seals: readers of device-list files expect it.
constexpr unsigned char kSymmetricTag = 0xB0;
constexpr size_t kRawKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

std::mutex g_infoLock;
std::string g_info = kDefaultX25519KeyInfo;

struct PkeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); }
};
struct KdfFree {
    void operator()(EVP_KDF *p) const { EVP_KDF_free(p); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX *p) const { EVP_KDF_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

bool looksLikeBase64(const std::string &s)
{
    if (s.empty() || s.size() % 4 != 0)
        return false;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/' || c == '=';
        if (!ok)
            return false;
    }
    return true;
}

bool b64decode(const std::string &in, std::string &out)
{
    out.clear();
    if (in.empty())
        return true;
    if (!looksLikeBase64(in))
        return false;
    std::string buf(in.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(buf.data()),
                                  reinterpret_cast<const unsigned char *>(in.data()), int(in.size()));
    if (n < 0)
        return false;
    size_t pad = 0;
    if (in[in.size() - 1] == '=')
        ++pad;
    if (in[in.size() - 2] == '=')
        ++pad;
    buf.resize(size_t(n) - pad);
    out.swap(buf);
    return true;
}

std::string b64encode(const std::string &in)
{
    std::string out(4 * ((in.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                    reinterpret_cast<const unsigned char *>(in.data()), int(in.size()));
    return out;
}

// The peer's raw 32 key bytes from either byte form of its public key.
bool rawPeerKey(const std::string &peerKey, std::string &raw)
{
    std::string blob;
    if (peerKey.size() != kRawKeySize + 1 && looksLikeBase64(peerKey) && b64decode(peerKey, blob) &&
        blob.size() >= kRawKeySize + 1) {
        raw = blob.substr(1, kRawKeySize);
        return true;
    }
    if (peerKey.size() >= kRawKeySize + 1) {
        raw = peerKey.substr(1, kRawKeySize);
        return true;
    }
    return false;
}

// AES key for the pair (own key, peer key): X25519, then HKDF-SHA256 in
// expand-only mode with the shared info text.
bool sessionKey(EVP_PKEY *own, const std::string &peerKey, unsigned char key[32])
{
    std::string raw;
    if (!rawPeerKey(peerKey, raw))
        return false;
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr,
                                          reinterpret_cast<const unsigned char *>(raw.data()), raw.size()));
    if (!peer)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> dctx(EVP_PKEY_CTX_new(own, nullptr));
    if (!dctx || EVP_PKEY_derive_init(dctx.get()) <= 0 || EVP_PKEY_derive_set_peer(dctx.get(), peer.get()) <= 0)
        return false;
    unsigned char secret[32];
    size_t secretLen = sizeof secret;
    if (EVP_PKEY_derive(dctx.get(), secret, &secretLen) <= 0 || secretLen != sizeof secret)
        return false;

    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> kctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!kctx)
        return false;
    std::string info = x25519KeyInfo();
    int mode = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret, secretLen),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
        OSSL_PARAM_construct_end(),
    };
    const bool ok = EVP_KDF_derive(kctx.get(), key, 32, params) > 0;
    OPENSSL_cleanse(secret, sizeof secret);
    return ok;
}

} // namespace

struct X25519Context {
    Pkey key;
    std::string publicBlob; // 0xB0 + raw public key
};

X25519Context *createX25519()
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> gctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    if (!gctx || EVP_PKEY_keygen_init(gctx.get()) <= 0)
        return nullptr;
    EVP_PKEY *raw = nullptr;
    if (EVP_PKEY_keygen(gctx.get(), &raw) <= 0)
        return nullptr;
    auto ctx = std::make_unique<X25519Context>();
    ctx->key.reset(raw);
    unsigned char pub[kRawKeySize];
    size_t len = sizeof pub;
    if (EVP_PKEY_get_raw_public_key(raw, pub, &len) <= 0 || len != kRawKeySize)
        return nullptr;
    ctx->publicBlob.assign(1, char(kKeyBlobTag));
    ctx->publicBlob.append(reinterpret_cast<const char *>(pub), len);
    return ctx.release();
}

bool destroyX25519(X25519Context *ctx)
{
    if (!ctx)
        return false;
    delete ctx;
    return true;
}

std::string getPublicKey(X25519Context *ctx, bool asText)
{
    if (!ctx)
        return {};
    return asText ? b64encode(ctx->publicBlob) : ctx->publicBlob;
}

namespace {

// AES-256-GCM with the sealed layout: leading byte, ciphertext, nonce, tag.
bool sealWithKey(unsigned char leading, const unsigned char key[32], const unsigned char nonce[kNonceSize],
                 const std::string &plain, std::string &sealed)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> c(EVP_CIPHER_CTX_new());
    sealed.assign(1 + plain.size() + kNonceSize + kTagSize, '\0');
    sealed[0] = char(leading);
    auto *cipherText = reinterpret_cast<unsigned char *>(sealed.data()) + 1;
    int len = 0;
    bool ok = c && EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(c.get(), nullptr, nullptr, key, nonce) == 1 &&
              EVP_EncryptUpdate(c.get(), cipherText, &len,
                                reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size())) == 1;
    int fin = 0;
    ok = ok && EVP_EncryptFinal_ex(c.get(), cipherText + len, &fin) == 1;
    unsigned char *noncePos = cipherText + plain.size();
    ok = ok && EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, noncePos + kNonceSize) == 1;
    if (!ok) {
        sealed.clear();
        return false;
    }
    std::copy(nonce, nonce + kNonceSize, noncePos);
    return true;
}

bool openWithKey(const unsigned char key[32], const std::string &sealed, std::string &out)
{
    if (sealed.size() < 1 + kNonceSize + kTagSize)
        return false;
    const auto *body = reinterpret_cast<const unsigned char *>(sealed.data()) + 1;
    const size_t n = sealed.size() - 1 - kNonceSize - kTagSize;
    const unsigned char *nonce = body + n;
    unsigned char tag[kTagSize];
    std::copy(nonce + kNonceSize, nonce + kNonceSize + kTagSize, tag);
    std::string plain(n, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> c(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = c && EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(c.get(), nullptr, nullptr, key, nonce) == 1 &&
              EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char *>(plain.data()), &len, body, int(n)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1;
    int fin = 0;
    ok = ok && EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char *>(plain.data()) + len, &fin) == 1;
    if (!ok)
        return false;
    out.swap(plain);
    return true;
}

} // namespace

bool encrypt(X25519Context *ctx, const std::string &peerKey, const std::string &plain, std::string &out, bool asText)
{
    out.clear();
    unsigned char key[32];
    if (!ctx || !sessionKey(ctx->key.get(), peerKey, key))
        return false;
    unsigned char nonce[kNonceSize];
    std::string sealed;
    const bool ok = RAND_bytes(nonce, sizeof nonce) == 1 && sealWithKey(kSealedTag, key, nonce, plain, sealed);
    OPENSSL_cleanse(key, sizeof key);
    if (!ok)
        return false;
    out = asText ? b64encode(sealed) : sealed;
    return true;
}

bool decrypt(X25519Context *ctx, const std::string &peerKey, const std::string &sealedForm, std::string &out,
             bool asText)
{
    out.clear();
    std::string decoded;
    if (asText && !b64decode(sealedForm, decoded))
        return false;
    const std::string &sealed = asText ? decoded : sealedForm;
    if (!ctx || sealed.size() < 1 + kNonceSize + kTagSize)
        return false;
    unsigned char key[32];
    if (!sessionKey(ctx->key.get(), peerKey, key))
        return false;
    const bool ok = openWithKey(key, sealed, out);
    OPENSSL_cleanse(key, sizeof key);
    return ok;
}

bool seal256(const std::string &key, const std::string &nonce, const std::string &plain, std::string &out)
{
    out.clear();
    if (key.size() != 32 || nonce.size() != kNonceSize)
        return false;
    return sealWithKey(kSymmetricTag, reinterpret_cast<const unsigned char *>(key.data()),
                       reinterpret_cast<const unsigned char *>(nonce.data()), plain, out);
}

bool open256(const std::string &key, const std::string &sealed, std::string &out)
{
    out.clear();
    return key.size() == 32 && openWithKey(reinterpret_cast<const unsigned char *>(key.data()), sealed, out);
}

bool encrypt256(X25519Context *ctx, const std::string &key, const std::string &nonce, const std::string &plain,
                std::string &out, bool asText)
{
    out.clear();
    std::string sealed;
    if (!ctx || !seal256(key, nonce, plain, sealed))
        return false;
    out = asText ? b64encode(sealed) : sealed;
    return true;
}

bool decrypt256(X25519Context *ctx, const std::string &key, const std::string &sealedForm, std::string &out,
                bool asText)
{
    out.clear();
    std::string decoded;
    if (asText && !b64decode(sealedForm, decoded))
        return false;
    return ctx && open256(key, asText ? decoded : sealedForm, out);
}

bool base64_encode(X25519Context *, const std::string &in, std::string &out)
{
    out = b64encode(in);
    return true;
}

bool base64_decode(X25519Context *, const std::string &in, std::string &out)
{
    return b64decode(in, out);
}

void setX25519KeyInfo(const std::string &info)
{
    std::lock_guard<std::mutex> lock(g_infoLock);
    g_info = info;
}

std::string x25519KeyInfo()
{
    std::lock_guard<std::mutex> lock(g_infoLock);
    return g_info;
}
