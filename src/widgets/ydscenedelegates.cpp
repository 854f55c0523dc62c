/*
 * Paints and edits the cells of two setup tables and draws headers whose menus act on a whole
 * column. The delegates keep no row data: they read and write the model through ActiveRole and
 * ValueRole, and they report clicks and live edits as signals carrying the row. Mouse events reach
 * editorEvent, which records the position and press state that the next paint turns into a hover
 * or pressed look. Spin, time and combo editors signal on each change while open, and setModelData
 * stores the final value. The headers change no model themselves; a menu choice goes out as a
 * signal for its receiver to apply.
 */
#include "ydscenedelegates.h"

#include "hovercursor.h"
#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include <QIcon>

#include "settingreaders.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "ydpopupdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QGuiApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>

namespace {

const char kTimeSheetDark[] =
    "background-color:#282828; color:#dddddd;QTimeEdit::up-button,QTimeEdit::down-button{width: 0px;}";
const char kTimeSheet[] =
    "background-color:#182028; color:#ffffff;QTimeEdit::up-button,QTimeEdit::down-button{width: 0px;}";

void setupSpin(ydsenceSpinBox *spin, const QSize &size)
{
    spin->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    spin->setFixedSize(size);
    spin->setObjectName(QStringLiteral("aiscene"));
    spin->setToolTip(QStringLiteral("Range: 1~65535"));
    spin->setFocus(Qt::OtherFocusReason);
    // QSpinBox starts at 0, so this lifts the value to 1. It happens before the callers connect
    // valueChanged, so the lift is not reported as an edit.
    spin->setRange(1, 65535);
}

} // namespace

// The row is fixed when the editor is created, because valueChanged carries only the number and
// the slot has to learn the row from the sender.
ydsenceSpinBox::ydsenceSpinBox(QWidget *parent, int row)
    : QSpinBox(parent)
    , m_row(row)
{
}

ydTimeEdit::ydTimeEdit(QWidget *parent)
    : QTimeEdit(parent)
{
}

// ---- shared delegate behaviour ----

ydSceneDelegateBase::ydSceneDelegateBase()
{
    // These two widgets serve as style sources for painting. They have no parent, so the
    // destructor has to delete them.
    m_setting = new SSPushButton;
    m_setting->setImageStrip(wImage(wTheme().extraSmartTypes ? QStringLiteral("AIScene/AISetting")
                                                             : QStringLiteral("Equipmentmanagement/Setting")),
                             3, 20, 6, 0);
    m_checkBox = new QCheckBox;
}

ydSceneDelegateBase::~ydSceneDelegateBase()
{
    delete m_setting;
    delete m_checkBox;
}

QRect ydSceneDelegateBase::buttonRect(const QRect &r)
{
    // Centres a 25 by 25 square using integer division. A 100 by 40 cell at the origin gives x =
    // 75 / 2 = 37 and y = 15 / 2 = 7. Painting and hit testing both use this rect, so a change
    // moves both together.
    return QRect(r.x() + (r.width() - 25) / 2, r.y() + (r.height() - 25) / 2, 25, 25);
}

QRect ydSceneDelegateBase::checkRect(const QRect &r)
{
    // Same centring for a 20 by 20 box: a 100 by 40 cell at the origin gives (40, 10). The press
    // test in editorEvent uses the same square, so a press beside the box does not toggle it.
    return QRect(r.x() + (r.width() - 20) / 2, r.y() + (r.height() - 20) / 2, 20, 20);
}

QStyle::State ydSceneDelegateBase::buttonState(const QRect &cell, bool active) const
{
    // One press state serves the whole table; the last mouse position decides which cell it
    // applies to. State 0 is hover and 1 is pressed, while -1 (no mouse activity yet) and 2
    // (released) add neither flag. An inactive button lacks State_Enabled, which buttonIcon relies
    // on.
    QStyle::State s = active ? QStyle::State_Enabled : QStyle::State_Off;
    if (buttonRect(cell).contains(m_lastPos)) {
        if (m_pressState == 0)
            s |= QStyle::State_MouseOver;
        else if (m_pressState == 1)
            s |= QStyle::State_Sunken;
    }
    return s;
}

