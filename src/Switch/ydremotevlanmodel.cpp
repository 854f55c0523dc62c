#include "ydremotevlanmodel.h"

#include "language_text.h"

QString portListText(const QJsonArray &members)
{
    QString text;
    int last = 0;
    int run = 0;
    for (int i = 0; i < members.size(); ++i) {
        const int n = i + 1;
        if (members.at(i).toInt() != 0) {
            if (i > 0 && last == i) {
                ++run;
                // The array's last position closes its run itself, whatever
                // the array's length.
                if (i == members.size() - 1)
                    text += QLatin1Char('-') + QString::number(n);
            } else {
                text += QLatin1Char(' ') + QString::number(n);
                run = 0;
            }
            last = n;
        } else if (run > 0 && i > 0) {
            text += QLatin1Char('-') + QString::number(last);
            run = 0;
        }
    }
    return text;
}

QString vlanPortName(int position)
{
    if (position < kFirstUplinkPosition)
        return QStringLiteral("Eth%1").arg(position + 1);
    return QStringLiteral("G%1").arg(position - (kFirstUplinkPosition - 1));
}

// ---- VLAN table ----

ydRemoteVlanModel::ydRemoteVlanModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int n : {2436, 2471, 2464, 2465, 760})
        m_titles << languageText(n);
}

int ydRemoteVlanModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int ydRemoteVlanModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_titles.size();
}

QVariant ydRemoteVlanModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole || index.row() >= m_rows.size())
        return {};
    const VlanEntry &e = m_rows.at(index.row());
    switch (index.column()) {
    case IdColumn: return e.vlanId;
    case AliasColumn: return e.alias;
    case UntaggedColumn: return portListText(e.untaggedPorts);
    case TaggedColumn: return portListText(e.taggedPorts);
    // The delegate draws the modify and delete buttons here.
    default: return {};
    }
}

QVariant ydRemoteVlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
        return {};
    return m_titles.at(section);
}

Qt::ItemFlags ydRemoteVlanModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void ydRemoteVlanModel::setVlanList(const QList<VlanEntry> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// ---- PVID table ----

ydRemoteVlanPortModel::ydRemoteVlanPortModel(QObject *parent) : QAbstractTableModel(parent)
{
    qRegisterMetaType<PVIDstruct>("PVIDstruct");
    for (int n : {1924, 2466})
        m_titles << languageText(n);
}

int ydRemoteVlanPortModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ydRemoteVlanPortModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_titles.size();
}

QVariant ydRemoteVlanPortModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (index.row() >= m_rows.size())
        return {};
    const PVIDstruct &p = m_rows.at(index.row());
    if (role == Qt::DisplayRole && index.column() == 0)
        return vlanPortName(p.port);
    if ((role == Qt::DisplayRole || role == ValueRole) && index.column() == 1)
        return QString::number(p.pvid);
    return {};
}

bool ydRemoteVlanPortModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    PVIDstruct &p = m_rows[index.row()];
    p.pvid = value.toInt();
    emit dataChanged(index, index);
    emit changepvid(p);
    return true;
}

QVariant ydRemoteVlanPortModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_titles.at(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags ydRemoteVlanPortModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

void ydRemoteVlanPortModel::setPvidList(const QList<PVIDstruct> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}
