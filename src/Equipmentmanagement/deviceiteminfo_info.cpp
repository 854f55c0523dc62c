// What a logged-in device is: base information, account settings, the menus
// of its own web pages, the AI menu, a PoE switch's clock, the ONVIF
// abilities, the customer number, and the pacing of the first firmware
// checks after login.
#include "date_text.h"
#include "deviceiteminfo.h"

#include "device_login_mode.h"
#include "deviceapienv.h"
#include "deviceduetimers.h"
#include "devicerecordenv.h"
#include "json_document.h"
#include "outside_text.h"
#include "yd_clock.h"
#include "yddevparamwrap.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {
constexpr int kInfoTransportSdk = 2;
// The first firmware checks of records that log in together are spread out.
constexpr qint64 kFirmwareCheckSpacingMs = 2000;
constexpr int kDeviceLoginFirmwareDelayMs = 6000;
constexpr int kDevStatusDelayMs = 3000;
// A switch clock this far off (either way) is set from the local clock.
constexpr qint64 kSwitchClockToleranceS = 60;
// The customer number page is a few hundred bytes; more is not read.
constexpr qint64 kMaxCustomerPageBytes = 64 * 1024;
constexpr int kSimpleQueryStatus = 610;
constexpr int kSimpleQueryInfo = 611;
constexpr int kDeviceInfoPage = 502;

QJsonObject emptyDataBody() { return QJsonObject{{"version", "1.0"}, {"data", QJsonObject()}}; }

QString switchDateFormat(const QString &deviceFormat)
{
    if (deviceFormat == QLatin1String("YYYY-MM-DD"))
        return QStringLiteral("yyyy-MM-dd");
    if (deviceFormat == QLatin1String("DD/MM/YYYY"))
        return QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("MM/dd/yyyy");
}

// The offset from UTC in force at `now` in its own zone, summer time
// included, as the switch takes it: "GMT+8:00", "GMT-2:30", "GMT" for none.
// The switch keeps no zone rules: its UTC (its logs, its NTP) is the local
// time sent minus this offset, so the zone's standard offset would put it
// an hour off all summer.
QString switchZoneText(const QDateTime &now)
{
    const int offset = now.offsetFromUtc();
    if (offset == 0)
        return QStringLiteral("GMT");
    const int a = qAbs(offset);
    return QStringLiteral("GMT%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 3600)
        .arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
}
} // namespace

QDateTime &DeviceIteminfo::firmwareCheckSlot()
{
    static QDateTime slot;
    return slot;
}

void DeviceIteminfo::queryHttpBaseInfo(int code)
{
    if (DeviceRecordEnv::quitting() || !m_httpObj || m_portType == kInfoTransportSdk)
        return;
    if (code == 0)
        postHttpRequest(QStringLiteral("/API/SystemInfo/Base/Get"), QJsonObject(), 0, 20);
    else if (code == 238)
        postHttpRequest(QStringLiteral("/API/SystemConfig/User/Get"), QJsonObject(), 238, 20);
}

void DeviceIteminfo::queryHttpSystemInfo(int code)
{
    static const struct {
        int code;
        const char *path;
    } paths[] = {{230, "/API/SystemInfo/Base/Get"},
                 {231, "/API/SystemInfo/Channel/Get"},
                 {232, "/API/SystemInfo/Record/Get"},
                 {233, "/API/SystemInfo/Network/Get"},
                 {253, "/API/StorageConfig/Disk/Get"}};
    if (!m_httpObj)
        return;
    for (const auto &p : paths)
        if (p.code == code)
            postHttpRequest(QString::fromLatin1(p.path), emptyDataBody(), code, 20);
}

