// Device login and logout of a device record.
#include "deviceiteminfo.h"

#include "device_login_mode.h"
#include "deviceeventrelay.h"
#include "devicerecordenv.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevregistry.h"
#include "ydnetworkserial.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

// The extension data every login asks the device to push: all events and
// all AI pictures.
QString eventCheckExtData()
{
    const QJsonObject ext{
        {QStringLiteral("ext_data"),
         QJsonObject{{QStringLiteral("subscribe_type"),
                      QJsonArray{QJsonObject{{QStringLiteral("event"), QJsonArray{QStringLiteral("all")}}},
                                 QJsonObject{{QStringLiteral("aipushpic"), QJsonArray{QStringLiteral("all")}}}}}}}};
    return QString::fromUtf8(QJsonDocument(ext).toJson(QJsonDocument::Compact));
}

} // namespace

QByteArray DeviceIteminfo::buildLoginJson(const QString &id)
{
    const DeviceRecordConfig &cfg = DeviceRecordEnv::config();
    QJsonObject json;

    QString oem = QStringLiteral("default");
    if (cfg.oemFromLoginType)
        m_oemType = m_loginType == 6 ? 4 : (m_loginType == 7 ? 10 : 0);
    if (m_oemType >= 0 && m_oemType < oemTypeTable().size())
        oem = oemTypeTable().at(m_oemType);
    json[QStringLiteral("oem type")] = oem;
    json[QStringLiteral("remote_terminal_info")] = QStringLiteral("ZEZ");
    json[QStringLiteral("user")] = m_user;
    json[QStringLiteral("password")] = m_password;

    QString ipOrId;
    if (m_p2pType != 0)
        ipOrId = id.isEmpty() ? m_p2pId : id;
    else
        ipOrId = normalizedAddress(m_address);
    ipOrId = ipOrId.left(40);
    json[QStringLiteral("ip or id")] = ipOrId;

    const QStringList &p2p = p2pTypeTable();
    json[QStringLiteral("p2p type")] =
        m_p2pType >= 0 && m_p2pType < p2p.size() ? p2p.at(m_p2pType) : p2p.value(0, QStringLiteral("ip"));

    if (cfg.customerDdns)
        m_ddnsServer = cfg.customerDdnsServer;
    json[QStringLiteral("ddns id server addr")] = m_ddnsServer.isEmpty() ? QString() : m_ddnsServer;

    if (m_loginType != 0 && m_loginType != 6 && m_loginType != 7) {
        json[QStringLiteral("media port")] = int(m_port);
    } else {
        QString protocol;
        quint16 port = 0;
        switch (m_loginPortType) {
        case 0:
            protocol = QStringLiteral("http");
            port = m_webPort;
            break;
        case 1:
            protocol = QStringLiteral("https");
            port = m_webPort;
            break;
        case 2:
            protocol = QStringLiteral("media");
            port = m_mediaPort;
            break;
        default:
            if (cfg.autoPortSendsHttpNames)
                protocol = m_webPort == 443 ? QStringLiteral("https") : QStringLiteral("http");
            else
                protocol = QStringLiteral("auto");
            port = m_webPort;
            if (port != 0)
                m_port = port;
            else
                port = m_port;
            json[QStringLiteral("disable_media_in_auto_mode")] = false;
            json[QStringLiteral("enable_new_cgi_check")] = true;
            break;
        }
        if (port == 0 && m_port != 0)
            port = m_port;
        json[QStringLiteral("media port")] = int(port);
        json[QStringLiteral("real_protocol")] = protocol;
        qDebug() << "DeviceIteminfo::login" << "login real protocolType:" << protocol << "login real port:" << port
                 << "login real ip:" << m_address;
    }
    json[QStringLiteral("register_uid")] = registerUid();
    json[QStringLiteral("basic_auth_allowed")] = m_basicAuthAllowed;
    json[QStringLiteral("event_check_ext_data")] = eventCheckExtData();
    qDebug() << "ddns id server addr:" << json.value(QStringLiteral("ddns id server addr")).toString()
             << "p2p type:" << json.value(QStringLiteral("p2p type")).toString() << "id:" << ipOrId;
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

void DeviceIteminfo::login(bool reserved, bool needQueryInfo, const QString &id)
{
    Q_UNUSED(reserved);
    if (!m_httpObj) {
        m_httpObj = new httpObj(this, this);
        m_httpObj->setFailureEcho(&DeviceIteminfo::routesToAiHub);
        m_serial = new YdNetworkSerial(this, m_httpObj);
        m_serial->setHoldCheck([] { return DeviceRecordEnv::quitting(); });
        connect(m_httpObj, &httpObj::HttpResp, this, &DeviceIteminfo::recHttpResp);
        connect(m_httpObj, &httpObj::httpRespWithParam, this, &DeviceIteminfo::recHttpRespWithParam);
        connect(m_httpObj, &httpObj::SendLoginOutSig, this, [this] { ResetLoginCurDev(); });
    }
    if (m_conn) {
        qDebug() << "DeviceIteminfo::login" << "dev ip" << m_address;
        return;
    }
    if (DeviceRecordEnv::quitting() || !m_enabled)
        return;

    m_qrcode.clear();
    m_version.clear();
    m_armState = -1;
    m_needQueryInfo = needQueryInfo;

    const QByteArray json = buildLoginJson(id);
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    m_conn = yd_dev_create(map_login_type(m_loginType));
    env->startAlarmWorker();
    if (m_conn) {
        ydLoginParam param;
        // Reports go through a relay of this login: those of an earlier
        // device object (still queued, or posted before the worker thread
        // destroyed it) are dropped, and none reaches a deleted record. It
        // goes with the device object.
        m_relay = DeviceEventRelay::forDevice(this, m_conn);
        param.receiver = m_relay;
        param.user = this;
        param.json = json;
        param.deviceKey = quint64(m_id);
        // Started off the GUI thread: a whole list logging in at once would
        // otherwise hold it up for every SDK thread start.
        yd_dev_start_login(m_conn, param);
    }
    if (DeviceLoginMode != 1)
        env->updateDeviceChannels(this);
    qDebug() << "DeviceIteminfo::login" << "dev ip" << m_address;
}

void DeviceIteminfo::logout(bool delayLogin, bool resetLoginInfo, bool storeDelay, bool resetStatus)
{
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    const DeviceRecordConfig &cfg = DeviceRecordEnv::config();

    env->markChannelServedBy(m_groupId, DeviceRecordEnv::ServedByNone);

    m_loggedIn = false;
    m_relayMode = 0;
    if (cfg.relayMode && m_paramWrap && !isRelayExemptModel(false))
        emit setRelayModeStream(false);
    qDebug() << "DeviceIteminfo::logout" << "ZEZ out forwarding mode";

    m_ftpUpgradeState = 0;
    env->refreshDevice(this, 12);
    m_upgrade.reset();

    if (m_conn)
        closeOwnSessions();
    // The SDK HTTP-client session (ONVIF abilities, deterrence light) names
    // this record as its callback's context; it needs no device object.
    closeOnvifHttpSession();

    m_onlineState = 1;
    emit sendSwitchStatus(2);
    emit DevLogout(qulonglong(m_id), -1);

    if (DeviceLoginMode != 1)
        env->remotePlaybackDropDevice(this);
    env->alarmListRemoveDevice(this, resetLoginInfo);

    qDebug() << "DeviceIteminfo::logout" << "m_conn@@@:" << static_cast<void *>(m_conn);
    if (m_conn) {
        devBase *conn = m_conn;
        m_conn = nullptr;
        handOverForDestruction(conn);
    }
    // Reports already queued for this record by the old device object are
    // dropped (the relay only forwards while its login is current).
    QCoreApplication::removePostedEvents(this, 1000);
    qDebug() << "DeviceIteminfo::logout" << "logout dev:" << m_name << "ID:" << m_id << "ip" << m_address
             << "m_conn@@@:" << static_cast<void *>(m_conn);

    if (resetStatus && m_connStatus != -1)
        setStatus(-1);

    if (m_paramWrap)
        m_paramWrap->setAllChannelStates(0);

    if (DeviceLoginMode == 1) {
        for (ydChannelData *c : m_channels) {
            c->setVideoState(m_onlineState);
            c->setOnline(true, 0);
        }
    } else {
        env->updateDeviceChannelState(this, -1, false, 0);
        env->updateDeviceOffline(this, -1, 1);
        env->updateDeviceChannels(this);
        env->emitDevConnectStatusChange(m_id);
    }

    if (storeDelay)
        m_delayLogin = delayLogin;

    if (m_httpObj) {
        m_httpObj->postJson(QStringLiteral("/API/Web/Logout"),
                            QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")},
                                        {QStringLiteral("data"), QJsonObject()}},
                            227, 5);
    }

    if (resetLoginInfo) {
        m_supportRecoverPassword = 0;
        m_useRecoverPassword = 0;
        m_recover_password_show = false;
        if (!m_checkSelPortType) {
            m_portType = 2;
            m_loginPortType = 3;
            m_webPort = 0;
            m_mediaPort = 0;
        }
        env->refreshDevice(this, -1);
    }

    if (m_serial)
        m_serial->clear();
    failPendingArmSets();
}

