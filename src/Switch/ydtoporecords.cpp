#include "ydtoporecords.h"

#include "json_fields.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

#include <cmath>

namespace {

using yd::json::text;

bool present(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// A port field: a whole number within 32 bits, or a numeric string of one;
// anything else reads 0 (a number past 32 bits was cut to its low bits).
qint32 port(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) {
        bool ok = false;
        const qint32 n = v.toString().toInt(&ok);
        return ok ? n : 0;
    }
    return yd::json::wholeOr<qint32>(o, key, 0, "switch topology");
}

quint64 typeCode(const QJsonObject &o)
{
    const QJsonValue v = o.value(QLatin1String("dev_type"));
    bool ok = false;
    quint64 n = 0;
    if (v.isString()) {
        n = v.toString().trimmed().toULongLong(&ok);
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        // A negative or fractional type is no device type.
        if (d >= 0 && d < 18446744073709551616.0 && std::floor(d) == d) {
            n = quint64(d);
            ok = true;
        }
    }
    return ok ? n : 0;
}

quint8 activation(const QJsonObject &o)
{
    const QJsonValue v = o.value(QLatin1String("is_activated"));
    if (v.isUndefined() || v.isNull())
        return kActivationUnknown;
    return v.toBool() ? 1 : 0;
}

QString name(const QJsonObject &o)
{
    return QString::fromUtf8(QByteArray::fromBase64(text(o, "dev_name").toLatin1()));
}

} // namespace

QString topoMacKey(const QString &mac)
{
    QString key = mac;
    return key.replace(QLatin1Char(':'), QLatin1Char('-'));
}

quint8 topoKindOfType(quint64 type)
{
    if (type == 0)
        return SwitchNodeUnknown;
    switch ((type >> 40) & 0xF) {
    case 7: return SwitchNodeSwitch;
    case 4: return SwitchNodeCamera;
    case 3: return SwitchNodeNvr;
    default: return SwitchNodeDvr;
    }
}

YdTopoOtherDevice topoOtherDevice(const QJsonObject &o)
{
    YdTopoOtherDevice d;
    d.ip = text(o, "dev_ip");
    d.mac = topoMacKey(text(o, "dev_mac"));
    d.name = name(o);
    d.version = text(o, "dev_ver");
    d.kind = topoKindOfType(typeCode(o));
    // Without a port in the reply the media port counts, then the web port.
    if (present(o, "media_port"))
        d.port = port(o, "media_port");
    else if (present(o, "web_port"))
        d.port = port(o, "web_port");
    d.activation = activation(o);
    return d;
}

YdTopoPortDevice topoPortDevice(const QJsonObject &o)
{
    YdTopoPortDevice d;
    const QJsonValue index = o.value(QLatin1String("index"));
    if (index.isDouble() && index.toDouble() == double(index.toInt()))
        d.index = index.toInt();
    d.portName = text(o, "port_name");
    d.ip = text(o, "dev_ip");
    d.mac = topoMacKey(text(o, "dev_mac"));
    d.name = name(o);
    d.version = text(o, "dev_ver");
    d.kind = topoKindOfType(typeCode(o));
    // Here the web port wins when both are given.
    if (present(o, "media_port"))
        d.port = port(o, "media_port");
    if (present(o, "web_port"))
        d.port = port(o, "web_port");
    d.activation = activation(o);
    return d;
}

YdTopoBroadcastReport topoParseBroadcast(const QJsonObject &reply)
{
    YdTopoBroadcastReport r;
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    for (const QJsonValue &v : data.value(QLatin1String("other_dev")).toArray()) {
        if (v.isObject())
            r.others << topoOtherDevice(v.toObject());
        else
            ++r.dropped;
    }
    for (const QJsonValue &v : data.value(QLatin1String("port_dev")).toArray()) {
        if (v.isObject())
            r.ports << topoPortDevice(v.toObject());
        else
            ++r.dropped;
    }
    return r;
}
