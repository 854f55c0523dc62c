/*
 * Answers a device's challenge for the password and caches the costly keys this takes.
 * readChallenge first checks and decodes what the device sent; proofBody then carries the accepted
 * challenge through proofHex, which gets the key from proofKey and the MAC from proofOf. The
 * functions share one piece of state, a process-wide key cache behind a mutex, so links on
 * different threads can prove at the same time.
 */
#include "ydnet_proof.h"

#include "pbkdf.h"
#include "ydjson.h"
#include "ydnet_wire.h"

#include <json/json.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace ydnet {

namespace {

// Appends the low n bytes of v, lowest first, whatever the host's byte order: 300 in 4 bytes
// becomes 2c 01 00 00.
void appendLe(std::string &out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

bool readBytes(const Json::Value &v, const char *key, std::string &out)
{
    std::string hex;
    if (!ydjson::to_string(ydjson::at(v, key), hex) || !hexBytes(hex, out))
        return false;
    // The limits count decoded bytes, so the shortest accepted text has 32 hex digits.
    return out.size() >= kMinChallengeBytes && out.size() <= kMaxChallengeBytes;
}

// Keys derived in this process. A connection and each of its links meet the
// same device's salt again and again (a renewed login, every stream); a
// simulator of hundreds of devices shares one salt among them. Looked up by a
// digest of what was derived, so that the table holds no password.
class KeyCache {
public:
    std::string key(const std::string &password, const std::string &salt, int rounds)
    {
        std::string what;
        // The length prefixes keep the parts apart: without them, password "ab" with salt "c"
        // would give the same digest as "a" with "bc".
        appendLe(what, password.size(), 4);
        what += password;
        appendLe(what, salt.size(), 4);
        what += salt;
        appendLe(what, uint32_t(rounds), 4);
        unsigned char id[EVP_MAX_MD_SIZE];
        unsigned int idLen = 0;
        EVP_Digest(what.data(), what.size(), id, &idLen, EVP_sha256(), nullptr);
        // The buffer holds the password in plain form, so it is wiped before its memory is freed.
        OPENSSL_cleanse(&what[0], what.size());
        const std::string name(reinterpret_cast<const char *>(id), idLen);
        {
            std::lock_guard<std::mutex> g(m_mu);
            auto it = m_keys.find(name);
            if (it != m_keys.end())
                return it->second;
        }
        // The derivation runs outside the lock so that a slow one does not hold up other links.
        // Two threads that miss together both derive, and store the same key.
        std::string key(32, '\0');
        pbkdfDerive(reinterpret_cast<const unsigned char *>(password.data()), password.size(),
                    reinterpret_cast<const unsigned char *>(salt.data()), salt.size(), rounds,
                    reinterpret_cast<unsigned char *>(&key[0]), key.size());
        std::lock_guard<std::mutex> g(m_mu);
        // A full table is emptied as a whole. Callers hold copies, so a dropped key costs only
        // another derivation.
        if (m_keys.size() >= kMaxKeys)
            m_keys.clear();
        m_keys[name] = key;
        return key;
    }

private:
    static constexpr size_t kMaxKeys = 256;
    std::mutex m_mu;
    std::map<std::string, std::string> m_keys;
};

KeyCache &keyCache()
{
    // Lives to the end of the process: links may still open while it exits.
    static KeyCache *cache = new KeyCache;
    return *cache;
}

} // namespace

bool readChallenge(const std::string &body, Challenge &out)
{
    Json::Value v;
    Challenge c;
    if (!parseJsonObject(body, v) || !readBytes(v, "nonce", c.nonce) || !readBytes(v, "salt", c.salt) ||
        !ydjson::to_int(ydjson::at(v, "rounds"), c.rounds, kMinProofRounds, kMaxProofRounds))
        return false;
    // The caller's challenge changes only once all three fields have passed.
    out = std::move(c);
    return true;
}

std::string proofKey(const std::string &password, const std::string &salt, int rounds)
{
    return keyCache().key(password, salt, rounds);
}

std::string proofOf(const std::string &key, const std::string &nonce, uint16_t type, const std::string &body)
{
    std::string message;
    message.reserve(4 + nonce.size() + 2 + body.size());
    // The length marks where the nonce ends: with a 16-byte nonce the type sits at offset 20 and
    // the body starts at 22.
    appendLe(message, nonce.size(), 4);
    message += nonce;
    appendLe(message, type, 2);
    message += body;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(message.data()),
              message.size(), mac, &macLen))
        return std::string();
    return std::string(reinterpret_cast<const char *>(mac), macLen);
}

std::string proofHex(const Challenge &c, const std::string &password, uint16_t type, const std::string &body)
{
    const std::string proof = proofOf(proofKey(password, c.salt, c.rounds), c.nonce, type, body);
    return hexText(proof.data(), proof.size());
}

std::string proofBody(const Challenge &c, const std::string &password, uint16_t type, const std::string &body)
{
    Json::Value v;
    v["proof"] = proofHex(c, password, type, body);
    return compactJson(v);
}

void logUnsoundChallenge(const std::string &where)
{
    std::fprintf(stderr, "ydnet: the device at %s asked for a proof of the password in a form that is not sound; "
                         "none was sent\n", where.c_str());
}

} // namespace ydnet
