// The connection status machine of a device record: the event dispatch,
// status reports, account lock and logging in again.
#include "deviceiteminfo.h"
#include "deviceapienv.h"

#include "dbevents.h"
#include "device_login_mode.h"
#include "devevents.h"
#include "devicerecordenv.h"
#include "json_document.h"
#include "language_text.h"
#include "outside_text.h"
#include "yd_clock.h"
#include "yddev.h"
#include "yddevparamwrap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QTimer>

namespace {

QJsonObject parseObject(const QByteArray &bytes, bool *ok = nullptr)
{
    QJsonParseError err;
    const QJsonDocument doc = yd::json::parse(bytes, &err);
    if (ok)
        *ok = err.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// Status texts of the SDK and their codes (exact, case-sensitive).
struct StatusCode {
    const char *text;
    int code;
};
const StatusCode kStatusCodes[] = {
    {"close", 2},
    {"connect fail", 2},
    {"login_failed_or_block", 16},
    {"unknown error", 3},
    {"user logined", 4},
    {"user or password error", 5},
    // Hikvision's words for the same refusals: they end the login as well.
    {"password error", 5},
    {"login no right", 6},
    // Hikvision's other login failures: the operator is told why the
    // device stays away, while its adapter keeps asking.
    {"over max user", 8},
    {"connect closed", 2},
    {"not support login type", 3},
    {"need active the device", 21},
    {"user no right", 6},
    {"ip filter", 7},
    {"max user", 8},
    {"http have login", 8},
    {"user disabled", 9},
    {"force change password", 10},
    {"force close brower", 11},
    {"forbidden ip", 12},
    {"p2p mode", 13},
    {"disable media in auto mode", 19},
    {"relay mode", 14},
    {"connecting", 0},
    {"illegal_param", 17},
    {"lan mode", 18},
    // The device speaks a web interface version this client cannot use:
    // no attempt of the SDK will succeed, so the login ends with a reason
    // instead of showing "connecting" for ever.
    {"http api version error", 20},
};

int statusCodeOf(const QString &text)
{
    for (const auto &s : kStatusCodes)
        if (text == QLatin1String(s.text))
            return s.code;
    return -100;
}

// Codes that end a login: the device stays in them until someone logs it in again.
bool endsLogin(int code)
{
    return code == 5 || code == 6 || code == 9 || code == 11 || code == 12 || code == 16 || code == 19
           || code == 20;
}

// Toast texts of device-login mode by status code.
int deviceLoginToast(int code)
{
    switch (code) {
    case 2: return 489;
    case 5: return 484;
    case 6: return 485;
    case 8: return 486;
    case 9: return 487;
    case 12: return 488;
    case 16: return 1698;
    case 19: return 2031;
    case 20: return 3507;
    case 21: return 1802;
    default: return 0;
    }
}

bool jsonFlag(const QJsonValue &v)
{
    return v.isBool() ? v.toBool() : v.toInt() != 0;
}

} // namespace

void DeviceIteminfo::customEvent(QEvent *e)
{
    if (DeviceRecordEnv::quitting() || !m_enabled || !m_conn)
        return;
    switch (int(e->type())) {
    case 1000:
        handleLoginStatusEvent(static_cast<QDevDataEvent *>(e));
        break;
    case 1007: {
        auto *a = static_cast<QAlaramEvent *>(e);
        if (a->device != static_cast<devBase *>(m_conn))
            break;
        if (m_loggedIn && m_paramWrap)
            passReportToParamWrap(a->alarmType, QByteArray(a->data, a->data ? a->length : 0));
        emit AlarmRptSgl(quint16(a->alarmType), a->data, uint(a->length));
        break;
    }
    case 1027: {
        auto *d = static_cast<QDevDataEvent *>(e);
        if (d->msgId == 573)
            channelOsdAnswer(d->payload(), d->result);
        else
            handleDeviceInfoAnswer(d->payload());
        break;
    }
    case 1028: {
        auto *d = static_cast<QDevDataEvent *>(e);
        if (d->msgId == 573)
            qDebug() << "DeviceIteminfo::customEvent" << (d->result != 0 ? "set msg failed" : "set msg suceess");
        break;
    }
    case 1032: {
        auto *d = static_cast<QDataBaseEvent *>(e);
        if (d->status() == DbStatus::Inserted)
            channelRowsStored(d->text(), d->ok());
        break;
    }
    case 1033: {
        auto *d = static_cast<QDevDataEvent *>(e);
        if (DeviceRecordEnv::config().aiAlarmPush)
            DeviceRecordEnv::instance()->faceAlarmPush(d->payload(), d->name, this);
        break;
    }
    case 1034:
        handleHttpClientReply(static_cast<QDevDataEvent *>(e));
        break;
    case 1038: {
        auto *d = static_cast<QDevDataEvent *>(e);
        if (d->msgId == 626)
            emit FtpUpgradeData(m_upgrade.toFtpUpgradeInfo(d->payload()));
        break;
    }
    case 1044:
        if (static_cast<QDevDataEvent *>(e)->user == static_cast<devBase *>(m_conn))
            handlePushMessage(static_cast<QDevDataEvent *>(e));
        break;
    default:
        break;
    }
}

void DeviceIteminfo::handleLoginStatusEvent(QDevDataEvent *e)
{
    const QJsonObject report = parseObject(e->payload());
    const QString status = report.value(QStringLiteral("status")).toString();
    const QJsonObject info = report.value(QStringLiteral("info")).toObject();
    DeviceIteminfo *owner = this;
    qDebug() << "DeviceIteminfo::customEvent" << "Address" << m_address << "Devconnstatus:" << status;
    updateLoginInfo(report);
    if (status == QLatin1String("success"))
        updateInfoBySuccess(info, owner);
    else if (status == QLatin1String("first_login_flag"))
        firstLogin(info);
    else
        updateInfoByOthers(status, owner);
}

void DeviceIteminfo::handleDeviceInfoAnswer(const QByteArray &payload)
{
    const QJsonObject obj = parseObject(payload);
    if (obj.isEmpty())
        return;
    QString id = obj.value(QStringLiteral("P2pUID")).toString();
    const QString name = withoutControlCharacters(obj.value(QStringLiteral("DeviceName")).toString());
    if (m_name.isEmpty())
        m_name = name;
    m_version = obj.value(QStringLiteral("SoftwareVer")).toString();
    compareVersionAfterInfo();
    if (p2pTypeTable().value(m_p2pType) == QLatin1String("yd"))
        id = obj.value(QStringLiteral("iot_id")).toString();
    m_equipmentType = obj.value(QStringLiteral("DeviceType")).toString();
    if (m_p2pType == 0 && !id.isEmpty() && id != m_p2pId) {
        m_p2pId = id;
        m_hasP2pId = true;
    }
    if (!m_p2pId.isEmpty())
        m_hasP2pId = true;
    emit updateChannelNumAndDevType(this, true);
}

void DeviceIteminfo::handleHttpClientReply(QDevDataEvent *e)
{
    bool ok = false;
    const QJsonObject obj = parseObject(e->payload(), &ok);
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    // An answer no one can read names no asker, and the session's end loses
    // every answer still due: the picture search, whose answers carry no
    // name either, hears of both (it knows whether it waits for one).
    if (!ok) {
        env->picPlaybackReply(e);
        if (m_aiReplyReceiver)
            m_aiReplyReceiver->tunnelAnswerLost(this, false);
        return;
    }
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    const QString msgId = data.value(QStringLiteral("MsgId")).toString();
    const bool sessionReport = !obj.contains(QStringLiteral("msgType"));
    if (obj.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("fail"))) {
        emit AttendanceSearchFail();
        // The session ended (or refused to open again): the next request
        // opens it anew.
        if (sessionReport)
            faceSessionEnded();
    }
    // A session opened again takes the messages that waited for it.
    if (sessionReport && obj.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("success")))
        faceSessionOpened();
    if (obj.contains(QStringLiteral("msgType")) &&
        obj.value(QStringLiteral("msgType")).toString() == QLatin1String("getFtpUpgradeInfo")) {
        emit FtpUpgradeData(obj);
        return;
    }
    if (obj.contains(QStringLiteral("msgType")) && msgId.contains(QLatin1String("ZEZ")) && m_faceOperate) {
        env->faceHttpClientReply(msgId.contains(QLatin1String("Alarm")) ? nullptr : this, e);
        return;
    }
    if (obj.contains(QStringLiteral("status"))) {
        if (obj.value(QStringLiteral("status")).toString() == QLatin1String("success") && m_paramWrap &&
            m_paramWrap->supportFaceConfig())
            env->requestFaceGroupConfig(this, QStringLiteral("FDGroup_getInitGroupConfig_ZEZ"), 123);
        emit faceLinkStatus(obj);
        m_faceLinkStatus = obj;
        return;
    }
    if (obj.contains(QStringLiteral("msgType")) && msgId.contains(QLatin1String("PicPlayBack"))) {
        qDebug() << "PicPlayBack";
        env->picPlaybackReply(e);
        return;
    }
    emit faceWebParam(e);
}

