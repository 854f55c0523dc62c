// The check of a switch's port status reply before the status pages take it:
// any reply text. A reply that passes has a "port_info" array (as many
// ports as the switch lists), each an object; its counters read as numbers
// and their texts are made without a fault, whatever the values.
// Input: the reply text (an object when it parses, else an empty reply).

#include "switchportstatus.h"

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
    if (!yd::sw::statusReplyProblem(reply).isEmpty())
        return 0;
    const yd::sw::SwitchStatusReply r = yd::sw::parseStatusReply(reply);
    for (const yd::sw::SwitchPortStatusElement &e : r.ports) {
        for (quint64 n : {e.sendBytes, e.sendRate, e.sendRatePeak, e.sendMessages, e.receiveMessages, e.receiveBytes,
                          e.receiveRate, e.receiveRatePeak}) {
            check(!yd::sw::rateText(n).isEmpty());
            check(yd::sw::groupedCount(n).remove(QLatin1Char(',')) == QString::number(n));
        }
        check(!yd::sw::portDeviceTypeText(e.deviceType).isEmpty());
    }
    const QList<qint64> parts = yd::sw::runTimeParts(qAbs(r.sysTime.toLongLong() % (qint64(1) << 50)));
    check(parts.size() == 5);
    return 0;
}