QIcon ydSceneDelegateBase::buttonIcon(const QString &name, QStyle::State state)
{
    // The null test has to come first, since a null pixmap is 0 by 0 and would pass the
    // four-to-one width test.
    const QPixmap picture(imagePath(name, true));
    // A strip of the four button states side by side (normal, hover,
    // pressed, disabled) shows the slice of the state, not the whole strip
    // squeezed into the icon.
    if (picture.isNull() || picture.width() != 4 * picture.height())
        return QIcon(picture);
    int slice = 0;
    // Disabled is tested first so that it wins over hover and pressed, which buttonState may add
    // to an inactive button too.
    if (!(state & QStyle::State_Enabled))
        slice = 3;
    else if (state & QStyle::State_Sunken)
        slice = 2;
    else if (state & QStyle::State_MouseOver)
        slice = 1;
    // Slices are squares as wide as the strip is high. For a 64 by 16 strip in hover state, slice
    // 1 copies the 16 pixels starting at x = 16.
    const int w = picture.height();
    return QIcon(picture.copy(slice * w, 0, w, w));
}

void ydSceneDelegateBase::paintBase(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
}

void ydSceneDelegateBase::paintButton(QPainter *painter, const QRect &cell, bool active, const QString &icon) const
{
    QStyleOptionButton b;
    b.rect = buttonRect(cell);
    b.state = buttonState(cell, active);
    // The buttons carry no text: their skin picture says what they open.
    if (!icon.isEmpty()) {
        // The icon depends on the state, so b.state has to be set before this call.
        b.icon = buttonIcon(icon, b.state);
        b.iconSize = QSize(16, 16);
    }
    paintRowButton(painter, m_setting, b);
}

void ydSceneDelegateBase::paintCheck(QPainter *painter, const QRect &cell, QStyle::State state) const
{
    QStyleOptionButton b;
    b.rect = checkRect(cell);
    b.state = state;
    // No check box is placed in the cell; the style draws one into the rect, with the member
    // widget passed as the widget being styled.
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &b, painter, m_checkBox);
}

// Tracks the shared press state and answers whether a click was completed. Callers store the
// position in m_lastPos first, because buttonState later compares the cell with that member and
// not with this event.
bool ydSceneDelegateBase::handleButton(QEvent *event, const QRect &cell, bool active)
{
    if (!isMouseEvent(event))
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const bool inside = buttonRect(cell).contains(me->pos());
    switch (event->type()) {
    case QEvent::MouseMove:
        if (inside) {
            if (active)
                hovercursor::showHand(QApplication::widgetAt(me->globalPos()));
            // A move with the left button held keeps the pressed look while inside the button;
            // otherwise the button shows hover.
            m_pressState = me->buttons().testFlag(Qt::LeftButton) ? 1 : 0;
        }
        return false;
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton && inside)
            m_pressState = 1;
        return false;
    case QEvent::MouseButtonRelease:
        // The release clears the pressed look wherever it lands within a button cell. The button
        // shows neither hover nor pressed until the next move or press inside it.
        m_pressState = 2;
        return me->button() == Qt::LeftButton && inside && active;
    default:
        return false;
    }
}

void ydSceneDelegateBase::centre(QWidget *editor, const QRect &r) const
{
    // The height is fixed before the move because the vertical offset uses the editor's new
    // height. An 80 wide editor in a 100 by 40 cell at the origin becomes 36 high and moves to
    // (10, 2). This replaces the height given in createEditor, while the width stays.
    editor->setFixedHeight(r.height() - 4);
    editor->move(r.x() + (r.width() - editor->width()) / 2, r.y() + (r.height() - editor->height()) / 2);
}

// ---- channel table ----

void ydSceneChannelDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintBase(painter, option, index);
    const bool active = index.data(ActiveRole).toBool();
    switch (index.column()) {
    // An inactive row shows a disabled, unticked box whatever its stored value, so the value
    // itself survives and shows again once the row is active.
    case 1:
        if (!active)
            paintCheck(painter, option.rect, QStyle::State_Off);
        else
            paintCheck(painter, option.rect,
                       index.data(ValueRole).toBool() ? QStyle::State_Enabled | QStyle::State_On : QStyle::State_Enabled);
        break;
    case 3:
    case 4:
        paintButton(painter, option.rect, active,
                    index.column() == 3 ? QStringLiteral("Equipmentmanagement/Setting") : QStringLiteral("home/Header/AlarmConfigTab"));
        break;
    default:
        break;
    }
}