void DeviceIteminfo::closeOwnSessions()
{
    if (m_upgradeSession) {
        m_conn->freeUpgrade(static_cast<ydUpgradeContext *>(m_upgradeSession));
        m_upgradeSession = nullptr;
        m_upgrade.session = nullptr;
    }
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    if (m_faceAlarmSession) {
        env->closeFaceSession(this, m_faceAlarmSession, false);
        m_faceAlarmSession = nullptr;
    }
    if (m_httpClientSession) {
        env->closeFaceSession(this, m_httpClientSession, true);
        m_httpClientSession = nullptr;
    }
    // The next login's session starts afresh.
    m_faceSessionEnded = false;
    m_faceSessionOpening = false;
    m_faceSessionWaiting.clear();
}

void DeviceIteminfo::handOverForDestruction(devBase *conn)
{
    DeviceEventRelay *relay = m_relay;
    m_relay = nullptr;
    if (relay)
        relay->retire();
    // While the program quits the work is dropped: the SDKs are released
    // as a whole then, and the relay stays for the device object's last
    // reports; it is freed with the device object, whoever destroys that.
    DeviceRecordEnv::instance()->postDeviceWork([conn]() mutable { yd_dev_destroy(&conn); });
}

void DeviceIteminfo::logoutDevice(int reason, bool *busy)
{
    if (!m_conn || !busy)
        return;
    if (*busy)
        emit DevLogout(qulonglong(m_id), reason);
    yd_dev_has_open_video(m_conn, busy);
}
