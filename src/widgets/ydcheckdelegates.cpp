/*
 * Draws check boxes in item views and table headers, and writes the new value back when a box is
 * pressed. A check delegate's initStyleOption() turns a role's value into a check indicator;
 * painting and hit testing both go through it, so the box that reacts is the box that is drawn.
 * YdRoleCheckDelegate decides in editorEvent() whether a press toggles and hands the new state to
 * commitState(), which subclasses override to refuse it or to send a signal. The header view keeps
 * its boxes' states itself, by section.
 */
#include "ydcheckdelegates.h"

#include "rowbuttonpainter.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "readable_text.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A role value with this text means the cell gets no box.
const char kNoCheckBox[] = "UnShowCheckBox";

// The speaker dialog's tree proxy, recognised by its class name so that the
// shared widgets need not link the device tree.
bool isTreeModelProxy(const QAbstractItemModel *model)
{
    // Climbs the class chain so that subclasses count too; the second test accepts the class
    // inside a namespace. A null model gives false.
    for (const QMetaObject *m = model ? model->metaObject() : nullptr; m; m = m->superClass()) {
        const QByteArray name(m->className());
        if (name == "ydTreeModelProxy" || name.endsWith("::ydTreeModelProxy"))
            return true;
    }
    return false;
}

} // namespace

// The qualified call skips the delegate's own paint(); an override that calls this function would
// otherwise recurse without end. initStyleOption() is virtual and still runs for the delegate's
// class.
void paintWithoutFocus(const QStyledItemDelegate *delegate, QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &index)
{
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    delegate->QStyledItemDelegate::paint(painter, copy, index);
}

bool isMouseEvent(const QEvent *e)
{
    const QEvent::Type t = e->type();
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseMove
           || t == QEvent::MouseButtonDblClick;
}

// Expects an option that has been through initStyleOption(), because the style lays out the box
// from the features and contents set there.
QRect checkIndicatorRect(const QStyleOptionViewItem &prepared)
{
    const QWidget *w = prepared.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &prepared, w);
}

YdRoleCheckDelegate::YdRoleCheckDelegate(int checkRole, bool strict, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_role(checkRole)
    , m_strict(strict)
{
}

void YdRoleCheckDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    option->index = index;
    const QVariant v = index.data(m_role);
    // Set before the base call, which reads Qt::CheckStateRole and lets a value found there
    // replace this one.
    if (v.isValid() && !v.isNull() && v.toString() != QLatin1String(kNoCheckBox)) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = Qt::CheckState(v.toInt());
    }
    QStyledItemDelegate::initStyleOption(option, index);
    // The model's item colour is meant for a light view; keep it readable
    // on the skin's background.
    makeItemTextReadable(option);
}

QRect YdRoleCheckDelegate::checkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    return checkIndicatorRect(copy);
}

void YdRoleCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() && !m_paintInvalid)
        return;
    paintWithoutFocus(this, painter, option, index);
}

// A true result tells the view that the event is dealt with. Both forms need a checkable, enabled
// item with a value under the role. The strict form also needs the enabled state in the option and
// lets a click beside the box go by with false. A double click arrives as a press followed by a
// double-click event and toggles twice, so a box at 0 goes to 2 and back to 0.
bool YdRoleCheckDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    const Qt::ItemFlags flags = model->flags(index);
    if (!flags.testFlag(Qt::ItemIsUserCheckable) || !flags.testFlag(Qt::ItemIsEnabled))
        return false;
    if (m_strict && !option.state.testFlag(QStyle::State_Enabled))
        return false;
    const QVariant value = index.data(m_role);
    if (!value.isValid())
        return false;
    const QEvent::Type t = event->type();
    const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick;
    // Other events, such as a key, are taken without effect, so Space toggles nothing here.
    if (!mouse)
        return true;
    auto *me = static_cast<QMouseEvent *>(event);
    const bool onBox = me->button() == Qt::LeftButton && checkRect(option, index).contains(me->pos());
    if (!m_strict) {
        // Lenient form: every event is taken; only a left press or double
        // click on the box toggles, a partly checked box becoming unchecked.
        if (onBox && t != QEvent::MouseButtonRelease)
            commitState(model, index, value.toInt() == 0 ? 2 : 0);
        return true;
    }
    if (!onBox)
        return false;
    if (t == QEvent::MouseButtonRelease)
        return true;
    const int current = value.toInt();
    // Here a partly checked box becomes checked, unlike in the lenient form: 0 and 1 give 2, and 2
    // gives 0. Other values stay as they are.
    int next;
    if (current == 0 || current == 1)
        next = 2;
    else if (current == 2)
        next = 0;
    else
        return true;
    return commitState(model, index, next);
}

bool YdRoleCheckDelegate::commitState(QAbstractItemModel *model, const QModelIndex &index, int state)
{
    model->setData(index, state, m_role);
    return true;
}

