#pragma once
// Key exchange and encryption of device credentials, in place of the maker's
// x25519 library. The device side (tools/devsim) implements the same choices
// independently:
//   public key text  = base64 of the 32 raw X25519 public-key bytes
//   shared secret    = X25519(own private key, peer public key)
//   message key      = HKDF-SHA256(shared secret, salt: none,
//                      info: "zez-credential-v1" | sender public | receiver public), 32 bytes
//   cipher text      = base64(nonce[12] | AES-256-GCM ciphertext | tag[16])
// "sender" is the side that encrypts; decrypt() is given the sender's key.
#include <string>

struct X25519Context;

X25519Context *createX25519();
bool destroyX25519(X25519Context *ctx);

// The own public key: base64 text when asText, else the 32 raw bytes.
std::string getPublicKey(X25519Context *ctx, bool asText);

// Encrypts `plain` for the holder of `peerPublic` (text or raw as `asText`).
// On failure returns false and leaves `out` empty.
bool encrypt(X25519Context *ctx, const std::string &peerPublic, const std::string &plain,
             std::string &out, bool asText);
// Reverses encrypt() given the sender's public key.
bool decrypt(X25519Context *ctx, const std::string &peerPublic, const std::string &cipher,
             std::string &out, bool asText);

bool base64_encode(X25519Context *ctx, const std::string &in, std::string &out);
// False (and `out` empty) for text that is not strict base64.
bool base64_decode(X25519Context *ctx, const std::string &in, std::string &out);
