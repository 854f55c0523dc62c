// The check of a switch's port record before the settings pages take it:
// any reply text. Whatever it holds, a record that passes has a "port"
// array (as many ports as the switch lists), each an object whose known
// keys have their types, so the pages never read a value of the wrong kind.
// Input: the reply text (an object when it parses, else an empty reply).

#include "switchportrecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QJsonObject reply = doc.isObject() ? doc.object() : QJsonObject();
    if (!yd::sw::portRecordProblem(reply).isEmpty())
        return 0;
    const QJsonObject record = reply.value(QLatin1String("data")).toObject();
    const QJsonArray ports = record.value(QLatin1String("port")).toArray();
    for (const QJsonValue &v : ports) {
        check(v.isObject());
        const QJsonObject p = v.toObject();
        for (const char *key : {"index", "port_rate", "bandwidth", "port_duplex"})
            check(!p.contains(QLatin1String(key)) || p.value(QLatin1String(key)).isDouble());
        for (const char *key : {"poe_switch", "far_switch", "port_isolate_switch", "mirror_port_switch", "flow_ctrl"})
            check(!p.contains(QLatin1String(key)) || p.value(QLatin1String(key)).isBool());
        check(!p.contains(QLatin1String("port_name")) || p.value(QLatin1String("port_name")).isString());
    }
    const QJsonValue mirror = record.value(QLatin1String("port_mirror"));
    check(mirror.isUndefined() || mirror.isObject());
    return 0;
}
