#include "ydsubdevinfo.h"

#include "devauthcontext.h"
#include "deviceeventrelay.h"
#include "devevents.h"
#include "devicerecordenv.h"
#include "httparam.h"
#include "json_document.h"
#include "language_text.h"
#include "switchtoast.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "ydswsubhttpobj.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <QJsonDocument>
#include <QtDebug>

namespace {

constexpr int kTextUpgrading = 1834, kTextLoggingIn = 1835;
constexpr int kCheckTag = 2147483647;
constexpr int kMaxAddressChars = 40;
// "ControlBitArray" word 1: the device takes its firmware in the SRP-6 form.
constexpr quint32 kSrp6FirmwareBit = 0x100;

int &checkPortRef()
{
    static int port = YdSubDevInfo::kDefaultCheckPort;
    return port;
}

const char *const kTokenPath = "/API/Maintenance/SystemUpgrade/Token";
const char *const kUploadPath = "/API/Maintenance/SystemUpgrade/Upgrade";
const char *const kTransKeyPath = "/API/Maintenance/TransKey/Get";

// A reply the device answered with 200 but that still says no.
bool refusedDespiteStatus(const QJsonObject &reply)
{
    if (!reply.value(QLatin1String("error_code")).toString().isEmpty())
        return true;
    const QJsonValue result = reply.value(QLatin1String("result"));
    return result.isString() && result.toString() != QLatin1String("success");
}

} // namespace

// The receiver of one device object's reports. It outlives the session when
// the device object is destroyed on the device worker thread, so that a
// report posted in between finds a living receiver that drops it.
class SubDevEventRelay : public QObject {
public:
    explicit SubDevEventRelay(YdSubDevInfo *target) : m_target(target) {}
    void retire() { m_target = nullptr; }

protected:
    void customEvent(QEvent *e) override
    {
        if (m_target)
            QCoreApplication::sendEvent(m_target, e);
    }

private:
    QPointer<YdSubDevInfo> m_target;
};

YdSubDevInfo::YdSubDevInfo(QObject *parent) : QObject(parent)
{
    m_http = new YdSwSubhttpObj(this, this);
    connect(m_http, &YdSwSubhttpObj::HttpSubResp, this, &YdSubDevInfo::AnalySubObj);
    m_loginTimer.setSingleShot(true);
    m_loginTimer.setInterval(kLoginTimeoutMs);
    m_progressTimer.setInterval(kProgressStepMs);
    m_checkRetryTimer.setInterval(kCheckRetryMs);
    connect(&m_loginTimer, &QTimer::timeout, this, [this] {
        UpdateStatus(ConnectFailed, 0);
        m_protocol = 2;
        destroyDevice();
    });
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_progress >= 99) {
            m_progressTimer.stop();
            return;
        }
        UpdateStatus(Upgrading, m_progress + 1);
    });
    connect(&m_checkRetryTimer, &QTimer::timeout, this, [this] {
        ++m_checkRetries;
        if (m_checkRetries <= 3) {
            httpCheck();
            return;
        }
        m_checkRetries = 0;
        m_checkRetryTimer.stop();
    });
}

YdSubDevInfo::~YdSubDevInfo()
{
    UpdateStatus(Idle, 0);
    m_protocol = 2;
    stopSdkUpgrade();
    destroyDevice();
}

void YdSubDevInfo::setCheckPort(int port) { checkPortRef() = port; }
int YdSubDevInfo::checkPort() { return checkPortRef(); }

HttpSessionInfo YdSubDevInfo::httpSessionInfo() const
{
    HttpSessionInfo s;
    s.kind = m_protocol;
    s.address = m_loginAddress;
    s.port = m_loginPort;
    s.csrfToken = m_token;
    s.cookie = m_cookie;
    s.acceptsGzip = m_acceptGzip;
    s.user = m_UserName;
    s.password = m_devpassWord;
    return s;
}

// ---- local check ----------------------------------------------------------

