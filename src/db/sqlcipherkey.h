#pragma once
// The key SQLCipher 3 derives from a passphrase for an encrypted file:
// PBKDF2-HMAC-SHA1 over the passphrase with the 16-byte salt at the head of
// the file. The library's own derivation, on OpenSSL's generic HMAC, takes
// about 40 ms for the pinned 64000 iterations, and the program's start
// waits for it on the main database; this one gives the same bytes in a
// fifth of that, and the driver hands them to the library as a raw key.

#include <QByteArray>
#include <QString>

namespace sqlcipherkey {

constexpr int kSaltSize = 16;
constexpr int kKeySize = 32; // AES-256

// The raw-key form ("x'<64 hex digits>'") of the key of the encrypted file
// at `path` under `passphrase` with `iterations`, or empty when the file has
// no salt to derive it from (missing, shorter than a page of `pageSize`, or
// a plain database): the library then derives the key itself, as it does
// for a new file, whose salt it makes.
QByteArray rawKeyForFile(const QString &path, const QByteArray &passphrase, int iterations, int pageSize);

// Overwrites the bytes of `secret` in place.
void wipe(QByteArray &secret);

} // namespace sqlcipherkey
