/*
 * Paints and handles clicks for two alarm tables. The event delegate draws level badges and
 * processed marks itself, leaves other columns to the base class, and turns presses into check
 * changes or picture and video requests. The list model reaches each row's mute state through a
 * pointer that rows can share, so a change in one row can show in others. checkStateToHeaderView
 * reports the combined state outward, and onCheckStateChange brings in one state for the whole
 * table. The list delegate adds painting without focus and check toggling.
 */
#include "ydalarmeventdelegate.h"

#include "hovercursor.h"
#include "readable_text.h"
#include "rowbuttonpainter.h"
#include "settingreaders.h"
#include "widgets_env.h"
#include "ydcheckdelegates.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

enum EventColumn { EvCheck = 0, EvPicture = 5, EvVideo = 6, EvLevel = 7, EvProcessed = 8 };
const int kAlarmIdRole = Qt::UserRole + 3;

} // namespace

YdAlarmEventDelegate::YdAlarmEventDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_unprocessed(wImage(QStringLiteral("Alarm/UnProcess")))
    , m_processed(wImage(QStringLiteral("Alarm/Processed")))
{
    // Has no parent to own it, so the destructor deletes it; paint hands it to paintRowButton for
    // each processed cell.
    m_iconButton = new QPushButton;
    m_iconButton->setStyleSheet(QStringLiteral("background: transparent;"));
}

YdAlarmEventDelegate::~YdAlarmEventDelegate()
{
    delete m_iconButton;
}

// Levels outside 0 to 3 give an invalid colour, and levelText gives them an empty string.
QColor YdAlarmEventDelegate::levelColor(int level)
{
    switch (level) {
    case 0: return QColor(Qt::gray);
    case 1: return QColor(Qt::blue);
    case 2: return QColor(240, 158, 32, 255);
    case 3: return QColor(Qt::red);
    default: return QColor();
    }
}

QString YdAlarmEventDelegate::levelText(int level)
{
    static const int texts[4] = {648, 156, 2781, 2780};
    return level >= 0 && level < 4 ? wText(texts[level]) : QString();
}

// Insets the badge by 18 pixels at each side and centres its fixed 22 pixel height: a cell at
// (100, 50) sized 120 by 40 gives (118, 59) sized 84 by 22.
QRect YdAlarmEventDelegate::labelRect(const QRect &r)
{
    return QRect(r.x() + 18, r.y() + (r.height() - 22) / 2, r.width() - 36, 22);
}

void YdAlarmEventDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const QRect r = option.rect;
    // This fill must come first, as the cell contents go on top of it. The level and processed
    // columns don't pass through initStyleOption, so it is their only source of the highlight.
    if (index.data(kAlarmIdRole).toULongLong() == m_current)
        painter->fillRect(r, currentRowColour());
    switch (index.column()) {
    case EvLevel: {
        const int level = index.data(Qt::DisplayRole).toInt();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(levelColor(level)));
        const QRect label = labelRect(r);
        painter->drawRoundedRect(label, 9, 9, Qt::AbsoluteSize);
        // White where it reads on the level's colour, else black.
        painter->setPen(readableTextColour(Qt::white, levelColor(level), Qt::black));
        painter->drawText(label, Qt::AlignCenter, levelText(level));
        painter->restore();
        break;
    }
    case EvProcessed: {
        const bool processed = index.data(Qt::DisplayRole).toBool();
        QStyleOptionButton b;
        b.rect = QRect(r.x() + 10, r.y() + (r.height() - 20) / 2, 20, 20);
        b.state = QStyle::State_Enabled;
        b.iconSize = QSize(20, 20);
        b.icon = processed ? m_processed : m_unprocessed;
        paintRowButton(painter, m_iconButton, b);
        painter->save();
        const QPalette::ColorGroup group = option.state.testFlag(QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled;
        painter->setPen(option.palette.color(group, QPalette::Text));
        painter->drawText(QRect(r.x() + 35, b.rect.y(), r.width() - 25, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          wText(processed ? 2791 : 2792));
        painter->restore();
        break;
    }
    default:
        QStyledItemDelegate::paint(painter, option, index);
    }
}

QColor YdAlarmEventDelegate::currentRowColour()
{
    return wTheme().accentTheme ? QColor(216, 157, 131, 255) : QColor(152, 183, 196, 255);
}

