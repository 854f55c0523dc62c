#pragma once
// Stored form of account passwords and security answers. Only a salted
// PBKDF2-HMAC-SHA256 digest is kept, so a stolen database does not give the
// passwords back; a check derives the digest again with the stored salt.

#include <QString>

namespace ydlogin {

// Texts longer than this many UTF-8 bytes (or empty) have no stored form.
constexpr int kMaxPasswordBytes = 32;

// "$pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>" with a fresh
// 16-byte salt; empty when the text is empty or longer than 32 UTF-8 bytes
// (the text ends at its first zero character).
QString hashAccountPassword(const QString &password);

// True when `password` derives `stored`; the comparison takes the same time
// whatever the first differing byte is. A malformed stored form never matches.
bool verifyAccountPassword(const QString &password, const QString &stored);

// True when `stored` is the reversible stored form of older versions (the
// password under the application key) and holds exactly `password`.
// Accounts taken over from an older database keep that form until their
// first login converts it.
bool verifyOlderStoredPassword(const QString &password, const QString &stored);

// A well-formed stored form (current iteration count, fresh salt) whose
// digest is random, so no password matches it: checking a password against
// it costs one derivation like a real account's. Made without a derivation.
QString unmatchableAccountPasswordHash();

// How many derivations this process has run: a login's cost in derivations.
quint64 accountPasswordDerivations();

// Whether `stored` looks like a stored form of this module.
bool isAccountPasswordHash(const QString &stored);

// PBKDF2 iteration count of new stored forms (a setting; 120000 unless
// changed). Existing stored forms keep the count they were made with.
void setAccountPasswordIterations(int iterations);
int accountPasswordIterations();

} // namespace ydlogin
