#include "ydfacegroupsconfigmodel.h"

#include "facegroups.h"
#include "language_text.h"
#include "ydalarmconfigbtn.h"

#include <iterator>

namespace {
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
} // namespace

YdFaceGroupsConfigModel::YdFaceGroupsConfigModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers << QString();
    for (int text : {478, 54, 919, 75})
        m_headers << languageText(text);
}

YdFaceGroupsConfigModel::~YdFaceGroupsConfigModel()
{
    qDeleteAll(m_groups);
}

QJsonObject *YdFaceGroupsConfigModel::recordAt(int row) const
{
    if (row < 0 || row >= m_groups.size())
        return nullptr;
    return *std::next(m_groups.cbegin(), row);
}

QJsonObject YdFaceGroupsConfigModel::groupAt(int row) const
{
    const QJsonObject *g = recordAt(row);
    return g ? *g : QJsonObject();
}

void YdFaceGroupsConfigModel::getAllGroups(QJsonArray &out) const
{
    for (const QJsonObject *g : m_groups)
        out.append(*g);
}

void YdFaceGroupsConfigModel::getGroupsPage(QJsonArray &out, int start) const
{
    if (start < 0)
        return;
    for (int row = start; row < start + kPageSize && row < m_groups.size(); ++row)
        out.append(*recordAt(row));
}

void YdFaceGroupsConfigModel::addGroup(const QJsonObject &group)
{
    const int id = facegroup::intOf(group, "Id");
    auto it = m_groups.find(id);
    if (it != m_groups.end()) {
        // The row count stays: the row of that Id shows the new copy.
        **it = group;
        const int row = int(std::distance(m_groups.begin(), it));
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    // Rows follow the Ids; a new Id lands where its order puts it.
    const int row = int(std::distance(m_groups.begin(), m_groups.lowerBound(id)));
    beginInsertRows(QModelIndex(), row, row);
    m_groups.insert(id, new QJsonObject(group));
    endInsertRows();
}

void YdFaceGroupsConfigModel::removeGroup(int id)
{
    beginResetModel();
    delete m_groups.take(id);
    endResetModel();
}

void YdFaceGroupsConfigModel::setGroups(const QMap<qint64, QJsonObject> &groups)
{
    beginResetModel();
    qDeleteAll(m_groups);
    m_groups.clear();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const int id = int(it.key());
        delete m_groups.take(id); // two 64-bit keys of one 32-bit Id: the later wins
        m_groups.insert(id, new QJsonObject(it.value()));
    }
    endResetModel();
}

void YdFaceGroupsConfigModel::clearData()
{
    beginResetModel();
    qDeleteAll(m_groups);
    m_groups.clear();
    endResetModel();
}

int YdFaceGroupsConfigModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_groups.size();
}

int YdFaceGroupsConfigModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YdFaceGroupsConfigModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    const QJsonObject *g = recordAt(index.row());
    if (!g)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return index.column() == NameColumn ? QVariant(g->value(QLatin1String("Name")).toString()) : QVariant();
    case GroupPolicyRole:
    case GroupEditPolicyRole: return facegroup::intOf(*g, "Policy");
    case GroupCanDelRole: return facegroup::intOf(*g, "CanDel");
    case GroupEnabledRole: return facegroup::intOf(*g, "Enabled");
    case GroupIdRole: return facegroup::intOf(*g, "Id");
    default: return QVariant();
    }
}

bool YdFaceGroupsConfigModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    auto it = m_groups.find(index.data(GroupIdRole).toInt());
    if (!index.data(GroupIdRole).isValid() || it == m_groups.end())
        return false;
    QJsonObject &g = **it;
    switch (role) {
    case GroupPolicyRole: g.insert(QStringLiteral("Policy"), value.toInt()); break;
    case Qt::EditRole: g.insert(QStringLiteral("Name"), value.toString()); break;
    case GroupEnabledRole: g.insert(QStringLiteral("Enabled"), value.toInt()); break;
    default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant YdFaceGroupsConfigModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    return QVariant();
}

Qt::ItemFlags YdFaceGroupsConfigModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == NameColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void YdFaceGroupsConfigModel::setdataChange(YdAlarmConfigBtn *btn)
{
    if (!btn)
        return;
    auto it = m_groups.find(btn->groupId);
    if (it == m_groups.end())
        return;
    (*it)->insert(QStringLiteral("Enabled"), btn->getStatus() ? 1 : 0);
}
