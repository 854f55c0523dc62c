#include "devreport.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "widget_dialogbase.h"
#include "yddevicelistfiles.h"
#include "ydequipmentmodel.h"
#include "ydtreeenv.h"
#include "ydviews.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>

namespace {
constexpr int kRequestBase = 230, kRequestChannels = 231, kRequestDisks = 253;
constexpr int kReportStepMs = 100, kReportLimitMs = 30000;
// The device's session speaks the SDK media protocol: no HTTP JSON API.
constexpr int kSdkMediaProtocol = 2;
constexpr int kReportNoneChecked = 1847, kReportRunning = 2763, kReportConfirm = 2766, kReportPrompt = 107,
              kReportNotWritten = 1854, kReportIncomplete = 3473;
const char kReportCrLf[] = "\r\n";

QString textMember(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

qint64 wholeMember(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // Out-of-range values read as 0 rather than overflow.
    return qAbs(d) < 9.0e15 ? qint64(d) : 0;
}
} // namespace

DevReport::DevReport(QObject *parent) : QObject(parent)
{
    m_step.setSingleShot(true);
    m_step.setInterval(kReportStepMs);
    m_limit.setSingleShot(true);
    m_limit.setInterval(kReportLimitMs);
    connect(&m_step, &QTimer::timeout, this, &DevReport::nextDevice);
    connect(&m_limit, &QTimer::timeout, this, &DevReport::timeLimitExpired);
}

DevReport::~DevReport()
{
    reset();
}

void DevReport::setIntervals(int stepMs, int limitMs)
{
    m_step.setInterval(stepMs);
    m_limit.setInterval(limitMs);
}

QByteArray DevReport::csvField(const QString &text)
{
    QString t = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!t.isEmpty() && formulaStarts.contains(t.at(0)))
        t.prepend(QLatin1Char('\''));
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + t.toUtf8() + '"';
}

bool DevReport::start(const QList<DeviceIteminfo *> &devices)
{
    if (m_running)
        return false;
    m_running = true;
    m_report.clear();
    m_incomplete = 0;
    m_pending.clear();
    for (DeviceIteminfo *d : devices)
        m_pending << QPointer<DeviceIteminfo>(d);
    m_step.start();
    m_limit.start();
    return true;
}

void DevReport::detach()
{
    if (m_current)
        disconnect(m_current, &DeviceIteminfo::SendHttpDevInfo, this, &DevReport::RecvHttpDevInfo);
    m_current = nullptr;
}

void DevReport::reset()
{
    detach();
    m_running = false;
    m_step.stop();
    m_limit.stop();
    m_fallbackAddress.clear();
    m_fallbackP2pId.clear();
    m_pending.clear();
    m_base.clear();
    m_channels.clear();
    m_disks.clear();
    m_report.clear();
}

void DevReport::finish()
{
    m_limit.stop();
    m_step.stop();
    m_running = false;
    detach();
    emit getInfoFinish();
}

void DevReport::nextDevice()
{
    if (!m_running)
        return;
    if (m_pending.isEmpty()) {
        finish();
        return;
    }
    m_base.clear();
    m_channels.clear();
    m_disks.clear();
    m_currentIncomplete = false;
    DeviceIteminfo *d = m_pending.takeFirst();
    if (!d || d->m_portType == kSdkMediaProtocol) {
        m_step.start();
        return;
    }
    m_fallbackAddress = d->m_address;
    m_fallbackP2pId = d->m_p2pId;
    detach();
    m_current = d;
    connect(d, &DeviceIteminfo::SendHttpDevInfo, this, &DevReport::RecvHttpDevInfo, Qt::UniqueConnection);
    d->queryHttpSystemInfo(kRequestBase);
}

void DevReport::RecvHttpDevInfo(int index, QJsonObject obj, int res)
{
    if (!m_running || sender() != m_current)
        return;
    // A failed or timed-out reply arrives empty and reads as an empty answer.
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    if (res != 0 || data.isEmpty())
        m_currentIncomplete = true;
    switch (index) {
    case kRequestBase:
        for (auto it = data.constBegin(); it != data.constEnd(); ++it)
            m_base.insert(it.key(), it.value().isString() ? it.value().toString() : QString());
        if (m_base.isEmpty()) {
            ++m_incomplete;
            detach();
            m_step.start();
        }
        else
            m_current->queryHttpSystemInfo(kRequestDisks);
        break;
    case kRequestDisks:
        for (const QJsonValue &v : data.value(QStringLiteral("disk_info")).toArray())
            m_disks << v.toObject();
        m_current->queryHttpSystemInfo(kRequestChannels);
        break;
    case kRequestChannels: {
        const QJsonObject channels = data.value(QStringLiteral("channel_info")).toObject();
        for (auto it = channels.constBegin(); it != channels.constEnd(); ++it)
            m_channels.insert(it.key(), it.value().toObject());
        appendDeviceSection();
        if (m_currentIncomplete)
            ++m_incomplete;
        detach();
        m_step.start();
        break;
    }
    default: break;
    }
}

