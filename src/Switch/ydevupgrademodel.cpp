#include "ydevupgrademodel.h"

#include "language_text.h"
#include "ydsubdevinfo.h"

#include <utility>

namespace {

constexpr int kUpgradeModelHeaderTexts[] = {154, 480, 694, 695, 1836, 708, 1840};
constexpr int kUpgradeModelCentred = Qt::AlignCenter;

// The status column's text by the session's status code; 19 (upgrading)
// shows its bar instead.
int statusTextNumber(int status)
{
    static const int kTexts[] = {
        -1,   // 0 idle
        47,   // 1 connecting
        1841, // 2 logged in
        1698, // 3 login failed or blocked
        291,  // 4 unknown login error
        299,  // 5 user already logged in
        1698, // 6 wrong user name or password
        297,  // 7 no right
        116,  // 8 address filtered
        133,  // 9 too many users
        296,  // 10 user disabled
        93,   // 11 password change forced
        125,  // 12 closed by the device
        488,  // 13 address forbidden
        2031, // 14 media disabled in auto mode
        1749, // 15 illegal parameter
        1842, // 16 connection closed or failed
        1802, // 17 not activated
        1845, // 18 upgrade finished
        -1,   // 19 upgrading
        1846, // 20 upgrade failed
        1859, // 21 busy in the local user interface
        1861, // 22 not enough memory
        1862, // 23 file error
        1863, // 24 no upgrade needed
        1864, // 25 size error
        1865, // 26 invalid file
        1866, // 27 same version
        1867, // 28 upgrade closed
        1868, // 29 version error
        1869, // 30 language error
    };
    if (status >= 0 && status < int(sizeof kTexts / sizeof kTexts[0]))
        return kTexts[status];
    return 291;
}

} // namespace

YdDevUpgradeModel::YdDevUpgradeModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers << QStringLiteral(" ");
    for (int t : kUpgradeModelHeaderTexts)
        m_headers << languageText(t);
}

YdDevUpgradeModel::~YdDevUpgradeModel()
{
    // A session that is logging in reports its end when it is destroyed;
    // that report must not make the views read a list of freed sessions.
    const QList<YdSubDevInfo *> sessions = std::exchange(m_sessions, {});
    for (YdSubDevInfo *s : sessions) {
        s->disconnect(this);
        delete s;
    }
}

void YdDevUpgradeModel::setSessions(const QList<YdSubDevInfo *> &sessions)
{
    beginResetModel();
    const QList<YdSubDevInfo *> old = m_sessions;
    m_sessions = sessions;
    endResetModel();
    for (YdSubDevInfo *s : old)
        if (!m_sessions.contains(s)) {
            s->disconnect(this);
            delete s;
        }
    emit checkStateToHeaderView(headerState());
}

QList<YdSubDevInfo *> YdDevUpgradeModel::checkedSessions() const
{
    QList<YdSubDevInfo *> out;
    for (YdSubDevInfo *s : m_sessions)
        if (s->m_checkState == Qt::Checked)
            out << s;
    return out;
}

int YdDevUpgradeModel::headerState() const
{
    const int checked = checkedSessions().size();
    if (checked == 0)
        return Qt::Unchecked;
    return checked == m_sessions.size() ? Qt::Checked : Qt::PartiallyChecked;
}

bool YdDevUpgradeModel::upgradeUnderWay() const
{
    for (const YdSubDevInfo *s : m_sessions)
        if (s->inLoginPhase() || s->m_status == YdSubDevInfo::Upgrading
            || (s->m_status == YdSubDevInfo::LoggedIn && s->hasDevice()))
            return true;
    return false;
}

QString YdDevUpgradeModel::kindText(qint64 kind)
{
    switch (kind) {
    case 2: return QStringLiteral("NVR");
    case 3: return QStringLiteral("DVR");
    case 4: return QStringLiteral("IPC");
    default: return QStringLiteral("Unknown");
    }
}

QString YdDevUpgradeModel::statusText(int status)
{
    const int t = statusTextNumber(status);
    return t < 0 ? QString() : languageText(t);
}

int YdDevUpgradeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_sessions.size();
}

int YdDevUpgradeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant YdDevUpgradeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sessions.size() || index.column() >= ColumnCount)
        return QVariant();
    const YdSubDevInfo *s = m_sessions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case SwitchPortColumn: return s->m_switchPort;
        case NameColumn: return s->m_name;
        case AddressColumn: return s->m_address;
        case KindColumn: return kindText(s->m_kind);
        case VersionColumn: return s->m_version;
        case PortColumn: return s->m_port;
        case StatusColumn: return statusText(s->m_status);
        default: return QVariant();
        }
    case Qt::TextAlignmentRole: return kUpgradeModelCentred;
    case Qt::CheckStateRole:
        if (index.column() == CheckColumn)
            return s->m_checkState;
        return QVariant();
    case Qt::EditRole:
        if (index.column() == PortColumn)
            return s->m_port;
        return QVariant();
    case ProgressRole:
        if (index.column() == StatusColumn && s->m_status == YdSubDevInfo::Upgrading && s->m_progress > 0)
            return s->m_progress;
        return QVariant();
    default: return QVariant();
    }
}

bool YdDevUpgradeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_sessions.size())
        return false;
    YdSubDevInfo *s = m_sessions.at(index.row());
    if (role == Qt::CheckStateRole && value.isValid()) {
        s->m_checkState = value.toInt() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit checkStateToHeaderView(headerState());
        return true;
    }
    if (role == Qt::EditRole && index.column() == PortColumn) {
        // Only a port the device can listen on replaces the one the check
        // or the topology gave.
        bool ok = false;
        const int port = value.toString().trimmed().toInt(&ok);
        if (ok && port > 0 && port <= 65535)
            s->m_port = port;
        return false;
    }
    return false;
}

QVariant YdDevUpgradeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags YdDevUpgradeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == CheckColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    if (index.column() == PortColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void YdDevUpgradeModel::onCheckStateChange(int State)
{
    beginResetModel();
    for (YdSubDevInfo *s : m_sessions)
        s->m_checkState = State == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    endResetModel();
    // An empty table has nothing ticked, whatever the box was clicked to.
    emit checkStateToHeaderView(headerState());
}

void YdDevUpgradeModel::updateUpgradeModel()
{
    beginResetModel();
    endResetModel();
}