void YdSubDevInfo::httpCheck()
{
    if (!m_check) {
        m_check = new Httparam(this);
        connect(m_check, &Httparam::HttpResp, this, &YdSubDevInfo::HttpCheckRes, Qt::UniqueConnection);
    }
    m_checkInfo.ipAddress = m_address;
    m_checkInfo.mediaPort = quint16(m_port);
    m_checkInfo.userName = m_UserName;
    m_checkInfo.password = m_devpassWord;
    const QJsonObject body{{"ip or id", m_address}, {"web port", m_port}, {"p2p type", "ip"}};
    m_check->postJson(QStringLiteral("http://127.0.0.1:%1/Check").arg(checkPort()), body, &m_checkInfo, kCheckTag);
}

void YdSubDevInfo::HttpCheckRes(QString, int, void *user, int, QJsonObject reply)
{
    if (user != &m_checkInfo)
        return;
    if (reply.value(QLatin1String("htt_status")).toInt() != 200) {
        // No answer from the P2P server process (not started yet, busy):
        // a few more tries, then the port the topology gave stays.
        if (!m_checkRetryTimer.isActive() && m_checkRetries == 0)
            m_checkRetryTimer.start();
        return;
    }
    m_checkRetryTimer.stop();
    m_checkRetries = 0;
    const QJsonValue media = reply.value(QLatin1String("media_port"));
    if (media.isUndefined())
        return;
    const int port = media.toInt();
    if (port > 0 && port <= 65535)
        m_port = port;
    emit sendUpdateModel();
}

// ---- login ----------------------------------------------------------------

void YdSubDevInfo::startUpgrade(const QString &user, const QString &password, const QString &filePath,
                                const QString &fileName, const QByteArray &content, qint64 size)
{
    // A refused start did not start: it looks like a failure, and leaves
    // the running upgrade and its file as they are. Logged in with a device
    // object is the upgrade's transfer before its first progress report;
    // a new start would drop the device object under it.
    if (m_status == Upgrading || (m_status == LoggedIn && m_dev)) {
        yd::sw::switchToast(languageText(kTextUpgrading), false);
        return;
    }
    if (m_loginPhase) {
        yd::sw::switchToast(languageText(kTextLoggingIn), false);
        return;
    }
    m_filePath = filePath;
    m_fileName = fileName;
    m_fileContent = content;
    m_fileSize = size;
    // The token request announces the file's first 1024 bytes; a shorter
    // file is no firmware of any device and is not sent.
    if (content.size() < kHeadBytes || size < kHeadBytes) {
        qWarning() << "sub-device upgrade refused: the file is shorter than its head" << m_address << content.size();
        m_status = FileError;
        m_progress = 0;
        emit sendUpdateModel();
        return;
    }
    m_protocol = 2;
    stopSdkUpgrade();
    destroyDevice();
    m_UserName = user;
    m_devpassWord = password;
    loginSwsubDev();
}