void DeviceIteminfo::analyzeinformation(int, QJsonObject obj, int res)
{
    if (res != 0) {
        qDebug() << "DeviceIteminfo::analyzeinformation" << "get DevInfo failed";
        return;
    }
    if (!obj.isEmpty() && obj.value(QLatin1String("tunneltimeout")).toString() != QLatin1String("TunnelTimeout")
        && obj.value(QLatin1String("timeout")).toString() != QLatin1String("Timeout")) {
        m_httpInfoAnswered = true;
        if (DeviceLoginMode == 0)
            DeviceApiEnv::instance()->reloadTreeConfig();
    }
    if (obj.value(QLatin1String("result")).toString() != QLatin1String("success"))
        return;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const bool cloud = p2pTypeTable().value(m_p2pType) == QLatin1String("yd");
    const QString p2pId = data.value(QLatin1String(cloud ? "iot_id" : "p2p_id")).toString();
    m_version = data.value(QLatin1String("software_version")).toString();
    m_qrcode = data.value(QLatin1String("qrcode_str")).toString();
    if (m_name.isEmpty())
        m_name = withoutControlCharacters(data.value(QLatin1String("device_name")).toString());
    compareVersion();
    if (m_p2pType == 0 && !p2pId.isEmpty() && p2pId != m_p2pId) {
        m_p2pId = p2pId;
        m_hasP2pId = true;
    }
    if (!m_p2pId.isEmpty())
        m_hasP2pId = true;
    emit updateChannelNumAndDevType(this, true);
}

void DeviceIteminfo::analysisDevSystemConfigInfo(QJsonObject obj, int res)
{
    if (res != 0 || obj.isEmpty())
        return;
    const QJsonObject admin = obj.value(QLatin1String("data"))
                                  .toObject()
                                  .value(QLatin1String("user_info"))
                                  .toObject()
                                  .value(QLatin1String("ADMIN"))
                                  .toObject();
    if (admin.isEmpty())
        return;
    m_recover_password_show = admin.value(QLatin1String("recover_password_show")).toBool(false);
    DeviceRecordEnv::instance()->refreshDevice(this, 12);
    qDebug() << "m_recover_password_show:" << m_recover_password_show;
}

void DeviceIteminfo::devicePageSlot(int, QJsonObject obj, int res)
{
    if (res != 0) {
        qDebug() << "DeviceIteminfo::devicePageSlot" << "Get device page failed!";
        return;
    }
    const QJsonArray menus = obj.value(QLatin1String("data")).toObject().value(QLatin1String("main")).toArray();
    for (const QJsonValue &m : menus) {
        const QJsonObject menu = m.toObject();
        const QString title = menu.value(QLatin1String("title")).toString();
        const QJsonArray sub = menu.value(QLatin1String("sub")).toArray();
        if (title == QLatin1String("Display")) {
            for (const QJsonValue &item : sub) {
                const QJsonObject o = item.toObject();
                if (o.value(QLatin1String("title")).toString() != QLatin1String("Channel"))
                    continue;
                for (const QJsonValue &page : o.value(QLatin1String("pages")).toArray())
                    if (page.toObject().value(QLatin1String("title")).toString() == QLatin1String("Channel Config"))
                        m_channelConfigPage = true;
            }
        } else if (title == QLatin1String("Intelligent")) {
            for (const QJsonValue &item : sub) {
                const QJsonObject o = item.toObject();
                if (o.value(QLatin1String("title")).toString() != QLatin1String("Reporting"))
                    continue;
                for (const QJsonValue &pv : o.value(QLatin1String("pages")).toArray()) {
                    const QJsonObject page = pv.toObject();
                    if (page.value(QLatin1String("title")).toString() != QLatin1String("Basic Intelligent"))
                        continue;
                    const QString name = page.value(QLatin1String("page")).toString();
                    if (name == QLatin1String("chn_intelligent_analysis"))
                        m_chnIntelligentAnalysis = true;
                    else if (name == QLatin1String("ai_cc_statistics"))
                        m_chnIntelligentAnalysis = false;
                }
            }
        } else if (title == QLatin1String("AI")) {
            m_aiMenu = sub;
        }
    }
    if (m_channelConfigPage)
        postHttpRequest(QStringLiteral("/API/ChannelConfig/ChannelConfig/Get"), emptyDataBody(), 188, 20);
}

