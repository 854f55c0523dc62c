/*
 * Keeps one heap-allocated row object per accepted record and presents the rows as a table with a
 * check box column. Records enter through setRecordData, which filters them by person and appends
 * them; views read them back through data. The model owns the objects in m_rows, while
 * m_checkedRows points at the same objects, so the two lists are emptied together. Ticks come from
 * a cell through setData or for the whole table through oncheckstatechange, and both paths end in
 * setRowChecked.
 */
#include "ydattendancedatamodel.h"

#include "checkedtable.h"
#include "date_text.h"
#include "language_text.h"

#include <QCoreApplication>

namespace {
// Reads the seconds as an unsigned 32-bit number, so values above 2147483647 stay positive. A
// missing value reads as 0.
QDateTime recordTime(const QJsonValue &v)
{
    return deviceClockFromSeconds(qint64(quint32(v.toVariant().toUInt())));
}
} // namespace

YdAttendanceDataModel::YdAttendanceDataModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The blank title belongs to the check column. With the five texts it makes six entries,
    // matching ColumnCount and the order of Column.
    m_headers << QCoreApplication::translate("YdAttendanceDataModel", " ");
    for (int id : {154, 717, 1681, 1682, 213})
        m_headers << languageText(id);
}

YdAttendanceDataModel::~YdAttendanceDataModel()
{
    beginResetModel();
    qDeleteAll(m_rows);
    m_rows.clear();
    m_checkedRows.clear();
    endResetModel();
}

void YdAttendanceDataModel::clearData()
{
    beginResetModel();
    qDeleteAll(m_rows);
    m_rows.clear();
    m_checkedRows.clear();
    endResetModel();
}

void YdAttendanceDataModel::setRecordData(const QList<QJsonObject> &records, const QMap<int, QString> &personNames)
{
    // Rows already present stay, so a caller that wants only the new result has to call clearData
    // first.
    beginResetModel();
    for (const QJsonObject &r : records) {
        // A missing id converts to 0 and is dropped by the test below, as is a face outside the
        // searched persons.
        const int faceId = r.value(QLatin1String("MatchedFaceId")).toVariant().toInt();
        if (faceId == 0 || !personNames.contains(faceId))
            continue;
        auto *row = new YdAttendanceRecordObj;
        row->name = personNames.value(faceId);
        row->startTime = recordTime(r.value(QLatin1String("StartTime")));
        row->endTime = recordTime(r.value(QLatin1String("EndTime")));
        row->channel = r.value(QLatin1String("Chn")).toVariant().toInt();
        m_rows.append(row);
    }
    endResetModel();
}

int YdAttendanceDataModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int YdAttendanceDataModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant YdAttendanceDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const YdAttendanceRecordObj *r = m_rows.at(index.row());
    // Other columns answer with an empty variant, which keeps the view from drawing a check box in
    // them.
    if (role == Qt::CheckStateRole)
        return index.column() == CheckColumn ? QVariant(r->checkState) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    switch (index.column()) {
    case NumberColumn: return index.row() + 1;
    case NameColumn: return r->name;
    case StartColumn: return formatDateTimeForLanguage(r->startTime, format);
    case EndColumn: return formatDateTimeForLanguage(r->endTime, format);
    default: return QVariant();
    }
}

void YdAttendanceDataModel::setRowChecked(YdAttendanceRecordObj *row, int state)
{
    checkedtable::setRowChecked(row, state, m_checkedRows);
}

bool YdAttendanceDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !value.isValid() || !index.isValid() || index.row() >= m_rows.size())
        return false;
    setRowChecked(m_rows.at(index.row()), value.toInt());
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // The header state is worked out over all rows, so it has to follow the change of this row.
    emit checkstatetoheadview(checkedtable::headerStateOf(m_rows));
    return true;
}

// Gives every row the same state. It does not emit checkstatetoheadview, so a header that
// triggered the change gets no echo.
void YdAttendanceDataModel::oncheckstatechange(int state)
{
    beginResetModel();
    for (YdAttendanceRecordObj *r : m_rows)
        setRowChecked(r, state);
    endResetModel();
}

QVariant YdAttendanceDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return checkedtable::headerData(m_headers, section, orientation, role);
}

Qt::ItemFlags YdAttendanceDataModel::flags(const QModelIndex &index) const
{
    return checkedtable::flags(index, CheckColumn);
}
