#include "loginthrottle.h"

#include "yd_clock.h"

namespace ydlogin {

qint64 LoginThrottle::remainingMs(const QString &key) const
{
    auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return 0;
    const qint64 now = yd::Clock::instance().monotonicMs();
    return it->blockedUntil > now ? it->blockedUntil - now : 0;
}

void LoginThrottle::recordFailure(const QString &key)
{
    // Names that match no account are counted too; keep the table small by
    // dropping entries whose delay has run out once it grows large.
    constexpr int kMaxEntries = 1024;
    if (m_entries.size() >= kMaxEntries && !m_entries.contains(key)) {
        const qint64 now = yd::Clock::instance().monotonicMs();
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->blockedUntil <= now ? m_entries.erase(it) : std::next(it);
    }
    Entry &e = m_entries[key];
    e.failures += 1;
    const int counted = e.failures - m_policy.freeFailures;
    if (counted <= 0)
        return;
    qint64 delay = m_policy.firstDelayMs;
    for (int i = 1; i < counted && delay < m_policy.maxDelayMs; ++i)
        delay *= 2;
    delay = qMin(delay, m_policy.maxDelayMs);
    e.blockedUntil = yd::Clock::instance().monotonicMs() + delay;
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
