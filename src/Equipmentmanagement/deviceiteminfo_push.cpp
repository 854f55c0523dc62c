// Messages that devices push (by the SDK's message callback or sorted by the
// alarm handling), and the settings that ride on the same road: automatic
// opening of live view, the push subscription, the mobile-device switch, the
// deterrence light of ONVIF cameras and raw messages of the face session.
#include "deviceiteminfo.h"

#include "deviceapienv.h"
#include "devevents.h"
#include "devicereporthandler.h"
#include "devicerecordenv.h"
#include "json_document.h"
#include "yddevparamwrap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>

namespace {
enum DeviceMsgType {
    MsgChannelAlarms = 0,
    MsgChannelStatus = 1,
    MsgDeviceError = 2,
    MsgSwitchAlarm = 3,
    MsgDiskAlarm = 4,
    MsgChannelAbility = 5,
    MsgFirmwareCheck = 6,
    MsgLogEntry = 7,
    MsgLoginRange = 8,
    MsgJsonAlarm = 9,
    MsgAiSnapshot = 10,
    MsgAutoOpenPreview = 11,
};

// A reply of the SDK's raw-message requests: a copy of at most `length`
// bytes, parsed as JSON (no terminator is assumed in the SDK's buffer).
bool parseSdkReply(const char *reply, int length, QString *msgType, QJsonObject *data)
{
    if (!reply || length <= 0)
        return false;
    const QJsonDocument doc = yd::json::parse(QByteArray(reply, length));
    if (!doc.isObject())
        return false;
    *msgType = doc.object().value(QLatin1String("msgType")).toString();
    *data = doc.object().value(QLatin1String("data")).toObject();
    return true;
}
} // namespace

// The message may carry its content under its own key ("http_check_update",
// "ai_snap_picture") or at the top level.
static QJsonObject messageBody(const QJsonObject &json, const char *key)
{
    const QJsonValue inner = json.value(QLatin1String(key));
    return inner.isObject() ? inner.toObject() : json;
}

void DeviceIteminfo::passMessageToReportHandler(int type, const QJsonObject &json)
{
    if (!reportHandler())
        return;
    switch (type) {
    case MsgChannelAlarms: m_reportHandler->handleAlarmList(json); break;
    case MsgDiskAlarm: m_reportHandler->handleHddAlarm(json); break;
    case MsgFirmwareCheck: m_reportHandler->handleFirmwareInfo(messageBody(json, "http_check_update")); break;
    case MsgLogEntry: m_reportHandler->forwardAlarmJson(json); break;
    case MsgAiSnapshot: m_reportHandler->handleAiSnap(messageBody(json, "ai_snap_picture")); break;
    default: break;
    }
}

void DeviceIteminfo::dispatchDeviceMessage(int type, const QJsonObject &json)
{
    if (DeviceRecordEnv::quitting())
        return;
    switch (type) {
    case MsgChannelStatus:
        if (m_paramWrap)
            m_paramWrap->applyChannelStatus(json);
        break;
    case MsgChannelAbility:
        if (m_paramWrap)
            m_paramWrap->applyChannelAbilities(json.value(QLatin1String("channel ability")).toArray());
        break;
    case MsgChannelAlarms:
    case MsgDiskAlarm:
    case MsgFirmwareCheck:
    case MsgLogEntry:
    case MsgAiSnapshot:
        passMessageToReportHandler(type, json);
        DeviceApiEnv::instance()->reportToCapabilityModel(this, type, json);
        break;
    case MsgDeviceError:
        onDeviceError(json);
        break;
    case MsgSwitchAlarm:
        DeviceApiEnv::instance()->analyseSwitchAlarm(this, json);
        break;
    case MsgLoginRange:
        analyseLoginRangeInfo(json);
        break;
    case MsgJsonAlarm:
        if (m_paramWrap)
            emit m_paramWrap->updateJsonAlarmData(json);
        break;
    case MsgAutoOpenPreview: {
        const QJsonValue v = json.value(QLatin1String("autoOpenPreview"));
        if (v.isUndefined() || v.isNull())
            break;
        m_autoOpenPreview = v.isBool() ? v.toBool() : v.toDouble() != 0;
        DeviceRecordEnv::instance()->refreshDevice(this, -1);
        break;
    }
    default:
        break;
    }
}

void DeviceIteminfo::setAutoOpenPreview(bool on)
{
    m_autoOpenPreview = on;
    postHttpRequest(QStringLiteral("/API/SystemConfig/General/Set"),
                    QJsonObject{{"data", QJsonObject{{"autoOpenPreview", on}}}}, 256, 20);
}

void DeviceIteminfo::RecvSubscribe(int index, QJsonObject obj, int res)
{
    if (res != 0) {
        qDebug() << "DeviceIteminfo::RecvSubscribe" << "get DevInfo failed";
        return;
    }
    qDebug() << "RecvSubscribe index:" << index << "obj: " << obj;
    if (index == 225)
        m_pushSubscribe = obj.value(QLatin1String("data")).toObject();
}

