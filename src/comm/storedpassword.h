#pragma once
// Cipher of the passwords the program keeps (device table, mail settings,
// sealed settings) under the installation's application key.
//
// What is written now is the sealed form: kSealedPrefix, then the base64 of
// the secret's UTF-8 bytes zero-filled to a whole number of 32-byte blocks,
// sealed with AES-256-GCM under a key derived from the application key
// (HKDF-SHA256), followed by its random 12-byte nonce and its 16-byte tag.
// Equal secrets give different texts, and a changed text does not open.
// The earlier form (AES-128 block by block over 32 zero-filled bytes, no
// nonce, base64) is still read, so that older rows open; it is never written.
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

// Marks the sealed form; the earlier forms are base64 alone, which has no ':'.
constexpr char kSealedPrefix[] = "v2:";
// Longest secret sealed (UTF-8 bytes).
constexpr int kMaxSecretBytes = 1024;
bool isSealedForm(const QString &stored);
// `secret` sealed under the 16-byte `appKey`. Null for an empty secret, one
// over kMaxSecretBytes, a key of another size or a failing crypto library.
QString sealSecret(const QByteArray &appKey, const QString &secret);
// What sealSecret sealed: the bytes before the first zero byte. Null when
// `stored` is not the sealed form, was sealed under another key or was
// changed since: never a garbage secret.
QString openSecret(const QByteArray &appKey, const QString &stored);

// The earlier form under `appKey`: 32 bytes, two AES-128 blocks, base64 (44
// characters); the bytes before the first zero byte, null for another text.
QString openEarlierForm(const QByteArray &appKey, const QString &stored);

// sealSecret under the application key set with setAppKey (null without one).
QString encodeStoredPassword(const QString &password);
// Reads either form under the application key: openSecret for the sealed
// form, else the earlier form (null for a text that is neither).
QString decodeStoredPassword(const QString &stored);

// A secret of the settings file, kept in the stored form under `sealedKey`.
// A value an administrator wrote in clear under `plainKey` is sealed on
// this first read (when the key is loaded) and its clear text removed; a
// value sealed in the earlier form is sealed anew at its read.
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
