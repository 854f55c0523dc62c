#include "ydswitchdelegates.h"

#include "hovercursor.h"
#include "rowbuttonpainter.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "ydalarmconfigbtn.h"
#include "ydcheckdelegates.h"
#include "ydlineedit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPushButton>

namespace {

QRect switchGeometry(const QRect &r)
{
    return QRect(r.left() + (r.width() - 47) / 2, r.top() + (r.height() - 16) / 2, 47, 16);
}

} // namespace

YdSwitchCellDelegate::YdSwitchCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

YdAlarmConfigBtn *YdSwitchCellDelegate::makeSwitch(QWidget *parent, const QModelIndex &index) const
{
    auto *btn = new YdAlarmConfigBtn(parent);
    btn->row = index.row();
    m_switches.append(btn);
    m_cells.insert(btn, index);
    // A switch the view destroys (editor closed, model reset) leaves the list.
    connect(btn, &QObject::destroyed, this, [this, btn] {
        m_switches.removeOne(btn);
        m_cells.remove(btn);
    });
    connect(btn, &YdAlarmConfigBtn::statusChange, this, &YdSwitchCellDelegate::setModelDateslot);
    return btn;
}

void YdSwitchCellDelegate::writeBack(YdAlarmConfigBtn *btn)
{
    const QPersistentModelIndex cell = m_cells.value(btn);
    if (!cell.isValid() || m_syncing)
        return;
    const QVariant value = switchValue(btn->getStatus());
    if (cell.data(switchRole()) == value)
        return;
    m_syncing = true;
    const_cast<QAbstractItemModel *>(cell.model())->setData(cell, value, switchRole());
    m_syncing = false;
}

void YdSwitchCellDelegate::setModelDateslot(bool)
{
    auto *btn = qobject_cast<YdAlarmConfigBtn *>(sender());
    if (!btn)
        return;
    emit setModelDatesig(btn);
    writeBack(btn);
    afterChange(btn);
}

void YdSwitchCellDelegate::setAutoSelectmodel(bool check)
{
    for (YdAlarmConfigBtn *btn : qAsConst(m_switches))
        btn->setDisabled(check);
}

// ---- arming table ----

ydArmingDelegate::ydArmingDelegate(QObject *parent)
    : YdSwitchCellDelegate(parent)
{
}

void ydArmingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget *ydArmingDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != SwitchColumn)
        return QStyledItemDelegate::createEditor(parent, option, index);
    return makeSwitch(parent, index);
}

void ydArmingDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *btn = qobject_cast<YdAlarmConfigBtn *>(editor);
    if (index.column() != SwitchColumn || !btn)
        return QStyledItemDelegate::setEditorData(editor, index);
    const QSignalBlocker block(btn);
    btn->setStatus(index.data(SwitchRole).toInt() != 0);
}

void ydArmingDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *btn = qobject_cast<YdAlarmConfigBtn *>(editor);
    if (index.column() != SwitchColumn || !btn)
        return QStyledItemDelegate::setModelData(editor, model, index);
    model->setData(index, btn->getStatus() ? 1 : 0, SwitchRole);
}

void ydArmingDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() == SwitchColumn)
        editor->setGeometry(switchGeometry(option.rect));
}

// ---- face configuration table ----

ydFaceConfigurationDelegate::ydFaceConfigurationDelegate(QObject *parent)
    : YdSwitchCellDelegate(parent)
{
}

void ydFaceConfigurationDelegate::setGroupKeys(const QList<QJsonObject> &channels)
{
    const QList<YdAlarmConfigBtn *> list = switches();
    for (int i = 0; i < list.size() && i < channels.size(); ++i)
        list.at(i)->groupKey = channels.at(i).value(QStringLiteral("face_recognition")).toVariant().toString();
}

QWidget *ydFaceConfigurationDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() != SwitchColumn)
        return nullptr;
    return makeSwitch(parent, index);
}

void ydFaceConfigurationDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *btn = qobject_cast<YdAlarmConfigBtn *>(editor);
    if (index.column() != SwitchColumn || !btn)
        return;
    if (syncing()) { // our own write coming back: the switch shows it already
        const QSignalBlocker block(btn);
        btn->setStatus(index.data(SwitchRole).toBool());
        return;
    }
    btn->setStatus(index.data(SwitchRole).toBool());
}

void ydFaceConfigurationDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *btn = qobject_cast<YdAlarmConfigBtn *>(editor);
    if (index.column() == SwitchColumn && btn)
        model->setData(index, btn->getStatus(), SwitchRole);
}

void ydFaceConfigurationDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                       const QModelIndex &index) const
{
    if (index.column() == SwitchColumn)
        editor->setGeometry(switchGeometry(option.rect));
}

void ydFaceConfigurationDelegate::afterChange(YdAlarmConfigBtn *sender)
{
    if (sender->firstChangePending) {
        sender->firstChangePending = false;
        return;
    }
    if (!sender->getStatus())
        return;
    // One recognition model at a time: its channels on, every other off.
    const QList<YdAlarmConfigBtn *> list = switches();
    for (YdAlarmConfigBtn *btn : list) {
        if (btn->groupKey == sender->groupKey) {
            {
                const QSignalBlocker block(btn);
                btn->setStatus(true);
            }
            writeBack(btn);
        } else {
            btn->setStatus(false); // reports and writes itself back
        }
        emit setModelDatesig(btn);
    }
}

// ---- face and plate groups ----

