#pragma once
// Key exchange and sealing for devices: an X25519 key pair per context, and
// messages sealed for the holder of a peer key with AES-256-GCM under a key
// derived from the X25519 shared secret (HKDF-SHA256, expand only).
//
// Byte forms shared with the devices:
//   public key   0xB0 followed by the 32 raw X25519 key bytes (33 bytes);
//                readers ignore the leading byte and anything after byte 33.
//   sealed data  one leading byte, the ciphertext, the 12-byte GCM nonce and
//                the 16-byte GCM tag (at least 29 bytes).
// The "text" forms are the base64 encodings of those bytes.

#include <string>

struct X25519Context;

// A new context holding a fresh key pair; nullptr only when the crypto library
// fails.
X25519Context *createX25519();
// Frees the context; false for nullptr.
bool destroyX25519(X25519Context *ctx);

// The context's own public key, as text (base64) or as raw bytes.
std::string getPublicKey(X25519Context *ctx, bool asText);

// Seals `plain` for the holder of `peerKey` (raw or text form). `out` receives
// the sealed data as text (base64) when `asText`, else raw. False, with `out`
// empty, when the peer key is unusable or the crypto library fails.
bool encrypt(X25519Context *ctx, const std::string &peerKey, const std::string &plain, std::string &out,
             bool asText);
// Opens sealed data (text form when `asText`, else raw) that the holder of
// `peerKey` (raw or text form) sealed for this context. False, with `out`
// empty, when the key is unusable, the data is too short or its tag does not
// verify.
bool decrypt(X25519Context *ctx, const std::string &peerKey, const std::string &sealed, std::string &out,
             bool asText);

// Seals `plain` under a caller's 32-byte key and 12-byte nonce, in the sealed
// layout above (so the output starts with 0xB0 and carries its nonce).
bool encrypt256(X25519Context *ctx, const std::string &key, const std::string &nonce, const std::string &plain,
                std::string &out, bool asText);
// Opens what encrypt256 sealed under `key`; false when the tag does not verify.
bool decrypt256(X25519Context *ctx, const std::string &key, const std::string &sealed, std::string &out,
                bool asText);
// The two above on raw bytes, without a context: what seals secrets that are
// no device's (the stored passwords) uses no key pair.
bool seal256(const std::string &key, const std::string &nonce, const std::string &plain, std::string &out);
bool open256(const std::string &key, const std::string &sealed, std::string &out);

bool base64_encode(X25519Context *ctx, const std::string &in, std::string &out);
// False when `in` is not base64.
bool base64_decode(X25519Context *ctx, const std::string &in, std::string &out);

// The info text of the key derivation: ten ASCII characters that both sides
// use. The default is the value the devices are configured with; installations
// whose devices use another text set it once at start-up.
constexpr const char *kDefaultX25519KeyInfo = "ZEZ-seal-1";
void setX25519KeyInfo(const std::string &info);
std::string x25519KeyInfo();
