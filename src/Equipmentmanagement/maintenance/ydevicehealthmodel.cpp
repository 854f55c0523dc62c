#include "ydevicehealthmodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "outside_text.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"

#include <QTimer>
#include <algorithm>

namespace {
constexpr int kTextNumber = 154, kTextDevice = 480, kTextStatus = 265, kTextRecording = 1004, kTextFreeTotal = 2829;
constexpr int kTextOnline = 1688, kTextOffline = 1006, kTextNone = 155;
constexpr int kDiskInfoRequest = 253;
// Devices reached only through the maker's SDK protocol have no HTTP API to
// ask for disks.
constexpr int kSdkPortType = 2;
const QString kSwitchKind = QStringLiteral("SWITCH");
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter; // 132
} // namespace

YdDeviceHealthModel::YdDeviceHealthModel(QObject *parent, YdEquipmentModel *devices)
    : QAbstractTableModel(parent), m_devices(devices ? devices : YdEquipmentModel::instance())
{
    for (int text : {kTextNumber, kTextDevice, kTextStatus, kTextRecording})
        m_headers << languageText(text);
    m_headers << languageText(kTextFreeTotal) + QStringLiteral(" (G)") << languageText(kTextFreeTotal) + QStringLiteral(" (H)");
    queryDevices();
    QTimer::singleShot(kFirstUpdateMs, this, &YdDeviceHealthModel::updateDevice);
    if (m_devices)
        connect(m_devices, &YdEquipmentModel::devConnectStatusChange, this, &YdDeviceHealthModel::updateDevice);
}

QList<DeviceIteminfo *> YdDeviceHealthModel::devicesById() const
{
    QList<DeviceIteminfo *> out;
    if (!m_devices)
        return out;
    for (DeviceIteminfo *d : m_devices->allDevices())
        if (d && d->kindText() != kSwitchKind)
            out << d;
    std::stable_sort(out.begin(), out.end(), [](const DeviceIteminfo *a, const DeviceIteminfo *b) {
        return a->m_id < b->m_id;
    });
    return out;
}

void YdDeviceHealthModel::queryDevices()
{
    for (DeviceIteminfo *d : devicesById())
        if (d->isOnline() && d->m_portType != kSdkPortType)
            d->queryHttpSystemInfo(kDiskInfoRequest);
}

QString YdDeviceHealthModel::channelSummary(const QList<int> &counted)
{
    QList<int> chans = counted;
    std::sort(chans.begin(), chans.end());
    chans.erase(std::unique(chans.begin(), chans.end()), chans.end());
    QString out;
    for (int i = 0; i < chans.size();) {
        int j = i;
        while (j + 1 < chans.size() && chans[j + 1] == chans[j] + 1)
            ++j;
        out += QStringLiteral("CH%1").arg(chans[i]);
        if (j > i)
            out += QStringLiteral("~CH%1").arg(chans[j]);
        out += QStringLiteral("; ");
        i = j + 1;
    }
    return out;
}

QString YdDeviceHealthModel::channelSummaryOf(const DeviceIteminfo *device)
{
    QList<int> counted;
    for (const ydChannelData *c : device->m_channels)
        if (c && c->status != 0)
            counted << c->channelIndex() + 1;
    return channelSummary(counted);
}

void YdDeviceHealthModel::updateDevice()
{
    beginResetModel();
    m_rows.clear();
    for (DeviceIteminfo *d : devicesById())
        m_rows.append({d->m_name, d->isOnline(), channelSummaryOf(d), d->m_diskSpaceText, d->m_recordTimeText});
    endResetModel();
}

// A table: cells have no children (item views would otherwise nest rows).
int YdDeviceHealthModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int YdDeviceHealthModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YdDeviceHealthModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_headers.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    const Row &r = m_rows[index.row()];
    auto orNone = [](const QString &t) { return t.isEmpty() ? languageText(kTextNone) : t; };
    switch (index.column()) {
    case 0: return index.row() + 1;
    case 1: return role == Qt::ToolTipRole ? plainToolTip(r.name) : r.name;
    case 2: return languageText(r.online ? kTextOnline : kTextOffline);
    case 3: return orNone(r.channels);
    case 4: return orNone(r.diskSpace);
    default: return orNone(r.recordTime);
    }
}

QVariant YdDeviceHealthModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QVariant();
}

Qt::ItemFlags YdDeviceHealthModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- switch status sections ---------------------------------------------------

ydDeviceStatusModel::ydDeviceStatusModel(QObject *parent) : QAbstractListModel(parent) {}

int ydDeviceStatusModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 4; }

QVariant ydDeviceStatusModel::data(const QModelIndex &index, int role) const
{
    static const int texts[] = {1950, 1963, 2015, 2016};
    if (!index.isValid() || index.row() < 0 || index.row() >= 4)
        return QVariant();
    if (role == kTextRole)
        return languageText(texts[index.row()]);
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    return QVariant();
}
