#pragma once
// A call from a worker thread to an object of the GUI thread, carried as a
// posted event. The call's captures are made on the worker and read on the
// GUI thread; a posted event tells the sanitizer build of that hand-over,
// which a queued QMetaObject::invokeMethod does not (Qt's own locks are out
// of its sight). As with a queued call, the call is dropped with its receiver.
#include "thread_handover.h"

#include <QEvent>

#include <functional>
#include <utility>

namespace yd_alarm {

class GuiCallEvent : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    // Posts `call` to `receiver`, whose event() hands its events to runIfCall.
    static void post(QObject *receiver, std::function<void()> call)
    {
        zez::postEvent(receiver, new GuiCallEvent(std::move(call)));
    }
    // Runs the call an event carries; false for any other event.
    static bool runIfCall(QEvent *e)
    {
        if (e->type() != kind())
            return false;
        static_cast<GuiCallEvent *>(e)->m_call();
        return true;
    }

private:
    explicit GuiCallEvent(std::function<void()> call)
        : QEvent(kind())
        , m_call(std::move(call))
    {
    }
    std::function<void()> m_call;
};

} // namespace yd_alarm
