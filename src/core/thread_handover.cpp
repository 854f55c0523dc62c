#include "thread_handover.h"

#include <QEvent>
#include <QPointer>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>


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

void startOnPool(std::function<void()> job, QThreadPool *pool)
{
    auto *task = new PoolJob(std::move(job));
    // The pool takes the task under Qt's own lock, out of the sanitizer's
    // sight: the task is named as handed over once it is whole.
    handOver(task);
    (pool ? pool : QThreadPool::globalInstance())->start(task);
}

void postEvent(QObject *receiver, QEvent *event, int priority)
{
#if defined(__SANITIZE_THREAD__)
    handOver(event);
#endif
    QCoreApplication::postEvent(receiver, event, priority);
}

namespace {
QEvent::Type callEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(callEventType()), m_call(std::move(call)) {}
    void run() { m_call(); }

private:
    std::function<void()> m_call;
};

// Runs the calls posted to it, on the application object's thread; Qt
// deletes each after it ran, and the undelivered ones when it goes (with the
// application object).
class CallReceiver : public CallTarget {
public:
    explicit CallReceiver(QObject *parent) : CallTarget(parent) {}
    ~CallReceiver() override { s_instance = nullptr; }
    static std::atomic<CallReceiver *> s_instance;
};
std::atomic<CallReceiver *> CallReceiver::s_instance{nullptr};

// Made on the main thread with the application object, before any other
// thread can post a call.
void makeCallReceiver() { CallReceiver::s_instance = new CallReceiver(QCoreApplication::instance()); }
Q_COREAPP_STARTUP_FUNCTION(makeCallReceiver)
} // namespace

bool CallTarget::event(QEvent *e)
{
    if (e->type() != callEventType())
        return QObject::event(e);
    static_cast<CallEvent *>(e)->run();
    return true;
}

void runOn(CallTarget *target, std::function<void()> call)
{
    if (!target || !call)
        return;
    postEvent(target, new CallEvent(std::move(call)));
}

void runOnAppThread(std::function<void()> call)
{
    CallReceiver *receiver = CallReceiver::s_instance;
    if (!receiver || !call)
        return;
    postEvent(receiver, new CallEvent(std::move(call)));
}

void runOnAppThread(QObject *receiver, std::function<void()> call)
{
    if (!receiver || !call)
        return;
    runOnAppThread([guard = QPointer<QObject>(receiver), call = std::move(call)] {
        if (guard)
            call();
    });
}

} // namespace zez
