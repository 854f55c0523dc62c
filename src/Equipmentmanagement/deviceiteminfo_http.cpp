// Device web API requests of a device record: posting through the serial
// queue, and routing each reply by its request index to the handler, page
// signal or AI request hub that the routing table names.
#include "deviceiteminfo.h"

#include <QPointer>

#include "device_login_mode.h"
#include "deviceapienv.h"
#include "devicerecordenv.h"
#include "language_text.h"
#include "ydnetworkserial.h"

#include <QDebug>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

namespace {
// Text numbers of the toasts shown here.
constexpr int kTextTagAdded = 2274;
constexpr int kTextRecoverSetDone = 273;
constexpr int kTransportSdk = 2;

bool succeeded(const QJsonObject &obj, int res)
{
    return res == 0 && obj.value(QLatin1String("result")).toString() == QLatin1String("success");
}
} // namespace

bool DeviceIteminfo::postHttpRequest(const QString &path, const QJsonObject &body, int index, int timeout)
{
    if (!m_serial || m_portType == kTransportSdk)
        return false;
    if (m_serial->enqueue(path, body, index, timeout) && !DeviceRecordEnv::quitting())
        m_serial->sendHead();
    return true;
}

void DeviceIteminfo::removeQueuedRequests(int index, const QString &msgId)
{
    if (m_serial)
        m_serial->removeQueued(index, msgId);
}

void DeviceIteminfo::answerRefusedRequest(int index, const QJsonObject &body)
{
    QJsonObject reply;
    if (routesToAiHub(index))
        reply.insert(QLatin1String(httpObj::kEchoedRequestKey), body);
    QPointer<DeviceIteminfo> self(this);
    QTimer::singleShot(0, this, [self, index, reply] {
        if (self && !DeviceRecordEnv::quitting())
            self->routeHttpReply(index, reply, httpObj::ResultFailed);
    });
}

void DeviceIteminfo::resetConnection()
{
    if (m_conn)
        DeviceApiEnv::instance()->resetConnection(this);
}

void DeviceIteminfo::recHttpResp(int index, QJsonObject obj, int res)
{
    if (DeviceRecordEnv::quitting())
        return;
    // A request posted with a caller value that the client gave up on: it
    // never went through the queue, and its asker alone hears of it where
    // its route says so.
    const QJsonValue echoed = obj.value(QLatin1String(httpObj::kEchoedParamKey));
    if (echoed.isDouble() && paramRouteTakesLostReplies(index)) {
        recHttpRespWithParam(index, obj, res, qlonglong(echoed.toDouble()));
        return;
    }
    if (m_serial)
        m_serial->onHttpReply(index);
    routeHttpReply(index, obj, res);
}

void DeviceIteminfo::routeHttpReply(int index, const QJsonObject &obj, int res)
{
    if (index >= 1000) {
        emit sendGetPreviewTimeSeq(index, obj, res);
        return;
    }
    if (HttpReplyHandler handler = httpRouteFor(index))
        (this->*handler)(index, obj, res);
}

void DeviceIteminfo::recHttpRespWithParam(int index, QJsonObject obj, int res, qlonglong param)
{
    HttpParamReplyHandler handler = DeviceRecordEnv::quitting() ? nullptr : httpParamRouteFor(index);
    // A caller object is its receiver's to free; with the window that asked
    // gone before its reply, and no other window listening, it is ours.
    if (!handler || !isSignalConnected(QMetaMethod::fromSignal(handler))) {
        httpObj::freeCallerObject(index, param);
        return;
    }
    if (!httpObj::carriesCallerObject(index)) {
        (this->*handler)(index, obj, res, param);
        return;
    }
    // The record is its asker's: the tab that asked takes it while the reply
    // is handed out; with the asker gone, the other listeners leave it to us.
    CallerDelivery delivery{index, param, false};
    CallerDelivery *outer = m_callerDelivery;
    m_callerDelivery = &delivery;
    QPointer<DeviceIteminfo> self(this);
    (this->*handler)(index, obj, res, param);
    if (self)
        m_callerDelivery = outer;
    if (!delivery.taken)
        httpObj::freeCallerObject(index, param);
}

bool DeviceIteminfo::takeCallerObject(int index, qlonglong param)
{
    CallerDelivery *d = m_callerDelivery;
    if (!d || d->taken || d->index != index || d->param != param || param == 0)
        return false;
    d->taken = true;
    return true;
}

int DeviceIteminfo::callerReplyListeners(int index) const
{
    const HttpParamReplyHandler handler = httpParamRouteFor(index);
    if (!handler || !httpObj::carriesCallerObject(index))
        return 0;
    // receivers() takes the signal as SIGNAL() spells it: its code, then
    // its signature.
    const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + QMetaMethod::fromSignal(handler).methodSignature();
    return receivers(signal.constData());
}

// ---- consumers whose shape differs from (index, obj, res) ----

void DeviceIteminfo::routeOsdChannelReply(int index, QJsonObject obj, int res)
{
    if (m_osdForPage) {
        m_osdForPage = false;
        emit SendOSDChannelInfo(obj, res);
    } else if (m_readNames) {
        analyzeChnNameInfo(index, obj, res);
    } else {
        SetChnNameInfo(index, obj, res);
    }
}

