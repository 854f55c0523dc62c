/*
 * Turns a passphrase and a salt into a raw-key literal and remembers proven keys in one
 * process-wide, mutex-guarded list. keyForFile takes the salt from a file's first bytes and
 * keyForNewFile draws a random one; both end in keyForSalt, which searches the list before
 * deriving. A derived key is not stored by that lookup: it enters the list when the caller hands
 * its FileKey to keep, and forget takes it out again. The slot carried inside FileKey links the
 * two steps, so neither needs the passphrase a second time.
 */
#include "sqlcipherkey.h"

#include <QFile>

#include "pbkdf.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <list>
#include <mutex>

namespace sqlcipherkey {

namespace {

using KeyBytes = std::array<unsigned char, kKeySize>;

// The key array does not clear itself, so whatever removes an entry has to cleanse the bytes
// first, as put, eraseLocked and dropAll do.
struct Kept {
    QByteArray slot;
    KeyBytes key;
};

// The kept keys, the most recently used first. They are found by a hash of
// (passphrase, salt, iterations) under a key drawn for this process, so
// neither the passphrase nor anything that tests a guess of it without that
// key sits beside them.
class KeptKeys {
public:
    KeptKeys()
    {
        // Without a hash key, slotOf returns an empty slot. keyForSalt then derives on each call
        // and keep stores nothing, but keys still come out right.
        if (RAND_bytes(m_hashKey, sizeof m_hashKey) != 1)
            m_usable = false;
    }
    ~KeptKeys()
    {
        dropAll();
        OPENSSL_cleanse(m_hashKey, sizeof m_hashKey);
    }

    // The slot of (passphrase, salt, iterations); empty when none can be made.
    QByteArray slotOf(const QByteArray &passphrase, const QByteArray &salt, int iterations) const
    {
        if (!m_usable)
            return {};
        // Lengths first, so no other split of the same bytes meets this slot.
        QByteArray in;
        in.reserve(12 + passphrase.size() + salt.size());
        // Each number goes in as four bytes, highest first. A 5-byte passphrase, 16-byte salt and
        // 64000 iterations give 00000005 00000010 0000FA00, then the 21 bytes themselves, 33 in
        // all.
        for (const int n : {int(passphrase.size()), int(salt.size()), iterations})
            for (int s = 24; s >= 0; s -= 8)
                in.append(char((unsigned(n) >> s) & 0xff));
        in.append(passphrase);
        in.append(salt);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int mdLen = 0;
        const bool ok = HMAC(EVP_sha256(), m_hashKey, int(sizeof m_hashKey),
                             reinterpret_cast<const unsigned char *>(in.constData()), size_t(in.size()), md, &mdLen)
                        != nullptr;
        wipe(in);
        return ok ? QByteArray(reinterpret_cast<const char *>(md), int(mdLen)) : QByteArray();
    }

    bool find(const QByteArray &slot, KeyBytes *out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
            if (it->slot == slot) {
                *out = it->key;
                // splice relinks the node at the front without copying the key, which keeps the
                // list in order of use for the eviction in put.
                m_keys.splice(m_keys.begin(), m_keys, it);
                ++m_counts.reused;
                return true;
            }
        }
        return false;
    }

    void noteDerived()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts.derived;
    }

    void put(const QByteArray &slot, const KeyBytes &key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Dropping an old entry first keeps a slot in the list at most once, even when two threads
        // derived the same key at the same time and both keep it.
        eraseLocked(slot);
        // Filled in place: a temporary would leave a copy of the key unwiped.
        m_keys.emplace_front();
        m_keys.front().slot = slot;
        m_keys.front().key = key;
        // Storing a 17th key pushes out the one at the back, the longest unused.
        while (int(m_keys.size()) > kKeptKeys) {
            OPENSSL_cleanse(m_keys.back().key.data(), kKeySize);
            m_keys.pop_back();
        }
    }

    void erase(const QByteArray &slot)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        eraseLocked(slot);
    }

    void dropAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Kept &k : m_keys)
            OPENSSL_cleanse(k.key.data(), kKeySize);
        m_keys.clear();
    }

    KeptCounts counts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KeptCounts c = m_counts;
        // The number kept is read from the list here; the field in m_counts is not maintained.
        c.kept = int(m_keys.size());
        return c;
    }

private:
    // The caller must already hold m_mutex, which is not recursive. Slots are unique, so the
    // search ends at the first match.
    void eraseLocked(const QByteArray &slot)
    {
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
            if (it->slot == slot) {
                OPENSSL_cleanse(it->key.data(), kKeySize);
                m_keys.erase(it);
                return;
            }
        }
    }

    std::mutex m_mutex;
    std::list<Kept> m_keys;
    KeptCounts m_counts;
    unsigned char m_hashKey[32];
    bool m_usable = true;
};

KeptKeys &keptKeys()
{
    // Built on first use, which is also when the hash key is drawn.
    static KeptKeys keys;
    return keys;
}

