/*
 * Paints and edits the cells of three settings tables and reports what the user does there. In the
 * preset table editorEvent records the last mouse position and a hover state, and paint draws the
 * row buttons from these two, so the state is kept per delegate and not per row. Finished edits go
 * to the model in setModelData, and the preset delegate then signals the change with the row's
 * name and time. The tour delegate offers allowed values as combo box entries, and the hot-key
 * delegate passes its editor's request on.
 */
#include "presetcruisedelegate.h"

#include "hovercursor.h"
#include "rowbuttonpainter.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "ydlineedit.h"

#include <QApplication>
#include <algorithm>
#include <QDebug>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

const int kButton = 20;

// Makes the item with `text` current; without such an item nothing changes
// (the combo box's own text editing never takes a value that is no choice).
void selectText(QComboBox *combo, const QString &text)
{
    const int i = combo->findText(text, Qt::MatchExactly);
    if (i >= 0)
        combo->setCurrentIndex(i);
}
const int kSpacing = 2;

} // namespace

presetCruiseDelegate::presetCruiseDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // This order is the button index that buttonTip and editorEvent use too, so the three must
    // change together.
    const char *pictures[3] = {"preview/preset_call", "preview/preset_add", "preview/preset_delete"};
    for (int i = 0; i < 3; ++i) {
        // Created without a parent, so the destructor has to delete them. They serve paint, which
        // hands them to paintRowButton.
        m_buttons[i] = new SSPushButton;
        m_buttons[i]->setImageStrip(wImage(QLatin1String(pictures[i])), 3, 20, 6, 0);
    }
}

presetCruiseDelegate::~presetCruiseDelegate()
{
    for (SSPushButton *b : m_buttons)
        delete b;
}

QRect presetCruiseDelegate::buttonRect(const QRect &r, int i)
{
    // The three buttons and two gaps, 64 pixels in all, are centred in the cell. In a cell at 0,0
    // of 100x30 they start at x = 18, 40 and 62, with y = 5.
    const int left0 = r.left() + (r.width() - 2 * kSpacing - 3 * kButton) / 2;
    const int top = r.top() + (r.height() - kButton) / 2;
    return QRect(left0 + i * (kSpacing + kButton), top, kButton, kButton);
}

QString presetCruiseDelegate::buttonTip(int i)
{
    static const char *tips[3] = {"GoTo", "Add Preset", "Delete Preset"};
    return i >= 0 && i < 3 ? QLatin1String(tips[i]) : QString();
}

QString presetCruiseDelegate::presetName(const QAbstractItemModel *model, int row)
{
    if (!model || row < 0 || row >= model->rowCount())
        return QString();
    return model->index(row, NameColumn).data(Qt::EditRole).toString();
}

int presetCruiseDelegate::presetTime(const QAbstractItemModel *model, int row)
{
    if (!model || row < 0 || row >= model->rowCount())
        return 15;
    // 15 stands in only for a missing row or value; a stored value that is no number reads as 0.
    const QVariant v = model->index(row, TimeColumn).data(Qt::EditRole);
    return v.isValid() ? v.toInt() : 15;
}

int presetCruiseDelegate::buttonAt(const QRect &cell, const QPoint &pos) const
{
    for (int i = 0; i < 3; ++i)
        if (buttonRect(cell, i).contains(pos))
            return i;
    return -1;
}

QStyle::State presetCruiseDelegate::buttonState(const QRect &cell, int i) const
{
    // The position is in the same coordinates as the cell rectangle, so only the button under the
    // last recorded mouse event can match. State 0 is hovering, 1 is pressed and -1 is neither.
    if (!buttonRect(cell, i).contains(m_lastPos))
        return QStyle::State_None;
    if (m_hoverState == 0)
        return QStyle::State_MouseOver;
    if (m_hoverState == 1)
        return QStyle::State_Sunken;
    return QStyle::State_None;
}

void presetCruiseDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    paintWithoutFocus(this, painter, option, index);
    if (index.column() != ButtonColumn)
        return;
    for (int i = 0; i < 3; ++i) {
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect, i);
        b.iconSize = QSize(kButton, kButton);
        b.state = QStyle::State_Enabled | buttonState(option.rect, i);
        if (b.rect.contains(m_lastPos))
            qDebug() << 71 << "paint" << "button state: " << b.state << "  m_nType: " << m_hoverState;
        paintRowButton(painter, m_buttons[i], b);
    }
}

bool presetCruiseDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (!index.isValid() || !model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    // Done before the column test, so that moving from a button into a gap or another column drops
    // the hand; a move over a button shows it again below.
    hovercursor::hideHand();
    if (index.column() != ButtonColumn)
        return false;
    const QEvent::Type t = event->type();
    // Other events in this column, such as a double click, count as handled and leave the recorded
    // position and state alone.
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return true;
    auto *me = static_cast<QMouseEvent *>(event);
    m_lastPos = me->pos();
    const int row = index.row();
    // Both are read before a signal goes out, so a slot that removes the row still gets its name
    // and time.
    const QString name = presetName(model, row);
    const int time = presetTime(model, row);
    m_hoverState = -1;
    m_eventResult = true;
    const int button = buttonAt(option.rect, me->pos());
    if (t == QEvent::MouseButtonPress) {
        m_eventResult = false; // the view still selects the row
        if (me->button() == Qt::LeftButton && button >= 0)
            m_hoverState = 1;
    } else if (t == QEvent::MouseButtonRelease) {
        // The button under the pointer at release decides the signal; a release in a gap emits
        // nothing. The state is already back at -1, so no button is painted as pressed.
        if (me->button() == Qt::LeftButton) {
            if (button == 0)
                emit callPoint(row, name, time);
            else if (button == 1)
                emit addPoint(row, name, time);
            else if (button == 2)
                emit deletePoint(row, name, time);
        }
    } else if (button >= 0) {
        hovercursor::showHand(option.widget);
        m_hoverState = 0;
        QToolTip::showText(me->globalPos(), buttonTip(button), nullptr, QRect(), 5000);
    } else {
        // The tip is shown without a widget or rectangle to bound it, so moving off the button has
        // to hide it before its five seconds are over.
        QToolTip::hideText();
    }
    return m_eventResult;
}