void DeviceIteminfo::handlePushMessage(QDevDataEvent *e)
{
    int type = -1;
    if (e->name == QLatin1String("YdSDKChannelStatusEx"))
        type = 1;
    else if (e->name == QLatin1String("YdSDKSwitchAlarmStatusEx"))
        type = 3;
    else if (e->name == QLatin1String("MsgHttpLoginRangeInfo"))
        type = 8;
    else if (e->name == QLatin1String("MsgAlarmJsonInfo"))
        type = 9;
    if (type < 0)
        return;
    const QJsonObject obj = parseObject(e->payload());
    if (!obj.isEmpty())
        pushDeviceMessage(type, obj);
}

void DeviceIteminfo::updateLoginInfo(const QJsonObject &report)
{
    if (report.contains(QStringLiteral("vid")) && report.contains(QStringLiteral("pid")) &&
        report.contains(QStringLiteral("gid"))) {
        m_vpg = QStringLiteral("%1_%2_%3")
                    .arg(report.value(QStringLiteral("vid")).toInt(), 0, 16)
                    .arg(report.value(QStringLiteral("pid")).toInt(), 0, 16)
                    .arg(report.value(QStringLiteral("gid")).toInt(), 0, 16);
        qDebug() << "DeviceIteminfo::updateLoginInfo" << "m_vpg:" << m_vpg;
    }
    const QJsonObject info = report.value(QStringLiteral("info")).toObject();
    if (info.isEmpty())
        return;
    const QString protocol = info.value(QStringLiteral("protocol")).toString();
    const int realPort = info.value(QStringLiteral("real_port")).toInt();
    if (realPort > 0 && realPort <= 0xffff)
        m_port = quint16(realPort);
    qDebug() << "DeviceIteminfo::updateLoginInfo" << "real protocolType:" << protocol << "real port" << realPort
             << "real ip:" << m_address;
    const quint16 port16 = realPort > 0 && realPort <= 0xffff ? quint16(realPort) : 0;
    if (protocol == QLatin1String("http")) {
        m_loginPortType = 0;
        m_webPort = port16;
    } else if (protocol == QLatin1String("https")) {
        m_loginPortType = 1;
        m_webPort = port16;
    } else if (protocol == QLatin1String("media")) {
        m_loginPortType = 2;
        m_mediaPort = port16;
    }
    m_portType = m_loginPortType == 3 ? 2 : m_loginPortType;

    m_realIpOrId = info.value(QStringLiteral("real_ip_or_id")).toString();
    m_realIp = info.value(QStringLiteral("ip")).toString();
    if (m_p2pType == 0 && !m_realIp.isEmpty() && m_realIpOrId.contains(m_realIp))
        m_realIp = m_realIpOrId;
    m_realPort = info.value(QStringLiteral("port")).toInt();

    const bool isApiDev = jsonFlag(info.value(QStringLiteral("isApiDev")));
    if (isApiDev) {
        // The session token and cookie never travel in the event: the device
        // object keeps them for the record.
        QString token, cookie;
        if (m_conn && m_conn->httpCredentials(&token, &cookie)) {
            m_token = token;
            m_cookie = cookie;
        }
        m_passwordEnc = info.value(QStringLiteral("password_enc")).toInt();
        m_supportRecoverPassword = info.value(QStringLiteral("support_recover_password")).toInt();
        m_useRecoverPassword = info.value(QStringLiteral("use_recover_password")).toInt();
        if (info.contains(QStringLiteral("device_type")))
            m_ipcByLogin = info.value(QStringLiteral("device_type")).toString() == QLatin1String("IPC");
        const QString user = info.value(QStringLiteral("username")).toString();
        if (!user.isEmpty())
            m_user = user;
        m_recoverPwdNeedAuth = jsonFlag(info.value(QStringLiteral("recover_password_need_authentication")));
        m_setRecoverPwdFlag = jsonFlag(info.value(QStringLiteral("set_recover_password_flag")));
        m_setRecoverPwdEnable = jsonFlag(info.value(QStringLiteral("set_recover_password_enable")));
        DeviceRecordEnv::instance()->markChannelServedBy(m_groupId, DeviceRecordEnv::ServedByHttpApi);
    }
    qDebug() << "DeviceIteminfo::updateLoginInfo" << "isAPIDev:" << isApiDev << "Address:" << m_address;
}