void DeviceIteminfo::analyzeAIconfig(int, QJsonObject obj, int res)
{
    if (res != 0) {
        qDebug() << "DeviceIteminfo::analyzeAIconfig" << "get DevInfo failed";
        return;
    }
    for (const QJsonValue &m : obj.value(QLatin1String("data")).toObject().value(QLatin1String("main")).toArray()) {
        const QJsonObject menu = m.toObject();
        if (menu.value(QLatin1String("title")).toString() == QLatin1String("AI"))
            m_aiMenu = menu.value(QLatin1String("sub")).toArray();
    }
}

void DeviceIteminfo::analyzeSwitchDevTime(int, QJsonObject obj, int res)
{
    if (res != 0 || obj.value(QLatin1String("result")).toString() != QLatin1String("success"))
        return;
    qDebug() << "DeviceIteminfo::analyzeSwitchDevTime" << "GetDateTime:" << obj;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QString format = switchDateFormat(data.value(QLatin1String("date_format")).toString());
    const QDate date = parseDate(data.value(QLatin1String("date")).toString(), format);
    const QTime time = parseTime(data.value(QLatin1String("time")).toString(), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return;
    // Both wall clocks are compared as they read, in the zone of the
    // computer's clock.
    const QDateTime now = yd::Clock::instance().now();
    const QDateTime device = deviceClock(date, time);
    if (qAbs(device.secsTo(localAsDeviceClock(now))) <= kSwitchClockToleranceS)
        return;
    const QJsonObject set{{"date", formatDate(now.date(), format)},
                          {"time", formatTime(now.time(), QStringLiteral("hh:mm:ss"))},
                          {"time_zone", switchZoneText(now)}};
    postHttpRequest(QStringLiteral("/API/switch/SystemConfig/DateTime/Set"),
                    QJsonObject{{"version", "1.0"}, {"data", set}}, 165, 20);
}

bool DeviceIteminfo::queryDevInfo(bool &update)
{
    DeviceApiEnv *env = DeviceApiEnv::instance();
    if (m_needQueryInfo) {
        env->sdkSimpleQuery(this, kSimpleQueryInfo);
        env->sdkSimpleQuery(this, kSimpleQueryStatus);
        if (DeviceLoginMode == 0) {
            const QString inner =
                QString::fromUtf8(QJsonDocument(QJsonObject{{"bQuerySecondParam", false}}).toJson(QJsonDocument::Compact));
            const QJsonObject message{{"message", kDeviceInfoPage}, {"type", 900}, {"data", inner}};
            env->sdkQueryParam(this, kDeviceInfoPage,
                               QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        }
        // The turn waits in the records' one schedule, not in a timer of
        // this record's own.
        const auto scheduleCheck = [this](qint64 delayMs) {
            DeviceDueTimers::instance().scheduleIn(this, DeviceDueTimers::FirmwareCheckTurn, delayMs, [this] {
                // A record being deleted has its turn come and go.
                if (!DeviceRecordEnv::quitting() && m_enabled)
                    startFirmwareCheckNow();
            });
        };
        if (DeviceLoginMode != 0) {
            scheduleCheck(kDeviceLoginFirmwareDelayMs);
        } else {
            const QDateTime now = yd::Clock::instance().now();
            QDateTime &slot = firmwareCheckSlot();
            if (slot.isValid() && slot.msecsTo(now) < kFirmwareCheckSpacingMs) {
                slot = slot.addMSecs(kFirmwareCheckSpacingMs);
                scheduleCheck(qMax<qint64>(0, now.msecsTo(slot)));
            } else {
                slot = now;
                startFirmwareCheckNow();
            }
        }
        if (DeviceApiEnv::settings().synchronize)
            queryChannelOsd(true);
        m_needQueryInfo = false;
    }

    const bool oldFaceConfig = m_supportFaceConfig;
    const bool face = m_paramWrap && m_paramWrap->supportFaceConfig();
    const bool snap = m_paramWrap && m_paramWrap->supportIeDownSnap();
    const bool humanVehicle = m_paramWrap && m_paramWrap->supportHumanVehicleSearch();
    if (face || snap || humanVehicle) {
        if (m_portType == kInfoTransportSdk && !m_httpClientSession)
            m_httpClientSession = env->openFaceRemoteParam(this);
        m_supportSnapDownload = snap;
        m_supportFaceConfig = face;
    } else {
        m_supportSnapDownload = false;
        m_supportFaceConfig = false;
    }
    if (m_supportFaceConfig != oldFaceConfig)
        update = true;
    return m_supportSnapDownload;
}

void DeviceIteminfo::startFirmwareCheckNow()
{
    if (m_upgrade.mode == 2)
        return;
    if (m_portType == kInfoTransportSdk) {
        DeviceApiEnv::instance()->startSdkUpgradeCheck(this, true);
        return;
    }
    requestUpgradeCheck(true, DeviceLoginMode != 0 ? 171 : 235);
}

void DeviceIteminfo::queryDevStatusReq()
{
    // Requests while one waits join it: the query runs once, its delay
    // after the first of them.
    DeviceDueTimers &due = DeviceDueTimers::instance();
    if (due.isPending(this, DeviceDueTimers::StatusQuery))
        return;
    qDebug() << "query dev status";
    due.scheduleIn(this, DeviceDueTimers::StatusQuery, kDevStatusDelayMs, [this] {
        if (!m_conn)
            return;
        qDebug() << "timer query";
        DeviceApiEnv::instance()->sdkSimpleQuery(this, kSimpleQueryStatus);
    });
}

void DeviceIteminfo::updateGroupParamReq(QJsonObject obj)
{
    if (DeviceRecordEnv::quitting())
        return;
    if (quint32(obj.value(QLatin1String("pageType")).toInt()) == 73)
        DeviceRecordEnv::instance()->requestFaceGroupConfig(this, QStringLiteral("FDGroup_getInitGroupConfig_ZEZ"), 123);
}

void DeviceIteminfo::queryOnvifAbility()
{
    const QString url = QStringLiteral("http://%1:%2/API/ChannelConfig/AbilitySetting/Get").arg(m_address).arg(m_port);
    const QJsonObject request{{"http_method", "get"}, {"url", url}};
    // A session still open (an unanswered query, a light request) is closed
    // first, so that no handle is lost.
    closeOnvifHttpSession();
    m_onvifHttpSession = DeviceApiEnv::instance()->startHttpClient(
        this, QJsonDocument(request).toJson(QJsonDocument::Compact), &DeviceIteminfo::HttpCallBackOnvifAbilities, this);
    ++m_onvifSessionSerial;
}

void DeviceIteminfo::HttpCallBackOnvifAbilities(const char *reply, void *context)
{
    // Runs on a thread of the SDK: parse a copy, then hand over by queued
    // signal. The record lives meanwhile: closing the session waits for us.
    const QByteArray text = reply ? QByteArray(reply) : QByteArray();
    qDebug() << "HttpCallBackOnvifAbilities" << text;
    auto *self = static_cast<DeviceIteminfo *>(context);
    const QJsonObject obj = onvifAbilityReply(text);
    if (self && !obj.isEmpty()) {
        self->m_onvifRepliesQueued.ref();
        emit self->stopHttpClientOnvifParam(obj);
    }
}

QJsonObject DeviceIteminfo::onvifAbilityReply(const QByteArray &reply)
{
    const QJsonDocument doc = yd::json::parse(reply);
    if (doc.isObject() && doc.object().value(QLatin1String("status")).toString() == QLatin1String("success"))
        return doc.object();
    return QJsonObject();
}

QJsonArray DeviceIteminfo::onvifAbilitiesOf(const QJsonObject &reply)
{
    const QJsonDocument body = yd::json::parse(reply.value(QLatin1String("http_body")).toString().toUtf8());
    if (!body.isObject())
        return QJsonArray();
    const QJsonArray channels = body.object().value(QLatin1String("channel_info")).toArray();
    return channels.first().toObject().value(QLatin1String("ability")).toArray();
}

bool DeviceIteminfo::customerIdOf(const QByteArray &page, int *id)
{
    QXmlStreamReader xml(page);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("custom")) {
            bool ok = false;
            const int code = xml.readElementText().trimmed().toInt(&ok);
            if (ok)
                *id = code;
            return ok;
        }
    }
    return false;
}

