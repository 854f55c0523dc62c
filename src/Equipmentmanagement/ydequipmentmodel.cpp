// The device list: loading, the table interface, additions, edits and lookups.
#include "ydequipmentmodel.h"

#include "devicecertpins.h"
#include <QPointer>

#include "databasewrap.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydequipmenttable.h"
#include "yddevparamwrap.h"
#include "ydtreeenv.h"

#include <QDebug>
#include <QJsonObject>
#include <QSortFilterProxyModel>

namespace {
YdEquipmentModel *g_list = nullptr;
constexpr int kColumns = 13;
} // namespace

YdEquipmentModel::YdEquipmentModel(QObject *parent) : QAbstractTableModel(parent)
{
    const QString blank = tr(" ");
    m_headers << blank << languageText(154) << languageText(480) << languageText(736) << languageText(695)
              << languageText(696) << languageText(832) << languageText(265) << blank
              << languageText(YdTreeEnv::switches().portHeader ? 2772 : 708) << languageText(709)
              << languageText(563) << languageText(760);
    m_batchTimer.setInterval(kLoginTickMs / kLoginsPerTick);
    connect(&m_batchTimer, &QTimer::timeout, this, &YdEquipmentModel::loginDevice);
    m_onvifTimer.setInterval(30000);
    m_onvifTimer.setSingleShot(true);
    connect(&m_onvifTimer, &QTimer::timeout, this, &YdEquipmentModel::OnlineOnvifDev);
    g_list = this;
    // A device's changed certificate is refused on whatever thread its
    // connection runs: the operator is told here, naming the device.
    QPointer<YdEquipmentModel> guard(this);
    DeviceCertPins::shared().setChangeNotifier([guard](const QString &host, int port) {
        QMetaObject::invokeMethod(
            guard.data(), [guard, host, port] {
                if (guard)
                    guard->tellCertificateChanged(host, port);
            },
            Qt::QueuedConnection);
    });
}

void YdEquipmentModel::tellCertificateChanged(const QString &host, int port)
{
    // The device at that address, the one with that port first.
    QString name;
    for (const DeviceIteminfo *d : qAsConst(m_all)) {
        if (!d || d->m_address.compare(host, Qt::CaseInsensitive) != 0)
            continue;
        if (name.isEmpty() || d->m_port == port || d->m_webPort == port)
            name = d->m_name;
        if (d->m_port == port || d->m_webPort == port)
            break;
    }
    if (name.isEmpty())
        name = host;
    YdTreeEnv::instance()->showToast(
        languageText(kCertificateChangedText).arg(name, host + QLatin1Char(':') + QString::number(port)), false);
}

void YdEquipmentModel::acceptChangedCertificate(const DeviceIteminfo *d)
{
    // The operator's own login or edit of the device: a certificate that
    // changed since it was pinned (a reset, a new firmware, a replaced
    // device) is taken as the device's from now on.
    if (d && DeviceCertPins::shared().acceptRefused(d->m_address) > 0)
        qInfo() << "device" << d->m_name << "- its changed certificate is accepted";
}

YdEquipmentModel::~YdEquipmentModel()
{
    if (g_list == this) {
        g_list = nullptr;
        DeviceCertPins::shared().setChangeNotifier({});
    }
    qDeleteAll(m_loading);
    m_batchTimer.stop();
    if (m_queueTimer)
        m_queueTimer->stop();
    // The records it owns go while the list is still whole, but out of its
    // rows and indexes first: nothing finds a record that is being destroyed.
    const QList<DeviceIteminfo *> owned = findChildren<DeviceIteminfo *>(QString(), Qt::FindDirectChildrenOnly);
    beginResetModel();
    m_rows.clear();
    m_all.clear();
    m_byId.clear();
    m_byName.clear();
    m_byGroup.clear();
    m_autoLoginQueue.clear();
    m_inUse.clear();
    m_pendingDeletion = nullptr;
    endResetModel();
    qDeleteAll(owned);
}