void appendHex(QByteArray &out, const unsigned char *bytes, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
        out.append(digits[bytes[i] >> 4]);
        out.append(digits[bytes[i] & 0xf]);
    }
}

// Accepts just the uppercase digits appendHex writes; a lowercase letter gives -1.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

FileKey::FileKey(FileKey &&other) noexcept
    : m_raw(std::move(other.m_raw)), m_salt(std::move(other.m_salt)), m_slot(std::move(other.m_slot))
{
    other.m_raw.clear();
}

FileKey &FileKey::operator=(FileKey &&other) noexcept
{
    if (this != &other) {
        // The old key has to be overwritten before the move replaces its buffer.
        wipe(m_raw);
        m_raw = std::move(other.m_raw);
        m_salt = std::move(other.m_salt);
        m_slot = std::move(other.m_slot);
        other.m_raw.clear();
    }
    return *this;
}

FileKey::~FileKey() { wipe(m_raw); }

FileKey keyForSalt(const QByteArray &passphrase, const QByteArray &salt, int iterations, bool withSalt)
{
    FileKey out;
    if (passphrase.isEmpty() || salt.size() != kSaltSize || iterations < 1)
        return out;
    KeptKeys &kept = keptKeys();
    const QByteArray slot = kept.slotOf(passphrase, salt, iterations);
    KeyBytes key;
    if (slot.isEmpty() || !kept.find(slot, &key)) {
        if (!pbkdfDeriveSha1(reinterpret_cast<const unsigned char *>(passphrase.constData()), size_t(passphrase.size()),
                             reinterpret_cast<const unsigned char *>(salt.constData()), kSaltSize, iterations,
                             key.data(), kKeySize)) {
            OPENSSL_cleanse(key.data(), kKeySize);
            return out;
        }
        // Derivation runs outside the lock, so a slow one does not hold up other threads' lookups.
        // Failed derivations are not counted.
        kept.noteDerived();
    }
    // Built in a buffer of its final size, so no copy of the key is left
    // behind by a reallocation.
    out.m_raw.reserve(3 + 2 * kKeySize + 2 * kSaltSize);
    // The literal is 2 + 64 + 1 = 67 characters, or 99 with the salt, which the reserved size
    // covers.
    out.m_raw.append("x'");
    appendHex(out.m_raw, key.data(), kKeySize);
    if (withSalt)
        appendHex(out.m_raw, reinterpret_cast<const unsigned char *>(salt.constData()), kSaltSize);
    out.m_raw.append('\'');
    OPENSSL_cleanse(key.data(), kKeySize);
    out.m_salt = salt;
    out.m_slot = slot;
    return out;
}

FileKey keyForFile(const QString &path, const QByteArray &passphrase, int iterations, int pageSize)
{
    QFile f(path);
    if (passphrase.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() < pageSize)
        return {};
    const QByteArray salt = f.read(kSaltSize);
    if (salt.size() != kSaltSize || salt.startsWith(QByteArrayLiteral("SQLite format 3")))
        return {};
    return keyForSalt(passphrase, salt, iterations);
}

FileKey keyForNewFile(const QByteArray &passphrase, int iterations)
{
    QByteArray salt(kSaltSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltSize) != 1)
        return {};
    return keyForSalt(passphrase, salt, iterations, true);
}

// Reads the key back from its hex form: byte i sits at positions 2 + 2i and 3 + 2i, so the last
// ends at 65 and 66 characters are the minimum. A trailing salt is ignored, so a key made for a
// new file is later found by keyForFile.
void keep(const FileKey &key)
{
    if (key.m_slot.isEmpty() || key.m_raw.size() < 2 + 2 * kKeySize)
        return;
    KeyBytes bytes;
    for (int i = 0; i < kKeySize; ++i) {
        const int hi = hexValue(key.m_raw.at(2 + 2 * i)), lo = hexValue(key.m_raw.at(3 + 2 * i));
        if (hi < 0 || lo < 0) {
            OPENSSL_cleanse(bytes.data(), kKeySize);
            return;
        }
        bytes[size_t(i)] = static_cast<unsigned char>(hi << 4 | lo);
    }
    keptKeys().put(key.m_slot, bytes);
    OPENSSL_cleanse(bytes.data(), kKeySize);
}

void forget(const FileKey &key)
{
    if (!key.m_slot.isEmpty())
        keptKeys().erase(key.m_slot);
}

// The result shares its buffer with the temporary FileKey. When that is destroyed, wipe detaches
// before overwriting, so the returned bytes stay intact and are the caller's to wipe.
QByteArray rawKeyForFile(const QString &path, const QByteArray &passphrase, int iterations, int pageSize)
{
    return keyForFile(path, passphrase, iterations, pageSize).raw();
}

KeptCounts keptCounts() { return keptKeys().counts(); }

void dropKeptKeys() { keptKeys().dropAll(); }

void wipe(QByteArray &secret)
{
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace sqlcipherkey