bool ydSceneChannelDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // The hand cursor is dropped on each event and shown again further down if the mouse is over
    // an active button, so it does not linger after the mouse moves off.
    hovercursor::hideHand();
    if (isMouseEvent(event))
        m_lastPos = static_cast<QMouseEvent *>(event)->pos();
    const bool active = index.data(ActiveRole).toBool();
    // The tick flips on the press, not on the release, and only in an active row. The new value
    // goes straight to the model, with no editor involved.
    if (index.column() == 1 && event->type() == QEvent::MouseButtonPress && active
        && checkRect(option.rect).contains(m_lastPos)) {
        model->setData(index, !index.data(ValueRole).toBool(), ValueRole);
    } else if (index.column() == 3 || index.column() == 4) {
        // handleButton runs for each event in these columns because it also tracks hover and
        // press; it returns true just for the release that completes a click.
        if (handleButton(event, option.rect, active)) {
            if (index.column() == 3)
                emit channelCCSetupSig(index.row());
            else
                emit channelCCAlarmSig(index.row());
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *ydSceneChannelDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Column 2 is the one column with an editor here. The check and button columns are handled in
    // editorEvent, and a null result means no editor opens.
    if (index.column() != 2)
        return nullptr;
    auto *spin = new ydsenceSpinBox(parent, index.row());
    setupSpin(spin, QSize(80, 20));
    spin->setAttribute(Qt::WA_MouseTracking, false);
    // The view loads the editor after this connection, so loading can itself emit getspin. A
    // stored 5 changes the spin box from 1 to 5 and is signalled; a stored 1 changes nothing and
    // is not.
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &ydSceneChannelDelegate::qspinBoxChange);
    return spin;
}

void ydSceneChannelDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Values outside the range are clamped by the spin box, so a stored 0, or data that is not a
    // number, shows as 1.
    if (auto *spin = qobject_cast<QSpinBox *>(editor); spin && index.column() == 2)
        spin->setValue(index.data(ValueRole).toInt());
}

void ydSceneChannelDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QSpinBox *>(editor);
    if (!spin || index.column() != 2)
        return;
    qInfo() << "sbox->value(): " << spin->value();
    model->setData(index, spin->value(), ValueRole);
}

void ydSceneChannelDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                  const QModelIndex &index) const
{
    // A rect of height 0 would make centre ask for a fixed height of -4, so such a rect leaves the
    // editor where it is.
    if (index.column() == 2 && option.rect.height() > 0)
        centre(editor, option.rect);
}

void ydSceneChannelDelegate::qspinBoxChange(int value)
{
    // sender() is set only while a signal is being delivered to this slot. A direct call finds no
    // spin box and emits nothing.
    if (auto *spin = qobject_cast<ydsenceSpinBox *>(sender()))
        emit getspin(spin->row(), value);
}

// ---- group table ----

QRect ydSceneGroupDelegate::pictureRect(const QRect &r)
{
    // The size is read from the picture itself, so the hit area follows the skin rather than a
    // fixed number.
    const QSize s = QPixmap(wImage(QStringLiteral("model/ch_sceneSetup"))).size();
    return QRect(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
}

void ydSceneGroupDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintBase(painter, option, index);
    const QRect r = option.rect;
    switch (index.column()) {
    case 1: {
        const QPixmap pic(wImage(wTheme().greyTheme ? QStringLiteral("model/ch_online") : QStringLiteral("model/ch_sceneSetup")));
        painter->drawPixmap(r.x() + (r.width() - pic.width()) / 2, r.y() + (r.height() - pic.height()) / 2, pic);
        break;
    }
    case 2:
        // Unlike the channel table, this one does not consult ActiveRole here: the box is drawn
        // enabled in each row, and a press on it toggles in each row too.
        paintCheck(painter, r, QStyle::State_Enabled | (index.data(ValueRole).toBool() ? QStyle::State_On : QStyle::State_Off));
        break;
    case 7:
        paintButton(painter, r, true, QStringLiteral("home/Header/AlarmConfigTab"));
        break;
    default:
        break;
    }
}

