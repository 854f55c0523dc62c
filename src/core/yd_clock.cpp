#include "yd_clock.h"

#include <QElapsedTimer>
#include <atomic>

namespace yd {

namespace {
std::atomic<Clock *> g_installed{nullptr};

// Never destroyed: a worker thread that a later static's destruction stops
// (the alarm handling's timeout scan) may still ask it the time at exit.
SystemClock &systemClock()
{
    static auto *c = new SystemClock;
    return *c;
}
} // namespace

qint64 SystemClock::monotonicMs() const
{
    static QElapsedTimer start = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return start.elapsed();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

ShiftedClock::ShiftedClock(QDateTime start)
    : m_start(std::move(start))
    , m_startMono(systemClock().monotonicMs())
{
}

qint64 ShiftedClock::monotonicMs() const
{
    return systemClock().monotonicMs() + m_skipMs.load(std::memory_order_relaxed);
}

QDateTime ShiftedClock::now() const
{
    return m_start.addMSecs(monotonicMs() - m_startMono);
}

Clock &Clock::instance()
{
    Clock *c = g_installed.load(std::memory_order_acquire);
    return c ? *c : systemClock();
}

void Clock::install(Clock *clock)
{
    g_installed.store(clock, std::memory_order_release);
}

} // namespace yd