QByteArray YdSubDevInfo::loginJson() const
{
    QJsonObject o;
    o.insert("oem type", "default");
    o.insert("user", m_UserName);
    o.insert("password", m_devpassWord);
    o.insert("ip or id", m_address.left(kMaxAddressChars));
    o.insert("media port", m_port);
    o.insert("p2p type", "ip");
    o.insert("enable_http_check", true);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void YdSubDevInfo::loginSwsubDev()
{
    if (m_dev)
        return;
    ydDev *dev = yd_dev_create(0);
    m_dev = dev;
    m_relay = new SubDevEventRelay(this);
    // The relay goes with the device object, whoever destroys that: the
    // worker's job, or the release of the SDKs when the program quits.
    freeWithDeviceObject(m_relay, dev);
    m_loginPhase = true;
    m_closeCount = 0;
    m_loginTimer.start();
    ydLoginParam p;
    p.receiver = m_relay;
    p.user = this;
    p.json = loginJson();
    p.deviceKey = 0;
    const int rc = dev->login(p);
    qDebug() << "sub-device login" << m_address << m_port << m_UserName << "result" << rc;
}

QObject *YdSubDevInfo::eventRelay() const
{
    return m_relay;
}

void YdSubDevInfo::destroyDevice()
{
    if (!m_dev)
        return;
    devBase *d = m_dev;
    m_dev = nullptr;
    SubDevEventRelay *relay = m_relay;
    m_relay = nullptr;
    relay->retire();
    // Stopping a connection waits for its thread: that is the device
    // worker's business, never the GUI thread's. While the program quits
    // the work is dropped and the SDKs are released as a whole.
    DeviceRecordEnv::instance()->postDeviceWork([d]() mutable { yd_dev_destroy(&d); });
}

void YdSubDevInfo::stopSdkUpgrade()
{
    if (!m_sdkUpgrade)
        return;
    if (m_dev)
        m_dev->freeUpgrade(m_sdkUpgrade);
    m_sdkUpgrade = nullptr;
}

int YdSubDevInfo::loginStatusCode(const QString &t)
{
    static const QHash<QString, int> codes{
        {"connecting", Connecting}, {"success", LoggedIn}, {"first_login_flag", NotActivated},
        {"close", ConnectFailed}, {"connect fail", ConnectFailed}, {"login_failed_or_block", LoginFailed},
        {"unknown error", LoginUnknown}, {"user logined", UserLoggedIn}, {"user or password error", BadPassword},
        {"user no right", NoRight}, {"ip filter", IpFiltered}, {"max user", TooManyUsers},
        {"http have login", TooManyUsers}, {"user disabled", UserDisabled}, {"force change password", ForceChange},
        {"force close brower", ForceClose}, {"forbidden ip", IpForbidden},
        {"disable media in auto mode", MediaDisabled}, {"illegal_param", IllegalParam}};
    return codes.value(t, -1);
}

void YdSubDevInfo::customEvent(QEvent *e)
{
    if (!m_dev)
        return;
    auto *ev = static_cast<QDevDataEvent *>(e);
    if (e->type() == QEvent::Type(DevEventType::LoginResult))
        onLoginReport(ev->payload());
    else if (e->type() == QEvent::Type(DevEventType::UpgradeProgress))
        onUpgradeReport(ev->payload());
}

void YdSubDevInfo::onLoginReport(const QByteArray &text)
{
    const QJsonObject o = yd::json::parse(text).object();
    const QString status = o.value(QLatin1String("status")).toString();
    qDebug() << "sub-device login status" << m_address << status;
    const QJsonObject info = o.value(QLatin1String("info")).toObject();
    if (!info.isEmpty()) {
        // The device layer keeps the session secrets out of its events; they
        // are asked from the device object instead.
        QString token = info.value(QLatin1String("token")).toString();
        QString cookie = info.value(QLatin1String("cookie")).toString();
        if (m_dev)
            m_dev->httpCredentials(&token, &cookie);
        m_token = token;
        m_cookie = cookie;
        // A device reached only through the SDK reports no web protocol.
        const QJsonValue https = info.value(QLatin1String("is_https"));
        if (https.isDouble() || https.isBool())
            m_protocol = https.toInt(https.toBool() ? 1 : 0) == 1 ? 1 : 0;
        m_loginAddress = info.value(QLatin1String("ip")).toString();
        m_loginPort = info.value(QLatin1String("port")).toInt();
        m_passwordEnc = info.value(QLatin1String("password_enc")).toInt();
        const QJsonObject data = yd::json::parse(info.value(QLatin1String("device_info")).toString().toUtf8())
                                     .object()
                                     .value(QLatin1String("data"))
                                     .toObject();
        m_acceptGzip = data.value(QLatin1String("accepted_compress_encoding")).toArray().contains(QJsonValue("gzip"));
    }
    int code = -1;
    if (status == QLatin1String("success")) {
        QJsonObject devInfo;
        if (m_dev && m_dev->getDeviceInfo(devInfo))
            m_deviceInfo = devInfo;
        code = LoggedIn;
    } else if (status == QLatin1String("first_login_flag")) {
        code = NotActivated;
    } else {
        if (status == QLatin1String("close")) {
            ++m_closeCount;
            if (m_closeCount < 3)
                return;
        }
        if (m_closeCount >= 3)
            m_closeCount = 0;
        if (status == QLatin1String("connecting"))
            m_closeCount = 0;
        code = loginStatusCode(status);
        if (code < 0)
            return;
    }
    UpdateStatus(code, 0);
}

void YdSubDevInfo::onUpgradeReport(const QByteArray &text)
{
    QJsonParseError err{};
    const QJsonDocument doc = yd::json::parse(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject o = doc.object();
    const QString status = o.value(QLatin1String("status")).toString();
    qDebug() << "sub-device SDK upgrade" << m_address << status;
    struct Outcome {
        const char *status;
        int code;
        const char *line;
    };
    static const Outcome outcomes[] = {
        {"version same", VersionSame, "version same!"},
        {"upgrade close", UpgradeClosed, "Remote Upgrade Stopped or Disconnected!"},
        {"upgrade ok", UpgradeDone, "Upgrade Completed!"},
        {"read file error", FileError, "Upgrade File Read Failure!"},
        {"invalid file", FileInvalid, "Upgrade File is not valid!"},
        {"version error", VersionError, "File to update does not match device or version is older than current"},
        {"language error", LanguageError, "Cannot be upgraded to a multi-lingual!"},
        {"user interface", InUserInterface, "Local User Operation in Progress, Cannot Start Upgrade!"},
        {"write flash progress", -1, "write flash progress"},
        {"unknown error", UpgradeUnknown, "Unknown Error!"},
    };
    if (status == QLatin1String("percent")) {
        const int percent = o.value(QLatin1String("percent")).toInt();
        qDebug() << "sub-device SDK upgrade channel" << o.value(QLatin1String("channel")).toInt() << "percent" << percent;
        if (percent > 0)
            UpdateStatus(Upgrading, qMin(percent, 100));
        return;
    }
    for (const Outcome &out : outcomes) {
        if (status != QLatin1String(out.status))
            continue;
        qDebug() << out.line;
        if (out.code >= 0)
            UpdateStatus(out.code, out.code == UpgradeDone ? 100 : 0);
        return;
    }
}

// ---- status ---------------------------------------------------------------

void YdSubDevInfo::UpdateStatus(int status, int progress)
{
    if (m_loginPhase) {
        bool sdkStartFailed = false;
        if (status != Connecting) {
            m_loginTimer.stop();
            // Left before the upgrade begins, so that its own updates take
            // the road of a running upgrade.
            m_loginPhase = false;
            if (status == LoggedIn) {
                m_progress = 0;
                if (m_protocol == 2) {
                    UpgradeBySDk();
                    sdkStartFailed = m_sdkUpgrade == nullptr;
                } else {
                    beginUpgrade();
                }
            }
        }
        m_status = status;
        m_progress = progress;
        emit sendUpdateModel();
        if (sdkStartFailed) {
            // The SDK refused the start: no report will come, so the
            // upgrade has failed rather than staying "logged in".
            qWarning() << "sub-device SDK upgrade could not start" << m_address;
            UpdateStatus(UpgradeFailed, 0);
        }
        return;
    }
    if (status < UpgradeDone)
        return;
    m_status = status;
    m_progress = progress;
    emit sendUpdateModel();
    if (status != Upgrading)
        m_progressTimer.stop();
}

void YdSubDevInfo::beginUpgrade()
{
    // The password goes in clear only inside TLS; over plain HTTP it always
    // travels as a salted proof, so the key is asked whatever the device says.
    if (m_passwordEnc != 0 || m_protocol == 0)
        requestTransKey();
    else
        getTokenHttpObj(QJsonObject(), false);
}

// ---- web API upgrade --------------------------------------------------------

void YdSubDevInfo::requestTransKey()
{
    const QJsonObject body{{"version", "1.0"}, {"data", QJsonObject{{"type", QJsonArray{"base_salt"}}}}};
    m_http->post(QLatin1String(kTransKeyPath), body, TransKeyRequest, kRequestTimeoutSec);
}

void YdSubDevInfo::AlalyseKeyObj(const QJsonObject &reply)
{
    const QJsonArray keys = reply.value(QLatin1String("data")).toObject().value(QLatin1String("Key_lists")).toArray();
    if (keys.isEmpty()) {
        // No fall-back to the password in clear: a device (or whoever
        // answers in its place) that gives no salt gets no password.
        qWarning() << "Failed to get secret key!" << m_address;
        UpdateStatus(UpgradeFailed, 0);
        return;
    }
    const QJsonObject first = keys.first().toObject();
    const QString key = first.value(QLatin1String("key")).toString();
    const int seq = first.value(QLatin1String("seq")).toInt();
    const int iter = first.value(QLatin1String("iter")).toInt();
    DevAuthContext ctx;
    ctx.setSalt(key.toLatin1(), seq, iter, true);
    const QByteArray cipher = ctx.enc_salt(m_devpassWord.toUtf8(), true);
    if (cipher.isEmpty()) {
        qWarning() << "sub-device salt refused (too short or no iteration count)" << m_address;
        UpdateStatus(UpgradeFailed, 0);
        return;
    }
    getTokenHttpObj(QJsonObject{{"seq", seq}, {"cipher", QString::fromLatin1(cipher)}}, true);
}

QJsonObject YdSubDevInfo::tokenRequest(const QJsonObject &auth, bool isProtected) const
{
    QJsonArray head;
    for (int i = 0; i < kHeadBytes; ++i)
        head.append(i < m_fileContent.size() ? int(quint8(m_fileContent.at(i))) : 0);
    QJsonObject data{{"file_name", m_fileName}, {"file_size", double(m_fileSize)}, {"upgrade_head", head}};
    if (isProtected)
        data.insert("base_secondary_authentication", auth);
    else
        data.insert("secondary_authentication", m_devpassWord);
    return QJsonObject{{"data", data}};
}

void YdSubDevInfo::getTokenHttpObj(const QJsonObject &auth, bool isProtected)
{
    m_progressTimer.stop();
    m_progressTimer.start();
    m_http->post(QLatin1String(kTokenPath), tokenRequest(auth, isProtected), TokenRequest, kRequestTimeoutSec);
}

int YdSubDevInfo::upgradeErrorCode(const QString &errorCode)
{
    static const QHash<QString, int> codes{{"in_user_interface", InUserInterface}, {"lack_memory", LackMemory},
                                           {"file_error", FileError},             {"no_need_upgrade", NoNeedUpgrade},
                                           {"size_error", SizeError},             {"file_invalid", FileInvalid}};
    return codes.value(errorCode, UpgradeFailed);
}

void YdSubDevInfo::AnalySubObj(int index, const QJsonObject &reply, int result)
{
    if (result != YdSwSubhttpObj::ResultJson) {
        UpdateStatus(UpgradeFailed, 0);
        qWarning() << "Upgrade failed" << m_address << "request" << index;
        return;
    }
    const QJsonValue status = reply.value(QLatin1String("htt_status"));
    if (status.toInt() == 200 && !refusedDespiteStatus(reply)) {
        switch (index) {
        case TokenRequest: {
            const QString token =
                reply.value(QLatin1String("data")).toObject().value(QLatin1String("upgrade_token")).toString();
            if (token.isEmpty()) {
                qWarning() << "Upgrade error: no upgrade token" << m_address;
                UpdateStatus(UpgradeFailed, 0);
                return;
            }
            m_http->postUpgrade(QLatin1String(kUploadPath), m_fileContent, token, UploadRequest, kUploadTimeoutSec);
            return;
        }
        case UploadRequest:
            UpdateStatus(UpgradeDone, 100);
            qDebug() << "update successed!" << m_address;
            return;
        case TransKeyRequest: AlalyseKeyObj(reply); return;
        default: return;
        }
    }
    const QString code = reply.value(QLatin1String("error_code")).toString();
    UpdateStatus(upgradeErrorCode(code), 0);
    qWarning() << "Upgrade error:" << code << m_address;
}

// ---- SDK upgrade ----------------------------------------------------------------

QString YdSubDevInfo::sdkFileType(const QJsonObject &deviceInfo)
{
    const QJsonArray bits = deviceInfo.value(QLatin1String("ControlBitArray")).toArray();
    if (bits.isEmpty())
        return QStringLiteral("srp6");
    if (bits.size() == 1)
        return QStringLiteral("normal");
    const quint32 word = quint32(bits.at(1).toVariant().toLongLong());
    return (word & kSrp6FirmwareBit) ? QStringLiteral("srp6") : QStringLiteral("normal");
}

void YdSubDevInfo::UpgradeBySDk()
{
    stopSdkUpgrade();
    if (!m_dev)
        return;
    const QJsonObject req{{"file name", m_filePath}, {"file type", sdkFileType(m_deviceInfo)}, {"channel", "0"},
                          {"sleep time", 0}};
    ydUpgradeParam p;
    p.json = QJsonDocument(req).toJson(QJsonDocument::Compact);
    p.receiver = m_relay;
    p.user = this;
    m_sdkUpgrade = m_dev->startUpgrade(p);
}
