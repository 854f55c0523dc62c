/*
 * Turns a recorder's JSON answers into plain values, one event row or a list of lock changes, with
 * zero or empty standing in for fields that are absent.
 */
#include "eventrecordrows.h"

#include "ydjson.h"

#include <QJsonArray>

namespace eventrows {

EventRow parseEventRow(bool hasPayload, const QByteArray &payload)
{
    EventRow row;
    row.day = playbackrecords::parseDayResult(hasPayload, payload);
    // Other kinds carry no record, so the event fields keep their defaults.
    if (row.day.kind != playbackrecords::DayResult::Record)
        return row;
    Json::Value v;
    // The payload is parsed a second time for the fields DayResult does not keep; if that fails,
    // the row still holds its day part.
    if (!ydjson::parse(payload.constData(), size_t(payload.size()), v) || !v.isObject())
        return row;
    row.typeText = QString::fromStdString(ydjson::string_or(ydjson::at(v, "new str record type")));
    if (!row.typeText.isEmpty())
        row.locked = ydjson::flag_or(ydjson::at(v, "lock"));
    row.type = ydjson::int_or<quint64>(ydjson::at(v, "type"), 0u);
    row.recordId = ydjson::int_or<quint32>(ydjson::at(v, "record id"), 0u);
    row.diskEventId = ydjson::int_or<qint32>(ydjson::at(v, "disk event id"), 0);
    row.size = ydjson::int_or<qint32>(ydjson::at(v, "size"), 0);
    row.index = ydjson::int_or<quint32>(ydjson::at(v, "index"), 0u);
    row.unionFlag = ydjson::int_or<int>(ydjson::at(v, "union flag"), 0);
    return row;
}

QList<LockChange> lockReplyChanges(const QJsonObject &obj, int res, bool *good)
{
    QList<LockChange> out;
    const bool ok = res == 0 && obj.value(QStringLiteral("result")).toString() == QLatin1String("success");
    if (good)
        *good = ok;
    if (!ok)
        return out;
    // A missing object or array reads as empty, so a successful reply without a list yields no
    // changes while good stays true. Entries with res true for record 7 and res false for record 8
    // yield record 7 alone.
    const QJsonArray list = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("result")).toArray();
    for (const QJsonValue &v : list) {
        const QJsonObject e = v.toObject();
        const QJsonValue recordId = e.value(QStringLiteral("record_id"));
        const QJsonValue diskEventId = e.value(QStringLiteral("disk_event_id"));
        // Only a changed record with both numbers names one.
        if (e.value(QStringLiteral("res")).toBool() && recordId.isDouble() && diskEventId.isDouble())
            out << LockChange{recordId.toInt(), diskEventId.toInt()};
    }
    return out;
}

} // namespace eventrows
