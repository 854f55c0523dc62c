#include "loginthrottle.h"

#include "yd_clock.h"

namespace ydlogin {

// A name not in the table is judged by the overflow record once the table is
// full: its failures may have been counted there.
const LoginThrottle::Entry *LoginThrottle::entryFor(const QString &key) const
{
    auto it = m_entries.constFind(key);
    if (it != m_entries.constEnd())
        return &*it;
    return m_entries.size() >= m_policy.maxEntries ? &m_overflow : nullptr;
}

qint64 LoginThrottle::remainingMs(const QString &key) const
{
    const Entry *e = entryFor(key);
    if (!e)
        return 0;
    const qint64 now = yd::Clock::instance().monotonicMs();
    return e->blockedUntil > now ? e->blockedUntil - now : 0;
}

void LoginThrottle::recordFailure(const QString &key)
{
    // Names that match no account are counted too. When the table is full,
    // only names quiet for the whole spell are dropped: dropping a name whose
    // delay merely ran out would hand its free failures back to whoever
    // fails enough other names.
    const qint64 now = yd::Clock::instance().monotonicMs();
    if (m_entries.size() >= m_policy.maxEntries && !m_entries.contains(key)) {
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = now - it->lastFailure >= m_policy.forgetAfterMs ? m_entries.erase(it) : std::next(it);
    }
    Entry &e = m_entries.size() < m_policy.maxEntries || m_entries.contains(key) ? m_entries[key] : m_overflow;
    e.failures += 1;
    e.lastFailure = now;
    const int counted = e.failures - m_policy.freeFailures;
    if (counted <= 0)
        return;
    qint64 delay = m_policy.firstDelayMs;
    for (int i = 1; i < counted && delay < m_policy.maxDelayMs; ++i)
        delay *= 2;
    delay = qMin(delay, m_policy.maxDelayMs);
    e.blockedUntil = now + delay;
}

void LoginThrottle::recordSuccess(const QString &key) { m_entries.remove(key); }

LoginThrottle &LoginThrottle::accounts()
{
    static LoginThrottle t;
    return t;
}

LoginThrottle &LoginThrottle::securityAnswers()
{
    static LoginThrottle t;
    return t;
}

} // namespace ydlogin
