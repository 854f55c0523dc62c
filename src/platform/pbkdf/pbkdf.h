#pragma once
// Password-based key derivation in place of the maker's pbkdf library (its
// unnamed export): PBKDF2-HMAC-SHA256. The device side (tools/devsim) does the
// same derivation on its own. Beside it PBKDF2-HMAC-SHA1, the derivation of
// the encrypted databases' keys.
#include <cstddef>

// Writes `outLen` derived bytes to `out`. Returns false (and zero-fills `out`)
// when an argument is unusable (no output, iteration count below 1).
bool pbkdfDerive(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                 size_t saltLen, int iterations, unsigned char *out, size_t outLen);

// The same over HMAC-SHA1 (RFC 8018); each 20-byte block of the output is
// derived on a thread of its own.
bool pbkdfDeriveSha1(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                     size_t saltLen, int iterations, unsigned char *out, size_t outLen);
