/*
 * Serves the alarm rows to the views as table cells and keeps the ticks of the rows and of the
 * header in step. The rows are borrowed pointers, never deleted here; addItem hands the one it
 * pushes out back to the caller. Ticks change through a single cell (setData) or through the
 * header (onCheckStateChange), and the header's state is counted over the proxy's rows. setProxy
 * must therefore come first: with no proxy that count gives 0 and checkedItems is empty.
 */
#include "ydalarmeventmodel.h"

#include "alarm_modelitem.h"
#include "date_text.h"
#include "language_text.h"
#include "ydalarmkinds.h"

#include <QBrush>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QSortFilterProxyModel>

namespace {

// The order must match the texts appended in the constructor, whose number is also the column
// count.
enum Column { CheckColumn = 0, TimeColumn, DeviceColumn, TypeColumn, TextColumn, CaptureColumn, RecordColumn,
              LevelColumn, HandledColumn, LastColumn };

} // namespace

YdAlarmEventModel::YdAlarmEventModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_headerTexts << tr(" ") << languageText(11) << languageText(10) << languageText(12) << languageText(107)
                  << languageText(2) << languageText(6) << languageText(2779) << languageText(265) << QStringLiteral(" ");
}

// Each index carries the pointer of its row, which checkedItems takes back out through
// internalPointer.
QModelIndex YdAlarmEventModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column, m_rows.at(row));
}

int YdAlarmEventModel::rowCount(const QModelIndex &) const
{
    return m_rows.size();
}

int YdAlarmEventModel::columnCount(const QModelIndex &) const
{
    return m_headerTexts.size();
}

QString YdAlarmEventModel::displayText(const alarm_modelitem *r, int column) const
{
    switch (column) {
    case TimeColumn:
        return formatDateTimeForLanguage(r->time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case DeviceColumn:
        // These kinds concern the device as a whole, so no channel name follows.
        if (r->kind == yd_alarm::KindDisk || r->kind == yd_alarm::KindDeviceLog || r->kind == yd_alarm::KindConnectionLost)
            return r->deviceName;
        return r->deviceName + QLatin1Char(' ') + r->channelName;
    case TypeColumn:
        return r->typeText();
    case TextColumn:
        return r->text;
    case CaptureColumn:
        if (!r->captureLinked)
            return languageText(149);
        if (r->capturePath.isEmpty())
            return languageText(1119);
        return QFileInfo(r->capturePath).fileName();
    case RecordColumn:
        if (!r->recordLinked)
            return languageText(150);
        if (!r->recordPath.isEmpty())
            return QFileInfo(r->recordPath).fileName();
        // A linked recording with no path yet shows text 1157 once it has ended and, until then,
        // the same text as a row with none linked.
        return languageText(r->recordEnded ? 1157 : 150);
    default:
        return QString();
    }
}

QVariant YdAlarmEventModel::data(const QModelIndex &index, int role) const
{
    // After clearItems a view may still hold indexes of rows that are gone; the range check
    // answers those with nothing.
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const alarm_modelitem *r = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::CheckStateRole:
        if (column == CheckColumn)
            return r->checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::DisplayRole:
        if (column == CheckColumn || column == LastColumn)
            return QVariant();
        if (column == LevelColumn)
            return r->level;
        if (column == HandledColumn)
            return !r->processRecords.isEmpty();
        return displayText(r, column);
    case Qt::ForegroundRole:
        // A picture or a recording to open reads as a link, in the links'
        // colour of the program's palette (the skin's, for its panels).
        if (column == CaptureColumn && r->captureLinked && !r->capturePath.isEmpty())
            return QGuiApplication::palette().link();
        if (column == RecordColumn && r->recordLinked && !r->recordPath.isEmpty())
            return QGuiApplication::palette().link();
        return QVariant();
    // The path roles work from a cell of any column and follow the same conditions as the link
    // colour, so an empty string means nothing to open.
    case CapturePathRole:
        return r->captureLinked && !r->capturePath.isEmpty() ? r->capturePath : QString();
    case RecordPathRole:
        return r->recordLinked && !r->recordPath.isEmpty() ? r->recordPath : QString();
    case IdRole:
        return QVariant::fromValue<quint64>(r->id);
    default:
        return QVariant();
    }
}

bool YdAlarmEventModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !value.isValid() || role != Qt::CheckStateRole || index.row() >= m_rows.size())
        return false;
    // A partly checked value counts as unchecked.
    m_rows.at(index.row())->checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index);
    updateHeaderCheckState();
    return true;
}

QVariant YdAlarmEventModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headerTexts.size())
        return m_headerTexts.at(section);
    return QVariant();
}

Qt::ItemFlags YdAlarmEventModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == CheckColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

alarm_modelitem *YdAlarmEventModel::addItem(alarm_modelitem *row)
{
    alarm_modelitem *pushedOut = nullptr;
    // Making room first keeps a list of 500 at 500. One row goes per call, so a longer list passed
    // to setItems does not shrink back to the limit.
    if (m_rows.size() >= kMaxRows) {
        const int last = m_rows.size() - 1;
        beginRemoveRows(QModelIndex(), last, last);
        pushedOut = m_rows.takeLast();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(row);
    endInsertRows();
    // Sent before returning, while the pushed-out row still exists for the receivers.
    emit addAlarm(row, pushedOut);
    // A full header tick is taken to end once a row arrives, so it drops to partial without a
    // recount; the states 0 and 1 stay.
    if (m_headerCheckState == 2) {
        m_headerCheckState = 1;
        emit checkStateToHeaderView(1);
    }
    return pushedOut;
}

void YdAlarmEventModel::setItems(const QList<alarm_modelitem *> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
    // Counted after the reset has ended, when the proxy already shows the new rows.
    updateHeaderCheckState();
}

void YdAlarmEventModel::clearItems()
{
    m_rows.clear();
}

void YdAlarmEventModel::updateHeaderCheckState()
{
    int visible = 0, checked = 0;
    if (m_proxy) {
        visible = m_proxy->rowCount();
        for (int i = 0; i < visible; ++i) {
            const QModelIndex source = m_proxy->mapToSource(m_proxy->index(i, 0));
            if (source.data(Qt::CheckStateRole).toInt() != Qt::Unchecked)
                ++checked;
        }
    }
    // Zero is tested first so that an empty list gives 0 and not 2. With 3 visible rows, 2 ticked
    // give 1 and 3 ticked give 2.
    m_headerCheckState = checked == 0 ? 0 : (checked == visible ? 2 : 1);
    emit checkStateToHeaderView(m_headerCheckState);
}

QList<alarm_modelitem *> YdAlarmEventModel::checkedItems() const
{
    QList<alarm_modelitem *> out;
    if (!m_proxy)
        return out;
    for (int i = 0; i < m_proxy->rowCount(); ++i) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(i, 0));
        if (source.isValid() && source.data(Qt::CheckStateRole).toInt() != Qt::Unchecked)
            out.append(static_cast<alarm_modelitem *>(source.internalPointer()));
    }
    return out;
}

void YdAlarmEventModel::onCheckStateChange(int state)
{
    m_headerCheckState = state;
    // Rows hidden by the filter keep their ticks. The marks are set without a signal inside the
    // loop so that the proxy's rows cannot shift while they are walked; one signal for the whole
    // column follows.
    if (m_proxy)
        for (int i = 0; i < m_proxy->rowCount(); ++i) {
            const QModelIndex source = m_proxy->mapToSource(m_proxy->index(i, 0));
            if (source.isValid())
                m_rows.at(source.row())->checked = state != 0;
        }
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, CheckColumn), index(m_rows.size() - 1, CheckColumn));
}
