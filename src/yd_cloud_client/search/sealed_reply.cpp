#include "sealed_reply.h"

#include <mutex>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "json_util.h"
#include "log.h"
#include "multicast.pb.h"

namespace yd_cloud {

namespace {

constexpr size_t k_raw_key_size = 32;
constexpr size_t k_nonce_size = 12;
constexpr size_t k_tag_size = 16;
constexpr int k_keygen_attempts = 8;

struct pkey_free {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct pkey_ctx_free {
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
struct kdf_free {
    void operator()(EVP_KDF *p) const { EVP_KDF_free(p); }
};
struct kdf_ctx_free {
    void operator()(EVP_KDF_CTX *p) const { EVP_KDF_CTX_free(p); }
};
struct cipher_ctx_free {
    void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

std::mutex g_info_lock;
std::string g_info = k_default_reply_key_info;

// Wipes a secret when it goes out of scope, on every path.
template <size_t N>
struct secret_bytes {
    unsigned char b[N] = {};
    ~secret_bytes() { OPENSSL_cleanse(b, N); }
};

bool agree(EVP_PKEY *own, const uint8_t *peer_raw, secret_bytes<32> &secret)
{
    pkey_ptr peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_raw, k_raw_key_size));
    if (!peer)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, pkey_ctx_free> ctx(EVP_PKEY_CTX_new(own, nullptr));
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0)
        return false;
    size_t len = sizeof secret.b;
    return EVP_PKEY_derive(ctx.get(), secret.b, &len) > 0 && len == sizeof secret.b;
}

bool derive_aes_key(const secret_bytes<32> &secret, const std::string &info, secret_bytes<32> &key)
{
    std::unique_ptr<EVP_KDF, kdf_free> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    std::unique_ptr<EVP_KDF_CTX, kdf_ctx_free> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!ctx)
        return false;
    int mode = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char *>(secret.b),
                                          sizeof secret.b),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    return EVP_KDF_derive(ctx.get(), key.b, sizeof key.b, params) > 0;
}

bool gcm_open(const secret_bytes<32> &key, const uint8_t *cipher, size_t cipher_len, const uint8_t *nonce,
              const uint8_t *tag, std::string &plain)
{
    if (cipher_len > size_t(INT32_MAX))
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_free> c(EVP_CIPHER_CTX_new());
    if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, int(k_nonce_size), nullptr) != 1 ||
        EVP_DecryptInit_ex(c.get(), nullptr, nullptr, key.b, nonce) != 1)
        return false;
    plain.assign(cipher_len, '\0');
    int len = 0;
    if (cipher_len > 0 &&
        EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char *>(&plain[0]), &len, cipher, int(cipher_len)) != 1)
        return false;
    if (EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, int(k_tag_size), const_cast<uint8_t *>(tag)) != 1)
        return false;
    unsigned char fin[16];
    int fin_len = 0;
    if (EVP_DecryptFinal_ex(c.get(), fin, &fin_len) != 1) {
        OPENSSL_cleanse(&plain[0], plain.size());
        plain.clear();
        return false;
    }
    plain.resize(size_t(len) + size_t(fin_len));
    return true;
}

} // namespace

std::unique_ptr<search_key> search_key::generate()
{
    std::unique_ptr<EVP_PKEY_CTX, pkey_ctx_free> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0)
        return nullptr;
    // The raw key must come back whole; a short read means another try (a
    // bounded number of them, so a broken crypto library cannot loop us).
    for (int attempt = 0; attempt < k_keygen_attempts; ++attempt) {
        EVP_PKEY *raw = nullptr;
        if (EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
            return nullptr;
        pkey_ptr key(raw);
        uint8_t pub[k_raw_key_size];
        size_t len = sizeof pub;
        if (EVP_PKEY_get_raw_public_key(key.get(), pub, &len) <= 0 || len < k_raw_key_size)
            continue;
        std::unique_ptr<search_key> out(new search_key);
        out->m_key = key.release();
        out->m_blob[0] = k_blob_tag;
        std::copy(pub, pub + k_raw_key_size, out->m_blob.begin() + 1);
        return out;
    }
    return nullptr;
}

search_key::~search_key()
{
    EVP_PKEY_free(m_key);
}

bool set_reply_key_info(const std::string &info)
{
    if (info.size() != k_reply_key_info_size)
        return false;
    for (unsigned char ch : info)
        if (ch < 0x20 || ch > 0x7E)
            return false;
    std::lock_guard<std::mutex> lock(g_info_lock);
    g_info = info;
    return true;
}

std::string reply_key_info()
{
    std::lock_guard<std::mutex> lock(g_info_lock);
    return g_info;
}

