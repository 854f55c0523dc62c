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

} // namespace zez
