#pragma once
// A device's answer to "/API/SystemConfig/DateTime/Get": its clock, read in
// the date format the device names. The record tag is set at that time.

#include "date_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The QDate format of a device's "date_format"; month first for any format
// the device does not name.
inline QString deviceDateFormat(const QString &deviceFormat)
{
    if (deviceFormat == QLatin1String("YYYY-MM-DD"))
        return QStringLiteral("yyyy-MM-dd");
    if (deviceFormat == QLatin1String("DD/MM/YYYY"))
        return QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("MM/dd/yyyy");
}

// The device time of a successful answer (the whole reply); false when the
// answer failed or its date or time cannot be read.
inline bool readDeviceTimeReply(const QJsonObject &reply, int result, QDateTime &out)
{
    if (result != 0 || reply.value(QLatin1String("result")).toString() != QLatin1String("success"))
        return false;
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QDate date = parseDate(data.value(QLatin1String("date")).toString(),
                                         deviceDateFormat(data.value(QLatin1String("date_format")).toString()));
    const QTime time = parseTime(data.value(QLatin1String("time")).toString(), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return false;
    out = QDateTime(date, time);
    return true;
}
