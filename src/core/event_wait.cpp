#include "event_wait.h"

#include <QCoreApplication>
#include <QTimer>

namespace zez {

bool processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    bool over = false;
    QTimer limit;
    if (timeoutMs >= 0) {
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limit, &QTimer::timeout, [&over] { over = true; });
        limit.start(timeoutMs);
    }
    while (!done()) {
        if (over)
            return false;
        // The events posted since the last pass first, then a look: an
        // event posted after this still wakes the sleep below (its wake-up
        // is not taken until the sleep ends).
        QCoreApplication::sendPostedEvents();
        if (done())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace zez
