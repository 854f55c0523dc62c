/*
 * Draws picture buttons into table cells and turns mouse events on them into signals that carry a
 * row or a name. No real button sits in a cell: editorEvent tests the mouse against a rectangle
 * computed from the cell, stores the position and a press state, and paint draws a shared button
 * from those two. In the table delegates toggleRowCheck is offered the event first, and the button
 * column sees it only if that returns false. The list delegate keeps a selected and a hovered row,
 * and asks by signal for repaints and for opening or closing an editor.
 */
#include "ydattendancedelegates.h"

#include "hovercursor.h"
#include "rowbuttonpainter.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "ydcheckdelegates.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Integer division puts an odd leftover pixel on the right and bottom: a 25 by 25 button in a 100
// by 30 cell starts at offset 37, 2 and leaves 38 and 3 behind it.
QRect centred(const QRect &r, int w, int h)
{
    return QRect(r.x() + (r.width() - w) / 2, r.y() + (r.height() - h) / 2, w, h);
}

} // namespace

// ---- holidays ----

YdHolidaySetupDelegate::YdHolidaySetupDelegate(QObject *parent)
    : YdRowCheckDelegate(Qt::UserRole + 1, parent)
    , m_edit(makeButton("Equipmentmanagement/Edit"))
{
}

YdHolidaySetupDelegate::~YdHolidaySetupDelegate()
{
    delete m_edit;
}

QRect YdHolidaySetupDelegate::buttonRect(const QRect &cell)
{
    return centred(cell, 25, 25);
}

void YdHolidaySetupDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
    if (index.column() == EditColumn) {
        const QRect r = buttonRect(option.rect);
        // The press state is one value for the whole table. Testing the last mouse position
        // against this cell's rectangle is what ties it to a single row.
        drawButton(painter, r, m_edit, m_pressState, r.contains(m_lastPos));
    }
}

bool YdHolidaySetupDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    if (!index.isValid() || !model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    // Taken back on every event and shown again below only for a move over the button, so the hand
    // does not linger when the pointer moves on to another cell.
    hovercursor::hideHand();
    if (toggleRowCheck(event, model, option, index, true))
        return true;
    if (index.column() != EditColumn || !isMouseEvent(event))
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    m_lastPos = me->pos();
    m_pressState = -1;
    const bool inside = buttonRect(option.rect).contains(me->pos());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton && inside)
            m_pressState = 1;
        // A press is reported as not handled even on the button, while moves and releases in this
        // column are reported as handled.
        return false;
    case QEvent::MouseMove:
        if (inside) {
            hovercursor::showHand(option.widget);
            m_pressState = 0;
        }
        return true;
    case QEvent::MouseButtonRelease:
        // The release position alone decides; where the press happened is not remembered. The
        // holiday is identified by the display text of column 1 in the same row.
        if (me->button() == Qt::LeftButton && inside)
            emit modifyHoliday(model->index(index.row(), 1).data(Qt::DisplayRole).toString());
        return true;
    default:
        return false;
    }
}

// ---- leave types ----

ydLeaveTypeDelegate::ydLeaveTypeDelegate(QObject *parent)
    : YdRowCheckDelegate(Qt::UserRole + 1024, parent)
    , m_edit(makeButton("Equipmentmanagement/Edit"))
{
}

ydLeaveTypeDelegate::~ydLeaveTypeDelegate()
{
    delete m_edit;
}

QRect ydLeaveTypeDelegate::buttonRect(const QRect &r)
{
    // The formula lays out count buttons of 20 pixels with gaps of 3 as one centred group. With
    // one button the gap term is zero, so a cell 100 wide puts it at offset 40.
    const int count = 1;
    return QRect(r.x() + (r.width() - (count - 1) * 3 - count * 20) / 2, r.y() + (r.height() - 20) / 2, 20, 20);
}

void ydLeaveTypeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
    if (index.column() == EditColumn) {
        const QRect r = buttonRect(option.rect);
        drawButton(painter, r, m_edit, m_pressState, r.contains(m_lastPos));
    }
}

bool ydLeaveTypeDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    // Runs before the check box and column tests, so a left click in any column asks for the open
    // editor to be closed. The stored pair is not reset afterwards: the signal comes again on
    // later presses and releases, and its receiver has to accept a close request for an editor
    // that is already gone.
    if (isMouseEvent(event) && event->type() != QEvent::MouseMove
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_editRow >= 0)
        emit closeTypeEditor(m_editRow, m_editColumn);
    hovercursor::hideHand();
    if (toggleRowCheck(event, model, option, index, true))
        return true;
    if (index.column() != EditColumn || !isMouseEvent(event))
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    m_lastPos = me->pos();
    m_pressState = -1;
    m_handled = true;
    const bool inside = buttonRect(option.rect).contains(me->pos());
    if (event->type() == QEvent::MouseButtonPress) {
        // Only a press is passed on as not handled; the other mouse events in this column return
        // true.
        m_handled = false;
        if (me->button() == Qt::LeftButton && inside)
            m_pressState = 1;
    } else if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && inside) {
        m_editRow = index.row();
        // The button edits the cell to its left: EditColumn 2 minus 1 is NameColumn. On a release
        // the close signal above has already gone out for the previous pair, so the old editor is
        // dealt with before the new one is requested.
        m_editColumn = index.column() - 1;
        emit Modifyitemindex(m_editRow, m_editColumn);
    } else if (event->type() == QEvent::MouseMove && inside) {
        m_pressState = 0;
    }
    return m_handled;
}

void ydLeaveTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // The name is read through DisplayRole and written back through the same role in setModelData,
    // where the base class would use EditRole. Other columns keep the base behaviour.
    if (edit && index.column() == NameColumn)
        edit->setText(index.data(Qt::DisplayRole).toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void ydLeaveTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (edit && index.column() == NameColumn)
        model->setData(index, edit->text(), Qt::DisplayRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- leave-type list ----

ydLeaveTypeListWidgetDelegate::ydLeaveTypeListWidgetDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_edit(new SSPushButton)
{
    m_edit->setImageStrip(wImage(QStringLiteral("Equipmentmanagement/Edit")), 3, 20, 6, 0);
}

ydLeaveTypeListWidgetDelegate::~ydLeaveTypeListWidgetDelegate()
{
    delete m_edit;
}

// Does no range check; a row that matches no index, such as -1, simply highlights nothing. The
// delegate cannot repaint by itself, so the signal has to be connected to something that updates
// the list.
void ydLeaveTypeListWidgetDelegate::setSelectedRow(int row)
{
    m_selected = row;
    emit updateListWidget();
}

QColor ydLeaveTypeListWidgetDelegate::highlightColor()
{
    // The grey look is tested first and wins if the dark flag is set as well.
    const ThemeFlags t = wTheme();
    return t.greyTheme ? QColor(65, 67, 69) : t.darkTheme ? QColor(107, 107, 107) : QColor(227, 228, 230);
}

// Draws the whole row itself without calling the base class, so the view's own selection and focus
// look does not appear; the highlight depends only on the two stored rows.
void ydLeaveTypeListWidgetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect r = option.rect;
    const int row = index.row();
    if (row == m_selected || row == m_hover)
        painter->fillRect(r, highlightColor());
    painter->save();
    painter->setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QPixmap pic(wImage(QStringLiteral("faceID/Holiday")));
    painter->drawPixmap(r.x() + 8, r.y() + (r.height() - pic.height()) / 2, pic);
    const QString text = index.data(NameRole).toString();
    const int th = painter->fontMetrics().boundingRect(text).height();
    // drawText takes a baseline, not a top edge: in a row 30 high with text 12 high it lies 30 - 9
    // = 21 below the row's top.
    painter->drawText(QPoint(r.x() + pic.width() + 13, r.y() + r.height() - (r.height() - th) / 2), text);
    if (row == m_selected) {
        // Has to follow the text, which is drawn with the pen this line switches off. The restore
        // at the end brings pen and brush back for the next row.
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::red));
        painter->drawRect(QRect(r.x(), r.y(), 4, r.height()));
    }
    if (row == m_hover) {
        QStyleOptionButton b;
        b.rect = QRect(r.x() + r.width() - 15, r.y() + 2, 15, r.height() - 5);
        b.state = QStyle::State_Enabled;
        paintRowButton(painter, m_edit, b);
    }
    painter->restore();
}

bool ydLeaveTypeListWidgetDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                                const QModelIndex &index)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseMove && t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *me = static_cast<QMouseEvent *>(event);
    const QRect r = option.rect;
    if (t == QEvent::MouseMove && r.contains(me->pos())) {
        // Emitted for each move inside a row, not only when the row changes.
        m_hover = index.row();
        emit updateListWidget();
    } else if (t == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && r.contains(me->pos())) {
        // A press anywhere in the row selects it and asks for the editor to be closed, the button
        // strip included. The release on the strip then asks for a new editor, so one click on the
        // button closes the old editor before it opens the next.
        m_selected = index.row();
        emit getCurrentIndex(index);
        emit updateListWidget();
        emit closeEditor();
    } else if (t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton
               && QRect(r.x() + r.width() - 15, r.y(), 12, r.height()).contains(me->pos())) {
        m_selected = index.row();
        emit updateListWidget();
        emit openPersistentEditorReq(index.row());
    }
    return true;
}

QWidget *ydLeaveTypeListWidgetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return index.isValid() ? new QLineEdit(parent) : nullptr;
}

// An editor that has been emptied counts as fresh here, so a refresh fills in the stored name
// again.
void ydLeaveTypeListWidgetDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // A refresh keeps what the operator typed.
    if (edit && index.isValid() && edit->text().isEmpty())
        edit->setText(index.data(NameRole).toString());
}

void ydLeaveTypeListWidgetDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && index.isValid())
        model->setData(index, edit->text(), NameRole);
}

void ydLeaveTypeListWidgetDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                         const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const int pw = QPixmap(wImage(QStringLiteral("faceID/Holiday"))).width();
    const QRect r = option.rect;
    // Leaves the icon uncovered and starts 2 pixels left of the painted name. With an icon 20 wide
    // and a row 200 wide the editor begins at 31 and is 169 wide, reaching the row's right edge.
    editor->setGeometry(r.x() + pw + 11, r.y(), r.width() - pw - 11, r.height());
}