void DeviceIteminfo::updateInfoByOthers(const QString &statusText, DeviceIteminfo *owner)
{
    if (!owner)
        owner = this;
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    const DeviceRecordConfig &cfg = DeviceRecordEnv::config();
    // "Too many users" holds until a success or first-login report, so that
    // the retries of a full device do not flicker. A device that is really
    // gone answers no more refusals: three "close" reports in a row without a
    // "max user" between them take it offline all the same.
    bool goneWhileFull = false;
    if (m_connStatus == 8) {
        if (statusCodeOf(statusText) == 8) {
            m_closeCount = 0;
            return;
        }
        if (statusText != QLatin1String("close") || ++m_closeCount < 3)
            return;
        m_closeCount = 0;
        goneWhileFull = true;
    }

    if (statusText == QLatin1String("close") && !goneWhileFull) {
        if (m_secondLogin && m_loggedIn) {
            env->pushLogInfo(this, QJsonObject{{QStringLiteral("logInfo"),
                                                QJsonObject{{QStringLiteral("MainType"), 6},
                                                            {QStringLiteral("SubType"), 0},
                                                            {QStringLiteral("Operation"), 19}}}});
        }
        ++m_closeCount;
        if (m_closeCount < 3) {
            if (m_connStatus != 0)
                setConnStatus(0);
            return;
        }
        m_closeCount = 0;
    } else if (statusText != QLatin1String("connecting") && !goneWhileFull) {
        m_closeCount = 0;
    }

    const int code = statusCodeOf(statusText);
    if (code == -100)
        return;
    if (code == 0)
        qDebug() << "DeviceIteminfo::updateInfoByOthers" << "ZEZ Connecting";
    if (code == 14) {
        m_relayMode = 1;
        qDebug() << "DeviceIteminfo::updateInfoByOthers" << "ZEZ in forwarding mode";
        if (cfg.relayMode && m_paramWrap && !isRelayExemptModel(false)) {
            emit setRelayModeStream(true);
            env->showToast(languageText(1336), false);
        }
    }

    if (code != m_connStatus)
        setConnStatus(code);

    if (code != 13 && code != 14 && code != 18) {
        m_upgrade.reset();
        owner->m_onlineState = 2;
        if (m_offlineAlarmArmed &&
            (statusText == QLatin1String("close") || statusText == QLatin1String("login_failed_or_block") ||
             statusText == QLatin1String("connect fail"))) {
            m_offlineAlarmArmed = false;
            env->pushAlarm(this, 17, 0, 1, yd::Clock::instance().now());
        }
        emit sendSwitchStatus(2);
        if (endsLogin(code))
            logout(false, false, false, false);
        if (!m_offlineAnnounced) {
            announceOffline();
            m_offlineAnnounced = true;
        }
        if (m_loggedIn) {
            m_loggedIn = false;
            m_firstLoginPending = false;
        }
    }

    emit sendConnectStatus(m_connStatus, m_secondLogin, m_p2pType);
    emit webConnectstatus(m_connStatus);

    if (m_secondLogin && DeviceLoginMode == 1) {
        const int text = deviceLoginToast(m_connStatus);
        if (text)
            env->showToast(languageText(text), false);
    }
}

