#pragma once
// Growing delay after failed password checks (logins, unlocks, security
// answers). The first few failures cost nothing; after that every further
// failure doubles the wait, up to a cap. A success clears the record, and the
// wait never grows past the cap, so nobody - the administrator included - is
// locked out for good. Time comes from yd::Clock, so tests move it.
// The table of names is bounded: a name is forgotten only after a quiet spell,
// and failures of new names that find the table full share one overflow
// record, so failing many other names never wipes an account's count.

#include <QHash>
#include <QString>

namespace ydlogin {

// Texts that tell the operator, during a wait, how long it still runs
// ("Too many wrong passwords / answers. Try again in %1 s.").
constexpr int kTextWaitAfterWrongPasswords = 3490;
constexpr int kTextWaitAfterWrongAnswers = 3491;

class LoginThrottle {
public:
    struct Policy {
        int freeFailures = 3;       // failures without any delay
        qint64 firstDelayMs = 1000; // delay after the first counted failure
        qint64 maxDelayMs = 300000; // cap (5 minutes)
        qint64 forgetAfterMs = 24 * 3600 * 1000; // quiet spell before a name is forgotten
        int maxEntries = 1024;                   // names kept apart; the rest share one record
    };

    LoginThrottle() = default;
    explicit LoginThrottle(const Policy &p) : m_policy(p) {}

    // Milliseconds the caller must still wait before checking `key` again;
    // 0 when a check is allowed now.
    qint64 remainingMs(const QString &key) const;
    // Records a failed check of `key`.
    void recordFailure(const QString &key);
    // Records a successful check: the key starts afresh.
    void recordSuccess(const QString &key);
    int failures(const QString &key) const { return m_entries.value(key).failures; }
    int size() const { return m_entries.size(); }
    // A wait as the operator is told it: whole seconds, rounded up, so that
    // a try after the told time is accepted.
    static int waitSeconds(qint64 ms) { return ms <= 0 ? 0 : int((ms + 999) / 1000); }

    // The program-wide throttles of account logins, unlocks and answers.
    static LoginThrottle &accounts();
    static LoginThrottle &securityAnswers();

private:
    struct Entry {
        int failures = 0;
        qint64 blockedUntil = 0;
        qint64 lastFailure = 0;
    };
    const Entry *entryFor(const QString &key) const;
    Policy m_policy;
    QHash<QString, Entry> m_entries;
    Entry m_overflow;
};

} // namespace ydlogin
