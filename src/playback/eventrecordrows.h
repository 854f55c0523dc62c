#pragma once
// The readers of what a recorder says about event records: one row of an
// event day search (the fields the event list keeps besides the time-line
// ones), and the reply to a lock request. Pure functions over the bytes or
// the reply object.

#include "playbackrecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace eventrows {

struct EventRow {
    playbackrecords::DayResult day; // kind, times, new types, "rsp"
    QString typeText;               // "new str record type"
    bool locked = false;            // "lock", read only beside a type text
    quint64 type = 0;
    quint32 recordId = 0;
    qint32 diskEventId = 0;
    qint32 size = 0;
    quint32 index = 0;
    int unionFlag = 0;
};
// `hasPayload` false: the event carried no text.
EventRow parseEventRow(bool hasPayload, const QByteArray &payload);

// One record whose lock the recorder changed.
struct LockChange {
    int recordId = 0;
    int diskEventId = 0;
    bool operator==(const LockChange &o) const { return recordId == o.recordId && diskEventId == o.diskEventId; }
};
// The changed records of a reply; `good` false when the reply does not
// count (transport result not 0, or "result" not "success").
QList<LockChange> lockReplyChanges(const QJsonObject &obj, int res, bool *good);

} // namespace eventrows