void DeviceIteminfo::announceOffline()
{
    if (DeviceLoginMode == 1) {
        updateDevLoginChannels(-1, 0, false);
        return;
    }
    DeviceRecordEnv *env = DeviceRecordEnv::instance();
    env->updateDeviceChannelState(this, -1, false, 0);
    env->updateDeviceOffline(this, -1, 1);
    env->emitDevConnectStatusChange(m_id);
    env->updateDeviceChannels(this);
}

void DeviceIteminfo::updateDevLoginStatus(const QJsonObject &obj)
{
    if (DeviceRecordEnv::quitting() || !m_enabled)
        return;
    const int count = obj.value(QStringLiteral("loginlimitcount")).toInt();
    const int times = obj.value(QStringLiteral("times")).toInt();
    if (times <= 0)
        return;
    m_loginLimitCount = QString::number(count);
    m_lockSeconds = QString::number(times);
    startDevLockTimedown();
    QCoreApplication::postEvent(this, new QDevDataEvent(1000, "{\n\t\"status\" : \"forbidden ip\"\n}", this));
}

void DeviceIteminfo::startDevLockTimedown()
{
    if (!m_lockTimer) {
        m_lockTimer = new QTimer(this);
        m_lockTimer->setInterval(1000);
        connect(m_lockTimer, &QTimer::timeout, this, &DeviceIteminfo::lockTick, Qt::UniqueConnection);
    }
    m_lockTimer->start(1000);
}