bool ydSceneGroupDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    hovercursor::hideHand();
    if (isMouseEvent(event))
        m_lastPos = static_cast<QMouseEvent *>(event)->pos();
    switch (index.column()) {
    case 1:
        // The event type is checked before the cast to QMouseEvent, since editorEvent also
        // receives key events. The position counts only on the picture, not elsewhere in the cell.
        if (isMouseEvent(event) && pictureRect(option.rect).contains(m_lastPos)) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (event->type() == QEvent::MouseMove)
                hovercursor::showHand(option.widget);
            else if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton)
                emit groupAddCamera(index.row(), m_lastPos);
        }
        break;
    case 2:
        // m_lastPos is current here because a mouse press has just updated it above.
        if (event->type() == QEvent::MouseButtonPress && checkRect(option.rect).contains(m_lastPos))
            model->setData(index, !index.data(ValueRole).toBool(), ValueRole);
        break;
    case 7:
        // The button is passed as active in each row, matching paint, so a completed click is
        // always reported.
        if (handleButton(event, option.rect, true))
            emit groupAlarmSetup(index.row());
        break;
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *ydSceneGroupDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    switch (index.column()) {
    case 3: {
        auto *spin = new ydsenceSpinBox(parent, index.row());
        setupSpin(spin, QSize(80, 35));
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &ydSceneGroupDelegate::qspinBoxChange);
        return spin;
    }
    case 4:
    case 5: {
        auto *edit = new ydTimeEdit(parent);
        // Start and end of the edit report through one slot, so the editor carries its column as
        // well as its row to tell columns 4 and 5 apart.
        edit->row = index.row();
        edit->column = index.column();
        edit->setFixedSize(80, 35);
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        edit->setStyleSheet(QLatin1String(wTheme().darkTheme ? kTimeSheetDark : kTimeSheet));
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        connect(edit, &QTimeEdit::timeChanged, this, &ydSceneGroupDelegate::qtimeeditChange);
        return edit;
    }
    case 6: {
        auto *combo = new YdXPComboBox(index.row(), parent);
        // qcomboboxChange reads the row back through this property, so the property name here and
        // there must stay the same.
        combo->setProperty("row", index.row());
        combo->setObjectName(QStringLiteral("aiscene"));
        combo->view()->setObjectName(QStringLiteral("aiscene"));
        combo->setFixedSize(120, 35);
        // In this column ActiveRole holds the list of choices, not a flag. Filling an empty combo
        // selects its first entry, so the items go in before the connection below and that
        // selection is not reported as an edit.
        combo->addItems(index.data(ActiveRole).toStringList());
        connect(combo, &QComboBox::currentTextChanged, this, &ydSceneGroupDelegate::qcomboboxChange);
        return combo;
    }
    default:
        return nullptr;
    }
}

void ydSceneGroupDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    switch (index.column()) {
    case 3:
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(index.data(ValueRole).toInt());
        break;
    case 4:
    case 5:
        if (auto *edit = qobject_cast<QTimeEdit *>(editor)) {
            const QString text = index.data(ValueRole).toString();
            // Expects hours, minutes and seconds: "08:30:00" splits into three parts and becomes
            // QTime(8, 30, 0). Any other number of parts is logged and the editor keeps its time.
            // Three parts out of range, such as "25:00:00", make an invalid QTime, which setTime
            // ignores.
            const QStringList parts = text.split(QLatin1Char(':'));
            if (parts.size() == 3)
                edit->setTime(QTime(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10), parts[2].toInt(nullptr, 10)));
            else
                qDebug() << "ydSceneGroupDelegate::get time data error!" << index << "time:" << text;
        }
        break;
    case 6:
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(index.data(ValueRole).toString());
        break;
    default:
        break;
    }
}

void ydSceneGroupDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    switch (index.column()) {
    case 3:
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            model->setData(index, spin->value(), ValueRole);
        break;
    case 4:
    case 5:
        // The format matches the three-part text that setEditorData splits, so a change of format
        // has to be made in both places and in qtimeeditChange.
        if (auto *edit = qobject_cast<QTimeEdit *>(editor))
            model->setData(index, formatTimeText(edit->time(), QStringLiteral("HH:mm:ss")), ValueRole);
        break;
    case 6:
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText(), ValueRole);
        break;
    default:
        break;
    }
}

void ydSceneGroupDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    // The range covers the four columns for which createEditor returns an editor, 3 to 6. A new
    // editor column has to be added here as well or it will not be centred.
    if (index.column() >= 3 && index.column() <= 6)
        centre(editor, option.rect);
}

void ydSceneGroupDelegate::qspinBoxChange(int value)
{
    if (auto *spin = qobject_cast<ydsenceSpinBox *>(sender()))
        emit getspin(spin->row(), value);
}

void ydSceneGroupDelegate::qtimeeditChange(const QTime &time)
{
    // Sends the time as text in the stored form, while the editor is still open and before
    // setModelData runs.
    if (auto *edit = qobject_cast<ydTimeEdit *>(sender()))
        emit gettimeedit(formatTimeText(time, QStringLiteral("HH:mm:ss")), edit->row, edit->column);
}

void ydSceneGroupDelegate::qcomboboxChange(const QString &text)
{
    if (QObject *s = sender())
        emit getcombobox(text, s->property("row").toInt());
}

