// Where the login, status and success processing of a device record hand
// over to the record's HTTP API, information, upgrade, push-message and
// channel-name handling, and to the capability model's report parsing.
#include "deviceiteminfo.h"
#include "devicereporthandler.h"

#include "devicerecordenv.h"
#include "yddevparamwrap.h"

#include <QMetaObject>

void DeviceIteminfo::postRequest(const QString &path, const QJsonObject &body, int index)
{
    postHttpRequest(path, body, index, 20);
}

void DeviceIteminfo::postRecoverPasswordRange()
{
    postHttpRequest(QStringLiteral("/API/RecoverPassword/Range"), QJsonObject(), 173, 20);
}

void DeviceIteminfo::queryDevInfoNow(bool &update)
{
    queryDevInfo(update);
}

void DeviceIteminfo::askCustomerNumber()
{
    getCustomerName();
}

void DeviceIteminfo::askOnvifAbilities()
{
    queryOnvifAbility();
}

void DeviceIteminfo::compareVersionAfterInfo()
{
    compareVersion();
}

void DeviceIteminfo::channelOsdAnswer(const QByteArray &payload, int result)
{
    channelOsdQueryResult(payload, result);
}

void DeviceIteminfo::pushDeviceMessage(int type, const QJsonObject &obj)
{
    dispatchDeviceMessage(type, obj);
}

void DeviceIteminfo::passReportToParamWrap(int code, const QByteArray &bytes)
{
    if (reportHandler())
        m_reportHandler->handleStatusReport(code, bytes.constData(), bytes.size());
}
