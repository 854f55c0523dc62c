#pragma once
// The key SQLCipher 3 derives from a passphrase for an encrypted file:
// PBKDF2-HMAC-SHA1 over the passphrase with the 16-byte salt at the head of
// the file. The library's own derivation, on OpenSSL's generic HMAC, takes
// about 40 ms for the pinned 64000 iterations, and the program's start
// waits for it on the main database; this one gives the same bytes in a
// fifth of that, and the driver hands them to the library as a raw key.

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace sqlcipherkey {

constexpr int kSaltSize = 16;
constexpr int kKeySize = 32; // AES-256

// PBKDF2-HMAC-SHA1 (RFC 8018) of `password` and `salt` into `out`
// (`outLen` bytes); each 20-byte block of the output is derived on a thread
// of its own. False, `out` zero-filled, when `iterations` is below 1 or
// there is no output.
bool pbkdf2HmacSha1(const QByteArray &password, const unsigned char *salt, size_t saltLen, int iterations,
                    unsigned char *out, size_t outLen);

// The raw-key form ("x'<64 hex digits>'") of the key of the encrypted file
// at `path` under `passphrase` with `iterations`, or empty when the file has
// no salt to derive it from (missing, shorter than a page of `pageSize`, or
// a plain database): the library then derives the key itself, as it does
// for a new file, whose salt it makes.
QByteArray rawKeyForFile(const QString &path, const QByteArray &passphrase, int iterations, int pageSize);

// Overwrites the bytes of `secret` in place.
void wipe(QByteArray &secret);

} // namespace sqlcipherkey
