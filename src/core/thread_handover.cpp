#include "thread_handover.h"

#include <QEvent>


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

// Made for one call on the caller's thread and moved to the target's, so the
// call arrives as a posted event (whose hand-over the sanitizer is told of).
class CallRunner : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() != callEventType())
            return QObject::event(e);
        static_cast<CallEvent *>(e)->run();
        deleteLater();
        return true;
    }
};
} // namespace

void runOnThreadOf(QObject *context, std::function<void()> call)
{
    if (!context || !call)
        return;
    auto *runner = new CallRunner;
    runner->moveToThread(context->thread());
    postEvent(runner, new CallEvent(std::move(call)));
}

} // namespace zez