void DevReport::appendDeviceSection()
{
    QByteArray s;
    auto line = [&s](const QList<QByteArray> &fields) {
        s += fields.isEmpty() ? QByteArray() : fields.first();
        for (int i = 1; i < fields.size(); ++i)
            s += ',' + fields.at(i);
        s += kReportCrLf;
    };
    auto label = [](const char *text) { return csvField(QLatin1String(text)); };
    auto base = [this](const char *key, const QString *fallback) {
        const auto it = m_base.constFind(QLatin1String(key));
        if (it != m_base.cend())
            return csvField(*it);
        return csvField(fallback ? *fallback : QString());
    };
    line({label("Information: ")});
    line({label("Device Name"), base("device_name", nullptr)});
    line({label("Software Version"), base("software_version", nullptr)});
    line({label("IE Client Version"), base("ie_client_version", nullptr)});
    line({label("IP Address"), base("ip_address", &m_fallbackAddress)});
    line({label("P2P ID"), base("p2p_id", &m_fallbackP2pId)});
    line({label("MAC"), base("mac_address", nullptr)});
    line({label("HDD Volume"), base("hdd_volume", nullptr)});
    line({});
    line({label("Disk: ")});
    line({label("No."), label("Serial No."), label("Model"), label("Free/Total"), label("Free/Total Time")});
    for (const QJsonObject &d : qAsConst(m_disks)) {
        if (d.isEmpty())
            continue;
        line({csvField(QString::number(wholeMember(d, "id"))), csvField(textMember(d, "serial_no")),
              csvField(textMember(d, "model")),
              csvField(QStringLiteral("%1G/%2G").arg(wholeMember(d, "free_size") / 1024).arg(wholeMember(d, "total_size") / 1024)),
              csvField(QStringLiteral("%1Hour/%2Hour")
                           .arg(wholeMember(d, "free_time") / 3600)
                           .arg(wholeMember(d, "total_time") / 3600))});
    }
    line({});
    line({label("Channel Information: ")});
    line({label("Channel"), label("Alias"), label("State"), label("Mainstream"), label("Substream"),
          label("Mobilestream")});
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        auto stream = [&it](const char *key) { return csvField(textMember(*it, key).remove(QLatin1Char(','))); };
        line({csvField(it.key()), csvField(textMember(*it, "alias")), csvField(textMember(*it, "state")),
              stream("mainstream"), stream("substream"), stream("mobile_stream")});
    }
    line({});
    line({});
    m_report += s;
}

void DevReport::timeLimitExpired()
{
    if (!m_running)
        return;
    // The device waited for and those not asked yet get no section.
    if (m_current)
        ++m_incomplete;
    for (const QPointer<DeviceIteminfo> &d : qAsConst(m_pending))
        if (d && d->m_portType != kSdkMediaProtocol)
            ++m_incomplete;
    finish();
}

void DevReport::exportDeviceInfoMore(QWidget *page)
{
    YdEquipmentModel *model = YdEquipmentModel::instance();
    const QList<DeviceIteminfo *> devices = model ? model->checkedDevices() : QList<DeviceIteminfo *>();
    if (devices.isEmpty()) {
        YdTreeEnv::instance()->showToast(languageText(kReportNoneChecked), false);
        return;
    }
    if (!askConfirm(languageText(kReportConfirm), languageText(kReportPrompt), page, Qt::WindowModal))
        return;
    QFileDialog dlg(page, QString(), QString(), QString());
    dlg.setObjectName(QStringLiteral("deviceReportSaveDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(QStringLiteral("*.csv"));
    dlg.setItemDelegate(new YdItemDelegate(&dlg));
    dlg.setViewMode(QFileDialog::Detail);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    if (m_running) {
        // The running report keeps its file.
        YdTreeEnv::instance()->showToast(languageText(kReportRunning), false);
        return;
    }
    m_fileName = dlg.selectedFiles().first();
    lastUsedFolder() = QFileInfo(m_fileName).absolutePath();
    connect(this, &DevReport::getInfoFinish, this, &DevReport::writeFile, Qt::UniqueConnection);
    start(devices);
}

void DevReport::writeFile()
{
    if (m_fileName.isEmpty())
        return;
    QFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        YdTreeEnv::instance()->showToast(languageText(kReportNotWritten), false);
        return;
    }
    const bool ok = f.write(m_report) == m_report.size();
    f.close();
    if (!ok) {
        YdTreeEnv::instance()->showToast(languageText(kReportNotWritten), false);
        return;
    }
    const QString path = m_fileName;
    const int incomplete = m_incomplete;
    reset();
    // Written, but not whole: the operator is told which part is missing
    // rather than shown a success.
    if (incomplete > 0)
        YdTreeEnv::instance()->showToast(languageText(kReportIncomplete).arg(path).arg(incomplete), false);
    else
        YdTreeEnv::instance()->showSavedToast(path);
}