void DeviceIteminfo::lockTick()
{
    const int left = m_lockSeconds.toInt();
    if (left <= 0) {
        if (m_lockTimer)
            m_lockTimer->stop();
        return;
    }
    m_lockSeconds = QString::number(left - 1);
}

void DeviceIteminfo::stopDevLockTimedown()
{
    if (m_lockTimer && m_lockTimer->isActive()) {
        m_lockTimer->stop();
        qDebug() << "DeviceIteminfo::stopDevLockTimedown" << "stop";
    }
}

void DeviceIteminfo::startReloginTimer()
{
    if (!m_reloginTimer) {
        m_reloginTimer = new QTimer(this);
        m_reloginTimer->setSingleShot(true);
        m_reloginTimer->setInterval(3000);
        connect(m_reloginTimer, &QTimer::timeout, this, &DeviceIteminfo::reloginTimeout, Qt::UniqueConnection);
    }
    if (!m_reloginTimer->isActive())
        m_reloginTimer->start();
}

void DeviceIteminfo::reloginTimeout()
{
    if (m_reloginTimer)
        m_reloginTimer->stop();
    if (DeviceRecordEnv::quitting() || !m_enabled)
        return;
    logout(false, false, true, true);
    login(true, true, QString());
}

void DeviceIteminfo::ResetLoginCurDev(bool bDelayLogin, bool resetRecoverPwd, bool bNeedChange)
{
    if (DeviceRecordEnv::quitting() || !m_enabled)
        return;
    logout(bDelayLogin, resetRecoverPwd, bNeedChange, true);
    login(true, true, QString());
}

void DeviceIteminfo::ResetLoginDev()
{
    if (!isP2pLogin() || DeviceRecordEnv::quitting() || !m_enabled)
        return;
    qDebug() << "DeviceIteminfo::ResetLoginDev" << "re-register P2P dev";
    logout(false, false, true, true);
    login(true, true, m_realIpOrId);
}

void DeviceIteminfo::analyseLoginRangeInfo(const QJsonObject &obj)
{
    const QJsonObject info = obj.value(QStringLiteral("info")).toObject();
    QJsonObject data;
    if (!info.isEmpty()) {
        const QJsonObject range =
            parseObject(info.value(QStringLiteral("login_range_info")).toString().toUtf8());
        m_realIpOrId = info.value(QStringLiteral("real_ip_or_id")).toString();
        m_realIp = info.value(QStringLiteral("ip")).toString();
        m_realPort = info.value(QStringLiteral("port")).toInt();
        data = range.value(QStringLiteral("data")).toObject();
    } else {
        data = obj.value(QStringLiteral("data")).toObject();
    }
    m_supportRecoverPassword = jsonFlag(data.value(QStringLiteral("support_recover_password"))) ? 1 : 0;
    m_useRecoverPassword = jsonFlag(data.value(QStringLiteral("use_recover_password"))) ? 1 : 0;
    m_passwordEnc = jsonFlag(data.value(QStringLiteral("password_enc"))) ? 1 : 0;
    m_ipcByLogin = data.value(QStringLiteral("device_type")).toString() == QLatin1String("IPC");
    const QJsonObject password = data.value(QStringLiteral("password")).toObject();
    m_passwordMaxLen = password.value(QStringLiteral("max_len")).toInt();
    m_passwordMinLen = password.value(QStringLiteral("min_len")).toInt();
    m_recoverPwdNeedAuth = jsonFlag(data.value(QStringLiteral("recover_password_need_authentication")));
    m_setRecoverPwdFlag = jsonFlag(data.value(QStringLiteral("set_recover_password_flag")));
    m_setRecoverPwdEnable = jsonFlag(data.value(QStringLiteral("set_recover_password_enable")));
    if (info.isEmpty() && isOnline() && !m_setRecoverPwdFlag && m_setRecoverPwdEnable && DeviceLoginMode == 1)
        postRecoverPasswordRange();
}