void DeviceIteminfo::recvStopHttpClientOnvifParam(QJsonObject obj)
{
    m_onvifRepliesQueued.deref();
    // The answer of a session that logout (or a later request) closed
    // before it was taken: the record has moved on.
    if (m_onvifRepliesToDrop > 0) {
        --m_onvifRepliesToDrop;
        return;
    }
    if (DeviceRecordEnv::quitting())
        return;
    const QJsonDocument body = yd::json::parse(obj.value(QLatin1String("http_body")).toString().toUtf8());
    if (!body.isObject())
        return;
    m_onvifAbilities = onvifAbilitiesOf(obj);
    if (m_paramWrap)
        m_paramWrap->onvifServices = m_onvifAbilities;
    closeOnvifHttpSession();
}

void DeviceIteminfo::closeOnvifHttpSession()
{
    if (!m_onvifHttpSession)
        return;
    // Waits for a running callback; after it no reply of this session can
    // be queued, and the ones already queued are dropped on arrival.
    DeviceApiEnv::instance()->stopHttpClient(this, m_onvifHttpSession);
    m_onvifHttpSession = nullptr;
    m_onvifRepliesToDrop = m_onvifRepliesQueued.loadAcquire();
}

void DeviceIteminfo::closeOnvifHttpSession(quint64 serial)
{
    if (serial == m_onvifSessionSerial)
        closeOnvifHttpSession();
}