// Feeds the base constructor, before this class's own members exist, so the role may depend on the
// argument alone. A kind without a case of its own, 0 included, takes Qt::UserRole + 109.
int YdAlarmConfigDelege::roleOfKind(int kind)
{
    switch (kind) {
    case 2: return Qt::UserRole + 124;
    case 5: return Qt::UserRole + 134;
    default: return Qt::UserRole + 109;
    }
}

YdAlarmConfigDelege::YdAlarmConfigDelege(int kind, QObject *parent)
    : YdRoleCheckDelegate(roleOfKind(kind), true, parent)
    , m_kind(kind)
{
    m_paintInvalid = false;
}

bool YdAlarmConfigDelege::commitState(QAbstractItemModel *model, const QModelIndex &index, int state)
{
    // For kind 5 the item can refuse: a text under Qt::UserRole + 138 is shown in a toast and the
    // state stays as it was.
    if (m_kind == 5) {
        const QString refusal = index.data(Qt::UserRole + 138).toString();
        if (!refusal.isEmpty()) {
            WidgetsEnv::instance().toast(wText(2857).arg(refusal, 0, QLatin1Char(' ')), false, 3000);
            return false;
        }
        model->setData(index, state, checkRole());
        if (!isTreeModelProxy(model))
            return false;
        // The cast rests on the class name check above. Listeners get the index of the source
        // model, not of the proxy.
        const auto *proxy = static_cast<const QAbstractProxyModel *>(model);
        emit UpdateSpeakerSelected(proxy->mapToSource(index), Qt::CheckState(state));
        return true;
    }
    // Stored first, so that listeners of the signals below read the new state.
    model->setData(index, state, checkRole());
    if (m_kind == 0)
        emit UpDatascheduleView();
    else if (m_kind == 2)
        emit UpDateCustomGroupView();
    return true;
}

// No parent is passed, so whoever creates the delegate must also delete it.
YdChannelRightDelega::YdChannelRightDelega()
    : YdRoleCheckDelegate(Qt::UserRole + 106, true, nullptr)
{
}

bool YdChannelRightDelega::commitState(QAbstractItemModel *model, const QModelIndex &index, int state)
{
    model->setData(index, state, checkRole());
    emit UpdataRightTree();
    return true;
}

YdFaceStatisticsDelegate::YdFaceStatisticsDelegate(QObject *parent)
    : YdRoleCheckDelegate(Qt::UserRole + 120, true, parent)
{
}

// This delegate and the next take the lenient form, in which a partly checked box becomes
// unchecked, and paint nothing for an invalid index.
ydCrossDelegate::ydCrossDelegate(QObject *parent)
    : YdRoleCheckDelegate(Qt::UserRole + 121, false, parent)
{
    m_paintInvalid = false;
}

YdHeatMapDelegate::YdHeatMapDelegate(QObject *parent)
    : YdRoleCheckDelegate(Qt::UserRole + 119, false, parent)
{
    m_paintInvalid = false;
}

YdRowCheckDelegate::YdRowCheckDelegate(int checkRole, QObject *parent, int column)
    : QStyledItemDelegate(parent)
    , m_role(checkRole)
    , m_column(column)
{
}

// Every cell of m_column gets a box, with or without a value under the role; a missing value reads
// as unchecked.
void YdRowCheckDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (index.isValid() && index.column() == m_column) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        const QVariant v = index.data(m_role);
        const bool checked = m_role == Qt::CheckStateRole ? v.toInt() == Qt::Checked : v.toBool();
        option->checkState = checked ? Qt::Checked : Qt::Unchecked;
    }
    QStyledItemDelegate::initStyleOption(option, index);
    // The model's item colour is meant for a light view; keep it readable
    // on the skin's background.
    makeItemTextReadable(option);
}

// Answers true only when it has passed a new value to the model. The second press of a double
// click is a different event type, so two quick clicks toggle once.
bool YdRowCheckDelegate::toggleRowCheck(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index, bool leftOnly, bool needsCheckableFlag)
{
    if (index.column() != m_column || event->type() != QEvent::MouseButtonPress
        || (needsCheckableFlag && !model->flags(index).testFlag(Qt::ItemIsUserCheckable)))
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    if (leftOnly && me->button() != Qt::LeftButton)
        return false;
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    if (!checkIndicatorRect(copy).contains(me->pos()))
        return false;
    // Qt::CheckStateRole takes a check state, other roles a plain bool; a partly checked box
    // becomes checked.
    if (m_role == Qt::CheckStateRole)
        model->setData(index, index.data(m_role).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, m_role);
    else
        model->setData(index, !index.data(m_role).toBool(), m_role);
    return true;
}

void YdRowCheckDelegate::drawButton(QPainter *painter, const QRect &rect, SSPushButton *button, int pressState, bool hovered)
{
    QStyleOptionButton b;
    b.rect = rect;
    b.state = QStyle::State_Enabled;
    if (hovered) {
        // A press state other than 0 or 1 leaves the button plain even under the pointer.
        if (pressState == 0)
            b.state |= QStyle::State_MouseOver;
        else if (pressState == 1)
            b.state |= QStyle::State_Sunken;
    }
    // The state pictures live in the button's own style sheet, which only
    // the button's style (not the application's) knows how to draw.
    paintRowButton(painter, button, b);
}