YdEquipmentModel *YdEquipmentModel::instance()
{
    return g_list;
}

YdDeviceRecord YdEquipmentModel::recordOf(const DeviceIteminfo *d)
{
    YdDeviceRecord r;
    r.ID = d->m_id;
    r.Address = d->m_address;
    r.IDType = d->m_idType;
    r.Port = d->m_port;
    r.User = d->m_user;
    r.Password = d->m_password;
    r.ChannelNum = d->m_channelNum;
    r.Name = d->m_name;
    r.IsVirtualDevice = d->m_isVirtual;
    r.FactoryType = d->m_loginType;
    r.encode = d->m_encode;
    r.AgreementType = d->m_agreementText;
    r.EquipmentType = d->m_equipmentType;
    r.LoginType = d->m_p2pType;
    r.P2PID = d->m_p2pId;
    r.GroupID = d->m_groupId;
    r.SupportFaceOP = d->m_supportFaceOp;
    r.AnalogNum = d->m_analogNum;
    r.WebPort = d->m_webPort;
    r.MediaPort = d->m_mediaPort;
    r.EnableHttpCheck = d->m_enableHttpCheck;
    r.AllowBasicAuth = d->m_basicAuthAllowed;
    r.DevType = d->m_devType;
    r.LoginPortType = d->m_loginPortType;
    r.CheckSelPortType = d->m_checkSelPortType;
    r.Version = d->m_version;
    r.AutoLogin = d->m_autoLogin;
    r.isP2P = !d->m_p2pId.isEmpty();
    return r;
}

// ---- table interface ----

int YdEquipmentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int YdEquipmentModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YdEquipmentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QVariant();
}

Qt::ItemFlags YdEquipmentModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0 || index.column() == 8)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant YdEquipmentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const DeviceIteminfo *d = m_rows[index.row()];
    if (!d)
        return QVariant();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (col) {
        case 1: {
            int row = index.row();
            if (m_proxy && m_proxy->sourceModel() == this)
                row = m_proxy->mapFromSource(index).row();
            return row + 1;
        }
        case 2: return d->m_name;
        case 3: return d->m_address.isEmpty() ? QString() : d->m_address;
        case 4: {
            const int family = d->sdkType();
            return family == 1 || family > 3 ? d->kindText() : d->m_equipmentType;
        }
        case 5: return d->m_agreementText;
        case 6: return d->m_version;
        case 9: return d->m_port;
        case 10:
            return d->m_sysChannelNum != 0 && d->m_sysChannelNum < d->m_channelNum ? d->m_sysChannelNum
                                                                                  : d->m_channelNum;
        case 11: return d->m_hasP2pId ? QVariant() : QVariant(QString());
        default: return QVariant();
        }
    case Qt::CheckStateRole:
        if (col == 0)
            return d->m_checked ? 2 : 0;
        if (col == 8)
            return d->m_autoOpenPreview ? 2 : 0;
        return QVariant();
    case LoggedInRole: return d->m_loggedIn;
    case HasP2pIdRole: return d->m_hasP2pId;
    case LockInfoRole:
        return QJsonObject{{"m_nConnStatus", d->m_connStatus},
                           {"loginlimitcount", d->m_loginLimitCount},
                           {"times", d->m_lockSeconds}};
    case UpgradeOfferRole: return d->m_ftpUpgradeState;
    case FactoryTypeRole: return d->m_loginType;
    case NeedsFirstLoginRole: return d->m_firstLoginPending;
    case ConnStatusRole: return d->m_connStatus;
    case RecoverSupportedRole: return d->m_supportRecoverPassword != 0 && d->m_useRecoverPassword != 0;
    case RecoverSettableRole:
        if (d->m_recoverPwdNeedAuth)
            return d->isOnline() && d->m_setRecoverPwdEnable;
        return d->m_recover_password_show;
    case UpgradeStateRole: return d->m_batchUpgradeState;
    case UpgradeSuccessRole: return d->m_fileUpgradeSuccess;
    case UpgradePercentRole: return d->m_batchUpgradeState == 1 ? QVariant(d->m_fileUpgradeProgress) : QVariant();
    case UpgradeCodeRole: return d->m_fileUpgradeCode;
    case WebProtocolRole: return d->m_portType != 2;
    default: return QVariant();
    }
}

