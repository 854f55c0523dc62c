// The device record: construction, wiring, destruction and accessors.
#include "deviceiteminfo.h"

#include "date_text.h"
#include "dbrecords.h"
#include "device_login_mode.h"
#include "devicerecordenv.h"
#include "devicereporthandler.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "yddevwrap.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocale>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

namespace {

// Connection status code -> UI text numbers of statusText() and failureText()
// (0: no failure text).
struct StatusTexts {
    int code;
    int status;
    int failure;
};
const StatusTexts kStatusTexts[] = {
    {-1, 1006, 0}, {0, 66, 0},      {1, 68, 0},       {2, 67, 0},       {3, 63, 0},
    {4, 298, 0},   {5, 302, 302},   {6, 313, 313},    {7, 64, 64},      {8, 287, 287},
    {9, 301, 301}, {10, 95, 95},    {11, 125, 125},   {12, 1192, 1192}, {13, 169, 0},
    {14, 171, 0},  {15, 1693, 1693}, {16, 1745, 1745}, {17, 1749, 1749}, {18, 1750, 0},
    {19, 2031, 2031}, {20, 3507, 3507}, {21, 1802, 1802},
};

const StatusTexts *statusTextsOf(int code)
{
    for (const auto &t : kStatusTexts)
        if (t.code == code)
            return &t;
    return nullptr;
}

const QRegularExpression &ipv4Pattern()
{
    static const QRegularExpression re(QStringLiteral(
        "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b"));
    return re;
}

} // namespace

DeviceIteminfo::DeviceIteminfo(bool createConnections, QObject *parent)
    : QObject(parent), m_life(std::make_shared<RecordLife>())
{
    m_life->record = this;
    static const int registered = [] {
        qRegisterMetaType<QJsonObject>("QJsonObject");
        qRegisterMetaType<DeviceIteminfo *>("DeviceIteminfo*");
        return 1;
    }();
    Q_UNUSED(registered);
    p2pTypeTable();
    oemTypeTable();

    const DeviceRecordConfig &cfg = DeviceRecordEnv::config();
    static const int kBrandOem[5] = {6, 7, 8, 2, 11};
    for (int i = 0; i < 5; ++i) {
        if (cfg.oemDefault[i]) {
            m_oemType = kBrandOem[i];
            break;
        }
    }
    m_ddnsServer = cfg.defaultDdnsServer;
    if (createConnections)
        CreateConnection();
}

DeviceIteminfo::~DeviceIteminfo()
{
    {
        QMutexLocker g(&m_life->mu);
        m_life->record = nullptr;
    }
    // A request still in flight calls back with this record: stopping waits
    // for a running callback, and none follows.
    closeOnvifHttpSession();
    if (m_lockTimer && m_lockTimer->isActive())
        stopDevLockTimedown();
    if (ydDevWrap *wrap = ydDevWrap::instance())
        wrap->removeReceiver(this);
    // A record destroyed while logged in hands its device object to the
    // worker thread as logout does; the relay keeps its late reports away
    // from this record's memory.
    if (m_conn) {
        closeOwnSessions(); // their reports name this record directly
        devBase *conn = m_conn;
        m_conn = nullptr;
        handOverForDestruction(conn);
    }
    qDeleteAll(m_channels);
    m_channels.clear();
    qDeleteAll(m_newChannels);
    m_newChannels.clear();
}