SSPushButton *YdRowCheckDelegate::makeButton(const char *picture, int slice)
{
    // Made without a parent, so it belongs to the caller.
    auto *b = new SSPushButton;
    b->setImageStrip(wImage(QLatin1String(picture)), 3, slice, 6, 0);
    return b;
}

YdEmapModelDelege::YdEmapModelDelege(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void YdEmapModelDelege::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintWithoutFocus(this, painter, option, index);
}

void YdEmapModelDelege::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The base call comes first because it fills the icon from Qt::DecorationRole, which the
    // picture below then replaces. Role 368 is Qt::UserRole + 112.
    QStyledItemDelegate::initStyleOption(option, index);
    // The model's item colour is meant for a light view; keep it readable
    // on the skin's background.
    makeItemTextReadable(option);
    option->index = index;
    const QVariant v = index.data(368);
    if (v.isNull() || !v.isValid())
        return;
    option->features |= QStyleOptionViewItem::HasDecoration;
    switch (v.userType()) {
    case QMetaType::QPixmap: {
        const QPixmap p = qvariant_cast<QPixmap>(v);
        option->icon = QIcon(p);
        option->decorationSize = p.size();
        break;
    }
    case QMetaType::QColor: {
        QPixmap p(option->decorationSize);
        p.fill(qvariant_cast<QColor>(v));
        option->icon = QIcon(p);
        break;
    }
    case QMetaType::QIcon: {
        option->icon = qvariant_cast<QIcon>(v);
        // An icon may hold pictures of different sizes for each mode and state, so the size is
        // asked for the one that fits this item.
        const QIcon::Mode mode = !(option->state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : (option->state & QStyle::State_Selected) ? QIcon::Selected
                                                                             : QIcon::Normal;
        const QIcon::State state = (option->state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        option->decorationSize = option->icon.actualSize(option->decorationSize, mode, state);
        break;
    }
    case QMetaType::QImage: {
        const QImage img = qvariant_cast<QImage>(v);
        option->icon = QIcon(QPixmap::fromImage(img));
        option->decorationSize = img.size();
        break;
    }
    default:
        break;
    }
}

YdCustomHeaderView::YdCustomHeaderView(const QMap<int, Section> &sections, Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , m_sections(sections)
{
    m_box = new QCheckBox;
    m_box->setStyleSheet(QStringLiteral("color: #ffffff;"));
    setSortIndicatorShown(true);
    setSectionsClickable(true);
}

YdCustomHeaderView::~YdCustomHeaderView()
{
    delete m_box;
}

int YdCustomHeaderView::sectionCheckState(int section) const
{
    return m_sections.value(section).state;
}

// Adds up the widths of the sections before this one: with widths 50 and 120, the box of section 2
// starts at 3 + 50 + 120 = 173, and a header 30 high puts it at y 7. The width of 200 leaves room
// for the caption, so a press on the text counts too.
QRect YdCustomHeaderView::checkBoxRect(int section) const
{
    int left = 3;
    for (int i = 0; i < section; ++i)
        left += sectionSize(i);
    return QRect(left, (height() - 16) / 2, 200, 16);
}

void YdCustomHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    auto it = m_sections.constFind(logicalIndex);
    if (it == m_sections.constEnd()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    } else {
        QStyleOptionButton opt;
        opt.rect = checkBoxRect(logicalIndex);
        opt.text = it->caption;
        opt.state = QStyle::State_Enabled;
        opt.state |= it->state == 2 ? QStyle::State_On : it->state == 1 ? QStyle::State_NoChange : QStyle::State_Off;
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &opt, painter, m_box);
    }
    painter->restore();
}

void YdCustomHeaderView::mousePressEvent(QMouseEvent *e)
{
    // Beyond the last section the index is -1; the lookup finds nothing and the base class gets
    // the press.
    const int section = logicalIndex(visualIndexAt(e->pos().x()));
    auto it = m_sections.find(section);
    if (it != m_sections.end() && checkBoxRect(section).contains(e->pos())) {
        const int old = it->state;
        // A partly checked box becomes checked. The signal carries the new state as a bool: an old
        // state of 0 or 1 gives true, 2 gives false.
        it->state = old == 2 ? 0 : 2;
        updateSection(section);
        emit checkStateCustomChange(old != 2, section);
        return;
    }
    QHeaderView::mousePressEvent(e);
}

// Takes a state without sending a signal back; sections without a box are ignored.
void YdCustomHeaderView::onCheckStateChangeToCustomTable(Qt::CheckState state, int index)
{
    auto it = m_sections.find(index);
    if (it == m_sections.end())
        return;
    it->state = state;
    updateSection(index);
}