void DeviceIteminfo::getCustomerName()
{
    if (!m_customerManager) {
        m_customerManager = httpObj::sharedNetworkManager();
        if (!m_customerManager)
            m_customerManager = new QNetworkAccessManager(this);
    }
    const int port = m_webPort != 0 ? m_webPort : m_port;
    const QUrl url(QStringLiteral("http://%1:%2/new-cgi-bin/mediaport.cgi").arg(m_address).arg(port));
    if (m_customerReply)
        m_customerReply->abort();
    QNetworkReply *reply = m_customerManager->get(QNetworkRequest(url));
    m_customerReply = reply;
    connect(reply, &QNetworkReply::sslErrors, this, [](const QList<QSslError> &errors) {
        // Logged, never ignored: certificate verification stays on.
        for (const QSslError &e : errors)
            qWarning().noquote() << formatDateTime(yd::Clock::instance().now(), QStringLiteral("yyyy-MM-dd hh:mm:ss "))
                                 << QStringLiteral(" ssl error:%1, errStr:%2 File:%3, Line:%4")
                                        .arg(int(e.error()))
                                        .arg(e.errorString())
                                        .arg(QLatin1String(__FILE__))
                                        .arg(__LINE__);
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxCustomerPageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply != m_customerReply || DeviceRecordEnv::quitting() || !m_enabled)
            return;
        m_customerReply = nullptr;
        const QByteArray body = reply->read(kMaxCustomerPageBytes);
        qDebug() << "DeviceIteminfo::getCustomerName" << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute)
                 << reply->errorString() << body;
        if (customerIdOf(body, &m_customerId))
            qDebug() << "DeviceIteminfo::getCustomerName" << "custom:" << m_customerId;
    });
}
