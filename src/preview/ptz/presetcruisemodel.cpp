#include "presetcruisemodel.h"

#include "language_text.h"
#include "ptzenv.h"

#include <QColor>
#include <QHash>

namespace {
// Dwell time of a preset row that carries none.
constexpr int kDefaultTime = 15;

QVariant headerFor(const QStringList &headers, int section, Qt::Orientation orientation, int role)
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers.at(section);
    return QVariant();
}

int timeOf(const QJsonObject &row)
{
    const QJsonValue t = row.value("time");
    return t.isUndefined() ? kDefaultTime : t.toInt();
}

QColor highlight()
{
    YdPtzEnv *env = YdPtzEnv::instance();
    if (env->buildFlag(PtzBuildFlag::DarkHighlight))
        return QColor(73, 73, 73);
    if (env->buildFlag(PtzBuildFlag::LargeMenuButton))
        return QColor(107, 107, 107);
    if (env->buildFlag(PtzBuildFlag::VioletHighlight))
        return QColor(172, 146, 191);
    if (env->buildFlag(PtzBuildFlag::AmberHighlight))
        return QColor(216, 157, 131);
    return QColor(152, 183, 196);
}
} // namespace

presetCruiseModel::presetCruiseModel(QObject *parent)
    : QAbstractTableModel(parent),
      m_headers{languageText(154), languageText(717), languageText(482), languageText(760)}
{
}

int presetCruiseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int presetCruiseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant presetCruiseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const QJsonObject &r = m_rows[size_t(index.row())];
    const int col = index.column();
    const bool added = r.value("add").toBool();
    switch (role) {
    case Qt::DisplayRole:
        if (col == 0)
            return r.value("no").toInt();
        if (col == 1)
            return r.value("name").toString();
        if (col == 2)
            return timeOf(r);
        return QVariant();
    case Qt::EditRole:
        if (col == 1)
            return r.value("name").toString();
        if (col == 2)
            return timeOf(r);
        return QVariant();
    case Qt::BackgroundRole:
        return added ? QVariant(highlight()) : QVariant();
    case Qt::ForegroundRole:
        return added && YdPtzEnv::instance()->buildFlag(PtzBuildFlag::DarkHighlight) ? QVariant(QColor(255, 255, 255))
                                                                                    : QVariant();
    case AddedRole:
        return added;
    default:
        return QVariant();
    }
}

bool presetCruiseModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::EditRole && index.isValid() && index.row() < int(m_rows.size()) &&
        (index.column() == 1 || index.column() == 2)) {
        QJsonObject &r = m_rows[size_t(index.row())];
        if (index.column() == 1)
            r.insert("name", value.toString());
        else
            r.insert("time", value.toInt());
        emit dataChanged(index, index);
        return true;
    }
    return QAbstractTableModel::setData(index, value, role);
}

QVariant presetCruiseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerFor(m_headers, section, orientation, role);
}

Qt::ItemFlags presetCruiseModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1 || index.column() == 2)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void presetCruiseModel::loadPresets(const QJsonArray &presets)
{
    beginResetModel();
    // Dwell times edited here survive a reload that carries none, preset by
    // preset: a time belongs to its preset number, not to a table row.
    // A preset's number, as a number or as a text of one; -1 without.
    const auto numberOf = [](const QJsonObject &row) {
        bool ok = false;
        const int n = row.value("no").toVariant().toInt(&ok);
        return ok ? n : -1;
    };
    QHash<int, int> oldTimes;
    for (const QJsonObject &r : m_rows) {
        const QJsonValue time = r.value("time");
        if (numberOf(r) >= 0 && !time.isUndefined() && !time.isNull())
            oldTimes.insert(numberOf(r), time.toInt());
    }
    m_rows.clear();
    m_addedRows.clear();
    for (int i = 0; i < presets.size(); ++i) {
        QJsonObject o = presets.at(i).toObject();
        const QJsonValue t = o.value("time");
        const int no = numberOf(o);
        if ((t.isUndefined() || t.isNull()) && no >= 0 && oldTimes.contains(no))
            o.insert("time", oldTimes.value(no));
        m_rows.push_back(o);
        if (o.value("add").toBool())
            m_addedRows.push_back(o);
    }
    endResetModel();
}

QString presetCruiseModel::presetName(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return QString();
    return m_rows[size_t(row)].value("name").toString();
}

int presetCruiseModel::defaultPresetTime() { return kDefaultTime; }

int presetCruiseModel::presetTime(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return kDefaultTime;
    return timeOf(m_rows[size_t(row)]);
}

void presetCruiseModel::setPresetAdded(int row, bool added)
{
    if (row >= 0 && row < int(m_rows.size()))
        m_rows[size_t(row)].insert("add", added);
    if (row >= 0 && row < int(m_rows.size()))
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool presetCruiseModel::isPresetAdded(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    return m_rows[size_t(row)].value("add").toBool();
}

// ------------------------------------------------------------ trace points

presetTourModel::presetTourModel(QObject *parent)
    : QAbstractTableModel(parent),
      m_headers{languageText(811), languageText(1900), languageText(482) + QStringLiteral("(S)")}
{
}

int presetTourModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_points.size(); }

int presetTourModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

QVariant presetTourModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != ValueRole || index.row() >= m_points.size())
        return QVariant();
    static const char *const keys[] = {"no", "trace_scan_speed", "trace_interval"};
    if (index.column() < 0 || index.column() > 2)
        return QVariant();
    return m_points.at(index.row()).toObject().value(QLatin1String(keys[index.column()])).toInt();
}

bool presetTourModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_points.size())
        return false;
    QJsonObject p = m_points.at(index.row()).toObject();
    static const char *const keys[] = {"no", "trace_scan_speed", "trace_interval"};
    if (role == ValueRole && index.column() >= 0 && index.column() <= 2)
        p.insert(QLatin1String(keys[index.column()]), value.toInt());
    m_points.replace(index.row(), p);
    emit dataChanged(index, index);
    return true;
}

QVariant presetTourModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return headerFor(m_headers, section, orientation, role);
}

Qt::ItemFlags presetTourModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() >= 0 && index.column() <= 2)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void presetTourModel::setPoints(const QJsonArray &points)
{
    beginResetModel();
    m_points = points;
    endResetModel();
}

void presetTourModel::removePoint(int row)
{
    beginResetModel();
    if (row >= 0 && row < m_points.size())
        m_points.removeAt(row);
    endResetModel();
}

int presetTourModel::moveUp(int row)
{
    beginResetModel();
    int moved = -1;
    if (row > 0 && row < m_points.size()) {
        const QJsonValue a = m_points.at(row);
        m_points.replace(row, m_points.at(row - 1));
        m_points.replace(row - 1, a);
        moved = row - 1;
    }
    endResetModel();
    return moved;
}

int presetTourModel::moveDown(int row)
{
    beginResetModel();
    int moved = -1;
    if (row >= 0 && row < m_points.size() - 1) {
        const QJsonValue a = m_points.at(row);
        m_points.replace(row, m_points.at(row + 1));
        m_points.replace(row + 1, a);
        moved = row + 1;
    }
    endResetModel();
    return moved;
}