// ---- button columns ----

YdButtonColumnDelegate::YdButtonColumnDelegate(int column, QObject *parent)
    : YdRowCheckDelegate(Qt::CheckStateRole, parent)
    , m_column(column)
{
}

YdButtonColumnDelegate::~YdButtonColumnDelegate()
{
    // Buttons handed to addButton belong to the delegate from then on and are freed here.
    qDeleteAll(m_buttons);
}

void YdButtonColumnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    paintWithoutFocus(this, painter, option, index);
    if (!handlesColumn(index.column()))
        return;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QRect r = paintRect(option.rect, i);
        // With hoverEveryRow the current press state is drawn in every row; otherwise only the
        // button under the last mouse position gets it.
        drawButton(painter, r, m_buttons.at(i), m_pressState, hoverEveryRow() || r.contains(m_lastPos));
    }
}

bool YdButtonColumnDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    if (!index.isValid() || !model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    hovercursor::hideHand();
    if (toggleRowCheck(event, model, option, index, false))
        return true;
    if (!handlesColumn(index.column()) || !isMouseEvent(event))
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    m_lastPos = me->pos();
    m_pressState = -1;
    m_handled = true;
    int button = -1;
    // The loop does not stop at a match, so the last button wins where rectangles overlap; -1
    // means no button was hit.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (buttonRect(option.rect, i).contains(me->pos()))
            button = i;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_handled = false;
        if (me->button() == Qt::LeftButton && button >= 0)
            m_pressState = 1;
        break;
    case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton && button >= 0)
            clicked(button, index.row());
        break;
    case QEvent::MouseMove:
        if (button >= 0) {
            m_pressState = 0;
            hovered(button, me->globalPos());
        }
        break;
    default:
        break;
    }
    return m_handled;
}

void YdButtonColumnDelegate::hovered(int, const QPoint &globalPos)
{
    // Follows the hideHand call in editorEvent, so the hand stays only while moves land on a
    // button.
    hovercursor::showHand(QApplication::widgetAt(globalPos));
}

YdPersonnelManagementDelegate::YdPersonnelManagementDelegate(QObject *parent)
    : YdButtonColumnDelegate(8, parent)
{
    addButton(makeButton("Equipmentmanagement/Edit"));
    addButton(makeButton("Equipmentmanagement/Setting"));
    addButton(makeButton("Equipmentmanagement/delete"));
}

QRect YdPersonnelManagementDelegate::buttonRect(const QRect &r, int i) const
{
    // Three buttons of 25 with two gaps of 5 make the 85. In a cell 200 wide they start at offsets
    // 57, 87 and 117.
    return QRect(r.x() + (r.width() - 85) / 2 + i * 30, r.y() + (r.height() - 25) / 2, 25, 25);
}

// The numbers follow the order of the addButton calls in the constructor. The last branch takes
// every other number, so a fourth button would emit deleteInfo unless it gets a branch of its own.
void YdPersonnelManagementDelegate::clicked(int button, int row)
{
    if (button == 0)
        emit ModifyInfo(row);
    else if (button == 1)
        emit RemoteInfo(row);
    else
        emit deleteInfo(row);
}

ydPersonFillCheckDelegate::ydPersonFillCheckDelegate(QObject *parent)
    : YdButtonColumnDelegate(2, parent)
{
    addButton(makeButton("Equipmentmanagement/Edit"));
}

QRect ydPersonFillCheckDelegate::buttonRect(const QRect &r, int) const
{
    return centred(r, 25, 25);
}

// Any mode other than 0 is treated as the calculation table, here and in the methods below.
YdRecordCalculationDelegate::YdRecordCalculationDelegate(int mode, QObject *parent)
    : YdButtonColumnDelegate(mode == 0 ? 5 : 12, parent)
    , m_mode(mode)
{
    addButton(mode == 0 ? makeButton("playback/TagPlay") : makeButton("faceID/attendance_detail", 48));
}

QRect YdRecordCalculationDelegate::buttonRect(const QRect &r, int) const
{
    return centred(r, 25, 25);
}

QRect YdRecordCalculationDelegate::paintRect(const QRect &r, int) const
{
    // For cells at least 55 wide this equals the hit rectangle: width 100 gives 22 + 15 = 37, the
    // same as 75 / 2. In narrower cells the rounding of a negative number can shift it by one
    // pixel.
    return QRect(r.x() + (r.width() - 2 * 25 - 5) / 2 + 3 * 5, r.y() + (r.height() - 25) / 2, 25, 25);
}

void YdRecordCalculationDelegate::clicked(int, int row)
{
    if (m_mode == 0)
        emit playVideo(row);
    else
        emit detailinfo(row);
}

void YdRecordCalculationDelegate::hovered(int, const QPoint &globalPos)
{
    // Replaces the hand cursor of the base class with a tool tip shown for 5000 milliseconds.
    QToolTip::showText(globalPos, m_mode == 0 ? wText(190) : QStringLiteral("details"), nullptr, QRect(), 5000);
}
