#include "switchportstatus.h"

#include <QJsonArray>

#include <limits>

namespace yd::sw {

namespace {

const char *const kPowerKeys[] = {"poe_max", "poe_peak", "poe_min", "poe_power", "sys_time"};
const char *const kTextKeys[] = {"alias", "ip", "output_power"};
const char *const kCounterKeys[] = {"send_bytes",    "send_rate",        "sendrate_peak", "send_messages",
                                    "receive_messages", "receive_bytes", "receive_rate",  "receiverate_peak"};

// A 64-bit value sent as a JSON number or as a decimal text.
bool readU64(const QJsonValue &v, quint64 *out)
{
    if (v.isUndefined()) {
        *out = 0;
        return true;
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        // 2^64 and above have no 64-bit value (nor does a fraction).
        if (!(d >= 0 && d < 18446744073709551616.0) || d != double(quint64(d)))
            return false;
        *out = quint64(d);
        return true;
    }
    if (v.isString()) {
        bool ok = false;
        const quint64 n = v.toString().trimmed().toULongLong(&ok);
        if (ok)
            *out = n;
        return ok;
    }
    return false;
}

quint64 u64(const QJsonValue &v)
{
    quint64 n = 0;
    return readU64(v, &n) ? n : 0;
}

} // namespace

QString statusReplyProblem(const QJsonObject &reply)
{
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!data.isObject())
        return QStringLiteral("no \"data\" object");
    const QJsonObject d = data.toObject();
    for (const char *k : kPowerKeys) {
        const QJsonValue v = d.value(QLatin1String(k));
        if (!v.isUndefined() && !v.isString())
            return QStringLiteral("\"%1\" is not a string").arg(QLatin1String(k));
    }
    const QJsonValue ports = d.value(QLatin1String("port_info"));
    if (!ports.isArray())
        return QStringLiteral("no \"port_info\" array");
    const QJsonArray list = ports.toArray();
    if (list.size() > kMaxSwitchPorts)
        return QStringLiteral("%1 ports listed, at most %2").arg(list.size()).arg(kMaxSwitchPorts);
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            return QStringLiteral("port %1 is not an object").arg(i);
        const QJsonObject p = list.at(i).toObject();
        for (const char *k : {"index", "multi_channel"}) {
            const QJsonValue v = p.value(QLatin1String(k));
            if (!v.isUndefined() && !v.isDouble())
                return QStringLiteral("port %1: \"%2\" is not a number").arg(i).arg(QLatin1String(k));
        }
        const double index = p.value(QLatin1String("index")).toDouble();
        if (index < 0 || index > kMaxSwitchPorts)
            return QStringLiteral("port %1: index %2 out of range").arg(i).arg(index);
        for (const char *k : kTextKeys) {
            const QJsonValue v = p.value(QLatin1String(k));
            if (!v.isUndefined() && !v.isString())
                return QStringLiteral("port %1: \"%2\" is not a string").arg(i).arg(QLatin1String(k));
        }
        quint64 n = 0;
        for (const char *k : kCounterKeys)
            if (!readU64(p.value(QLatin1String(k)), &n))
                return QStringLiteral("port %1: \"%2\" is not a count").arg(i).arg(QLatin1String(k));
        if (!readU64(p.value(QLatin1String("device_type")), &n))
            return QStringLiteral("port %1: \"device_type\" is not a type code").arg(i);
    }
    return QString();
}

SwitchStatusReply parseStatusReply(const QJsonObject &reply)
{
    const QJsonObject d = reply.value(QLatin1String("data")).toObject();
    SwitchStatusReply r;
    r.poeMax = d.value(QLatin1String("poe_max")).toString();
    r.poePeak = d.value(QLatin1String("poe_peak")).toString();
    r.poeMin = d.value(QLatin1String("poe_min")).toString();
    r.poePower = d.value(QLatin1String("poe_power")).toString();
    r.sysTime = d.value(QLatin1String("sys_time")).toString();
    for (const QJsonValue &v : d.value(QLatin1String("port_info")).toArray()) {
        const QJsonObject p = v.toObject();
        SwitchPortStatusElement e;
        e.index = p.value(QLatin1String("index")).toInt();
        e.alias = p.value(QLatin1String("alias")).toString();
        e.deviceType = u64(p.value(QLatin1String("device_type")));
        e.ip = p.value(QLatin1String("ip")).toString();
        e.multiChannel = p.value(QLatin1String("multi_channel")).toInt();
        e.outputPower = p.value(QLatin1String("output_power")).toString();
        quint64 *counters[] = {&e.sendBytes,       &e.sendRate,     &e.sendRatePeak, &e.sendMessages,
                               &e.receiveMessages, &e.receiveBytes, &e.receiveRate,  &e.receiveRatePeak};
        for (int k = 0; k < 8; ++k)
            *counters[k] = u64(p.value(QLatin1String(kCounterKeys[k])));
        r.ports << e;
    }
    return r;
}

QString portDeviceTypeText(quint64 type)
{
    if (type == 0)
        return QStringLiteral("Unknown");
    switch ((type >> 40) & 0xF) {
    case 7: return QStringLiteral("SWITCH");
    case 4: return QStringLiteral("IPC");
    case 3: return QStringLiteral("NVR");
    default: return QStringLiteral("DVR");
    }
}

QString groupedCount(quint64 n)
{
    QString digits = QString::number(n);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

QString rateText(quint64 bytesPerSecond)
{
    constexpr quint64 kMax = std::numeric_limits<quint64>::max();
    const quint64 b = bytesPerSecond > kMax / 8 ? kMax : bytesPerSecond * 8;
    constexpr quint64 K = 1024, M = K * K, G = M * K;
    if (b == 0)
        return QStringLiteral("--");
    if (b <= K)
        return QString::number(b);
    if (b <= M)
        return QStringLiteral("%1Kbps").arg(double(b) / double(K), 0, 'f', 2);
    if (b <= G)
        return QStringLiteral("%1Mbps").arg(double(b) / double(M), 0, 'f', 2);
    return QStringLiteral("%1Gbps").arg(double(b) / double(G), 0, 'f', 2);
}

QList<qint64> runTimeParts(qint64 s)
{
    constexpr qint64 kMinute = 60, kHour = 3600, kDay = 86400, kWeek = 604800;
    if (s < kMinute)
        return {0, 0, 0, 0, s};
    if (s < kHour)
        return {0, 0, 0, s / kMinute, s % kMinute};
    if (s < kDay)
        return {0, 0, s / kHour, (s % kHour) / kMinute, s % kMinute};
    if (s < kWeek)
        return {0, s / kDay, (s % kDay) / kHour, (s % kHour) / kMinute, s % kMinute};
    return {s / kWeek, (s % kWeek) / kDay, (s % kDay) / kHour, (s % kHour) / kMinute, s % kMinute};
}

} // namespace yd::sw