// The base call fills the option and must run first. The current row's brush is set before
// makeItemTextReadable, so that the option already holds the background its text has to read on.
void YdAlarmEventDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The current alarm's row is drawn light: its texts (the links among
    // them) must read on it, as the others on the view.
    if (index.data(kAlarmIdRole).toULongLong() == m_current)
        option->backgroundBrush = currentRowColour();
    makeItemTextReadable(option);
}

bool YdAlarmEventDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // The base class is not called, so its own check box handling is off and a cell reacts once,
    // on the press and not on the release.
    if (!index.isValid() || event->type() != QEvent::MouseButtonPress)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || !option.rect.contains(me->pos()))
        return false;
    switch (index.column()) {
    case EvCheck:
        // 2 is Qt::Checked: a checked cell goes to 0, while 0 or the partial value 1 goes to 2.
        model->setData(index, index.data(Qt::CheckStateRole).toInt() == 2 ? 0 : 2, Qt::CheckStateRole);
        return true;
    // The request is sent, yet the press is reported as unhandled.
    case EvPicture:
        emit openPicReq(index.data(Qt::UserRole + 1).toString());
        return false;
    case EvVideo:
        emit openVideoReq(index.data(Qt::UserRole + 2).toString());
        return false;
    default:
        return false;
    }
}

AlarmListDialogModel::AlarmListDialogModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // The number of headers is also the column count, so adding one here adds a column, and data
    // returns no text for it until it gets a case.
    m_headers << wText(154) << wText(12) << wText(10) << wText(11) << wText(107) << QStringLiteral(" ") << wText(2296);
}

void AlarmListDialogModel::setRows(const QList<AlarmListRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QModelIndex AlarmListDialogModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

int AlarmListDialogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int AlarmListDialogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant AlarmListDialogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    if (index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const AlarmListRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return index.row() + 1;
        case 1: return row.kind;
        case 2: return row.deviceName;
        case 3: return localizedDateText(row.time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        case 4: return row.detail;
        default: return QVariant();
        }
    }
    // Only rows with a mute state give a value here; for others it is empty, even though flags
    // still marks the cell as checkable.
    if (role == Qt::CheckStateRole && index.column() == CheckColumn && row.muteState)
        return *row.muteState;
    return QVariant();
}

QVariant AlarmListDialogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags AlarmListDialogModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    if (index.column() == CheckColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool AlarmListDialogModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    // The row is const, yet this writes: only the pointer is protected, not the state it leads to.
    const AlarmListRow &row = m_rows.at(index.row());
    if (row.muteState)
        *row.muteState = value.toInt();
    // Rows of the same device share its state: the whole check column is
    // announced, so that every row of the device shows the change at once.
    emit dataChanged(this->index(0, CheckColumn), this->index(m_rows.size() - 1, CheckColumn));
    // Summary for the header: 0 when no row is muted, 2 when all are, 1 in between. With 5 rows
    // and 2 muted it is 1. Rows without a state count in the total but not as muted.
    int muted = 0;
    for (const AlarmListRow &r : qAsConst(m_rows))
        if (r.muteState && *r.muteState != 0)
            ++muted;
    emit checkStateToHeaderView(muted == 0 ? 0 : muted == m_rows.size() ? 2 : 1);
    return true;
}

// Writes one state to all rows that have one. checkStateToHeaderView isn't emitted, so a header
// that sent the state gets no echo.
void AlarmListDialogModel::onCheckStateChange(int state)
{
    beginResetModel();
    for (AlarmListRow &r : m_rows)
        if (r.muteState)
            *r.muteState = state;
    endResetModel();
}

// The base class gets the same role and column that the model's data and setData work with, so the
// two must change together.
AlarmListDialogDelegate::AlarmListDialogDelegate(QObject *parent)
    : YdRowCheckDelegate(Qt::CheckStateRole, parent, AlarmListDialogModel::CheckColumn)
{
}

void AlarmListDialogDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    paintWithoutFocus(this, painter, option, index);
}

bool AlarmListDialogDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    // Disabled cells are left alone before the cursor or the check is touched.
    if (!index.isValid() || !model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    hovercursor::hideHand();
    return toggleRowCheck(event, model, option, index, true);
}
