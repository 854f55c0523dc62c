#pragma once
// What the GUI-thread benchmarks measure with: the longest stall of the
// GUI thread's event loop, and a wait that keeps the event loop running.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <cstdio>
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

// How long the calling thread has waited for a CPU while runnable (the
// scheduler's own count), or -1 where the kernel does not say.
inline qint64 threadRunQueueWaitNs()
{
    FILE *f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f)
        return -1;
    unsigned long long run = 0, wait = 0;
    const int n = std::fscanf(f, "%llu %llu", &run, &wait);
    std::fclose(f);
    return n == 2 ? qint64(wait) : -1;
}

class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &StallMeter::tick);
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_worst = 0;
        m_worstBusy = 0;
        m_worstAt = 0;
        m_worstWait = -1;
        m_lastWait = threadRunQueueWaitNs();
        m_timer.start(kPeriodMs);
    }
    void stop() { m_timer.stop(); }
    // Runs `wait`, a blocking wait of the benchmark's own (a question to a
    // peer process), outside the measured gaps: the gap starts again when
    // it returns.
    template <typename F>
    void excluding(F &&wait)
    {
        if (m_timer.isActive())
            tick(); // the gap up to the wait is measured
        wait();
        if (m_last >= 0) {
            m_last = m_clock.nsecsElapsed();
            m_lastCpu = threadCpuNs();
            m_lastWait = threadRunQueueWaitNs();
        }
    }
    // How long the thread waited for a CPU within the longest gap (-1 when
    // unknown): a loaded machine's share of the stall.
    double worstGapRunQueueWaitMs() const { return m_worstWait < 0 ? -1 : m_worstWait / 1e6; }
    // When the longest gap began, in ms from start.
    double worstAtMs() const { return m_worstAt / 1e6; }
    double worstStallMs() const { return qMax<qint64>(0, m_worst - kPeriodMs * 1000000LL) / 1e6; }
    double worstBusyMs() const { return m_worstBusy / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        const qint64 wait = threadRunQueueWaitNs();
        if (m_last >= 0) {
            if (now - m_last > m_worst) {
                m_worst = now - m_last;
                m_worstAt = m_last;
                m_worstWait = wait >= 0 && m_lastWait >= 0 ? wait - m_lastWait : -1;
            }
            m_worstBusy = qMax(m_worstBusy, cpu - m_lastCpu);
        }
        m_last = now;
        m_lastCpu = cpu;
        m_lastWait = wait;
    }

    static constexpr int kPeriodMs = 2;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1, m_lastCpu = 0;
    qint64 m_worst = 0, m_worstBusy = 0, m_worstAt = 0;
    qint64 m_lastWait = -1, m_worstWait = -1;
};

// Runs the event loop, as the program's own does, until `done` or
// `timeoutMs` passed. The thread sleeps between events; `done` is looked at
// on a 1 ms timer, so that the wait neither spins (a spinning wait counts
// its own CPU in the meter's busy figure and takes a core from the
// program's other threads) nor answers late.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check, limit;
    check.setTimerType(Qt::PreciseTimer);
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    check.start(1);
    limit.start(timeoutMs);
    loop.exec();
    return !timedOut || done();
}

// Looks at a condition as the GUI thread takes each of its events, before
// the event's receiver gets it (an application-wide event filter).
class EventWatch : public QObject {
public:
    EventWatch(const std::function<bool()> &done, QEventLoop &loop) : m_done(done), m_loop(loop)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool met() const { return m_met; }
    bool eventFilter(QObject *, QEvent *) override
    {
        // `done` may send events of its own: those are not looked at again.
        if (m_met || m_inside)
            return false;
        m_inside = true;
        m_met = m_done();
        m_inside = false;
        if (m_met)
            m_loop.quit();
        return false;
    }

private:
    const std::function<bool()> &m_done;
    QEventLoop &m_loop;
    bool m_met = false, m_inside = false;
};

// Runs the event loop until `done` or `timeoutMs` passed, looking at `done`
// whenever the GUI thread takes an event, and sleeping in between. What a
// benchmark waits for comes to the GUI thread as an event (the picture a
// player's thread posts after its draw, a queued signal, a timer), so
// `done` sees it as the thread wakes for it and can take its time there,
// not at the next turn of a polling loop. `done` runs for every event: it
// must be cheap, or look further only when a counter moved.
inline bool waitOnEvents(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    EventWatch watch(done, loop);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec();
    return watch.met() || done();
}

// A wait in the event loop that a handler of the awaited signal ends: the
// handler takes the time of the event itself, the wait only sleeps.
class Awaited {
public:
    // GUI thread: ends the wait (at once when it has not begun yet).
    void finish()
    {
        m_finished = true;
        m_loop.quit();
    }
    // Any thread: ends the wait through the GUI thread's event queue.
    void finishQueued()
    {
        QMetaObject::invokeMethod(&m_loop, [this] { finish(); }, Qt::QueuedConnection);
    }
    bool finished() const { return m_finished; }
    // Runs the event loop until finish() or `timeoutMs` passed; false on
    // the time-out.
    bool wait(int timeoutMs)
    {
        if (m_finished)
            return true;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        limit.start(timeoutMs);
        m_loop.exec();
        return m_finished;
    }

private:
    QEventLoop m_loop;
    bool m_finished = false;
};

} // namespace benchgui
