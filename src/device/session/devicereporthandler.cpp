#include "devicereporthandler.h"

#include "date_text.h"
#include "message_handler.h"
#include "yd_clock.h"
#include "yddevparamwrap.h"

#include <QDebug>
#include <QIODevice>

#include <cstring>

namespace {
constexpr int kIpcDeviceKind = 4;
constexpr int kHddAlarmKind = 3;          // disk state reports become disk alarms of this kind
constexpr quint8 kChannelOnline = 2;      // channel state that asks for a device status query
constexpr quint8 kChannelReportedUp = 1;  // report 611 state that the sleeping check turns into online
const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";
} // namespace

DeviceReportHandler::DeviceReportHandler(YdDevParamWrap *model, QObject *parent) : QObject(parent), m_model(model) {}

int DeviceReportHandler::loginNumber(const char *key) const
{
    return m_model ? int(m_model->loginReply.value(QLatin1String(key)).toDouble()) : 0;
}

void DeviceReportHandler::handleStatusReport(int code, const char *bytes, int length)
{
    using namespace devreport;
    QString error;
    switch (code) {
    case ChannelStatus: return channelStatus(bytes, length);
    case AllChannelBits: return allChannels(bytes, length);
    case ChannelRecords: return channelRecords(bytes, length);
    case LoginLockOut: case FtpUpgradeProgress: case DiskState: case PtzCameraState: case GroupParamChange:
    case FloodLight: case UpgradeInfo: break;
    default: return;
    }
    const std::optional<QJsonObject> o = readJsonReport(code, bytes, length, &error);
    if (!o) {
        qWarning() << "DeviceReportHandler::handleStatusReport" << error;
        return;
    }
    switch (code) {
    case LoginLockOut: emit updateLoginForbidIP(*o); break;
    case FtpUpgradeProgress:
        qDebug() << "ftp upgrade UpgradeProcess:" << o->value("UpgradeProcess").toInt()
                 << "UpgradeStatus:" << o->value("UpgradeStatus").toInt();
        emit updateUpgradeStatus(*o);
        break;
    case DiskState:
        emit updateHddStatus(*o);
        emit updateHddAlarm(kHddAlarmKind, o->value("HddStatus").toInt(),
                            formatDateTime(yd::Clock::instance().now(), QLatin1String(kTimeFormat)));
        break;
    case PtzCameraState: emit updatePTZIpcStat(*o); break;
    case GroupParamChange: emit GroupParamChanged(*o); break;
    case FloodLight: emit updateFloodLight(*o); break;
    case UpgradeInfo: emit httpUgradeInfo(*o, false); break;
    }
}

void DeviceReportHandler::handleStatusReport(int code, const QByteArray &bytes)
{
    handleStatusReport(code, bytes.constData(), bytes.size());
}

void DeviceReportHandler::channelStatus(const char *bytes, int length)
{
    const bool alarmLayout = loginNumber("GetAlarmChns") != 0;
    QString error;
    const auto r = devreport::readChannelStatus(bytes, length, alarmLayout, &error);
    if (!r) {
        qWarning() << "DeviceReportHandler::handleStatusReport" << error;
        return;
    }
    const int ch = r->channel;
    if (!m_model || ch < 0 || ch >= m_model->abilities.size())
        return; // a channel outside the records changes nothing
    if (!alarmLayout && loginNumber("ChannelNum") < ch)
        return;
    YdDevParamWrap::ChannelAbility *a = m_model->abilities[ch];
    a->state = r->state;
    a->abilityBits = r->abilityBits;
    a->reportValue = r->reportValue;
    a->reportByte = r->reportByte;
    if (alarmLayout) {
        a->recording = r->recording;
        a->sdkAbility52 = r->sdkAbility52;
        std::memcpy(a->names, r->names, sizeof a->names);
        ydDebug() << "inputStrcut" << "000ch:" << ch << "status:" << r->state;
    } else {
        ydDebug() << "inputStrcut" << "111ch:" << ch;
    }
    // Every channel of every device reports here: its line is made only for
    // a reader, the trace or the debug output.
    const bool tracing = m_trace && m_trace->isOpen();
    if (tracing || debugOutputOn()) {
        const QString line =
            QString::asprintf("%s  ch:%d   status:%d File:%s, Line:%d",
                              qPrintable(formatDateTime(yd::Clock::instance().now(), QLatin1String(kTimeFormat))),
                              ch, int(r->state), __FILE__, __LINE__);
        if (tracing)
            m_trace->write((line + QLatin1Char('\n')).toUtf8());
        ydDebug().noquote() << line;
    }
    if (a->state == kChannelOnline)
        emit queryDevStatus();
    emit updateChState(ch, 0);
}