bool YdEquipmentModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !value.isValid() || index.row() >= m_rows.size())
        return false;
    DeviceIteminfo *d = m_rows[index.row()];
    if (role == Qt::CheckStateRole) {
        if (index.column() == 0)
            d->m_checked = value.toBool();
        else if (index.column() == 8)
            d->setAutoOpenPreview(value.toBool());
        m_byId.insert(quint64(d->m_id), d);
        updateHeaderCheckState(index.column());
        return true;
    }
    if (role == LoggedInRole) {
        d->m_loggedIn = value.toBool();
        return true;
    }
    return false;
}

// ---- loading ----

void YdEquipmentModel::requestLoad(QObject *receiver)
{
    YdEquipmentTable().loadDevices(&m_loading, receiver);
}

void YdEquipmentModel::onDevicesLoaded()
{
    QList<YdDeviceRecord *> loaded;
    loaded.swap(m_loading);
    m_all.clear();
    for (YdDeviceRecord *r : qAsConst(loaded)) {
        auto *d = new DeviceIteminfo(true, this);
        d->loadFromRecord(*r);
        delete r;
        m_all << d;
        emit addDev(d);
    }
    m_byId.clear();
    for (DeviceIteminfo *d : qAsConst(m_all))
        m_byId.insert(quint64(d->m_id), d);
    m_byName.clear();
    m_byGroup.clear();
    for (DeviceIteminfo *d : qAsConst(m_all)) {
        m_byName.insert(d->m_name, quint64(d->m_id));
        indexGroupOf(d);
    }
    if (m_rows != m_all) {
        beginResetModel();
        m_rows = m_all;
        endResetModel();
    }
}

// ---- list changes ----

void YdEquipmentModel::addDevice(DeviceIteminfo *record, bool loginNow)
{
    if (!record)
        return;
    if (loginNow)
        record->login(false, true, QString());
    m_all << record;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows << record;
    endInsertRows();
    m_byId.insert(quint64(record->m_id), record);
    m_byName.insert(record->m_name, quint64(record->m_id));
    indexGroupOf(record);
    emit addDev(record);
    YdTreeEnv::instance()->logDevice(record, 0);
}

void YdEquipmentModel::adoptDevice(DeviceIteminfo *record, bool loginNow)
{
    if (!record)
        return;
    record->setParent(this);
    addDevice(record, loginNow);
}

bool YdEquipmentModel::replaceDevice(int row, DeviceIteminfo *record)
{
    if (!record || row < 0 || row >= m_rows.size())
        return false;
    // The row is written first: a refused write changes nothing, neither
    // the list nor the device's login.
    YdDeviceRecord r = recordOf(record);
    if (!YdEquipmentTable().updateDevice(&r)) {
        qDebug() << "YdEquipmentModel::replaceDevice" << "device row not written:" << record->m_id;
        YdTreeEnv::instance()->showToast(languageText(1061), false);
        return false;
    }
    m_rows[row]->logout(true, true, true, true);
    record->m_loggedIn = false;
    acceptChangedCertificate(record);
    record->login(false, true, QString());
    YdTreeEnv::instance()->logDevice(record, 1);
    DeviceIteminfo *old = m_rows[row];
    m_rows[row] = record;
    if (old != record) {
        const int i = m_all.indexOf(old);
        if (i >= 0)
            m_all[i] = record;
    }
    m_byId.insert(quint64(record->m_id), record);
    indexGroupOf(record);
    renameDevice(quint64(record->m_id), record->m_name);
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
    return true;
}

void YdEquipmentModel::renameDevice(quint64 id, const QString &name)
{
    for (auto it = m_byName.begin(); it != m_byName.end();)
        it = it.value() == id ? m_byName.erase(it) : std::next(it);
    m_byName.insert(name, id);
}

