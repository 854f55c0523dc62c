#pragma once
// Cipher of the passwords the program keeps (user table, device table,
// exported device lists): AES-128, block by block, under one application key,
// written as base64.
//
// The application key is configuration, not code: setAppKey() builds the
// process-wide key schedule once at start-up from the installation's key
// (loadOrCreateAppKeyFile), before any thread uses the cipher.
#include <QByteArray>
#include <QSettings>
#include <QString>

namespace yd::storedpw {

constexpr int kKeyBytes = 16;
constexpr int kStoredBytes = 32;

// Builds the key schedule. Returns false for a key that is not 16 bytes.
bool setAppKey(const QByteArray &key);
bool hasAppKey();
// Reads the 16-byte key (32 hex digits) from `path` (first taking group and
// other access away from the file); when the file does not exist, generates
// a random key and writes it readable by the owner alone.
// Returns an empty array when the file exists but does not hold a key.
QByteArray loadOrCreateAppKeyFile(const QString &path);

// The stored form: UTF-8 bytes zero-filled to 32, two AES blocks, base64 (44
// characters). Empty (null) for an empty password or one over 32 bytes.
QString encodeStoredPassword(const QString &password);
// Reverses encodeStoredPassword: the bytes before the first zero byte. A text
// that is not 44 characters of base64 gives a null string.
QString decodeStoredPassword(const QString &stored);

// A secret of the settings file, kept in the stored form under `sealedKey`.
// A value an administrator wrote in clear under `plainKey` is sealed on
// this first read (when the key is loaded) and its clear text removed.
// Returns the secret in clear, empty when there is none.
QString takeSealedSetting(QSettings &settings, const QString &plainKey, const QString &sealedKey);

} // namespace yd::storedpw

// Encrypts `length` bytes of `buf` in place, 16 at a time. Length 0 means the
// zero-terminated text plus its terminator; negative leaves the buffer as is.
unsigned char *aesEncryptWithAppKey(unsigned char *buf, int length);
// Decrypts in place block by block while the offset is below `length`.
unsigned char *aesDecryptWithAppKey(unsigned char *buf, int length);
// Standard base64 with padding and a terminating zero. `out` must hold
// 4 * ((length + 2) / 3) + 1 bytes.
void base64EncodeRaw(char *out, const unsigned char *in, unsigned length);
// Bytes written to `out`, or -1 for text it cannot decode. `out` must hold
// 3 * (strlen(in) / 4) bytes.
int base64DecodeRaw(unsigned char *out, const char *in);

// Raw AES-128 with an explicit key, for the known-answer checks.
void aes128EncryptBlock(const unsigned char key[16], const unsigned char in[16], unsigned char out[16]);
