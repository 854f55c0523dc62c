#include "devbase.h"

#include "devevents.h"
#include "yddevregistry_p.h"

#include <QCoreApplication>
#include <QJsonDocument>

devBase::devBase(int loginType, QObject *parent) : QObject(parent), m_loginType(loginType) {}

devBase::~devBase() = default;

void devBase::postAlarmEvent(int alarmType, const char *bytes, int length)
{
    if (m_receiver)
        QCoreApplication::postEvent(m_receiver,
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

void devBase::onLoginResult(const char *text)
{
    QByteArray posted(text ? text : "");
    const QJsonObject report = QJsonDocument::fromJson(posted).object();
    if (report.value(QStringLiteral("status")).toString() == QLatin1String("success")) {
        QJsonObject info;
        getDeviceInfo(info);
        int channels = 0, analog = 0;
        getChannelCounts(&channels, &analog);
        const int deviceType = getDeviceType();
        if (ydDevAlarmHandling *alarm = yddev::registries().alarmHandling) // device lock held by the caller
            alarm->postRegisterDevice(m_deviceKey, channels, analog, info.value(QStringLiteral("GetAlarmChns")).toInt(),
                                      info.value(QStringLiteral("magic_channel_num")).toInt(), deviceType);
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
        posted = QJsonDocument(cleaned).toJson(QJsonDocument::Compact);
    }
    if (m_receiver)
        QCoreApplication::postEvent(m_receiver, new QDevDataEvent(DevEventType::LoginResult, posted.constData(), m_user));
}