QString YdEquipmentModel::uniqueName(const QString &name, const QString &base)
{
    QString candidate = name;
    while (m_byName.contains(candidate))
        candidate = QStringLiteral("%1(%2)").arg(base).arg(++m_nameCounter);
    m_nameCounter = 0;
    m_byName.insert(candidate, 1);
    return candidate;
}

void YdEquipmentModel::releaseName(const QString &name)
{
    for (const DeviceIteminfo *d : qAsConst(m_all))
        if (d && d->m_name == name)
            return;
    m_byName.remove(name);
}

void YdEquipmentModel::indexGroupOf(DeviceIteminfo *d)
{
    if (d)
        m_byGroup.insert(quint64(d->m_groupId), d);
}

DeviceIteminfo *YdEquipmentModel::findDeviceByKey(quint64 groupId) const
{
    DeviceIteminfo *d = m_byGroup.value(groupId);
    if (d && quint64(d->m_groupId) == groupId)
        return d;
    if (!d)
        return nullptr;
    // The record's group changed since it was indexed: ask the list.
    DeviceIteminfo *found = nullptr;
    for (DeviceIteminfo *r : m_all)
        if (r && quint64(r->m_groupId) == groupId)
            found = r;
    return found;
}

DeviceIteminfo *YdEquipmentModel::findDeviceByMac(const QString &mac) const
{
    for (DeviceIteminfo *d : m_all)
        if (d && d->m_mac == mac)
            return d;
    return nullptr;
}

bool YdEquipmentModel::isConfigured(const QString &p2pId, const QString &address, int portA, int portB,
                                    const QString &mac) const
{
    if (!p2pId.isEmpty())
        for (DeviceIteminfo *d : m_all)
            if (d && d->m_p2pId == p2pId)
                return true;
    for (DeviceIteminfo *d : m_all) {
        if (!d)
            continue;
        if (d->m_address == address && (d->m_port == portA || d->m_port == portB))
            return true;
        if (!mac.isEmpty() && d->m_mac == mac)
            return true;
    }
    return false;
}

bool YdEquipmentModel::nameInUse(quint64 excludedId, const QString &name) const
{
    for (DeviceIteminfo *d : m_all)
        if (d && quint64(d->m_id) != excludedId && d->m_name == name)
            return true;
    return false;
}

DeviceIteminfo *YdEquipmentModel::findOtherByAddress(quint64 excludedId, const QString &address, int port) const
{
    for (DeviceIteminfo *d : m_all)
        if (d && quint64(d->m_id) != excludedId && d->m_p2pType == 0 && d->normalizedAddress() == address &&
            d->m_port == port)
            return d;
    return nullptr;
}

bool YdEquipmentModel::addressInUse(quint64 excludedId, const QString &address, int port, QString &owner) const
{
    DeviceIteminfo *d = findOtherByAddress(excludedId, address, port);
    if (d)
        owner = d->m_name;
    return d != nullptr;
}

bool YdEquipmentModel::p2pIdInUse(quint64 excludedId, const QString &p2pId, QString &owner) const
{
    for (DeviceIteminfo *d : m_all)
        if (d && quint64(d->m_id) != excludedId && d->m_p2pType != 0 && d->m_p2pId == p2pId) {
            owner = d->m_name;
            return true;
        }
    return false;
}

QList<DeviceIteminfo *> YdEquipmentModel::checkedDevices() const
{
    QList<DeviceIteminfo *> out;
    for (DeviceIteminfo *d : m_rows)
        if (d && d->m_checked)
            out << d;
    return out;
}

QList<DeviceIteminfo *> YdEquipmentModel::remoteLogDevices() const
{
    QList<DeviceIteminfo *> out;
    for (DeviceIteminfo *d : m_all)
        if (d && d->paramWrap() && d->paramWrap()->supportRemoteLog())
            out << d;
    return out;
}

