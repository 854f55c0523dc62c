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

// The same over HMAC-SHA1 (RFC 8018). On a processor with SHA instructions
// two 20-byte blocks of the output are derived at once on them; else each
// block is derived on a thread of its own.
bool pbkdfDeriveSha1(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                     size_t saltLen, int iterations, unsigned char *out, size_t outLen);
// pbkdfDeriveSha1 as on a processor without SHA instructions.
bool pbkdfDeriveSha1WithoutShaInstructions(const unsigned char *password, size_t passwordLen,
                                           const unsigned char *salt, size_t saltLen, int iterations,
                                           unsigned char *out, size_t outLen);
// Whether this processor has the SHA instructions pbkdfDeriveSha1 uses.
bool pbkdfHasShaInstructions();
