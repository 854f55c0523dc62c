/*
 * Draws and edits the cells of the port tables and builds their header menus. Most delegates
 * follow one path: createEditor() makes a combo box for a setting column, setEditorData() selects
 * the model's value in it, and setModelData() writes the choice back under a role. The VLAN
 * delegate opens no editor; it paints two buttons from widgets that are never shown and turns
 * mouse events inside their rectangles into signals. The header likewise changes no data itself
 * and only reports the chosen entry.
 */
#include "ydportdelegates.h"

#include "rowbuttonpainter.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"

#include <QApplication>
#include <QDebug>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>

namespace {

// The first title belongs to section 0, which gets no menu; each further title becomes a section
// with one. An unknown mode yields the first title alone, and so no menus.
QStringList portTitles(int mode)
{
    // Indexed by the mode itself. Entry 0 is only a filler, since mode 0 returns before it is
    // read.
    static const int second[5] = {0, 1913, 1941, 2438, 2439};
    if (mode == 0)
        return {wText(1924), wText(1930), wText(1931), wText(1932), wText(1968)};
    if (mode >= 1 && mode <= 4)
        // texts: 1913 1941 2438 2439
        return {wText(1924), wText(second[mode])};
    return {wText(1924)};
}

// Reads the editor's present size, so callers set the size first. An editor 160 wide in a cell 200
// wide starts 20 pixels from the cell's left edge.
void centreIn(QWidget *editor, const QRect &r)
{
    editor->move(r.x() + (r.width() - editor->width()) / 2, r.y() + (r.height() - editor->height()) / 2);
}

} // namespace

// ---- port header ----

YdPortSwControlHeaderView::YdPortSwControlHeaderView(int mode, Qt::Orientation orientation, QWidget *parent)
    : YdMenuHeaderView(portTitles(mode), orientation, parent)
    , m_mode(mode)
{
    // beforeMenu() hides the last action of the first menu, so 1000M has to stay at the end of
    // this list.
    const QStringList speeds = {wText(1943), QStringLiteral("10M"), QStringLiteral("100M"), QStringLiteral("1000M")};
    const QStringList second = {wText(1943)};
    const QStringList onOff = {wText(70), wText(75)};
    const int sections = titles().size();
    for (int s = 1; s < sections; ++s) {
        // In mode 0, section 1 gets the speeds, section 2 its single entry and sections 3 and 4
        // the on/off pair. The other modes use the on/off pair throughout.
        const QStringList &entries = mode == 0 ? (s == 1 ? speeds : s == 2 ? second : onOff) : onOff;
        auto *menu = new QMenu(this);
        QMap<QAction *, QString> map;
        // Menus count from 0 and sections from 1. The lambda takes m by value, so each action
        // keeps the number of its own menu.
        const int m = s - 1;
        for (const QString &entry : entries) {
            auto *a = new QAction(entry, this);
            menu->addAction(a);
            map.insert(a, entry);
            connect(a, &QAction::triggered, this, [this, m, a] { SelAction(m, a); });
        }
        m_menus.append(menu);
        m_actions.append(map);
        addMenu(s, menu);
    }
}

void YdPortSwControlHeaderView::setGigabitHidden(bool hidden)
{
    // Works one way: once hidden, a later call with false does not bring the entry back, so the
    // order of calls over several ports does not matter.
    if (hidden)
        m_gigabitHidden = true;
}

void YdPortSwControlHeaderView::beforeMenu(int section)
{
    // The flag is applied on each call, not in the constructor, because setGigabitHidden() can
    // only be called after the menus exist.
    if (m_mode == 0 && section == 1 && !m_menus.isEmpty())
        m_menus.first()->actions().last()->setVisible(!m_gigabitHidden);
}

void YdPortSwControlHeaderView::SelAction(int menu, QAction *action)
{
    // The method is public, so the menu number is checked. The action is not: it must not be null,
    // as its text is read below.
    if (menu < 0 || menu >= m_actions.size())
        return;
    for (QAction *a : m_actions.at(menu).keys())
        a->setChecked(a == action);
    // Goes back from menu to section number: menu 0 reports column 1. Receivers get the entry's
    // displayed text, not its position.
    emit ChangeSwStateSig(menu + 1, action->text());
    qDebug() << "YdPortSwControlHeaderView::SelAction" << 96 << "CurColumn:" << menu + 1 << "actionStr:" << action->text();
}

