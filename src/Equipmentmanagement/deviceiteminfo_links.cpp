// Where the login, status and success processing of a device record hand
// over to the record's HTTP API, information, upgrade, push-message and
// channel-name handling, and to the capability model's report parsing.
#include "deviceiteminfo.h"

#include "devicerecordenv.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydnetworkserial.h"

#include <QDebug>
#include <QMetaObject>

namespace {

// Calls a slot of the record's HTTP API side by name; false (and a debug
// line) when this build of the record has no such slot.
template <typename... Args>
bool callRecordSlot(DeviceIteminfo *d, const char *name, Args... args)
{
    const bool ok = QMetaObject::invokeMethod(d, name, Qt::DirectConnection, args...);
    if (!ok)
        qDebug() << "DeviceIteminfo" << "no handler" << name;
    return ok;
}

} // namespace

void DeviceIteminfo::postRequest(const QString &path, const QJsonObject &body, int index)
{
    // One request at a time through the record's queue; nothing for devices
    // reached through the maker's SDK only.
    if (!m_serial || m_portType == 2)
        return;
    if (m_serial->enqueue(path, body, index, 20) && !DeviceRecordEnv::quitting())
        m_serial->sendHead();
}

void DeviceIteminfo::postRecoverPasswordRange()
{
    postRequest(QStringLiteral("/API/RecoverPassword/Range"), QJsonObject(), 173);
}

void DeviceIteminfo::queryDevInfoNow(bool &update)
{
    callRecordSlot(this, "queryDevInfo", Q_ARG(bool &, update));
}

void DeviceIteminfo::askCustomerNumber()
{
    callRecordSlot(this, "getCustomerName");
}

void DeviceIteminfo::askOnvifAbilities()
{
    callRecordSlot(this, "queryOnvifAbility");
}

void DeviceIteminfo::compareVersionAfterInfo()
{
    callRecordSlot(this, "compareVersion");
}

void DeviceIteminfo::channelOsdAnswer(const QByteArray &payload, int result)
{
    callRecordSlot(this, "channelOsdQueryResult", Q_ARG(QByteArray, payload), Q_ARG(int, result));
}

void DeviceIteminfo::pushDeviceMessage(int type, const QJsonObject &obj)
{
    if (type == 8) {
        analyseLoginRangeInfo(obj);
        return;
    }
    if (type == 9 && m_paramWrap) {
        emit m_paramWrap->updateJsonAlarmData(obj);
        return;
    }
    callRecordSlot(this, "dispatchDeviceMessage", Q_ARG(int, type), Q_ARG(QJsonObject, obj));
}

void DeviceIteminfo::passReportToParamWrap(int code, const QByteArray &bytes)
{
    if (m_paramWrap)
        QMetaObject::invokeMethod(m_paramWrap, "handleStatusReport", Qt::DirectConnection, Q_ARG(int, code),
                                  Q_ARG(QByteArray, bytes));
}

void DeviceIteminfo::openFaceAlarmSessionOnce()
{
    // The AI alarm subscription of the device object arrives with the face
    // sessions of the device object.
}
