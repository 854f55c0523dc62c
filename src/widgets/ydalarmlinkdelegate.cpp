/*
 * Draws and edits the cells of a linkage table and lets its header change whole columns. The
 * delegate paints a button, a picture or a check box over the normal cell, opens combo boxes for
 * the switch, schedule and level columns, and writes those values and the check box through the
 * model's EditRole. Row menu choices, AI group clicks and the header's choices leave as signals,
 * so a receiver has to apply them. Delegate and header share the column numbers, the grid pen and
 * the schedule and level lists.
 */
#include "ydalarmlinkdelegate.h"

#include "item_icons.h"
#include "rowbuttonpainter.h"
#include "widgets_env.h"
#include "ydcombobox.h"
#include "ydpopupdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

namespace alarmlink {
namespace {

// The local static is built on first use, so a source can be installed at any point of start-up.
std::function<ScheduleList()> &scheduleSource()
{
    static std::function<ScheduleList()> source;
    return source;
}

struct Level {
    int text;
    int iconKind;
};
// Indexed by level: level 2 gives text 2781 and icon kind 4. The range checks below and the loops
// that fill editor and menu all count on four entries.
constexpr Level kLevels[4] = {{648, 2}, {156, 5}, {2781, 4}, {2780, 0}};

} // namespace

void setScheduleSource(std::function<ScheduleList()> source)
{
    scheduleSource() = std::move(source);
}

ScheduleList schedules()
{
    // Calling an empty std::function throws, hence the test. The source is asked anew each time,
    // so every editor or menu opened shows the schedules of that moment.
    return scheduleSource() ? scheduleSource()() : ScheduleList();
}

QString levelText(int level)
{
    return level >= 0 && level < 4 ? wText(kLevels[level].text) : QString();
}

QIcon levelIcon(int level)
{
    return level >= 0 && level < 4 ? colorIndexIcon(kLevels[level].iconKind) : QIcon();
}

} // namespace alarmlink

using namespace alarmlink;

namespace {

// The style hint delivers the colour as an int holding a QRgb, hence the cast. Width 0 gives a
// cosmetic pen, one pixel wide at any scale. Both classes call this in their constructor only, so
// their pens don't follow a later style change.
QPen gridPenOf(const QTableView *table)
{
    QStyleOptionViewItem opt;
    opt.initFrom(table);
    const int gridHint = table->style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, table);
    return QPen(QColor::fromRgb(static_cast<QRgb>(gridHint)), 0, table->gridStyle(), Qt::SquareCap, Qt::BevelJoin);
}

bool isSwitchColumn(int c)
{
    return c >= FirstSwitchColumn && c <= LastSwitchColumn;
}

void drawDropDown(QPainter *painter, const QRect &r, const QString &icon, QPushButton *widget)
{
    QStyleOptionButton b;
    b.rect = r;
    b.state = QStyle::State_Enabled;
    b.icon = QIcon(wImage(icon));
    b.iconSize = QSize(20, 20);
    paintRowButton(painter, widget, b);
}

} // namespace

YdAlarmLinkDelegate::YdAlarmLinkDelegate(QTableView *table)
    : QStyledItemDelegate(table)
    , m_gridPen(gridPenOf(table))
    , m_table(table)
{
    // The button and the check box have no parent and serve only as the widget argument when
    // painting, so the destructor deletes them. The menu is a child of the table and goes with it.
    m_dropDown = new QPushButton;
    m_dropDown->setStyleSheet(QStringLiteral("background: transparent;"));
    m_checkBox = new QCheckBox;
    m_rowMenu = new ydPopMenuWidget(table);
    m_rowMenu->setObjectName(QStringLiteral("alarmMenu"));
    m_rowMenu->addAction(QStringLiteral("ON"));
    m_rowMenu->addAction(QStringLiteral("OFF"));
    m_rowMenu->setFixedWidth(75);
}

YdAlarmLinkDelegate::~YdAlarmLinkDelegate()
{
    delete m_dropDown;
    delete m_checkBox;
}

// Shared by paint() and editorEvent(), so the picture and the clickable area agree. A cell at x
// 100, 120 wide and 40 high, has right() 219, which puts the button at x 199 and 10 below the top.
QRect YdAlarmLinkDelegate::dropDownRect(const QRect &r)
{
    return QRect(r.right() - 20, r.top() + (r.height() - 20) / 2, 20, 20);
}

QRect YdAlarmLinkDelegate::checkBoxRect(const QRect &r)
{
    return QRect(r.left() + 9, r.top() + (r.height() - 20) / 2, 20, 20);
}

void YdAlarmLinkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base paints first, so that button, picture and check box lie on top of background and
    // text.
    QStyledItemDelegate::paint(painter, option, index);
    const QRect r = option.rect;
    switch (index.column()) {
    case RowMenuColumn:
        drawDropDown(painter, dropDownRect(r), QStringLiteral("login/DownInput"), m_dropDown);
        painter->save();
        painter->setPen(m_gridPen);
        painter->drawLine(r.right() - 20, r.top(), r.right() - 20, r.bottom());
        painter->restore();
        break;
    case AiGroupColumn:
        painter->drawPixmap(QRect(r.left() + (r.width() - 25) / 2, r.top() + (r.height() - 25) / 2, 25, 25),
                            QPixmap(wImage(QStringLiteral("home/Header/SystemTab"))));
        break;
    case CheckColumn: {
        QStyleOptionButton b;
        b.rect = checkBoxRect(r);
        b.state = QStyle::State_Enabled | (index.data(Qt::EditRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &b, painter, m_checkBox);
        break;
    }
    default:
        break;
    }
}

QWidget *YdAlarmLinkDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int c = index.column();
    // With no editor returned, the view doesn't open one for the remaining columns.
    if (!isSwitchColumn(c) && c != ScheduleColumn && c != LevelColumn)
        return nullptr;
    // The viewport is the coordinate system of option.rect, which updateEditorGeometry() applies
    // unchanged.
    auto *combo = new YdXPComboBox(m_table->viewport());
    if (isSwitchColumn(c)) {
        // Item data has the type cellValue() returns for the column: bool here, quint64 for
        // schedules, int for levels. setEditorData() searches for it and setModelData() writes it
        // back.
        combo->addItem(QIcon(), QStringLiteral("ON"), true);
        combo->addItem(QIcon(), QStringLiteral("OFF"), false);
    } else if (c == ScheduleColumn) {
        for (const auto &s : schedules())
            combo->addItem(QIcon(), s.first, QVariant::fromValue<quint64>(s.second));
    } else {
        for (int level = 0; level < 4; ++level)
            combo->addItem(QIcon(), levelText(level), level);
        for (int level = 0; level < 4; ++level)
            combo->setItemIcon(level, levelIcon(level));
    }
    return combo;
}

namespace {

QVariant cellValue(int column, const QVariant &v)
{
    if (isSwitchColumn(column))
        return v.toBool();
    if (column == ScheduleColumn)
        return QVariant::fromValue<quint64>(v.toULongLong());
    return v.toInt();
}

} // namespace

void YdAlarmLinkDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QVariant v = cellValue(index.column(), index.data(Qt::EditRole));
    // A value that isn't offered gives index -1 and an empty selection, which setModelData() then
    // skips. A cell holding schedule 7 while only 3 and 5 are offered thus keeps its 7 when the
    // editor closes.
    combo->setCurrentIndex(combo->findData(v, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void YdAlarmLinkDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    model->setData(index, cellValue(index.column(), combo->currentData(Qt::UserRole)), Qt::EditRole);
}

void YdAlarmLinkDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

bool YdAlarmLinkDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const QRect r = option.rect;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            if (!model->flags(index).testFlag(Qt::ItemIsEnabled))
                return false;
            // Recorded for every left release on an enabled cell, before the menu opens, so
            // currentRow() is already right while the menu runs.
            m_currentRow = index.row();
            if (index.column() == RowMenuColumn && dropDownRect(r).contains(me->pos())) {
                // The cell rectangle counts from the viewport but is mapped from the table, so the
                // header height is added: bottom 59 under a 30 pixel header gives y 89. The menu's
                // right edge meets the cell's.
                const QPoint at(r.right() - m_rowMenu->width(), r.bottom() + m_table->horizontalHeader()->height());
                // exec() blocks until the menu closes and returns null when it is dismissed, in
                // which case nothing is emitted.
                if (QAction *chosen = m_rowMenu->exec(m_table->mapToGlobal(at)))
                    emit AlarmChange(m_currentRow, chosen->text() == QLatin1String("ON") ? 1 : 0);
            } else if (index.column() == AiGroupColumn) {
                emit setAIGroupReq(index.data(Qt::EditRole).toULongLong());
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress && index.column() == CheckColumn) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (checkBoxRect(r).contains(me->pos())) {
            // The box toggles on the press, and returning true keeps the base class from handling
            // the same press.
            model->setData(index, !index.data(Qt::EditRole).toBool(), Qt::EditRole);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

YdAlarmHeadView::YdAlarmHeadView(QTableView *table, Qt::Orientation orientation)
    : QHeaderView(orientation, table)
    , m_gridPen(gridPenOf(table))
{
    m_dropDown = new QPushButton;
    m_dropDown->setStyleSheet(QStringLiteral("background: transparent;"));
    m_menu = new ydPopMenuWidget(this);
    m_menu->setObjectName(QStringLiteral("alarmMenu"));
    m_menu->setMinimumWidth(80);
    m_checkBox = new QCheckBox;
    m_checkBox->setObjectName(QStringLiteral("HeadercheckBox"));
    setMinimumSectionSize(100);
    setSortIndicatorShown(true);
    // A header built by hand starts with sections that can't be clicked, unlike the ones
    // QTableView makes itself.
    setSectionsClickable(true);
    connect(m_menu, &QMenu::triggered, this, &YdAlarmHeadView::onMenuTriggered);
}

YdAlarmHeadView::~YdAlarmHeadView()
{
    delete m_dropDown;
    delete m_checkBox;
}

QRect YdAlarmHeadView::dropDownRect(int s) const
{
    // A section at x 300, 120 wide, in a header 40 high gives x 400 and y 10. The separator in
    // paintSection() falls at x 399, just left of the button.
    return QRect(sectionViewportPosition(s) + sectionSize(s) - 20, (height() - 20) / 2, 20, 20);
}

QRect YdAlarmHeadView::checkBoxRect() const
{
    // Measured from the right edge of the level column, so the check column has to stand directly
    // after it.
    return QRect(sectionViewportPosition(LevelColumn) + sectionSize(LevelColumn) + 9, (height() - 20) / 2, 20, 20);
}

bool YdAlarmHeadView::hasDropDown(int s) const
{
    return !(s == 0 || s == 1 || s == 2 || s == AiGroupColumn || s == count() - 1 || s == CheckColumn);
}

void YdAlarmHeadView::paintSection(QPainter *painter, const QRect &rect, int s) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, s);
    painter->restore();
    // The last section leaves here too, so the check box is drawn only while at least one more
    // column follows the check column.
    if (s == 0 || s == 1 || s == 2 || s == AiGroupColumn || s == count() - 1)
        return;
    painter->save();
    if (s == CheckColumn) {
        QStyleOptionButton b;
        b.rect = checkBoxRect();
        b.state = QStyle::State_Enabled;
        // The values match Qt::CheckState: 0 off, 1 partly, 2 on.
        b.state |= m_checkState == 2 ? QStyle::State_On : m_checkState == 1 ? QStyle::State_NoChange : QStyle::State_Off;
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &b, painter, m_checkBox);
    } else {
        drawDropDown(painter, dropDownRect(s), QStringLiteral("login/WhiteDownInput"), m_dropDown);
        painter->setPen(m_gridPen);
        painter->drawLine(rect.right() - 20, rect.top(), rect.right() - 20, rect.bottom());
    }
    painter->restore();
}

