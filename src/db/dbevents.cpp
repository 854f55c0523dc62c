#include "dbevents.h"
#include "thread_handover.h"

#include <QCoreApplication>

void postDataBaseEvent(int type, int status, bool ok, QObject *receiver, const char *utf8Text, QList<QObject *> items)
{
    if (!receiver)
        return;
    QEvent *ev;
    if (!items.isEmpty())
        ev = new QDataBaseEvent(type, status, ok, receiver, std::move(items));
    else if (utf8Text)
        ev = new QDataBaseEvent(type, status, ok, QString::fromUtf8(utf8Text), receiver);
    else
        ev = new QDataBaseEvent(type, status, ok, receiver);
    zez::postEvent(receiver, ev, Qt::NormalEventPriority);
}