void DeviceIteminfo::routeOsdSetReply(int, QJsonObject obj, int res)
{
    if (m_osdForPage) {
        m_osdForPage = false;
        emit SendOSDChannelRes(obj, res);
    }
    qDebug() << "DeviceIteminfo::recHttpResp" << "Set_OSD_ChnName:" << obj;
}

void DeviceIteminfo::routeGlobalAiReported(int, QJsonObject obj, int res)
{
    if (DeviceAiReplyReceiver *hub = DeviceApiEnv::instance()->globalAiHub())
        hub->routeReply(obj, this, res, true, -1);
}

void DeviceIteminfo::routeOwnAi(int index, QJsonObject obj, int res)
{
    if (m_aiReplyReceiver)
        m_aiReplyReceiver->routeReply(obj, this, res, true, index);
}

void DeviceIteminfo::routeGlobalAiSilent(int, QJsonObject obj, int res)
{
    if (DeviceAiReplyReceiver *hub = DeviceApiEnv::instance()->globalAiHub())
        hub->routeReply(obj, this, res, false, -1);
}

void DeviceIteminfo::routeSwitchBroadcast(int, QJsonObject obj, int res)
{
    if (DeviceAiReplyReceiver *hub = DeviceApiEnv::instance()->globalAiHub())
        hub->switchBroadcastReply(obj, this, res);
}

void DeviceIteminfo::routeAddTagName(int index, QJsonObject obj, int res)
{
    emit sendAddTagName(index, obj, res);
    if (succeeded(obj, res))
        DeviceRecordEnv::instance()->showToast(languageText(kTextTagAdded), true);
}

void DeviceIteminfo::routePreviewTime(int index, QJsonObject obj, int res)
{
    emit sendGetPreviewTime(index, obj, res);
}

void DeviceIteminfo::routeLoginRange(int index, QJsonObject obj, int res)
{
    emit sendGetRangeRes(index, obj, res);
    analyseLoginRangeInfo(obj);
}

void DeviceIteminfo::routeRecoverRange(int index, QJsonObject obj, int res)
{
    if (DeviceLoginMode == 0) {
        emit getRecoverPwdRangeRes(index, obj, res);
        return;
    }
    const QJsonValue data = obj.value(QLatin1String("data"));
    if (res != 0 || !data.isObject() || data.toObject().isEmpty())
        return;
    // The ways change only on the operator's choice: Cancel, a close or a
    // transfer key that never came send nothing (all ways off, and the
    // device's success toast, would read as his choice).
    QJsonObject chosen;
    if (!DeviceApiEnv::instance()->runRecoverPasswordSetup(this, data.toObject(), &chosen))
        return;
    postHttpRequest(QStringLiteral("/API/RecoverPassword/Set"), QJsonObject{{"data", chosen}, {"version", "1.0"}},
                    176, 20);
}

void DeviceIteminfo::routeRecoverSet(int index, QJsonObject obj, int res)
{
    if (DeviceLoginMode == 0) {
        emit recvSetRecoverPwd(index, obj, res);
        return;
    }
    if (res != 0)
        return;
    if (obj.value(QLatin1String("result")).toString() == QLatin1String("success"))
        DeviceRecordEnv::instance()->showToast(languageText(kTextRecoverSetDone), true);
    else
        DeviceRecordEnv::instance()->showToast(obj.value(QLatin1String("reason")).toString(), false);
}

void DeviceIteminfo::routeWebLogout(int, QJsonObject, int)
{
    if (DeviceLoginMode != 0 || !m_delayLogin || DeviceRecordEnv::quitting())
        return;
    m_delayLogin = false;
    login();
}

void DeviceIteminfo::routeSwitchBase(int, QJsonObject obj, int res)
{
    // A failed reply carries no data: keep what the record knows.
    if (res != 0)
        return;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    m_equipmentType = data.value(QLatin1String("device_type")).toString();
    m_version = data.value(QLatin1String("firmware_version")).toString();
    compareVersion();
}

void DeviceIteminfo::routeLpdDataBase(int, QJsonObject obj, int res) { emit SendHttpLpdDataBaseInfo(obj, res); }

void DeviceIteminfo::routeDevInfo(int index, QJsonObject obj, int res)
{
    emit SendHttpDevInfo(index, obj, res);
    if (index == 253)
        diskInfoReply(index, obj, res);
}

void DeviceIteminfo::routeSystemConfig(int, QJsonObject obj, int res) { analysisDevSystemConfigInfo(obj, res); }

void DeviceIteminfo::routeGetMobiledev(int, QJsonObject obj, int) { emit SendGetMobiledevInfo(obj); }

void DeviceIteminfo::routeSetMobiledev(int, QJsonObject obj, int) { emit SendSetMobiledevInfo(obj); }

void DeviceIteminfo::routeUserResq(int index, QJsonObject obj, int res) { emit sendUserResq(this, index, obj, res); }
