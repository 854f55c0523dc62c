#pragma once
// What the GUI-thread benchmarks measure with: the longest stall of the
// GUI thread's event loop, and a wait that keeps the event loop running.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <ctime>
#include <functional>

namespace benchgui {

// Longest gap between two ticks of a 2 ms GUI-thread timer, minus the
// period; and the longest time the GUI thread itself ran between two ticks
// (its own CPU clock), which a loaded machine does not inflate: a gap made
// by the scheduler giving the CPU to others is not work of the program.
inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (m_last >= 0) {
                m_worst = qMax(m_worst, now - m_last);
                m_worstBusy = qMax(m_worstBusy, cpu - m_lastCpu);
            }
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_worst = 0;
        m_worstBusy = 0;
        m_timer.start(kPeriodMs);
    }
    void stop() { m_timer.stop(); }
    double worstStallMs() const { return qMax<qint64>(0, m_worst - kPeriodMs * 1000000LL) / 1e6; }
    double worstBusyMs() const { return m_worstBusy / 1e6; }

private:
    static constexpr int kPeriodMs = 2;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1, m_lastCpu = 0;
    qint64 m_worst = 0, m_worstBusy = 0;
};

inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace benchgui
