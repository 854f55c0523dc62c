// The device layer's readers of device reports and their handler over a
// capability model: binary status reports of any size and content, and the
// JSON alarm, disk, firmware and AI snapshot messages. Input: byte 0 picks
// the report (or a JSON message), byte 1 the channel count and device kind,
// byte 2 the layout flags; the rest is the report.

#include "devicereport.h"
#include "devicereporthandler.h"
#include "yddevparamwrap.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {
QtMessageHandler quiet()
{
    return qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = quiet();
    (void)previous;
    if (size < 3)
        return 0;
    static const int codes[] = {113, 190, 203, 213, 253, 257, 258, 610, 611, 615, 0};
    const int code = codes[data[0] % 11];
    const int channels = data[1] & 0x3f;     // up to 63 records
    const int kind = (data[1] & 0x40) ? 4 : 3; // IPC or recorder
    const char *body = reinterpret_cast<const char *>(data + 3);
    const int length = int(size - 3);

    YdDevParamWrap model;
    model.hasZeroChannel = data[2] & 0x02;
    model.init(kind, QJsonObject{{"ChannelNum", channels}, {"GetAlarmChns", (data[2] & 0x01) ? 8 : 0}}, 0, false);
    model.deviceText = (data[2] & 0x04) ? QStringLiteral("-2015") : QString();
    DeviceReportHandler handler(&model);
    handler.setSleepingChannelCheck(data[2] & 0x08);

    if (code != 0) {
        handler.handleStatusReport(code, body, length);
        // The readers alone, over a channel count beyond the records as well.
        devreport::readAllChannels(body, length, 300, kind == 4);
        devreport::readChannelRecords(body, length, 300);
        devreport::readChannelStatus(body, length, data[2] & 0x01);
        return 0;
    }
    const QJsonObject json = QJsonDocument::fromJson(QByteArray(body, length)).object();
    handler.handleAlarmList(json);
    handler.handleHddAlarm(json);
    handler.handleFirmwareInfo(json);
    handler.handleAiSnap(json);
    return 0;
}