void YdEquipmentModel::filterRows(const QRegExp &exp, QString DeviceIteminfo::*field)
{
    QList<DeviceIteminfo *> rows;
    for (DeviceIteminfo *d : qAsConst(m_all))
        if ((d->*field).indexOf(exp) != -1)
            rows << d;
    beginResetModel();
    m_rows = rows;
    endResetModel();
    updateHeaderCheckStates();
}

void YdEquipmentModel::filterByName(const QRegExp &exp)
{
    filterRows(exp, &DeviceIteminfo::m_name);
}

void YdEquipmentModel::filterByAddress(const QRegExp &exp)
{
    filterRows(exp, &DeviceIteminfo::m_address);
}

void YdEquipmentModel::refreshDevice(DeviceIteminfo *dev, int column)
{
    const int row = rowOf(dev);
    if (row < 0)
        return;
    if (column == -1) {
        updateHeaderCheckState(8);
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
    } else if (column == 8) {
        updateHeaderCheckState(8);
        emit dataChanged(index(row, 8), index(row, 8));
    } else if (column >= 0 && column < kColumns) {
        emit dataChanged(index(row, column), index(row, column));
    }
}

void YdEquipmentModel::refreshAll()
{
    beginResetModel();
    endResetModel();
    updateHeaderCheckStates();
}

void YdEquipmentModel::refreshSorted()
{
    beginResetModel();
    endResetModel();
    sort(m_sortColumn, Qt::SortOrder(m_sortOrder));
}

void YdEquipmentModel::updateHeaderCheckState(int column)
{
    if (column != 0 && column != 8)
        return;
    int set = 0;
    for (DeviceIteminfo *d : qAsConst(m_rows))
        set += column == 0 ? d->m_checked : d->m_autoOpenPreview;
    const Qt::CheckState state =
        set == 0 || m_rows.isEmpty() ? Qt::Unchecked : (set == m_rows.size() ? Qt::Checked : Qt::PartiallyChecked);
    emit checkStateToCustomHeaderView(state, column);
}

void YdEquipmentModel::updateHeaderCheckStates()
{
    updateHeaderCheckState(0);
    updateHeaderCheckState(8);
}

void YdEquipmentModel::onCheckStateCustomChange(bool state, int column)
{
    beginResetModel();
    for (DeviceIteminfo *d : qAsConst(m_rows)) {
        if (column == 0)
            d->m_checked = state;
        else if (column == 8)
            d->setAutoOpenPreview(state);
        m_byId.insert(quint64(d->m_id), d);
    }
    endResetModel();
}

void YdEquipmentModel::UpdateNumAndDevTypeRes(DeviceIteminfo *resdev, bool update)
{
    const int row = rowOf(resdev);
    if (row >= 0) {
        updateHeaderCheckState(8);
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
    }
    if (update && resdev) {
        const YdDeviceRecord r = recordOf(resdev);
        DataBaseWrap::instance(QStringLiteral("base"))->postSql([r](ydDataBase *db) {
            YdDeviceRecord row = r;
            YdEquipmentTable::updateDeviceRow(&row, db);
        });
    }
}

bool YdEquipmentModel::checkUpgradeSelection()
{
    // Only the first problem is shown (a text number, not the text: an
    // empty translation must not hide a later problem).
    int firstProblem = 0;
    int counter = 0;
    bool result = true;
    const QList<DeviceIteminfo *> rows = m_rows;
    for (DeviceIteminfo *d : rows) {
        if (!d->m_checked)
            continue;
        int refusal = 0;
        if (!d->m_loggedIn)
            refusal = 2369;
        else if (map_login_type(d->m_loginType) != 0)
            refusal = 2370;
        else if (++counter > 10)
            refusal = 2371;
        if (refusal) {
            if (!firstProblem)
                firstProblem = refusal;
            d->m_checked = false;
            result = false;
        }
    }
    updateHeaderCheckStates();
    if (counter == 0) {
        if (!firstProblem)
            firstProblem = 2372;
        result = false;
    }
    if (firstProblem)
        YdTreeEnv::instance()->showToast(languageText(firstProblem), false);
    return result;
}