// ---- headers ----

YdMenuHeaderView::YdMenuHeaderView(const QStringList &titles, Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , m_titles(titles)
{
    // The sections share the full header width, and in Stretch mode the user cannot resize them by
    // dragging.
    setStretchLastSection(true);
    setSectionResizeMode(QHeaderView::Stretch);
}

void YdMenuHeaderView::paintSection(QPainter *painter, const QRect &rect, int section) const
{
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Titles come from the list given to the constructor, indexed by logical section, not from the
    // model's header data. A section beyond the list gets an empty title.
    const QString title = m_titles.value(section);
    const QRect bound = painter->fontMetrics().boundingRect(title);
    const int tw = bound.width();
    const int th = bound.height();
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // A section with a mark shifts its title left by half of the 25 pixels kept for the mark. With
    // x = 0, a width of 200 and a title of 50, the text starts at 125 / 2 = 62 instead of 75.
    if (titleLeavesRoom(section))
        painter->drawText(QPoint(x + (w - tw - 25) / 2, y + h - th / 2 - 3), title);
    else
        painter->drawText(QPoint(x + (w - tw) / 2, y + h - th / 2 - 3), title);
    if (m_menus.contains(section)) {
        // With the same numbers the mark runs from 225 / 2 + 5 = 117 to 200 - 62 = 138, just right
        // of the title, which ends at about 112.
        const QRect arrow(QPoint(x + (w + tw - 25) / 2 + 5, y), QPoint(x + w - (w - tw - 25) / 2, y + h));
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = arrow;
        style()->drawPrimitive(QStyle::PE_IndicatorSpinDown, &opt, painter, nullptr);
        // Painting records where the mark is, so the press test follows each repaint after a
        // resize. The map is mutable because this method is const.
        m_hotSpots.insert(section, arrow);
    }
    painter->restore();
}

void YdMenuHeaderView::mousePressEvent(QMouseEvent *e)
{
    // Outside all sections the index is -1, which finds no menu. A section not yet painted has an
    // empty rect that contains no point, so no menu opens for it either.
    const int section = logicalIndexAt(e->pos());
    QMenu *menu = m_menus.value(section);
    const QRect spot = m_hotSpots.value(section);
    if (!menu || !spot.contains(e->pos()))
        return;
    // The hook has to run before exec, which blocks until the menu closes; it is the place to
    // update the actions.
    beforeMenu(section);
    menu->exec(mapToGlobal(QPoint(spot.center().x(), spot.center().y() + 5)));
}

sceneChannelHeaderView::sceneChannelHeaderView(Qt::Orientation orientation, QWidget *parent)
    : YdMenuHeaderView({wText(751), wText(75), wText(1527), wText(1509), wText(1)}, orientation, parent)
{
    // The header is the menu's parent and so deletes it. Section 1 is the check column of the
    // channel delegate, and the two numbers have to stay in step.
    auto *menu = new ydPopMenuWidget(this);
    connect(menu->addAction(wText(75)), &QAction::triggered, this, [this] { emit changeEnableStateSig(true); });
    connect(menu->addAction(wText(70)), &QAction::triggered, this, [this] { emit changeEnableStateSig(false); });
    addMenu(1, menu);
}

sceneGroupHeaderView::sceneGroupHeaderView(Qt::Orientation orientation, QWidget *parent)
    : YdMenuHeaderView({wText(940), wText(1528), wText(75), wText(1527), wText(264), wText(77), wText(481), wText(1)},
                        orientation, parent)
{
    auto *enable = new ydPopMenuWidget(this);
    connect(enable->addAction(wText(75)), &QAction::triggered, this, [this] { emit changeEnableStateSig(true); });
    connect(enable->addAction(wText(70)), &QAction::triggered, this, [this] { emit changeEnableStateSig(false); });
    addMenu(2, enable);
    auto *type = new ydPopMenuWidget(this);
    // The signal carries a fixed English word rather than the text shown in the menu, so receivers
    // can compare it whatever the menu displays.
    connect(type->addAction(wText(2059)), &QAction::triggered, this, [this] { emit changeTypeSig(QStringLiteral("Motion")); });
    connect(type->addAction(wText(1381)), &QAction::triggered, this, [this] { emit changeTypeSig(QStringLiteral("Person")); });
    connect(type->addAction(wText(917)), &QAction::triggered, this, [this] { emit changeTypeSig(QStringLiteral("Vehicle")); });
    addMenu(6, type);
}
