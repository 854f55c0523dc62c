#pragma once
// Time source for everything with time-outs, pacing or schedules. Production
// code asks Clock::instance(); tests install a ManualClock and move it instead
// of sleeping.

#include <QDateTime>
#include <QtGlobal>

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
    qint64 monotonicMs() const override { return m_mono; }
    QDateTime now() const override { return m_wall; }
    void advance(qint64 ms) { m_mono += ms; m_wall = m_wall.addMSecs(ms); }
    // Sets the wall clock alone, as an operator or NTP would.
    void setWall(const QDateTime &t) { m_wall = t; }

private:
    qint64 m_mono = 0;
    QDateTime m_wall;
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
