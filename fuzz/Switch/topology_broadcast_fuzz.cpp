// A managed switch's topology broadcast reply as the topology page reads it:
// the devices without a port and those behind each port. Every element is a
// device or counted as dropped, and every device's key and kind are sound.
#include "json_document.h"
#include "ydtoporecords.h"

#include <QJsonArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject reply =
        yd::json::parse(QByteArray(reinterpret_cast<const char *>(data), int(size))).object();
    const YdTopoBroadcastReport r = topoParseBroadcast(reply);
    const QJsonObject d = reply.value(QLatin1String("data")).toObject();
    const int elements = d.value(QLatin1String("other_dev")).toArray().size() + d.value(QLatin1String("port_dev")).toArray().size();
    if (r.others.size() + r.ports.size() + r.dropped != elements)
        std::abort();
    auto check = [](const QString &mac, quint8 kind, quint8 activation) {
        if (mac.contains(QLatin1Char(':')) || kind > SwitchNodeUnknown || activation > kActivationUnknown)
            std::abort();
    };
    for (const YdTopoOtherDevice &o : r.others)
        check(o.mac, o.kind, o.activation);
    for (const YdTopoPortDevice &p : r.ports)
        check(p.mac, p.kind, p.activation);
    return 0;
}