void DeviceReportHandler::allChannels(const char *bytes, int length)
{
    if (!m_model)
        return;
    const bool ipc = m_model->deviceKind == kIpcDeviceKind;
    // A camera without channel records has nothing the report could change.
    if (ipc && m_model->abilities.isEmpty())
        return;
    QString error;
    const auto r = devreport::readAllChannels(bytes, length, m_model->abilities.size(), ipc, &error);
    if (!r) {
        qWarning() << "DeviceReportHandler::handleStatusReport" << error;
        return;
    }
    auto &records = m_model->abilities;
    for (size_t n = 0; n < r->channels.size() && int(n) < records.size(); ++n) {
        const devreport::ChannelBits &c = r->channels[n];
        YdDevParamWrap::ChannelAbility *a = records[int(n)];
        if (c.hasRecording)
            a->recording = c.recording;
        a->motion = c.motion;
        a->alarmIo = c.alarmIo;
        a->pir = c.pir;
        if (!ipc) {
            a->maskBit = c.maskBit;
            a->reportFlag = r->reportFlag;
        }
    }
    if (!ipc && m_model->hasZeroChannel && loginNumber("ChannelNum") == records.size() && !records.isEmpty())
        records.last()->state = r->zeroChannelState;
    // Video loss of the channels below 32; a camera reports only its channel 0.
    const int lossChannels = ipc ? 1 : 32;
    for (int n = 0; n < lossChannels && n < records.size(); ++n) {
        const quint8 lost = quint8((r->videoLossBits >> n) & 1u);
        if (lost != records[n]->videoLoss) {
            records[n]->videoLoss = lost;
            if (m_model->firstStatusPending)
                emit videoLossReq(lost != 0, n);
        }
    }
    m_model->firstStatusPending = false;
    emit updateChState(-1, 1);
    emit hddAlaramSig(-1, 0);
}

void DeviceReportHandler::channelRecords(const char *bytes, int length)
{
    if (!m_model)
        return;
    QString error;
    const auto records = devreport::readChannelRecords(bytes, length, m_model->abilities.size(), &error);
    if (!records) {
        qWarning() << "DeviceReportHandler::handleStatusReport" << error;
        return;
    }
    const bool sleepingText = m_model->deviceText.contains(QLatin1String("-2015")) ||
                              m_model->deviceText.contains(QLatin1String("-2016"));
    for (size_t i = 0; i < records->size(); ++i) {
        const devreport::ChannelRecord &r = (*records)[i];
        YdDevParamWrap::ChannelAbility *a = m_model->abilities[int(i)];
        a->state = (m_sleepingCheck && sleepingText && r.state == kChannelReportedUp) ? kChannelOnline : r.state;
        a->videoLoss = r.videoLoss;
        a->reportByte = r.reportByte;
        a->reportValue = r.reportValue;
        a->abilityBits = r.abilityBits;
        a->autoConnect = r.autoConnect;
        a->sdkAbility52 = r.sdkAbility52;
        std::memcpy(a->names, r.names, sizeof a->names);
    }
    ydDebug() << "ch stats sig send";
    emit updateChState(-1, 0);
}

void DeviceReportHandler::handleAlarmList(const QJsonObject &json)
{
    if (!m_model)
        return;
    const devreport::AlarmList list = devreport::readAlarmList(json, m_model->abilities.size());
    for (const devreport::AlarmAction &act : list.actions) {
        YdDevParamWrap::ChannelAbility *a = m_model->abilities[act.channel];
        switch (act.what) {
        case devreport::AlarmAction::Report: emit pushAlarm(act.kind, act.channel, act.value, list.time); break;
        case devreport::AlarmAction::SetAlarmIo: a->alarmIo = quint8(act.value); break;
        case devreport::AlarmAction::SetVideoLoss: a->videoLoss = quint8(act.value); break;
        case devreport::AlarmAction::SetMotion: a->motion = quint8(act.value); break;
        case devreport::AlarmAction::SetPir: a->pir = quint8(act.value); break;
        case devreport::AlarmAction::SetRecording: a->recording = quint8(act.value); break;
        case devreport::AlarmAction::VideoLossNotice: emit videoLossReq(act.value != 0, act.channel); break;
        }
    }
    if (list.recordingChanged)
        emit updateChState(-1, 1);
}

void DeviceReportHandler::handleHddAlarm(const QJsonObject &json)
{
    const devreport::HddAlarm a = devreport::readHddAlarm(json);
    emit hddAlaramSig(a.state, a.ok);
}

void DeviceReportHandler::handleFirmwareInfo(const QJsonObject &json)
{
    emit httpUgradeInfo(devreport::readFirmwareInfo(json), false);
}

void DeviceReportHandler::handleAiSnap(const QJsonObject &json)
{
    if (json.contains("FaceInfo")) {
        qDebug() << "analyseAISnap FaceInfo";
        emit aiScenePicture(1, json);
        emit aiSnapshot(1, json.value("FaceInfo").toArray());
    }
    if (json.contains("SnapedObjInfo")) {
        qDebug() << "analyseAISnap SnapedObjInfo";
        emit aiScenePicture(0, json);
        emit aiSnapshot(0, json.value("SnapedObjInfo").toArray());
    }
    if (json.contains("PlateInfo")) {
        qDebug() << "analyseAISnap PlateInfo";
        emit aiSnapshot(7, json.value("PlateInfo").toArray());
    }
    qDebug() << "analyseAISnap end";
}

void DeviceReportHandler::forwardAlarmJson(const QJsonObject &json)
{
    emit updateJsonAlarmData(json);
}