int32_t open_sealed_reply(const search_key &key, const uint8_t *data, size_t size, const std::string &info,
                          std::string *report)
{
    if (report)
        report->clear();
    if (!data || size == 0 || size > size_t(INT32_MAX))
        return open_bad_envelope;
    multicast::Multicast envelope;
    if (!envelope.ParseFromArray(data, int(size)))
        return open_bad_envelope;
    if (envelope.body_case() != multicast::Multicast::kReply)
        return open_bad_envelope;
    const multicast::Multicast::Reply &reply = envelope.reply();
    if (reply.peer_key_case() != multicast::Multicast::Reply::kPublicKey)
        return open_bad_envelope;
    const std::string &peer = reply.public_key();
    const std::string &sealed = reply.enc_data();
    if (peer.empty() || sealed.empty())
        return open_bad_envelope;

    // Both fields start with a byte of their own that carries nothing here.
    if (peer.size() - 1 < k_raw_key_size)
        return open_bad_envelope;
    secret_bytes<32> secret;
    if (!agree(key.pkey(), reinterpret_cast<const uint8_t *>(peer.data()) + 1, secret))
        return open_bad_envelope;

    secret_bytes<32> aes_key;
    if (!derive_aes_key(secret, info, aes_key))
        return open_kdf_failed;

    const size_t n = sealed.size() - 1;
    if (n < k_nonce_size + k_tag_size)
        return open_bad_seal;
    const uint8_t *body = reinterpret_cast<const uint8_t *>(sealed.data()) + 1;
    const size_t cipher_len = n - k_nonce_size - k_tag_size;
    std::string plain;
    if (!gcm_open(aes_key, body, cipher_len, body + cipher_len, body + cipher_len + k_nonce_size, plain))
        return open_bad_seal;

    multicast::DecReply dec;
    const bool parsed = dec.ParseFromArray(plain.data(), int(plain.size()));
    OPENSSL_cleanse(&plain[0], plain.size());
    if (!parsed)
        return open_bad_plain;
    if (dec.body_case() != multicast::DecReply::kSearchDevice)
        return open_not_search;
    const multicast::DecReply::SearchDevice &found = dec.search_device();
    if (report)
        *report = device_report(found.has_dev_info() ? &found.dev_info() : nullptr);
    return open_ok;
}

std::string device_report(const multicast::DeviceInfo *info)
{
    const multicast::DeviceInfo &d = info ? *info : multicast::DeviceInfo::default_instance();
    Json::Value v(Json::objectValue);
    v["dev activated"] = d.activated();
    v["dev analog num"] = Json::UInt(d.analog_num());
    v["dev category"] = Json::Int(d.category());
    v["dev channel num"] = Json::UInt(d.channel_num());
    v["dev cloud id"] = d.cloud_id();
    v["dev cloud switch"] = d.cloud_switch();
    v["dev dhcp"] = d.dhcp();
    v["dev enalbe wifi"] = d.enable_wifi();
    v["dev ipv6"] = d.ip6_link_local();
    v["dev is added"] = d.is_added();
    v["dev mac"] = d.mac();
    v["dev manufacture"] = d.manufacture();
    v["dev media port"] = Json::UInt(d.media_port());
    v["dev name"] = d.dev_name();
    v["dev net card"] = d.net_card();
    v["dev p2pid"] = d.p2pid();
    v["dev phy"] = d.phyname();
    v["dev product code"] = d.product_code();
    v["dev rtsp port"] = Json::UInt(d.rtsp_port());
    v["dev sn"] = d.sn();
    v["dev support wifi ap"] = d.support_wifi_ap();
    v["dev support wifi sta"] = d.support_wifi_sta();
    v["dev sys channel num"] = Json::UInt(d.sys_channel_num());
    v["dev type"] = d.dev_type();
    v["dev version"] = d.software_version();
    v["dev web port"] = Json::UInt(d.web_port());
    v["dev wifi connected"] = d.wifi_connected();
    v["dev wired connected"] = d.wired_connected();
    v["dev wired dns1"] = d.wired_dns1();
    v["dev wired dns2"] = d.wired_dns2();
    v["dev wired gw"] = d.wired_gw();
    v["dev wired ip"] = d.wired_ip();
    v["dev wired mask"] = d.wired_mask();
    v["dev wireless ip"] = d.wireless_ip();
    return write_json(v);
}

int32_t decrypt_message(const search_key &key, const uint8_t *data, size_t size, multi_search_callback callback,
                        void *user, const std::string &log_prefix)
{
    std::string report;
    const int32_t r = open_sealed_reply(key, data, size, reply_key_info(), &report);
    if (r == open_not_search)
        YDC_INFO(net, "[{}] <decrypt search message> decrypt error", log_prefix);
    if (r != open_ok)
        return r;
    if (callback)
        callback(report.c_str(), user);
    return open_ok;
}

} // namespace yd_cloud
