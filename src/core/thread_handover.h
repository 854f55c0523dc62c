#pragma once
// Data handed from one thread to another through Qt (a posted event, a job
// run on a worker's thread) is ordered by Qt's own locks. Debian's Qt is not
// built with the thread sanitizer, so those locks are invisible to it and
// every such hand-over looks like a race. Under the sanitizer these functions
// tell it of the hand-over; in every other build they are nothing.

#include <QCoreApplication>

#include <deque>
#include <functional>
#include <mutex>

class QEvent;
class QObject;
class QThreadPool;

namespace zez {

#if defined(__SANITIZE_THREAD__)
// Everything this thread wrote before is seen by the thread that takes `key` over.
void handOver(const void *key);
void takeOver(const void *key);
#else
inline void handOver(const void *) {}
inline void takeOver(const void *) {}
#endif

// QCoreApplication::postEvent for events made on another thread than the
// receiver's: the event, and what it points to, reach the receiver whole.
void postEvent(QObject *receiver, QEvent *event, int priority = Qt::NormalEventPriority);

// Runs `call` on the application object's thread (as a queued
// QMetaObject::invokeMethod on it would), with everything the caller wrote
// before it handed over the same way. Without an application object nothing
// runs; a call still waiting when the application object goes never runs.
void runOnAppThread(std::function<void()> call);

// The same for a call on behalf of `receiver`, an object of the application
// object's thread: dropped, never run, when the receiver is gone by then (as
// a queued call to it would be).
void runOnAppThread(QObject *receiver, std::function<void()> call);

// An object whose thread runs the calls posted to it with runOn(): the
// worker of a thread of the caller's own, moved there.
class CallTarget : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent *e) override;
};

// Runs `call` on `target`'s thread (as a queued QMetaObject::invokeMethod on
// it would), with everything the caller wrote before it handed over the same
// way. A call still waiting when the target goes never runs.
void runOn(CallTarget *target, std::function<void()> call);

// Runs `job` on `pool` (Qt's global thread pool when null); what the caller
// wrote before, and what the job captured, reach the pool's thread seen by
// the sanitizer.
void startOnPool(std::function<void()> job, QThreadPool *pool = nullptr);

// Jobs for one worker thread, taken in their order under a lock of the
// standard library (which the sanitizer sees), whatever carries the wake-up.
template <typename Job>
class JobMailbox {
public:
    JobMailbox() = default;
    JobMailbox(const JobMailbox &) = delete;
    JobMailbox &operator=(const JobMailbox &) = delete;
    // The worker's last take is ordered before the list goes, whatever wait
    // on the worker's thread (Qt's, unseen by the sanitizer) came between.
    ~JobMailbox() { std::lock_guard<std::mutex> g(m_lock); }

    // `ask` wakes the worker; it runs under the lock, so wake-ups keep the
    // jobs' order. Once the list is closed the job is refused: false, and
    // the job goes unrun before this returns (outside the lock, so that
    // what it holds may post again).
    bool post(Job job, const std::function<void()> &ask)
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_closed) {
                m_jobs.push_back(std::move(job));
                ask();
                return true;
            }
        }
        Job refused(std::move(job));
        return false;
    }
    // The worker takes no more jobs: those still waiting go unrun, and every
    // later post is refused. A caller that checked the worker was running
    // just before it posted cannot leave a job behind that nobody takes.
    void close()
    {
        std::deque<Job> dropped;
        std::lock_guard<std::mutex> g(m_lock);
        m_closed = true;
        dropped.swap(m_jobs);
    }
    // The oldest job; false when none waits.
    bool take(Job &job)
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_jobs.empty())
            return false;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
        return true;
    }

private:
    std::mutex m_lock;
    std::deque<Job> m_jobs;
    bool m_closed = false;
};

} // namespace zez
