#include "deviceduetimers.h"

#include "yd_clock.h"

#include <vector>

DeviceDueTimers::DeviceDueTimers()
{
    m_timer.setSingleShot(true);
    // Each entry is due at its own millisecond, as its own timer was.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DeviceDueTimers::runDue);
}

DeviceDueTimers &DeviceDueTimers::instance()
{
    static DeviceDueTimers timers;
    return timers;
}

void DeviceDueTimers::schedule(QObject *owner, int kind, qint64 dueMs, std::function<void()> work)
{
    if (!owner || !work)
        return;
    erase(owner, kind);
    // upper_bound: after the entries already due at the same time.
    const auto it = m_queue.insert(m_queue.upper_bound(dueMs), {dueMs, Entry{owner, owner, kind, std::move(work)}});
    m_index.insert(Key(owner, kind), it);
    rearm();
}

void DeviceDueTimers::scheduleIn(QObject *owner, int kind, qint64 delayMs, std::function<void()> work)
{
    schedule(owner, kind, yd::Clock::instance().monotonicMs() + qMax<qint64>(0, delayMs), std::move(work));
}

void DeviceDueTimers::cancel(const QObject *owner, int kind)
{
    erase(owner, kind);
    rearm();
}

DeviceDueTimers::Queue::const_iterator DeviceDueTimers::find(const QObject *owner, int kind) const
{
    const auto i = m_index.constFind(Key(owner, kind));
    // An entry of a record that is gone is no entry of a new object that
    // happens to take its address.
    if (i == m_index.constEnd() || !i.value()->second.owner)
        return m_queue.cend();
    return i.value();
}

bool DeviceDueTimers::isPending(const QObject *owner, int kind) const
{
    return find(owner, kind) != m_queue.cend();
}

qint64 DeviceDueTimers::dueIn(const QObject *owner, int kind) const
{
    const auto it = find(owner, kind);
    if (it == m_queue.cend())
        return -1;
    return qMax<qint64>(0, it->first - yd::Clock::instance().monotonicMs());
}

void DeviceDueTimers::erase(const QObject *owner, int kind)
{
    const auto i = m_index.find(Key(owner, kind));
    if (i == m_index.end())
        return;
    m_queue.erase(i.value());
    m_index.erase(i);
}

void DeviceDueTimers::runDue()
{
    const qint64 now = yd::Clock::instance().monotonicMs();
    // Work that schedules again for now runs on the next tick, not in this
    // loop, so that a record cannot hold the GUI thread here.
    const auto end = m_queue.upper_bound(now);
    std::vector<Entry> due;
    for (auto it = m_queue.begin(); it != end;) {
        m_index.remove(Key(it->second.key, it->second.kind));
        due.push_back(std::move(it->second));
        it = m_queue.erase(it);
    }
    for (Entry &e : due)
        // A record deleted by an earlier entry's work is skipped.
        if (e.owner)
            e.work();
    rearm();
}

void DeviceDueTimers::rearm()
{
    if (m_queue.empty()) {
        m_timer.stop();
        return;
    }
    const qint64 wait = m_queue.begin()->first - yd::Clock::instance().monotonicMs();
    m_timer.start(int(qBound<qint64>(0, wait, 24 * 3600 * 1000)));
}
