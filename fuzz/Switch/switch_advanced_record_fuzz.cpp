// The check of a switch's advanced record before the advanced page takes
// it: any reply text. A record that passes has PVIDs and member flags for
// every port, VLAN ids from 1 to 4094, slots from 0 to 31 and flags 0 to 2,
// so the page never shows or sends a value the switch cannot hold.
// Input: the reply text (an object when it parses, else an empty reply).

#include "ydremoteswitchsettingadvancedconfig.h"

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

bool within(const QJsonValue &v, int low, int high)
{
    return v.isDouble() && v.toDouble() >= low && v.toDouble() <= high && v.toDouble() == double(v.toInt());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr int kPorts = 18;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QJsonObject reply = doc.isObject() ? doc.object() : QJsonObject();
    if (!yd::sw::advancedRecordProblem(reply, kPorts).isEmpty())
        return 0;
    const QJsonObject cfg = reply.value(QLatin1String("data")).toObject().value(QLatin1String("advance_config")).toObject();
    const QJsonValue pvids = cfg.value(QLatin1String("portAttrs"));
    if (!pvids.isUndefined()) {
        check(pvids.toArray().size() >= kPorts);
        for (const QJsonValue &v : pvids.toArray())
            check(within(v, 1, 4094));
    }
    for (const QJsonValue &m : cfg.value(QLatin1String("vlan_member")).toArray()) {
        const QJsonObject o = m.toObject();
        check(within(o.value(QLatin1String("vlan_id")), 1, 4094));
        const QJsonValue g = o.value(QLatin1String("group_id"));
        check(g.isUndefined() || within(g, 0, 31));
        check(o.value(QLatin1String("flags")).toArray().size() >= kPorts);
        for (const QJsonValue &f : o.value(QLatin1String("flags")).toArray())
            check(within(f, 0, 2));
    }
    return 0;
}
