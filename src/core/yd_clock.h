#pragma once
// Time source for everything with time-outs, pacing or schedules. Production
// code asks Clock::instance(); tests install a ManualClock and move it instead
// of sleeping.

#include <QDateTime>
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace yd {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale: never jumps at midnight or when the
    // wall clock is set.
    virtual qint64 monotonicMs() const = 0;
    // Local wall-clock time.
    virtual QDateTime now() const = 0;

    // The process-wide clock; the system clock unless a test installed another.
    static Clock &instance();
    // Installs `clock` (not owned) as the process-wide clock; nullptr restores
    // the system clock.
    static void install(Clock *clock);
};

class SystemClock final : public Clock {
public:
    qint64 monotonicMs() const override;
    QDateTime now() const override;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(0, 0)))
        : m_wall(std::move(start)) {}
    // Workers read the clock on their own threads while a test moves it.
    qint64 monotonicMs() const override
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_mono;
    }
    QDateTime now() const override
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_wall;
    }
    void advance(qint64 ms)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_mono += ms;
        m_wall = m_wall.addMSecs(ms);
    }
    // Sets the wall clock alone, as an operator or NTP would.
    void setWall(const QDateTime &t)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_wall = t;
    }

private:
    mutable std::mutex m_lock;
    qint64 m_mono = 0;
    QDateTime m_wall;
};

// A wall clock that starts at a chosen moment and then runs with the real
// monotonic time, so that time-outs and timers still fire: for tests that
// need "today" to be a given day. advance() jumps both scales forward, as
// if that much time had passed.
class ShiftedClock final : public Clock {
public:
    explicit ShiftedClock(QDateTime start);
    qint64 monotonicMs() const override;
    QDateTime now() const override;
    void advance(qint64 ms) { m_skipMs.fetch_add(ms, std::memory_order_relaxed); }

private:
    QDateTime m_start;
    qint64 m_startMono = 0;
    std::atomic<qint64> m_skipMs{0};
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock &c) { Clock::install(&c); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

} // namespace yd