// ---- PoE and long-distance cells ----

ydPOEorLongConfigDelegate::ydPOEorLongConfigDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ydPOEorLongConfigDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
}

QWidget *ydPOEorLongConfigDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Without an editor the view opens nothing, so the other columns stay read-only.
    if (index.column() != 1)
        return nullptr;
    auto *combo = new YdXPComboBox(parent);
    combo->setFixedHeight(20);
    // The entries come from the index, so each row can offer its own list.
    combo->addItems(index.data(EntriesRole).toStringList());
    return combo;
}

void ydPOEorLongConfigDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A missing IndexRole converts to 0 and selects the first entry.
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && index.column() == 1)
        combo->setCurrentIndex(index.data(IndexRole).toInt());
}

void ydPOEorLongConfigDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && index.column() == 1)
        model->setData(index, combo->currentIndex(), IndexRole);
}

void ydPOEorLongConfigDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                     const QModelIndex &index) const
{
    if (index.column() != 1)
        return;
    const QRect r = option.rect;
    editor->setFixedSize(200, r.height() - 4);
    // Half of the fixed width of 200 is taken from the cell's middle: a cell 300 wide at x = 0
    // puts the editor at x = 50.
    editor->move(r.x() + r.width() / 2 - 100, r.y() + (r.height() - editor->height()) / 2);
}

// ---- port attribute cells ----

ydPropertyConfigDelegate::ydPropertyConfigDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ydPropertyConfigDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
}

QWidget *ydPropertyConfigDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The same column range is tested in all four editor methods; widening it means changing each
    // of them.
    if (index.column() < 1 || index.column() > 4)
        return nullptr;
    auto *combo = new YdXPComboBox(parent);
    combo->setFixedHeight(35);
    // Rows may move or vanish while the editor is open, so the lambda holds a persistent index; a
    // plain one would go stale.
    const QPersistentModelIndex edited(index);
    connect(combo, &QComboBox::currentTextChanged, this, [this, combo, edited] {
        // Reports a changed choice at once, ahead of setModelData(). The cast is needed because
        // createEditor() is const and the signal is not.
        emit const_cast<ydPropertyConfigDelegate *>(this)->changeSetdata(edited, combo->currentIndex());
    });
    // Filling an empty combo box makes its first entry current, which would otherwise be signalled
    // as a change.
    const QSignalBlocker block(combo);
    combo->addItems(index.data(EntriesRole).toStringList());
    return combo;
}

void ydPropertyConfigDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || index.column() < 1 || index.column() > 4)
        return;
    // Loading the model's value is not a choice by the operator, so changeSetdata must stay quiet
    // here.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index.data(IndexRole).toInt());
}

void ydPropertyConfigDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || index.column() < 1 || index.column() > 4)
        return;
    model->setData(index, combo->currentIndex(), IndexRole);
    qDebug() << "ydPropertyConfigDelegate::setModelData" << 40 << "ydPropertyConfigDelegate nrow:" << index.row()
             << "column" << index.column() << index;
}

void ydPropertyConfigDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    if (index.column() < 1 || index.column() > 4)
        return;
    // Replaces the height set in createEditor(). A row 40 high gives an editor 36 high, which
    // centreIn() then places 2 pixels below the top.
    editor->setFixedSize(option.rect.width(), option.rect.height() - 4);
    centreIn(editor, option.rect);
}

// ---- VLAN table ----

ydRemoteVlanDelegate::ydRemoteVlanDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // Neither button has a parent, so the destructor has to delete them.
    m_edit = new SSPushButton;
    m_edit->setImageStrip(wImage(QStringLiteral("Equipmentmanagement/Edit")), 3, 20, 6, 0);
    m_delete = new SSPushButton;
    m_delete->setImageStrip(wImage(QStringLiteral("Equipmentmanagement/delete")), 3, 20, 6, 0);
}

ydRemoteVlanDelegate::~ydRemoteVlanDelegate()
{
    delete m_edit;
    delete m_delete;
}

