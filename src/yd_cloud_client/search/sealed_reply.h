#pragma once
// Opening the sealed replies of the LAN search. Every search request carries
// the session's X25519 public key; a device seals its answer to that key:
// X25519 agreement, HKDF-SHA256 (expand only) to an AES-256 key, AES-256-GCM.
// The opening is a pure function of the key pair and the reply bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace multicast {
class DeviceInfo;
}

namespace yd_cloud {

// One session's X25519 key pair and the 33-byte form of its public key that
// every search request carries (0xB0, then the 32 raw key bytes).
class search_key {
public:
    static constexpr size_t k_blob_size = 33;
    static constexpr uint8_t k_blob_tag = 0xB0;

    // A fresh key pair; nullptr only when the crypto library fails.
    static std::unique_ptr<search_key> generate();
    ~search_key();
    search_key(const search_key &) = delete;
    search_key &operator=(const search_key &) = delete;

    EVP_PKEY *pkey() const { return m_key; }
    const std::array<uint8_t, k_blob_size> &key_blob() const { return m_blob; }
    std::string key_blob_string() const { return std::string(m_blob.begin(), m_blob.end()); }

private:
    search_key() = default;
    EVP_PKEY *m_key = nullptr;
    std::array<uint8_t, k_blob_size> m_blob{};
};

// The info text of the key derivation: ten ASCII characters that the devices
// use too. The default is the text the devices are configured with; an
// installation whose devices use another one sets it before searching.
constexpr const char *k_default_reply_key_info = "ZEZ-seal-1";
constexpr size_t k_reply_key_info_size = 10;
// False (and no change) unless `info` is exactly ten printable ASCII characters.
bool set_reply_key_info(const std::string &info);
std::string reply_key_info();

// Results of opening one reply.
enum open_result : int32_t {
    open_ok = 0,            // a search result; `report` holds the device report
    open_bad_envelope = -1, // no usable envelope, reply, peer key or sealed data; agreement failed
    open_kdf_failed = -2,   // the key derivation failed
    open_bad_seal = -3,     // sealed data too short, or decryption / tag check failed
    open_bad_plain = -4,    // the plaintext is not a DecReply
    open_not_search = -5,   // a DecReply, but not a search result
};

// Opens one reply payload (the datagram's bytes after its two-byte prefix)
// sealed to `key`, with the info text `info`. On 0, `report` receives the
// device report JSON text; otherwise it is left empty.
int32_t open_sealed_reply(const search_key &key, const uint8_t *data, size_t size, const std::string &info,
                          std::string *report);

// The device report: a JSON object with 34 members, all always present.
// A null description reports every member empty, 0 or false.
std::string device_report(const multicast::DeviceInfo *info);

// The session-side opening: opens with the current info text, logs the
// "not a search result" line with `log_prefix`, and hands the report to
// `callback` (when set) with `user`.
using multi_search_callback = void (*)(const char *json, void *user);
int32_t decrypt_message(const search_key &key, const uint8_t *data, size_t size, multi_search_callback callback,
                        void *user, const std::string &log_prefix);

} // namespace yd_cloud
