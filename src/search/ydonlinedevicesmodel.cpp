#include "ydonlinedevicesmodel.h"

#include "dev_info.h"
#include "sdk_facade.h"
#include "widgets_env.h"
#include "ydequipment.h"

#include <QBrush>
#include <QColor>
#include <QSettings>
#include <algorithm>

namespace {

OnlineDevicesBuild g_build;
YdOnlineDevicesModel::ContainsDevice g_contains;

// A P2P id longer than this is not one the P2P button can show.
constexpr int kMaxP2pIdLength = 40;

// Octet by octet as integers; a part that is not a number counts as 0.
int compareAddresses(const QString &a, const QString &b)
{
    const QStringList x = a.split(QLatin1Char('.')), y = b.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int p = i < x.size() ? x[i].toInt() : 0, q = i < y.size() ? y[i].toInt() : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

int compareFlags(bool a, bool b) { return a == b ? 0 : (a ? 1 : -1); }

} // namespace

YdOnlineDevicesModel::YdOnlineDevicesModel(QObject *parent) : YdTableModel(parent) { buildHeaders(); }

void YdOnlineDevicesModel::buildHeaders()
{
    m_headers.clear();
    for (int id : {154, 480, 695, 736, g_build.altPortLabel ? 2772 : 708, 724, 709, 710, 832, 2338, 1803, 563, 760})
        m_headers << wText(id);
    m_headers << QStringLiteral(" ");
}

OnlineDevicesBuild readOnlineDevicesBuild(QSettings &store)
{
    const auto flag = [&store](const char *name) {
        return store.value(QStringLiteral("build/") + QLatin1String(name), false).toBool();
    };
    OnlineDevicesBuild b;
    b.koral = flag("customerKoral");
    b.greySkin = flag("greySkin");
    b.slateSkin = flag("themeSlate");
    b.altPortLabel = flag("altPortLabel");
    return b;
}

YdOnlineDevicesModel::~YdOnlineDevicesModel()
{
    for (int i = m_devices.size() - 1; i >= 0; --i) {
        m_devices[i]->setParent(nullptr);
        delete m_devices[i];
    }
}

YdOnlineDevicesModel *YdOnlineDevicesModel::instance()
{
    static YdOnlineDevicesModel model;
    return &model;
}

void YdOnlineDevicesModel::setBuild(const OnlineDevicesBuild &build)
{
    g_build = build;
    // The one model may exist already: its titles follow the build.
    YdOnlineDevicesModel *model = instance();
    model->buildHeaders();
    emit model->headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}
const OnlineDevicesBuild &YdOnlineDevicesModel::build() { return g_build; }
void YdOnlineDevicesModel::setContainsDevice(ContainsDevice test) { g_contains = std::move(test); }

void YdOnlineDevicesModel::addDevice(const DEV_INFO_S &info)
{
    auto *e = new YdEquipment;
    e->activated = info.activated;
    e->wiredConnected = info.wiredConnected;
    e->deviceId = info.deviceId;
    e->webPort = info.webPort;
    e->mediaPort = info.mediaPort;
    e->channelNumber = quint32(info.channelNumber);
    e->analogChannelNumber = quint32(info.analogChannelNumber);
    e->ipAddress = info.ipAddress;
    e->p2pId = info.p2pId;
    e->deviceName = info.deviceName;
    e->macAddress = info.macAddress;
    e->deviceVersion = info.deviceVersion;
    e->networkMode = info.networkMode;
    e->protocolType = info.protocolType;
    e->deviceTypeCode = info.deviceTypeCode;
    e->devicePublicKey = info.devicePublicKey;
    e->keyConflict = info.keyConflict;
    e->deviceTypeName = info.deviceTypeName;
    e->sysChannelNumber = quint32(info.sysChannelNumber);
    e->manufacture = info.manufacture;
    e->p2pLogin = (g_build.koral && !e->p2pId.isEmpty()) ? 1 : 0;
    e->inDeviceList = g_contains && g_contains(e->p2pId, e->ipAddress, e->mediaPort, e->webPort, e->macAddress);
    e->checked = false;
    // No row notification: the page resets or re-sorts after a batch.
    m_devices.append(e);
}

void YdOnlineDevicesModel::clearDevices()
{
    beginResetModel();
    for (int i = m_devices.size() - 1; i >= 0; --i) {
        m_devices[i]->setParent(nullptr);
        delete m_devices[i];
    }
    m_devices.clear();
    endResetModel();
    emit checkStateToHeaderView(0);
}

void YdOnlineDevicesModel::checkedNewDevices(QList<YdEquipment *> &out) const
{
    for (YdEquipment *e : m_devices)
        if (e->checked && !e->inDeviceList)
            out.append(e);
}

QList<YdEquipment *> YdOnlineDevicesModel::takeActivationCandidates()
{
    QList<YdEquipment *> out;
    for (int row = 0; row < m_devices.size(); ++row) {
        YdEquipment *e = m_devices[row];
        if (!e->checked)
            continue;
        if (e->activated || map_login_type(int(e->protocolType)) != family_maker) {
            e->checked = false;
            const QModelIndex i = index(row, ColCheck);
            emit dataChanged(i, i);
            continue;
        }
        out.append(e);
    }
    updateCheckSummary();
    return out;
}

QString YdOnlineDevicesModel::p2pIdAt(int row) const
{
    return row >= 0 && row < m_devices.size() ? m_devices[row]->p2pId : QString();
}

void YdOnlineDevicesModel::resort()
{
    sortEnabled = true;
    sort(m_sortColumn, Qt::SortOrder(m_sortOrder));
}

void YdOnlineDevicesModel::resetChecksAndResort()
{
    for (YdEquipment *e : qAsConst(m_devices))
        e->checked = false;
    resort();
}

QModelIndex YdOnlineDevicesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= m_devices.size() || column >= m_headers.size())
        return QModelIndex();
    return createIndex(row, column, m_devices[row]);
}

int YdOnlineDevicesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_devices.size();
}

int YdOnlineDevicesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YdOnlineDevicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size() || index.column() >= ColumnCount)
        return QVariant();
    const YdEquipment *e = m_devices[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case ColNumber: return index.row() + 1;
        case ColName: return e->deviceName;
        case ColType: return e->deviceTypeName;
        case ColIp: return e->ipAddress;
        case ColWebPort: return e->webPort;
        case ColMediaPort: return e->mediaPort;
        case ColChannels:
            // Recorders with cameras of their own report the system channels apart.
            return (e->sysChannelNumber > 0 && e->sysChannelNumber < e->channelNumber) ? e->sysChannelNumber
                                                                                       : e->channelNumber;
        case ColMac: return e->macAddress;
        case ColVersion: return e->deviceVersion;
        case ColManufacture: return e->manufacture;
        case ColStatus:
            if (e->deviceId.isEmpty())
                return wText(1633);
            return wText(e->activated ? 1801 : 1802);
        default: return QVariant();
        }
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (index.row() != hoverRow)
            return QVariant();
        if (g_build.greySkin)
            return QBrush(QColor(107, 107, 107));
        if (g_build.slateSkin)
            return QBrush(QColor(65, 67, 69));
        // The skin's hover colour: its light texts read on it, not on a
        // pale yellow.
        return QBrush(QColor(54, 87, 74));
    case Qt::CheckStateRole:
        if (column != ColCheck || e->inDeviceList)
            return QVariant();
        return e->checked ? 2 : 0;
    case InDeviceListRole: return e->inDeviceList;
    case HasP2pIdRole: return !e->p2pId.isEmpty() && e->p2pId.size() <= kMaxP2pIdLength;
    case ProtocolTypeRole: return qint64(e->protocolType);
    case ActivatedRole: return e->activated;
    case DeviceTypeTextRole: return e->deviceTypeText();
    case SecureSearchRole: return !g_build.koral && !e->deviceId.isEmpty();
    case StatusTextRole: return e->statusText;
    default: return QVariant();
    }
}

bool YdOnlineDevicesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_devices.size())
        return false;
    m_devices[index.row()]->checked = value.toInt() == 2;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    updateCheckSummary();
    return true;
}

QVariant YdOnlineDevicesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QVariant();
}

Qt::ItemFlags YdOnlineDevicesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == ColCheck)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void YdOnlineDevicesModel::sort(int column, Qt::SortOrder order)
{
    if (!sortEnabled)
        return;
    if (column != ColName && column != ColType && column != ColIp && column != ColStatus && column != ColButtons)
        return;
    m_sortColumn = column;
    m_sortOrder = int(order);
    auto key = [column](const YdEquipment *a, const YdEquipment *b) {
        switch (column) {
        case ColName: return QString::compare(a->deviceName, b->deviceName, Qt::CaseSensitive);
        case ColType: return QString::compare(a->deviceTypeName, b->deviceTypeName, Qt::CaseSensitive);
        case ColIp: return compareAddresses(a->ipAddress, b->ipAddress);
        case ColStatus:
            if (const int c = compareFlags(a->activated, b->activated))
                return c;
            return QString::compare(a->deviceName, b->deviceName, Qt::CaseSensitive);
        default:
            if (const int c = compareFlags(a->inDeviceList, b->inDeviceList))
                return c;
            return QString::compare(a->deviceName, b->deviceName, Qt::CaseSensitive);
        }
    };
    const bool descending = order == Qt::DescendingOrder;
    std::stable_sort(m_devices.begin(), m_devices.end(), [&](const YdEquipment *a, const YdEquipment *b) {
        const int c = key(a, b);
        return descending ? c > 0 : c < 0;
    });
    updateCheckSummary();
    beginResetModel();
    endResetModel();
}

void YdOnlineDevicesModel::onCheckStateChange(int state)
{
    beginResetModel();
    for (YdEquipment *e : qAsConst(m_devices))
        e->checked = state == 2;
    endResetModel();
    int fresh = 0;
    for (const YdEquipment *e : qAsConst(m_devices))
        fresh += e->inDeviceList ? 0 : 1;
    emit selectedCount(state == 2 ? fresh : 0);
}

void YdOnlineDevicesModel::updateCheckSummary()
{
    int checked = 0, fresh = 0;
    for (const YdEquipment *e : qAsConst(m_devices)) {
        if (e->inDeviceList)
            continue;
        ++fresh;
        checked += e->checked ? 1 : 0;
    }
    emit checkStateToHeaderView(checked == fresh ? 2 : (checked > 0 ? 1 : 0));
    emit selectedCount(checked);
}
