// Arming state, the disk summary and the disk exceptions of a device: shown
// in the urgent-alarm pop-up and written to the alarm log, with a 15-minute
// throttle on the repeated "disk" messages of cameras.
#include "date_text.h"
#include "deviceiteminfo.h"

#include "deviceapienv.h"
#include "devicerecordenv.h"
#include "language_text.h"
#include "yd_clock.h"
#include "yddevparamwrap.h"

#include <QDebug>
#include <QTimer>

#include <cmath>

namespace {
constexpr int kDiskLogThrottleMs = 900000;
constexpr int kTextDiskAlarmPrefix = 3125;
constexpr int kTextDiskAlarmTitle = 71;
constexpr int kTextThrottled = 3118;
constexpr int kDiskChangedLogType = 23;
// The transport of a device reached through the maker's SDK: no HTTP queue.
constexpr int kArmingOverSdk = 2;

// HDD status -> (text recorders, text IPC, log type recorders, log type IPC).
struct HddStatusRow {
    int status;
    int text, ipcText, logType, ipcLogType;
};
const HddStatusRow kHddStatus[] = {
    {0, 407, 3118, 23, 30}, {2, 103, 3119, 24, 31}, {3, 407, 3118, 25, 32}, {4, 98, 3120, 23, 30},
    {5, 26, 3121, 27, 34},  {7, 2197, 3122, 28, 35}, {8, 309, 3123, 29, 36},
};
const HddStatusRow kHddStatusOther{-1, 78, 3124, 23, 23};

const HddStatusRow &hddRow(int status)
{
    for (const HddStatusRow &r : kHddStatus)
        if (r.status == status)
            return r;
    return kHddStatusOther;
}

QString nowText() { return formatDateTime(yd::Clock::instance().now(), QStringLiteral("yyyy-MM-dd hh:mm:ss")); }
} // namespace