YdFaceGroupsDelegate::YdFaceGroupsDelegate(QObject *parent)
    : YdSwitchCellDelegate(parent)
{
    m_lamp = new QPushButton;
    m_lamp->setStyleSheet(QStringLiteral("background: green;"));
    m_delete = new SSPushButton;
    m_delete->setImageStrip(wImage(QStringLiteral("Equipmentmanagement/delete")), 3, 20, 6, 0);
    m_edit = new SSPushButton;
    m_edit->setImageStrip(wImage(QStringLiteral("Equipmentmanagement/Edit")), 3, 20, 6, 0);
}

YdFaceGroupsDelegate::~YdFaceGroupsDelegate()
{
    delete m_lamp;
    delete m_delete;
    delete m_edit;
}

QRect YdFaceGroupsDelegate::buttonRect(const QRect &r)
{
    return QRect(r.left() + (r.width() - 25) / 2, r.top() + (r.height() - 25) / 2, 25, 25);
}

QString YdFaceGroupsDelegate::lampStyle() const
{
    return m_lamp->styleSheet();
}

void YdFaceGroupsDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyledItemDelegate::initStyleOption(option, index);
}

void YdFaceGroupsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    paintWithoutFocus(this, painter, option, index);
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.iconSize = QSize(25, 25);
    switch (index.column()) {
    case LampColumn: {
        static const char *sheets[3] = {"background: green;", "background: red;", "background: black;"};
        const int lamp = index.data(LampRole).toInt();
        if (lamp >= 0 && lamp <= 2) {
            b.state = QStyle::State_Enabled;
            m_lamp->setStyleSheet(QLatin1String(sheets[lamp]));
        }
        paintRowButton(painter, m_lamp, b);
        break;
    }
    case DeleteColumn:
    case EditColumn: {
        if (index.column() == DeleteColumn && index.data(DeletableRole).toInt() == 0)
            break;
        if (index.column() == EditColumn && index.data(EditHiddenRole).toInt() == 2)
            break;
        b.state = QStyle::State_Enabled;
        if (b.rect.contains(m_lastPos)) {
            if (m_hoverState == 0)
                b.state |= QStyle::State_MouseOver;
            else if (m_hoverState == 1)
                b.state |= QStyle::State_Sunken;
        }
        paintRowButton(painter, index.column() == DeleteColumn ? m_delete : m_edit, b);
        break;
    }
    default:
        break;
    }
}

bool YdFaceGroupsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (!index.isValid() || !model->flags(index).testFlag(Qt::ItemIsEnabled))
        return false;
    hovercursor::hideHand();
    const QEvent::Type t = event->type();
    const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseMove
                       || t == QEvent::MouseButtonDblClick;
    const QRect button = buttonRect(option.rect);
    if (index.column() == LampColumn) {
        m_hoverState = -1;
        if (!mouse)
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        m_lastPos = me->pos();
        if (index.data(DeletableRole).toInt() != 0 && t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton
            && button.contains(me->pos()))
            model->setData(index, index.data(LampRole).toInt() == 0 ? 1 : 0, LampRole);
        return false;
    }
    if (index.column() == DeleteColumn || index.column() == EditColumn) {
        if (index.column() == DeleteColumn && index.data(DeletableRole).toInt() == 0)
            return false;
        if (index.column() == EditColumn && index.data(EditHiddenRole).toInt() == 2)
            return false;
        m_hoverState = -1;
        m_eventResult = true;
        if (!mouse)
            return m_eventResult;
        auto *me = static_cast<QMouseEvent *>(event);
        m_lastPos = me->pos();
        const bool inside = button.contains(me->pos());
        if (t == QEvent::MouseButtonPress) {
            m_eventResult = false;
            if (me->button() == Qt::LeftButton && inside)
                m_hoverState = 1;
        } else if (t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && inside) {
            const int id = index.data(GroupIdRole).toInt();
            if (index.column() == DeleteColumn)
                emit DeleteGroupFace(id);
            else
                emit EditFGroupFace(id, index.data(Qt::EditRole).toString());
        } else if (t == QEvent::MouseMove && inside) {
            hovercursor::showHand(option.widget);
            m_hoverState = 0;
        }
        return m_eventResult;
    }
    return false;
}

QWidget *YdFaceGroupsDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() == NameColumn) {
        auto *edit = new ydClearLineEdit(parent);
        edit->setFocus(Qt::OtherFocusReason);
        return edit;
    }
    if (index.column() == SwitchColumn) {
        YdAlarmConfigBtn *btn = makeSwitch(parent, index);
        btn->groupId = index.data(GroupIdRole).toInt();
        return btn;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void YdFaceGroupsDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    if (index.column() == NameColumn) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(index.data(Qt::EditRole).toString());
    } else if (index.column() == SwitchColumn) {
        if (auto *btn = qobject_cast<YdAlarmConfigBtn *>(editor)) {
            if (syncing()) {
                const QSignalBlocker block(btn);
                btn->setStatus(index.data(SwitchRole).toInt() != 0);
            } else {
                btn->setStatus(index.data(SwitchRole).toInt() != 0);
            }
        }
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void YdFaceGroupsDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    if (index.column() == NameColumn) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            model->setData(index, edit->text(), Qt::EditRole);
    } else if (index.column() == SwitchColumn) {
        if (auto *btn = qobject_cast<YdAlarmConfigBtn *>(editor))
            model->setData(index, btn->getStatus(), SwitchRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void YdFaceGroupsDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    if (index.column() == NameColumn)
        editor->setGeometry(option.rect);
    else if (index.column() == SwitchColumn)
        editor->setGeometry(buttonRect(option.rect));
}
