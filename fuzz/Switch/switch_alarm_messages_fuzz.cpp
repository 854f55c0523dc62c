// The switch alarm model's reading of what switches push: any text handed
// over as a switch alarm message. Whatever it holds, every kept row has a
// known kind (or none), a switch keeps no more rows than its bound, port
// texts follow the port text rule, and port states hold only the four
// statuses.
// Input: the message text (JSON when it parses; anything else is dropped
// by the device record before it reaches the model, so it is used as the
// "data" member's text here).

#include "deviceiteminfo.h"
#include "ydeventhandlingmodel.h"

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

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool init = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)init;
    static DeviceIteminfo *sw = [] {
        auto *d = new DeviceIteminfo(false);
        d->m_id = 1;
        d->m_name = QStringLiteral("fuzz");
        d->m_channelNum = 18;
        d->m_onlineState = 0;
        return d;
    }();
    static ydEventHandlingModel *model = new ydEventHandlingModel;

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject message =
        doc.isObject() ? doc.object() : QJsonObject{{QStringLiteral("data"), QString::fromUtf8(bytes)}};
    model->setCurrentDevice({}, sw);
    model->AnalysisAlarmEvent(sw, message);

    const SwitchAlarmEventList rows = model->storedEvents(sw);
    check(rows.size() <= ydEventHandlingModel::kMaxRowsPerSwitch);
    check(model->rowCount() <= rows.size() + ydEventHandlingModel::kMaxRowsPerSwitch);
    for (const SwitchAlarmEvent &r : rows) {
        check(r.kind >= SwitchKindNone && r.kind <= SwitchPowerMaxLimit);
        if (r.kind == SwitchPowerNormal || r.kind == SwitchPowerMaxLimit)
            check(r.port == -1 && r.portText.isEmpty());
        check(r.portText.isEmpty() || r.portText.endsWith(QStringLiteral("G1")) ||
              r.portText.endsWith(QStringLiteral("G2")) || r.portText.endsWith(QStringLiteral("Eth%1").arg(r.port)));
    }
    for (const SwitchAlarmPortState &st : model->portStates(sw))
        check(st.status.isEmpty() || st.status == QLatin1String("online") || st.status == QLatin1String("offline") ||
              st.status == QLatin1String("alarm"));
    // A full switch can still be cleared whole.
    if (rows.size() >= ydEventHandlingModel::kMaxRowsPerSwitch) {
        model->setCurrentDevice({}, sw);
        model->oncheckstatechange(2);
        model->clearSelectData();
        check(model->storedEvents(sw).isEmpty());
    }
    return 0;
}
