#include "thread_handover.h"

#include <QEvent>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>


#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace zez {

#if defined(__SANITIZE_THREAD__)
void handOver(const void *key) { __tsan_release(const_cast<void *>(key)); }
void takeOver(const void *key) { __tsan_acquire(const_cast<void *>(key)); }

namespace {
// Qt calls this on the receiver's thread before it delivers any event.
bool takeOverEvent(void **data)
{
    takeOver(data[1]);
    return false;
}

// Hooked on the main thread when the application object is made, before
// any other thread can deliver an event.
void hookDelivery() { QInternal::registerCallback(QInternal::EventNotifyCallback, &takeOverEvent); }
Q_COREAPP_STARTUP_FUNCTION(hookDelivery)
} // namespace
#endif

namespace {
std::mutex g_mainJobsLock;
std::deque<std::function<void()>> g_mainJobs;

// On the main thread: the oldest job waiting, one at a time, so that a job
// may post others.
void runMainJobs()
{
    std::function<void()> job;
    {
        std::lock_guard<std::mutex> g(g_mainJobsLock);
        if (g_mainJobs.empty())
            return;
        job = std::move(g_mainJobs.front());
        g_mainJobs.pop_front();
    }
    if (job)
        job();
}
} // namespace

void runOnMainThread(std::function<void()> job)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    std::lock_guard<std::mutex> g(g_mainJobsLock);
    g_mainJobs.push_back(std::move(job));
    // One queued call per job, made under the lock so the calls keep the
    // jobs' order; it captures nothing.
    QMetaObject::invokeMethod(app, [] { runMainJobs(); }, Qt::QueuedConnection);
}

namespace {
class PoolJob : public QRunnable {
public:
    explicit PoolJob(std::function<void()> job) : m_job(std::move(job)) {}
    void run() override
    {
        takeOver(this);
        if (m_job)
            m_job();
    }

private:
    std::function<void()> m_job;
};
} // namespace

void startOnPool(std::function<void()> job)
{
    auto *task = new PoolJob(std::move(job));
    // The pool takes the task under Qt's own lock, out of the sanitizer's
    // sight: the task is named as handed over once it is whole.
    handOver(task);
    QThreadPool::globalInstance()->start(task);
}

void postEvent(QObject *receiver, QEvent *event, int priority)
{
#if defined(__SANITIZE_THREAD__)
    handOver(event);
#endif
    QCoreApplication::postEvent(receiver, event, priority);
}

} // namespace zez
