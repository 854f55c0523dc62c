#include "devbase.h"
#include "json_document.h"
#include "thread_handover.h"

#include "devevents.h"
#include "yddevregistry_p.h"

#include <QCoreApplication>
#include <QJsonDocument>

devBase::devBase(int loginType, QObject *parent) : QObject(parent), m_loginType(loginType) {}

devBase::~devBase() = default;

void devBase::postAlarmEvent(int alarmType, const char *bytes, int length)
{
    if (m_receiver)
        zez::postEvent(m_receiver,
                                    new QAlaramEvent(DevEventType::DeviceReport, alarmType, bytes, length, this));
}

bool devBase::httpCredentials(QString *token, QString *cookie) const
{
    std::lock_guard<std::mutex> g(m_credentialLock);
    if (token)
        *token = m_token;
    if (cookie)
        *cookie = m_cookie;
    return !m_token.isEmpty() || !m_cookie.isEmpty();
}

devBase::LoginResult devBase::readLoginResult(const char *text)
{
    LoginResult r;
    r.posted = QByteArray(text ? text : "");
    const QJsonObject report = yd::json::parse(r.posted).object();
    if (report.value(QStringLiteral("status")).toString() == QLatin1String("success")) {
        r.success = true;
        QJsonObject info;
        getDeviceInfo(info);
        getChannelCounts(&r.channels, &r.analog);
        r.deviceType = getDeviceType();
        r.alarmChannels = info.value(QStringLiteral("GetAlarmChns")).toInt();
        r.magicChannels = info.value(QStringLiteral("magic_channel_num")).toInt();
    }
    // The HTTP API session token and cookie stay with the device object:
    // events are read by many pages and end up in debug output.
    QJsonObject loginInfo = report.value(QStringLiteral("info")).toObject();
    if (loginInfo.contains(QStringLiteral("token")) || loginInfo.contains(QStringLiteral("cookie"))) {
        {
            std::lock_guard<std::mutex> g(m_credentialLock);
            m_token = loginInfo.value(QStringLiteral("token")).toString();
            m_cookie = loginInfo.value(QStringLiteral("cookie")).toString();
        }
        loginInfo.remove(QStringLiteral("token"));
        loginInfo.remove(QStringLiteral("cookie"));
        QJsonObject cleaned = report;
        cleaned.insert(QStringLiteral("info"), loginInfo);
        r.posted = QJsonDocument(cleaned).toJson(QJsonDocument::Compact);
    }
    return r;
}

void devBase::postLoginResult(const LoginResult &r)
{
    if (r.success) {
        if (ydDevAlarmHandling *alarm = yddev::registries().alarmHandling) // device lock held by the caller
            alarm->postRegisterDevice(m_deviceKey, r.channels, r.analog, r.alarmChannels, r.magicChannels,
                                      r.deviceType);
    }
    if (m_receiver)
        zez::postEvent(m_receiver, new QDevDataEvent(DevEventType::LoginResult, r.posted.constData(), m_user));
}
