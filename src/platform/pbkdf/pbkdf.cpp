#include "pbkdf.h"

#include <openssl/evp.h>

#include <cstring>

bool pbkdfDerive(const unsigned char *password, size_t passwordLen, const unsigned char *salt,
                 size_t saltLen, int iterations, unsigned char *out, size_t outLen)
{
    if (!out || outLen == 0)
        return false;
    std::memset(out, 0, outLen);
    if (iterations < 1)
        return false;
    static const unsigned char empty = 0;
    return PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(password ? password : &empty), int(passwordLen),
                             salt ? salt : &empty, int(saltLen), iterations, EVP_sha256(), int(outLen), out) == 1;
}
