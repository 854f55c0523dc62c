#pragma once
// Password-based key derivation in place of the maker's pbkdf library (its
// unnamed export): PBKDF2-HMAC-SHA256. The device side (tools/devsim) does the
// same derivation on its own.
#include <cstddef>

// Writes `outLen` derived bytes to `out`. Returns false (and zero-fills `out`)
// when an argument is unusable (no output, iteration count below 1).
bool pbkdfDerive(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                 size_t saltLen, int iterations, unsigned char *out, size_t outLen);