QRect ydRemoteVlanDelegate::buttonRect(const QRect &r, int i)
{
    // Two buttons of 25 and a gap of 5 take 55 pixels. In a cell 155 wide at x = 0 they start at
    // 50 and 80. Painting and hit testing both use this, so a click lands on what is drawn.
    return QRect(r.x() + (r.width() - 2 * 25 - 5) / 2 + i * (5 + 25), r.y() + (r.height() - 25) / 2, 25, 25);
}

void ydRemoteVlanDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
    // Row 0 carries no buttons; editorEvent() has the same test and must stay in step.
    if (index.column() != ButtonColumn || index.row() <= 0)
        return;
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect, i);
        b.state = QStyle::State_Enabled;
        // One position and one press state serve the whole table, so only the button under the
        // last mouse position is drawn as hovered or pressed.
        if (b.rect.contains(m_lastPos)) {
            if (m_pressState == 0)
                b.state |= QStyle::State_MouseOver;
            else if (m_pressState == 1)
                b.state |= QStyle::State_Sunken;
        }
        // The button's own style draws its picture strip, also where the
        // program has no style sheet of its own.
        SSPushButton *button = i == 0 ? m_edit : m_delete;
        paintRowButton(painter, button, b);
    }
}

bool ydRemoteVlanDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (!index.isValid() || !model->flags(index).testFlag(Qt::ItemIsEnabled) || index.column() != ButtonColumn
        || index.row() <= 0)
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    // Stored before the hit test, so a move off the buttons but still in the cell ends the
    // highlight at the next paint.
    m_lastPos = me->pos();
    for (int i = 0; i < 2; ++i) {
        if (!buttonRect(option.rect, i).contains(me->pos()))
            continue;
        if (t == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            m_pressState = 1;
        } else if (t == QEvent::MouseMove) {
            m_pressState = 0;
        } else if (t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
            // Nothing reads index after either signal is sent, since a receiver may change the
            // model and leave it stale.
            if (i == 0) {
                emit ModifyInfo(index.row());
            } else {
                emit deleteInfo(index.row());
                break;
            }
        }
    }
    // Even a hit returns false, so the view still does its own handling of the event, such as
    // selecting the row.
    return false;
}

// ---- port PVID ----

ydRemoteVlanPortDelegate::ydRemoteVlanPortDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ydRemoteVlanPortDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (index.isValid())
        QStyledItemDelegate::initStyleOption(option, index);
}

void ydRemoteVlanPortDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
}

QWidget *ydRemoteVlanPortDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() != 1)
        return nullptr;
    auto *combo = new ydBaseComboBox(parent);
    combo->setView(new QListView(combo));
    for (int v : m_values)
        combo->addItem(QIcon(), QString::number(v), QVariant());
    combo->setFocus(Qt::OtherFocusReason);
    combo->setAttribute(Qt::WA_MouseTracking, false);
    combo->setFixedSize(160, 30);
    return combo;
}

void ydRemoteVlanPortDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !index.isValid() || index.column() != 1)
        return;
    // createEditor() has already added entries; without clearing, each value would be listed
    // twice.
    combo->clear();
    for (int v : m_values)
        combo->addItem(QIcon(), QString::number(v), QVariant());
    // Only a listed value becomes current. A port whose value is no longer
    // listed (its VLAN just deleted, the list not read yet) shows it as a
    // hint with nothing chosen: leaving the editor then keeps it, instead of
    // writing the first entry (or an empty text, port 0) the operator never
    // chose.
    const QString value = index.data(ValueRole).toString();
    // With 1, 10 and 20 listed, "20" gives 2 and "30" gives -1, which selects nothing and lets the
    // placeholder show.
    const int i = combo->findText(value, Qt::MatchExactly);
    combo->setPlaceholderText(value);
    combo->setCurrentIndex(i);
}

void ydRemoteVlanPortDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // Index -1 means nothing was chosen, and the model keeps its value. The text is written, not
    // the position, because positions shift when the list changes.
    if (combo && index.isValid() && index.column() == 1 && combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), ValueRole);
}

void ydRemoteVlanPortDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    // In a row without height the reduced height would be negative.
    if (!index.isValid() || index.column() != 1 || option.rect.height() <= 0)
        return;
    editor->setFixedHeight(option.rect.height() - 4);
    centreIn(editor, option.rect);
}
