#pragma once
// The proof of the password on every link the stand-in opens to a device
// (tools/devsim/PROTOCOL.md, "Proof of the password"). The opening message
// names the user only; the device answers with a challenge (a fresh nonce,
// its salt and a round count) and the client with
//   HMAC-SHA256(key, u32 nonce length | nonce | u16 opening type | opening body)
// where key = PBKDF2-HMAC-SHA256(password, salt, rounds, 32 bytes). The proof
// holds for that nonce and for the very bytes that were opened, so it cannot
// be replayed on another link or put to another request, and the password
// never leaves the process. Pure functions over bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ydnet {

enum ProofMsg : uint16_t {
    kChallenge = 25, // device -> client: {"nonce", "salt", "rounds"}
    kProof = 26,     // client -> device: {"proof"}
};

// What the client accepts of a challenge: fewer rounds would make a proof
// cheap to guess the password from, more would let a device stall the
// client; a short nonce could repeat, a long one is no use.
constexpr int kMinProofRounds = 10000;
constexpr int kMaxProofRounds = 200000;
constexpr size_t kMinChallengeBytes = 16;
constexpr size_t kMaxChallengeBytes = 64;

struct Challenge {
    std::string nonce; // raw bytes
    std::string salt;  // raw bytes
    int rounds = 0;
};

// Reads a challenge body; false (nothing to be proved) unless it is a JSON
// object whose "nonce" and "salt" are hex texts of kMinChallengeBytes to
// kMaxChallengeBytes bytes and whose "rounds" is an integer from
// kMinProofRounds to kMaxProofRounds.
bool readChallenge(const std::string &body, Challenge &out);

// The 32-byte key of `password` under `salt` and `rounds`. The derivation
// costs; each password, salt and round count is derived once in a process.
std::string proofKey(const std::string &password, const std::string &salt, int rounds);

// The 32 raw bytes of the proof of `key` for `nonce`, the opening message's
// type and its body as sent.
std::string proofOf(const std::string &key, const std::string &nonce, uint16_t type, const std::string &body);

// The hex text of the proof answering `c` for the opening (`type`, `body`)
// with `password`, and the body of the Proof message that carries it.
std::string proofHex(const Challenge &c, const std::string &password, uint16_t type, const std::string &body);
std::string proofBody(const Challenge &c, const std::string &password, uint16_t type, const std::string &body);

// Logs that the device at `where` asked for a proof in a form that is not
// sound (and was sent none).
void logUnsoundChallenge(const std::string &where);

} // namespace ydnet
