#include "platesnaprecord.h"

#include <QJsonValue>

namespace {
quint32 seconds(const QJsonValue &v)
{
    const double d = v.toDouble(0);
    return d >= 0 && d <= 4294967295.0 ? quint32(d) : 0;
}
QByteArray picture(const QJsonValue &v) { return QByteArray::fromBase64(v.toString().toLatin1()); }
} // namespace

PlateSnapRecord PlateSnapRecord::fromJson(const QJsonObject &o)
{
    PlateSnapRecord r;
    r.chn = o.value(QLatin1String("Chn")).toInt();
    r.grpId = o.value(QLatin1String("GrpId")).toInt();
    r.type = o.value(QLatin1String("Type")).toInt();
    r.endTime = seconds(o.value(QLatin1String("EndTime")));
    r.snapId = seconds(o.value(QLatin1String("SnapId")));
    r.startTime = seconds(o.value(QLatin1String("StartTime")));
    r.matchedPlate = o.value(QLatin1String("MatchedPlate")).toString();
    r.plate = o.value(QLatin1String("Plate")).toString();
    r.strChn = o.value(QLatin1String("StrChn")).toString();
    r.uuid = o.value(QLatin1String("UUId")).toVariant().toString();
    r.background = picture(o.value(QLatin1String("Background")));
    r.objectImage = picture(o.value(QLatin1String("ObjectImage")));
    return r;
}
