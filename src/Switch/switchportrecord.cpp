#include "switchportrecord.h"

#include "switchportstatus.h"

#include <QJsonArray>

namespace yd::sw {

namespace {

enum class Kind { Number, Bool, String };

struct KeyType {
    const char *key;
    Kind kind;
};

constexpr KeyType kPortKeys[] = {
    {"index", Kind::Number},          {"port_name", Kind::String},      {"port_category", Kind::String},
    {"port_type", Kind::Number},      {"bandwidth", Kind::Number},      {"port_rate", Kind::Number},
    {"port_duplex", Kind::Number},    {"flow_ctrl", Kind::Bool},        {"port_switch", Kind::Bool},
    {"poe_switch", Kind::Bool},       {"far_switch", Kind::Bool},       {"port_isolate_switch", Kind::Bool},
    {"mirror_port_switch", Kind::Bool}, {"link_state", Kind::String},
};

constexpr KeyType kMirrorKeys[] = {{"mirror_mode", Kind::Number}, {"mirror_port_monitor", Kind::Number}};

bool hasKind(const QJsonValue &v, Kind kind)
{
    switch (kind) {
    case Kind::Number: return v.isDouble();
    case Kind::Bool: return v.isBool();
    case Kind::String: return v.isString();
    }
    return false;
}

template <size_t N>
QString badKey(const QJsonObject &o, const KeyType (&keys)[N], const QString &where)
{
    for (const KeyType &k : keys) {
        const QJsonValue v = o.value(QLatin1String(k.key));
        if (!v.isUndefined() && !hasKind(v, k.kind))
            return QStringLiteral("%1: \"%2\" has the wrong type").arg(where, QLatin1String(k.key));
    }
    return QString();
}

} // namespace

QString portRecordProblem(const QJsonObject &reply)
{
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!data.isObject())
        return QStringLiteral("no \"data\" object");
    const QJsonValue ports = data.toObject().value(QLatin1String("port"));
    if (!ports.isArray())
        return QStringLiteral("no \"port\" array");
    const QJsonArray list = ports.toArray();
    if (list.size() > kMaxSwitchPorts)
        return QStringLiteral("%1 ports listed, at most %2").arg(list.size()).arg(kMaxSwitchPorts);
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            return QStringLiteral("port %1 is not an object").arg(i);
        const QString bad = badKey(list.at(i).toObject(), kPortKeys, QStringLiteral("port %1").arg(i));
        if (!bad.isEmpty())
            return bad;
        const double index = list.at(i).toObject().value(QLatin1String("index")).toDouble();
        if (index < 0 || index > kMaxSwitchPorts)
            return QStringLiteral("port %1: index %2 out of range").arg(i).arg(index);
    }
    const QJsonValue mirror = data.toObject().value(QLatin1String("port_mirror"));
    if (mirror.isUndefined())
        return QString();
    if (!mirror.isObject())
        return QStringLiteral("\"port_mirror\" is not an object");
    return badKey(mirror.toObject(), kMirrorKeys, QStringLiteral("port_mirror"));
}

} // namespace yd::sw
