#pragma once
// Data handed from one thread to another through Qt (a posted event, a job
// run on a worker's thread) is ordered by Qt's own locks. Debian's Qt is not
// built with the thread sanitizer, so those locks are invisible to it and
// every such hand-over looks like a race. Under the sanitizer these functions
// tell it of the hand-over; in every other build they are nothing.

#include <QCoreApplication>

class QEvent;
class QObject;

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

} // namespace zez
