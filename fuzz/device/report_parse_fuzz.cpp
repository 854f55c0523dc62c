// The device layer's readers of device reports and their handler over a
// capability model: binary status reports of any size and content, and the
// JSON alarm, disk, firmware and AI snapshot messages. Input: byte 0 picks
// the report (or a JSON message), byte 1 the channel count and device kind,
// byte 2 the layout flags; the rest is the report.

#include "devicereport.h"
#include "devicereporthandler.h"
#include "yddevparamwrap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {
// Qt sets up caches on first use and keeps them (local time zone data,
// logging categories, meta types): one pass over every path first, so that
// the leak check does not count them against an input.
QtMessageHandler quiet()
{
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    YdDevParamWrap model;
    model.init(3, QJsonObject{{"ChannelNum", 4}, {"GetAlarmChns", 8}}, 0, false);
    DeviceReportHandler handler(&model);
    const QByteArray zeros(2220, '\0');
    for (int code : {113, 190, 203, 213, 253, 257, 258, 610, 611, 615})
        handler.handleStatusReport(code, zeros.constData(), zeros.size());
    const QJsonObject json = QJsonDocument::fromJson(
        R"({"alarm time": "2024-05-06 07:08:09", "alarm list": [{"channel": 1, "motion": 1, "record": 1,
            "video loss": 1}], "hdd_alarm_type": "Error", "hdd_alarm_info": "Full", "FaceInfo": [1],
            "SnapedObjInfo": [2], "PlateInfo": [3]})").object();
    handler.handleAlarmList(json);
    handler.handleHddAlarm(json);
    handler.handleFirmwareInfo(json);
    handler.handleAiSnap(json);
    return previous;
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
    // Qt 5.15's JSON parser leaks on some malformed texts (its error path),
    // which is not what this target looks for: only texts that a strict
    // parser accepts go on to Qt's.
    Json::Value strict;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(body, body + length, &strict, &errors) || !strict.isObject())
        return 0;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray(body, length)).object();
    handler.handleAlarmList(json);
    handler.handleHddAlarm(json);
    handler.handleFirmwareInfo(json);
    handler.handleAiSnap(json);
    return 0;
}