void DeviceIteminfo::setDisarming(bool disarm, std::function<void(bool)> done)
{
    m_armState = disarm ? 1 : 0;
    // The request goes through the record's queue; without it (no HTTP client,
    // or a device reached over the SDK) no answer would ever come.
    if (!m_httpObj || !m_serial || m_portType == kArmingOverSdk) {
        if (done)
            QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    m_armSetWaiters.push_back(std::move(done));
    const QString path = m_supportDisarmNewApi ? QStringLiteral("/API/AlarmConfig/IPCDisarming/Set")
                                               : QStringLiteral("/API/AlarmConfig/Disarming/Set");
    const QJsonObject data{{m_supportDisarmNewApi ? "enable" : "disarming", disarm}};
    postHttpRequest(path, QJsonObject{{"version", "1.0"}, {"data", data}}, 267, 20);
}

void DeviceIteminfo::failPendingArmSets()
{
    std::deque<std::function<void(bool)>> waiting;
    waiting.swap(m_armSetWaiters);
    for (std::function<void(bool)> &done : waiting)
        if (done)
            QTimer::singleShot(0, this, [done] { done(false); });
}

void DeviceIteminfo::refreshArmInfo()
{
    if (DeviceRecordEnv::quitting())
        return;
    if (!m_httpObj || !m_serial || m_portType == kArmingOverSdk) {
        // Nothing would ever answer: the asker hears so at once.
        QTimer::singleShot(0, this, [this] { emit sendGetArmInfoFailed(); });
        return;
    }
    const QString path = m_supportDisarmNewApi ? QStringLiteral("/API/AlarmConfig/IPCDisarming/Get")
                                               : QStringLiteral("/API/AlarmConfig/Disarming/Get");
    postHttpRequest(path, QJsonObject{{"version", "1.0"}, {"data", QJsonObject()}}, 266, 20);
}

void DeviceIteminfo::analysisArmInfo(int index, QJsonObject obj, int res)
{
    if (index == 267) {
        // The device keeps its state unless it says it took the new one.
        const bool ok = res == 0 && obj.value(QLatin1String("result")).toString() == QLatin1String("success");
        if (!m_armSetWaiters.empty()) {
            std::function<void(bool)> done = std::move(m_armSetWaiters.front());
            m_armSetWaiters.pop_front();
            if (done)
                done(ok);
        }
        emit sendSetArmResult(ok);
        return;
    }
    if (res != 0) {
        qDebug() << "DeviceIteminfo::analysisArmInfo" << "Get device page failed!";
        if (index == 266)
            emit sendGetArmInfoFailed();
        return;
    }
    if (index != 266)
        return;
    // Only a reply that names the state changes it: a missing, null or
    // garbled "disarming" says nothing about the device, and must not list it
    // as armed.
    const QJsonValue disarming = obj.value(QLatin1String("data")).toObject().value(QLatin1String("disarming"));
    if (!disarming.isBool()) {
        emit sendGetArmInfoFailed();
        return;
    }
    m_armState = disarming.toBool() ? 1 : 0;
    emit sendGetArmInfo();
}

void DeviceIteminfo::diskInfoReply(int, QJsonObject obj, int)
{
    const QJsonArray disks = obj.value(QLatin1String("data")).toObject().value(QLatin1String("disk_info")).toArray();
    if (disks.isEmpty())
        return;
    QString space, time;
    for (const QJsonValue &v : disks) {
        const QJsonObject d = v.toObject();
        // A size or time no disk has (beyond 64 bits, or not a number) counts
        // as none: converting it would be undefined.
        auto whole = [&d](const char *key) {
            const double v = d.value(QLatin1String(key)).toDouble();
            return std::fabs(v) < 9.0e18 ? qint64(v) : qint64(0);
        };
        space += QStringLiteral("%1G/%2G; ").arg(whole("free_size") / 1024).arg(whole("total_size") / 1024);
        time += QStringLiteral("%1Hour/%2Hour; ").arg(whole("free_time") / 3600).arg(whole("total_time") / 3600);
    }
    m_diskSpaceText = space;
    m_recordTimeText = time;
}

int DeviceIteminfo::getHddStatus(int Status)
{
    const HddStatusRow &r = hddRow(Status);
    return m_devType == 4 ? r.ipcLogType : r.logType;
}

QString DeviceIteminfo::hddStatusText(int status) const
{
    const HddStatusRow &r = hddRow(status);
    return languageText(m_devType == 4 ? r.ipcText : r.text);
}

bool DeviceIteminfo::throttleDiskLog(const QString &text, int logType)
{
    if (!m_diskLogTimer) {
        m_diskLogTimer = new QTimer(this);
        m_diskLogTimer->setSingleShot(true);
        m_diskLogTimer->setInterval(kDiskLogThrottleMs);
        connect(m_diskLogTimer, &QTimer::timeout, this, [this] {
            // The row of the delayed message keeps that message's own log
            // type (a camera's disk type), as the row written at once did.
            DeviceApiEnv::instance()->writeAlarmLog(this, m_diskLogPendingType, m_diskLogPendingTime,
                                                    m_diskLogPendingText);
        });
        return true;
    }
    m_diskLogPendingTime = yd::Clock::instance().now();
    m_diskLogPendingText = text;
    m_diskLogPendingType = logType;
    if (!m_diskLogTimer->isActive())
        m_diskLogTimer->start();
    return false;
}

void DeviceIteminfo::raiseDiskAlarm(int status, const QString &serial)
{
    const QString statusText = hddStatusText(status);
    const QString text = languageText(kTextDiskAlarmPrefix) + serial + QLatin1Char(' ') + statusText;
    // The messages whose status text is the throttled one (camera statuses
    // 0 and 3), decided from the table rather than by comparing translated
    // texts, which may be missing or shared in a language file.
    bool logNow = true;
    if (m_devType == 4 && hddRow(status).ipcText == kTextThrottled)
        logNow = throttleDiskLog(text, getHddStatus(status));
    DeviceApiEnv *env = DeviceApiEnv::instance();
    if (!env->hasAlarmPopup())
        return;
    if (!DeviceApiEnv::settings().ignoreAllHddAlarm)
        env->addUrgentAlarm(nowText(), m_name, languageText(kTextDiskAlarmTitle), text, this);
    if (logNow)
        env->writeAlarmLog(this, getHddStatus(status), yd::Clock::instance().now(), text);
}

void DeviceIteminfo::addHddAlarm(QJsonObject Data)
{
    if (DeviceRecordEnv::quitting())
        return;
    raiseDiskAlarm(Data.value(QLatin1String("HddStatus")).toInt(), Data.value(QLatin1String("HddSN")).toString());
}

void DeviceIteminfo::onHddAlarm(int status, bool refreshGroups)
{
    if (DeviceRecordEnv::quitting())
        return;
    if (refreshGroups) {
        DeviceRecordEnv *env = DeviceRecordEnv::instance();
        if (m_aiGroupMap.isEmpty() && m_paramWrap && m_paramWrap->supportFaceConfig())
            env->requestFaceGroupConfig(this, QStringLiteral("FDGroup_getInitGroupConfig_ZEZ"), 123);
        if (m_aiGroupMap2.isEmpty() && m_supportLicensePlate)
            env->requestPlateGroupConfig(this, QStringLiteral("PlateGroup_getInitGroupConfig_ZEZ"), 223);
    }
    if (status > 1)
        raiseDiskAlarm(status, m_name);
}

void DeviceIteminfo::onDeviceError(const QJsonObject &json)
{
    if (json.value(QLatin1String("error_code")).toString() != QLatin1String("disk_changed"))
        return;
    const QString type = json.value(QLatin1String("type")).toString();
    QString content;
    if (type == QLatin1String("offline"))
        content = languageText(1627);
    else if (type == QLatin1String("changed"))
        content = languageText(1628);
    else if (type == QLatin1String("cancel"))
        content = languageText(1629);
    DeviceApiEnv *env = DeviceApiEnv::instance();
    if (!env->hasAlarmPopup())
        return;
    if (!DeviceApiEnv::settings().ignoreAllHddAlarm)
        env->addUrgentAlarm(nowText(), m_name, languageText(kTextDiskAlarmTitle), content, this);
    env->writeAlarmLog(this, kDiskChangedLogType, yd::Clock::instance().now(), content);
}