void DeviceIteminfo::UsbQueryCallBack(const char *reply, int length, void *device)
{
    auto *self = static_cast<DeviceIteminfo *>(device);
    QString msgType;
    QJsonObject data;
    if (!self || !parseSdkReply(reply, length, &msgType, &data))
        return;
    if (msgType == QLatin1String("getMobileDevInfo") && !data.isEmpty()) {
        const bool on = data.value(QLatin1String("MobileDevEnable")).toString() == QLatin1String("1");
        QMetaObject::invokeMethod(self, [self, on] { emit self->ParseUsbJsonData(on); }, Qt::QueuedConnection);
    } else if (msgType == QLatin1String("getPushSubscribe")) {
        qDebug() << "DeviceIteminfo::UsbQueryCallBack" << data;
        QMetaObject::invokeMethod(self, [self, data] { emit self->AlarmConfigRefresh(data); }, Qt::QueuedConnection);
    }
}

void DeviceIteminfo::UsbControlCallBack(void *, const char *reply, int length, void *device)
{
    auto *self = static_cast<DeviceIteminfo *>(device);
    QString msgType;
    QJsonObject data;
    if (!self || !parseSdkReply(reply, length, &msgType, &data))
        return;
    if (msgType == QLatin1String("setMobileDevInfo") && !data.isEmpty()) {
        const bool ok = data.value(QLatin1String("result")).toString() == QLatin1String("success");
        QMetaObject::invokeMethod(self, [self, ok] { emit self->SetUsbJsonData(ok); }, Qt::QueuedConnection);
    }
}

quint64 DeviceIteminfo::getOnvifLightParam(void (*callback)(const char *, void *), void *context)
{
    const QJsonObject request{
        {"http_method", "post"},
        {"url", QStringLiteral("http://%1:%2/API/ChannelConfig/Deterrence/Control/Get").arg(m_address).arg(m_port)}};
    // A session still open from an earlier request is closed first, so that
    // handles are never lost.
    closeOnvifHttpSession();
    m_onvifHttpSession = DeviceApiEnv::instance()->startHttpClient(
        this, QJsonDocument(request).toJson(QJsonDocument::Compact), callback, context);
    return ++m_onvifSessionSerial;
}

quint64 DeviceIteminfo::setOnvifLightParam(const QJsonObject &settings, void (*callback)(const char *, void *),
                                        void *context)
{
    const QString body = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"version", "1.0"}, {"channel_info", QJsonArray{settings}}})
            .toJson(QJsonDocument::Compact));
    const QJsonObject request{
        {"http_method", "post"},
        {"url", QStringLiteral("http://%1:%2/API/ChannelConfig/Deterrence/Control/Set").arg(m_address).arg(m_port)},
        {"post_data", body}};
    qDebug() << "setOnvifLightParam" << body;
    closeOnvifHttpSession();
    m_onvifHttpSession = DeviceApiEnv::instance()->startHttpClient(
        this, QJsonDocument(request).toJson(QJsonDocument::Compact), callback, context);
    return ++m_onvifSessionSerial;
}

bool DeviceIteminfo::sendFaceSessionMessage(const char *bytes, int length)
{
    if (!m_conn || !m_httpClientSession || !bytes || length < 0)
        return false;
    DeviceApiEnv *api = DeviceApiEnv::instance();
    if (m_faceSessionEnded) {
        // The session opened after login has ended: this request opens it
        // again, once. What the old session still had on its way to the
        // record belongs to requests already failed.
        DeviceRecordEnv::instance()->closeFaceSession(this, m_httpClientSession, true);
        QCoreApplication::removePostedEvents(this, 1034);
        m_httpClientSession = api->openFaceRemoteParam(this);
        m_faceSessionEnded = false;
        m_faceSessionWaiting.clear();
        // Refused at once: this request fails; the next login opens it.
        if (!m_httpClientSession)
            return false;
        m_faceSessionOpening = true;
    }
    // The device confirms a new session before it takes messages; the end
    // of the session instead fails them with the rest.
    if (m_faceSessionOpening) {
        m_faceSessionWaiting.append(QByteArray(bytes, length));
        return true;
    }
    if (api->sendSessionData(this, m_httpClientSession, bytes, length) == 0)
        return true;
    // The link is gone: this request fails now, those out with it, and the
    // next request opens the session again.
    faceSessionEnded();
    return false;
}

void DeviceIteminfo::faceSessionEnded()
{
    const bool wasOpen = !m_faceSessionEnded;
    m_faceSessionEnded = true;
    m_faceSessionOpening = false;
    m_faceSessionWaiting.clear();
    if (!wasOpen)
        return;
    // The askers hear of the end as the session itself reports it.
    QDevDataEvent report(1034, "{\"status\":\"fail\"}", this);
    DeviceRecordEnv::instance()->picPlaybackReply(&report);
    if (m_aiReplyReceiver)
        m_aiReplyReceiver->tunnelAnswerLost(this, true);
}

void DeviceIteminfo::faceSessionOpened()
{
    if (!m_faceSessionOpening)
        return;
    m_faceSessionOpening = false;
    const QList<QByteArray> waiting = m_faceSessionWaiting;
    m_faceSessionWaiting.clear();
    for (const QByteArray &message : waiting) {
        if (DeviceApiEnv::instance()->sendSessionData(this, m_httpClientSession, message.constData(),
                                                      message.size()) != 0) {
            faceSessionEnded();
            return;
        }
    }
}