// The report parser works on the capability model's channel records; its
// signals are forwarded as the model's own, so that reports and the model's
// HTTP answers reach the record through the same connections above.
void DeviceIteminfo::connectReportHandler()
{
    m_reportHandler = new DeviceReportHandler(m_paramWrap, m_paramWrap);
    DeviceReportHandler *h = m_reportHandler;
    YdDevParamWrap *w = m_paramWrap;
    connect(h, &DeviceReportHandler::updateChState, w, &YdDevParamWrap::updateChState);
    connect(h, &DeviceReportHandler::updateFloodLight, w, &YdDevParamWrap::updateFloodLight);
    connect(h, &DeviceReportHandler::updatePTZIpcStat, w, &YdDevParamWrap::updatePTZIpcStat);
    connect(h, &DeviceReportHandler::updateLoginForbidIP, w, &YdDevParamWrap::updateLoginForbidIP);
    connect(h, &DeviceReportHandler::updateHddStatus, w, &YdDevParamWrap::updateHddStatus);
    connect(h, &DeviceReportHandler::httpUgradeInfo, w, &YdDevParamWrap::httpUgradeInfo);
    connect(h, &DeviceReportHandler::updateJsonAlarmData, w, &YdDevParamWrap::updateJsonAlarmData);
    connect(h, &DeviceReportHandler::videoLossReq, w, &YdDevParamWrap::videoLossReq);
    connect(h, &DeviceReportHandler::updateUpgradeStatus, w, &YdDevParamWrap::updateUpgradeStatus);
    connect(h, &DeviceReportHandler::queryDevStatus, w, &YdDevParamWrap::queryDevStatus);
    connect(h, &DeviceReportHandler::GroupParamChanged, w, &YdDevParamWrap::GroupParamChanged);
    connect(h, &DeviceReportHandler::updateHddAlarm, w, [w](int type, int state, const QString &time) {
        emit w->updateHddAlarm(type, state, parseDateTime(time, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    });
    connect(h, &DeviceReportHandler::hddAlaramSig, w,
            [w](int state, int flag) { emit w->hddAlaramSig(state, flag != 0); });
    connect(h, &DeviceReportHandler::pushAlarm, this, [this](int kind, int channel, int value, QDateTime time) {
        if (!DeviceRecordEnv::quitting() && m_enabled)
            DeviceRecordEnv::instance()->pushAlarm(this, kind, channel, value, time);
    });
    connect(h, &DeviceReportHandler::aiScenePicture, this, [this](int kind, QJsonObject json) {
        if (!DeviceRecordEnv::quitting() && m_enabled)
            DeviceRecordEnv::instance()->aiScenePicture(this, kind, json);
    });
    connect(h, &DeviceReportHandler::aiSnapshot, this, [this](int kind, QJsonArray items) {
        if (!DeviceRecordEnv::quitting() && m_enabled)
            DeviceRecordEnv::instance()->aiSnapshot(this, kind, items);
    });
}

void DeviceIteminfo::CreateConnection()
{
    if (m_connectionsCreated)
        return;
    m_connectionsCreated = true;
    DeviceRecordEnv *env = DeviceRecordEnv::instance();

    m_paramWrap = new YdDevParamWrap(this);
    connect(m_paramWrap, &YdDevParamWrap::updateChState, this, [this](int chNo, int type) {
        if (DeviceLoginMode == 1) {
            updateDevLoginChannels(chNo, type, true);
            return;
        }
        DeviceRecordEnv *e = DeviceRecordEnv::instance();
        e->updateDeviceChannelState(this, chNo, true, type);
        if (type == 1)
            e->updateDeviceOffline(this, chNo, 0);
        e->scheduleTreeRefresh();
    });
    connect(m_paramWrap, &YdDevParamWrap::updateJsonAlarmData, m_paramWrap, [this](QJsonObject obj) {
        if (!DeviceRecordEnv::quitting() && m_enabled)
            DeviceRecordEnv::instance()->pushLogInfo(this, obj);
    }, Qt::DirectConnection);
    connect(m_paramWrap, &YdDevParamWrap::videoLossReq, this, [this](bool lost, int chNo) {
        if (!DeviceRecordEnv::quitting() && m_enabled)
            DeviceRecordEnv::instance()->setVideoLost(this, chNo, lost);
    });
    connect(m_paramWrap, &YdDevParamWrap::updateLoginForbidIP, this, &DeviceIteminfo::updateDevLoginStatus);
    connect(m_paramWrap, &YdDevParamWrap::updateUpgradeStatus, this, &DeviceIteminfo::updateProcessBar);
    connect(m_paramWrap, &YdDevParamWrap::updateFloodLight, this, &DeviceIteminfo::updateFloodLightBtnStatus);
    connect(m_paramWrap, &YdDevParamWrap::updateHddAlarm, m_paramWrap, [this](int type, int state, QDateTime time) {
        if (DeviceRecordEnv::quitting() || !m_enabled || DeviceLoginMode != 1)
            return;
        DeviceRecordEnv::instance()->pushAlarm(this, type, 0, state, time);
    }, Qt::DirectConnection);
    connect(m_paramWrap, &YdDevParamWrap::updateHddStatus, this, &DeviceIteminfo::addHddAlarm);
    connect(m_paramWrap, &YdDevParamWrap::queryDevStatus, this, &DeviceIteminfo::queryDevStatusReq);
    connect(m_paramWrap, &YdDevParamWrap::hddAlaramSig, this, &DeviceIteminfo::onHddAlarm);
    connect(m_paramWrap, &YdDevParamWrap::httpUgradeInfo, m_paramWrap, [this](QJsonObject val, bool pop) {
        if (!DeviceRecordEnv::quitting() && m_enabled)
            showUpgradeInfo(val, pop, 171, false);
    }, Qt::DirectConnection);
    connect(m_paramWrap, &YdDevParamWrap::GroupParamChanged, this, &DeviceIteminfo::updateGroupParamReq);

    if (DeviceLoginMode != 1)
        connect(this, &DeviceIteminfo::FtpUpgradeData, this,
                QOverload<QJsonObject>::of(&DeviceIteminfo::recvFtpUpgradeInfo));
    connect(this, &DeviceIteminfo::supportFaceAlarm, this, [] {
        faceAlarmDeviceSeen() = true;
        DeviceRecordEnv::instance()->supportFaceAlarm();
    });
    if (!env->connectDeviceList(this))
        qDebug() << "DeviceIteminfo::CreateConnection" << "pdevModel";
    connect(this, &DeviceIteminfo::stopHttpClientOnvifParam, this, &DeviceIteminfo::recvStopHttpClientOnvifParam,
            Qt::QueuedConnection);
    connect(this, &DeviceIteminfo::AlarmConfigRefresh, this, [this](QJsonObject obj) {
        if (!DeviceRecordEnv::quitting() && m_enabled)
            m_alarmConfig = obj;
    });

}

DeviceReportHandler *DeviceIteminfo::reportHandler()
{
    if (!m_reportHandler && m_paramWrap)
        connectReportHandler();
    return m_reportHandler;
}

QTimer *DeviceIteminfo::ftpProgressTimer()
{
    if (m_ftpProgressTimer || !m_connectionsCreated)
        return m_ftpProgressTimer;
    m_ftpProgressTimer = new QTimer(this);
    m_ftpProgressTimer->setInterval(1000);
    connect(m_ftpProgressTimer, &QTimer::timeout, this, &DeviceIteminfo::getftpUpgradeProgress);
    return m_ftpProgressTimer;
}

QTimer *DeviceIteminfo::upgradeTimeoutTimer()
{
    if (m_upgradeTimeoutTimer || !m_connectionsCreated)
        return m_upgradeTimeoutTimer;
    m_upgradeTimeoutTimer = new QTimer(this);
    m_upgradeTimeoutTimer->setSingleShot(true);
    m_upgradeTimeoutTimer->setInterval(360000);
    // The device never came back after its transfer: the result is set
    // before anyone is told, so that upgradeOver and the redrawn row show it.
    connect(m_upgradeTimeoutTimer, &QTimer::timeout, this, [this] {
        qDebug() << "DeviceIteminfo::CreateConnection" << "new Version:" << m_version << "old Version:"
                 << m_versionBeforeUpgrade;
        m_batchUpgradeState = 2;
        upgradeRefreshTimer()->start();
        m_upgradeTimeoutTimer->stop();
        m_fileUpgradeSuccess = false;
        m_fileUpgradeCode = 8; // device not back in time
        m_fileUpgradeProgress = 0;
        emit upgradeOver(qulonglong(m_id));
        DeviceRecordEnv *e = DeviceRecordEnv::instance();
        e->refreshDevice(this, 6);
        e->refreshDevice(this, 7);
        e->refreshDevice(this, 4);
    });
    return m_upgradeTimeoutTimer;
}

QTimer *DeviceIteminfo::upgradeRefreshTimer()
{
    if (m_upgradeRefreshTimer || !m_connectionsCreated)
        return m_upgradeRefreshTimer;
    m_upgradeRefreshTimer = new QTimer(this);
    m_upgradeRefreshTimer->setSingleShot(true);
    m_upgradeRefreshTimer->setInterval(10000);
    connect(m_upgradeRefreshTimer, &QTimer::timeout, this, [this] {
        m_batchUpgradeState = 0;
        DeviceRecordEnv::instance()->refreshDevice(this, 7);
    });
    return m_upgradeRefreshTimer;
}

void DeviceIteminfo::loadFromRecord(const YdDeviceRecord &row)
{
    m_id = row.ID;
    m_address = row.Address;
    m_idType = row.IDType;
    m_port = row.Port;
    m_user = row.User;
    m_password = row.Password;
    m_channelNum = row.ChannelNum;
    m_name = row.Name;
    m_isVirtual = row.IsVirtualDevice;
    m_loginType = row.FactoryType;
    m_encode = row.encode;
    m_agreementText = row.AgreementType;
    m_equipmentType = row.EquipmentType;
    m_p2pType = row.LoginType;
    m_p2pId = row.P2PID;
    m_hasP2pId = !row.P2PID.isEmpty();
    m_groupId = row.GroupID;
    m_supportFaceOp = row.SupportFaceOP;
    m_analogNum = row.AnalogNum;
    m_webPort = quint16(row.WebPort);
    m_mediaPort = quint16(row.MediaPort);
    m_enableHttpCheck = row.EnableHttpCheck;
    m_basicAuthAllowed = row.AllowBasicAuth;
    m_devType = row.DevType;
    m_loginPortType = row.LoginPortType;
    m_portType = m_loginPortType == 3 ? 2 : m_loginPortType;
    m_checkSelPortType = row.CheckSelPortType;
    m_version = row.Version;
    m_autoLogin = row.AutoLogin;
}

const QStringList &DeviceIteminfo::p2pTypeTable()
{
    static const QStringList table = [] {
        QStringList t = DeviceRecordEnv::config().p2pTypeNames;
        while (t.size() < 13)
            t << QString();
        return t.mid(0, 13);
    }();
    return table;
}

const QStringList &DeviceIteminfo::oemTypeTable()
{
    static const QStringList table = [] {
        QStringList t = DeviceRecordEnv::config().oemTypeNames;
        if (t.isEmpty())
            t << QStringLiteral("default");
        return t.mid(0, 12);
    }();
    return table;
}

bool DeviceIteminfo::isOnline() const
{
    return m_connStatus == 1 || m_connStatus == 13 || m_connStatus == 14 || m_connStatus == 18;
}

bool DeviceIteminfo::usesOwnPlayer() const
{
    return m_loginType == 0 || m_loginType == 3 || m_loginType == 6 || m_loginType == 7;
}

bool DeviceIteminfo::abilityPageFlag() const
{
    return m_paramWrap && m_paramWrap->testControlBit(2, 0);
}

int DeviceIteminfo::channelState(int i) const
{
    // A channel the device no longer reports (its last login counted fewer)
    // is absent, whatever an earlier login left in the capability model.
    if (m_channelNum > 0 && i >= 0 && uint(i) >= m_channelNum)
        return -1;
    if (m_devType != 4)
        return m_paramWrap ? m_paramWrap->channelState(i) : -1;
    return m_loggedIn ? 2 : -1;
}

ydChannelData *DeviceIteminfo::channelAt(int i) const
{
    return i >= 0 && i < m_channels.size() ? m_channels.at(i) : nullptr;
}

QString DeviceIteminfo::statusText() const
{
    const StatusTexts *t = statusTextsOf(m_connStatus);
    if (!t)
        return QString();
    if (t->status == 1192)
        return languageText(1192).arg(m_loginLimitCount).arg(m_lockSeconds);
    return languageText(t->status);
}

QString DeviceIteminfo::failureText() const
{
    const StatusTexts *t = statusTextsOf(m_connStatus);
    if (!t || t->failure == 0)
        return QString();
    if (t->failure == 1192)
        return languageText(1192).arg(m_loginLimitCount).arg(m_lockSeconds);
    return languageText(t->failure);
}

QString DeviceIteminfo::kindText() const
{
    switch (m_devType) {
    case 0: case 1: case 2: case 6: return QStringLiteral("DVR");
    case 3: return QStringLiteral("NVR");
    case 4: return QStringLiteral("IPC");
    case 7: return QStringLiteral("SWITCH");
    default: return languageText(648);
    }
}

QString DeviceIteminfo::normalizedAddress(const QString &other) const
{
    const QString in = other.isEmpty() ? m_address : other;
    const QRegularExpressionMatch m = ipv4Pattern().match(in);
    if (!m.hasMatch() || m.capturedStart() != 0 || m.capturedLength() != in.size())
        return in;
    QStringList parts;
    for (const QString &p : in.split(QLatin1Char('.')))
        parts << QString::number(p.toInt());
    const QString out = parts.join(QLatin1Char('.'));
    return out.isEmpty() ? in : out;
}

QString DeviceIteminfo::timeZoneText(const QDateTime &t)
{
    QString name = t.timeZone().displayName(t, QTimeZone::OffsetName, textLocale());
    name.replace(QLatin1String("UTC"), QLatin1String("GMT"));
    name.replace(QLatin1String("+"), QLatin1String("+0"));
    name.replace(QLatin1String("-"), QLatin1String("-0"));
    return name;
}

bool DeviceIteminfo::isSpecialVpg() const
{
    static const char *const kSpecial[] = {"aa46_3333_3333", "aa46_4444_4444", "AA46_A118_A118", "AA46_A119_A119",
                                           "AA46_A120_A120"};
    for (const char *v : kSpecial)
        if (m_vpg.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList DeviceIteminfo::defaultChannelNames() const
{
    QStringList names;
    for (uint i = 0; i < m_channelNum; ++i)
        names << channelName(i);
    return names;
}

void DeviceIteminfo::channelRecords(QList<ydChannelData *> &list, int chNo) const
{
    for (ydChannelData *c : m_channels)
        if (chNo == -1 || c->channelIndex() == chNo)
            list << c;
}

void DeviceIteminfo::setStatus(int code)
{
    if (m_connStatus == code)
        return;
    m_connStatus = code;
    DeviceRecordEnv::instance()->refreshDevice(this, -1);
}

void DeviceIteminfo::setConnStatus(int code)
{
    setStatus(code);
}

void DeviceIteminfo::stopUpgradeWait()
{
    if (m_upgradeWaitTimer && m_upgradeWaitTimer->isActive())
        m_upgradeWaitTimer->stop();
}

bool DeviceIteminfo::isRelayExemptModel(bool deviceLoginMode) const
{
    if (!m_paramWrap)
        return false;
    QStringList models = DeviceRecordEnv::config().relayExemptModels;
    // In device-login mode only the first three models are exempt.
    if (deviceLoginMode && models.size() > 3)
        models = models.mid(0, 3);
    return !m_paramWrap->modelName.isEmpty() && models.contains(m_paramWrap->modelName);
}

HttpSessionInfo DeviceIteminfo::httpSessionInfo() const
{
    HttpSessionInfo s;
    s.kind = m_portType;
    s.address = m_realIp.isEmpty() ? m_address : m_realIp;
    s.port = m_webPort ? m_webPort : m_realPort;
    s.csrfToken = m_token;
    s.cookie = m_cookie;
    s.acceptsGzip = m_acceptGzip;
    s.user = m_user;
    s.password = m_password;
    s.deviceAddress = m_address;
    s.devicePort = m_port;
    return s;
}

QString DeviceIteminfo::registerUid()
{
    static const QString uid = [] {
        const QString id = QUuid::createUuid().toString();
        qDebug() << "uuid:" << id;
        return id;
    }();
    return uid;
}
