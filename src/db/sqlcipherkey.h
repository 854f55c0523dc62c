#pragma once
// The key SQLCipher 3 derives from a passphrase for an encrypted file:
// PBKDF2-HMAC-SHA1 over the passphrase with the 16-byte salt at the head of
// the file. The library's own derivation, on OpenSSL's generic HMAC, takes
// about 40 ms for the pinned 64000 iterations, and the program's start
// waits for it on the main database; this one gives the same bytes in a
// fifth of that, and the driver hands them to the library as a raw key.
//
// The same few files are opened, checked and copied again and again under
// the same passphrase, so a key once proven on its file is kept (a bounded,
// process-wide set shared by every thread) and the next open of a file with
// that salt takes it instead of deriving it again. A kept key answers only
// to the passphrase, salt and iterations it was derived from: another
// passphrase derives its own key and fails on the file as before.

#include <QByteArray>
#include <QString>

namespace sqlcipherkey {

constexpr int kSaltSize = 16;
constexpr int kKeySize = 32; // AES-256
// How many keys are kept at most; the least recently used one goes first.
constexpr int kKeptKeys = 16;

// A derived key in the raw-key form the library takes: "x'<64 hex digits>'"
// for a file whose salt the library reads from its head, or
// "x'<64 hex digits><32 hex digits>'" with the salt for a new file. Its
// bytes are wiped when it goes.
class FileKey {
public:
    FileKey() = default;
    FileKey(const FileKey &) = delete;
    FileKey &operator=(const FileKey &) = delete;
    FileKey(FileKey &&other) noexcept;
    FileKey &operator=(FileKey &&other) noexcept;
    ~FileKey();

    bool isEmpty() const { return m_raw.isEmpty(); }
    const QByteArray &raw() const { return m_raw; }
    // The salt the key was derived with.
    const QByteArray &salt() const { return m_salt; }

private:
    friend FileKey keyForSalt(const QByteArray &, const QByteArray &, int, bool);
    friend void keep(const FileKey &);
    friend void forget(const FileKey &);
    QByteArray m_raw;
    QByteArray m_salt;
    QByteArray m_slot; // the keyed hash of (passphrase, salt, iterations)
};

// The key of (passphrase, salt, iterations): the kept one when there is
// one, else derived. `withSalt` gives the form that also sets the salt.
// Empty for an empty passphrase or a salt of the wrong size.
FileKey keyForSalt(const QByteArray &passphrase, const QByteArray &salt, int iterations, bool withSalt = false);

// The key of the encrypted file at `path` under `passphrase`, from the salt
// at its head, or empty when the file has no salt to derive it from
// (missing, shorter than a page of `pageSize`, or a plain database).
FileKey keyForFile(const QString &path, const QByteArray &passphrase, int iterations, int pageSize);

// The key of a file about to be made: a fresh random salt (empty when no
// random bytes could be drawn), in the form that sets it.
FileKey keyForNewFile(const QByteArray &passphrase, int iterations);

// The key opened (or made) its file: it is kept for the next open.
void keep(const FileKey &key);
// The key no longer opens its file (the file was given another): not kept.
void forget(const FileKey &key);

// keyForFile's raw-key form alone.
QByteArray rawKeyForFile(const QString &path, const QByteArray &passphrase, int iterations, int pageSize);

// What the kept keys have saved so far, for the tests and measurements.
struct KeptCounts {
    quint64 derived = 0; // keys derived since the process started
    quint64 reused = 0;  // keys taken from the kept ones instead
    int kept = 0;        // keys kept now
};
KeptCounts keptCounts();
// Wipes and drops every kept key.
void dropKeptKeys();

// Overwrites the bytes of `secret` in place.
void wipe(QByteArray &secret);

} // namespace sqlcipherkey