void YdAlarmHeadView::mouseReleaseEvent(QMouseEvent *e)
{
    const int s = logicalIndex(visualIndexAt(e->pos().x()));
    if (s == 0 || s == 1) {
        QHeaderView::mouseReleaseEvent(e);
        return;
    }
    if (e->button() == Qt::LeftButton && dropDownRect(s).contains(e->pos())) {
        // The menu is shown without blocking, so the column is kept for onMenuTriggered(), which
        // runs later.
        m_menuColumn = s;
        bool filled = true;
        if (isSwitchColumn(s)) {
            m_menu->clear();
            m_menu->addAction(QStringLiteral("ON"));
            m_menu->addAction(QStringLiteral("OFF"));
        } else if (s == ScheduleColumn) {
            m_menu->clear();
            for (const auto &sch : schedules())
                m_menu->addAction(sch.first)->setData(QVariant::fromValue<quint64>(sch.second));
        } else if (s == LevelColumn) {
            m_menu->clear();
            for (int level = 0; level < 4; ++level)
                m_menu->addAction(levelIcon(level), levelText(level))->setData(level);
        } else {
            filled = false;
        }
        if (filled) {
            m_menu->show();
            // The menu's right edge is set to the left edge of the next section.
            m_menu->move(mapToGlobal(QPoint(sectionViewportPosition(s + 1) - m_menu->width(), 30)));
        }
    }
    if (s == CheckColumn && checkBoxRect().contains(e->pos())) {
        // A click turns off only a full check; from off or partly checked it goes to 2.
        m_checkState = m_checkState == 2 ? 0 : 2;
        updateSection(CheckColumn);
        emit checkStateChange(m_checkState);
    }
}

// The number sent depends on the column: 1 or 0 for a switch, the identifier for a schedule, 0 to
// 3 for a level. Switches are told apart by the action text, which must stay the literal used when
// the menu is filled.
void YdAlarmHeadView::onMenuTriggered(QAction *action)
{
    if (isSwitchColumn(m_menuColumn))
        emit AlarmChange(m_menuColumn, action->text() == QLatin1String("ON") ? 1 : 0);
    else if (m_menuColumn == ScheduleColumn)
        emit AlarmChange(m_menuColumn, action->data().toULongLong());
    else if (m_menuColumn == LevelColumn)
        emit AlarmChange(m_menuColumn, quint64(action->data().toInt()));
}

// Stores and repaints without emitting checkStateChange(), so a state reported by the table isn't
// sent back to it.
void YdAlarmHeadView::onCheckStateChangeToTable(int state)
{
    m_checkState = state;
    updateSection(CheckColumn);
}