QWidget *presetCruiseDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // A null editor keeps the remaining columns, the buttons among them, from being edited.
    if (index.column() != NameColumn && index.column() != TimeColumn)
        return nullptr;
    auto *edit = new QLineEdit(parent);
    edit->setFocus(Qt::OtherFocusReason);
    return edit;
}

void presetCruiseDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void presetCruiseDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    // This override is const but the signals are not, hence the cast.
    auto *self = const_cast<presetCruiseDelegate *>(this);
    const int row = index.row();
    if (index.column() == NameColumn) {
        // The model changes before the signal, so a slot that reads the row sees the new name. Old
        // and new text are not compared, so an unchanged name is reported too.
        model->setData(index, edit->text(), Qt::EditRole);
        emit self->renamePoint(row, edit->text(), presetTime(model, row));
    } else if (index.column() == TimeColumn) {
        // A dwell time is a whole number of seconds, at least one: a text
        // that is none ("abc", "-5") leaves the time as it was, rather than
        // sending the camera a dwell of 0 or below.
        bool ok = false;
        const int value = edit->text().trimmed().toInt(&ok, 10);
        if (!ok || value < 1)
            return;
        model->setData(index, value, Qt::EditRole);
        emit self->changeCruiseTime(row, presetName(model, row), value);
    }
}

QStringList rangeEntryTexts(int min, int max, const QString &suffix)
{
    QStringList out;
    // Computed in 64 bits, because min + 3599 can pass the top of int. A range of 1 to 100 gives
    // 100 texts, 0 to 100000 stops at "3599", and a min above max gives an empty list.
    const qint64 last = std::min<qint64>(max, qint64(min) + kMaxRangeEntries - 1);
    for (qint64 n = min; n <= last; ++n)
        out << QString::number(n) + suffix;
    return out;
}

presetTourDelegate::presetTourDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *presetTourDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Columns 0 to 2 hold the preset number, the speed and the interval; other columns get Qt's
    // default editor.
    const int c = index.column();
    if (c < 0 || c > 2)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new YdXPComboBox(parent);
    const int value = index.data(ValueRole).toInt();
    if (c == 0) {
        for (const QJsonObject &p : m_presets)
            combo->addItem(QString::number(p.value(QStringLiteral("no")).toInt()));
        // A point without a preset holds -1 and starts on the default number. If that number is
        // not in the list, the combo box keeps the entry it has.
        selectText(combo, QString::number(value == -1 ? m_default : value));
    } else {
        const QJsonObject &range = c == 1 ? m_speed : m_interval;
        // Without a range from the device the list stays empty, and selectText then finds nothing
        // to select.
        if (!range.isEmpty()) {
            const int lo = range.value(QStringLiteral("min")).toInt();
            const int hi = range.value(QStringLiteral("max")).toInt();
            combo->addItems(rangeEntryTexts(lo, hi));
        }
        selectText(combo, QString::number(value));
    }
    return combo;
}

void presetTourDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || index.column() < 0 || index.column() > 2)
        return QStyledItemDelegate::setEditorData(editor, index);
    int value = index.data(ValueRole).toInt();
    // With three presets, -1 selects the entry "3" if the list has one; otherwise the choice made
    // in createEditor stays.
    if (value == -1)
        value = int(m_presets.size());
    selectText(combo, QString::number(value));
}

void presetTourDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || index.column() < 0 || index.column() > 2)
        return QStyledItemDelegate::setModelData(editor, model, index);
    // Only ValueRole is written, the role both editor functions read. An empty list has no current
    // entry, and its empty text is stored as 0.
    model->setData(index, combo->itemText(combo->currentIndex()).toInt(), ValueRole);
}

void presetTourDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QRect r = option.rect;
    // The height is fixed first because setGeometry keeps within a widget's minimum and maximum
    // size. A row 30 high gives an editor of 26, with two pixels free above and below; the left
    // edge is inset by two and the right edge meets the cell's.
    editor->setFixedHeight(r.height() - 4);
    editor->setGeometry(r.x() + 2, r.y() + 2, r.width() - 2, r.height() - 4);
}

HotkeyItemDelegate::HotkeyItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *HotkeyItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() != 1)
        return nullptr;
    auto *edit = new HotkeyLineEdit(index.row(), parent);
    edit->setFocus(Qt::OtherFocusReason);
    // Signal to signal: the editor's request leaves through the delegate, so receivers need not
    // know the short-lived editor. Qt drops the connection when the editor is destroyed.
    connect(edit, &HotkeyLineEdit::ModifyHot, this, &HotkeyItemDelegate::ModifyHotReq);
    return edit;
}

void HotkeyItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void HotkeyItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The text is stored without a signal from here; ModifyHotReq comes only from the editor's own
    // ModifyHot.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void HotkeyItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
