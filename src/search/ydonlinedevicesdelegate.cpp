#include "ydonlinedevicesdelegate.h"

#include "outside_text.h"
#include "rowbuttonpainter.h"
#include "sdk_facade.h"
#include "sspushbutton.h"
#include "widgets_env.h"
#include "ydonlinedevicesmodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolTip>

namespace {

using M = YdOnlineDevicesModel;

bool makerFamily(const QModelIndex &index)
{
    return map_login_type(int(index.data(M::ProtocolTypeRole).toLongLong())) == family_maker;
}

bool modelBusy(const QModelIndex &index)
{
    auto *m = qobject_cast<const YdOnlineDevicesModel *>(index.model());
    return m && m->busy;
}

QString stripPath(const char *name) { return WidgetsEnv::instance().image(QLatin1String(name), QStringLiteral("png")); }

} // namespace

bool restore_override_cursor()
{
    const QCursor *c = QApplication::overrideCursor();
    if (!c || c->shape() == Qt::ArrowCursor)
        return false;
    QApplication::restoreOverrideCursor();
    return true;
}

YdOnlineDevicesDelegate::YdOnlineDevicesDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    m_p2pButton = new QPushButton;
    m_p2pButton->setObjectName(QStringLiteral("TableP2Pbtn"));
    m_addButton = new SSPushButton;
    m_addButton->setImageStrip(stripPath("playback/Zoom+Timeline"), 3, 20, 6, 0);
    m_editButton = new SSPushButton;
    m_editButton->setImageStrip(stripPath("Equipmentmanagement/Edit"), 3, 20, 6, 0);
    m_keyButton = new SSPushButton;
    m_keyButton->setImageStrip(stripPath("Equipmentmanagement/Key"), 3, 20, 6, 0);
    m_tips[0] = wText(500);
    m_tips[1] = wText(74);
    m_tips[2] = wText(2354);
    m_tips[3] = wText(1759);
}

YdOnlineDevicesDelegate::~YdOnlineDevicesDelegate()
{
    delete m_p2pButton;
    delete m_addButton;
    delete m_editButton;
    delete m_keyButton;
}

QRect YdOnlineDevicesDelegate::centredButton(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - kButtonSize) / 2, cell.top() + (cell.height() - kButtonSize) / 2,
                 kButtonSize, kButtonSize);
}

YdOnlineDevicesDelegate::RowButtons YdOnlineDevicesDelegate::rowButtons(const QRect &cell, const QModelIndex &index)
{
    RowButtons out;
    out.makerFamily = makerFamily(index);
    int count = index.data(M::DeviceTypeTextRole).toString() == QLatin1String("SWITCH")
                    ? 2
                    : (index.data(M::SecureSearchRole).toBool() ? 3 : 2);
    const bool single = index.data(M::InDeviceListRole).toBool() || !index.data(M::ActivatedRole).toBool();
    if (M::build().koral && !out.makerFamily) {
        if (single)
            return out;
        count = 1;
    }
    if (single) {
        out.rects << centredButton(cell);
        out.first = 1;
        return out;
    }
    const int left = cell.left() + (cell.width() - (count - 1) * kButtonSpacing - count * kButtonSize) / 2;
    const int top = cell.top() + (cell.height() - kButtonSize) / 2;
    for (int i = 0; i < count; ++i)
        out.rects << QRect(left + i * (kButtonSize + kButtonSpacing), top, kButtonSize, kButtonSize);
    return out;
}

QString YdOnlineDevicesDelegate::editImage(const QModelIndex &index)
{
    const bool single = index.data(M::InDeviceListRole).toBool() || !index.data(M::ActivatedRole).toBool();
    return (single && !index.data(M::ActivatedRole).toBool()) ? QStringLiteral("Equipmentmanagement/initialization")
                                                              : QStringLiteral("Equipmentmanagement/Edit");
}

void YdOnlineDevicesDelegate::drawButton(QPainter *painter, QPushButton *button, const QRect &rect,
                                         QStyle::State state) const
{
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.rect = rect;
    opt.state = state;
    paintRowButton(painter, button, opt);
}

void YdOnlineDevicesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    if (index.column() == M::ColP2p) {
        if (!index.data(M::HasP2pIdRole).toBool())
            return;
        const QRect r = centredButton(option.rect);
        QStyle::State state = QStyle::State_Enabled;
        if (r.contains(m_mousePos))
            state |= m_p2pState;
        drawButton(painter, m_p2pButton, r, state);
        return;
    }
    if (index.column() != M::ColButtons)
        return;
    const RowButtons b = rowButtons(option.rect, index);
    const bool busy = modelBusy(index);
    SSPushButton *const buttons[3] = {m_addButton, m_editButton, m_keyButton};
    for (int i = 0; i < b.rects.size(); ++i) {
        const int which = b.first + i;
        if (which == 1)
            m_editButton->setImageStrip(stripPath(editImage(index).toLatin1().constData()), 3, 20, 6, 0);
        QStyle::State state = (which == 0 || b.makerFamily) ? QStyle::State_Enabled : QStyle::State_Off;
        if (b.rects[i].contains(m_mousePos))
            state |= m_buttonState[which];
        if (busy)
            state &= ~QStyle::State_Enabled;
        drawButton(painter, buttons[which], b.rects[i], state);
    }
}

void YdOnlineDevicesDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (index.column() == M::ColCheck && !index.data(M::InDeviceListRole).toBool()) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    }
    QStyledItemDelegate::initStyleOption(option, index);
}

bool YdOnlineDevicesDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid() || !(model->flags(index) & Qt::ItemIsEnabled))
        return false;
    restore_override_cursor();
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    const int row = index.row();
    if (M::build().koral && event->type() == QEvent::MouseButtonDblClick && mouse && mouse->button() == Qt::LeftButton) {
        if (modelBusy(index))
            return false;
        if (!index.data(M::InDeviceListRole).toBool() && index.data(M::ActivatedRole).toBool())
            emit AddDeviceRequest(row);
        return true;
    }
    switch (index.column()) {
    case M::ColCheck: {
        if (event->type() != QEvent::MouseButtonPress || !mouse || mouse->button() != Qt::LeftButton)
            return false;
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        if (!box.contains(mouse->pos()))
            return false;
        const int now = index.data(Qt::CheckStateRole).toInt();
        model->setData(index, now == 2 ? 0 : 2, Qt::CheckStateRole);
        return true;
    }
    case M::ColP2p: {
        if (!index.data(M::HasP2pIdRole).toBool() || !mouse)
            return false;
        m_mousePos = mouse->pos();
        m_p2pState = QStyle::State_None;
        if (centredButton(option.rect).contains(mouse->pos())) {
            if (event->type() == QEvent::MouseButtonPress) {
                m_p2pState |= QStyle::State_Sunken;
            } else if (event->type() == QEvent::MouseMove) {
                m_p2pState |= QStyle::State_MouseOver;
                QApplication::setOverrideCursor(Qt::PointingHandCursor);
            } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
                emit GetP2PIDInfoRequest(row);
            }
        }
        return true;
    }
    case M::ColButtons:
        return handleRowButtons(event, option, index);
    case M::ColStatus:
        if (event->type() == QEvent::MouseMove && mouse && option.rect.contains(mouse->pos()))
            QToolTip::showText(mouse->globalPos(), plainToolTip(index.data(M::StatusTextRole).toString()), nullptr, QRect(),
                               kToolTipMs);
        return true;
    default:
        return false;
    }
}

bool YdOnlineDevicesDelegate::handleRowButtons(QEvent *event, const QStyleOptionViewItem &option,
                                               const QModelIndex &index)
{
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (modelBusy(index) || !mouse)
        return false;
    const bool single = index.data(M::InDeviceListRole).toBool() || !index.data(M::ActivatedRole).toBool();
    const RowButtons b = rowButtons(option.rect, index);
    if (M::build().koral && !b.makerFamily && single)
        return true; // nothing drawn, nothing to press
    m_mousePos = mouse->pos();
    if (single) {
        if (!b.makerFamily)
            return false;
        if (b.rects.value(0).contains(mouse->pos()))
            handleButton(1, event, index);
        return true;
    }
    for (int i = 0; i < b.rects.size(); ++i) {
        if (i > 0 && !b.makerFamily)
            return false;
        if (b.rects[i].contains(mouse->pos()))
            handleButton(i, event, index);
    }
    return true;
}

void YdOnlineDevicesDelegate::handleButton(int which, QEvent *event, const QModelIndex &index)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const int row = index.row();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        m_buttonState[which] |= QStyle::State_Sunken;
        m_buttonState[which] &= ~QStyle::State_MouseOver;
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) {
            if (which == 0)
                emit AddDeviceRequest(row);
            else if (which == 1)
                emit EidtedDevInfoRequest(row);
            else
                emit RecoverPwd(row);
        }
        m_pressed = false;
        break;
    case QEvent::MouseMove: {
        m_buttonState[which] |= QStyle::State_MouseOver;
        m_buttonState[which] &= ~QStyle::State_Sunken;
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        if (!m_pressed) {
            const QString tip = which == 0   ? m_tips[0]
                                : which == 2 ? m_tips[3]
                                             : (index.data(M::ActivatedRole).toBool() ? m_tips[1] : m_tips[2]);
            QToolTip::showText(mouse->globalPos(), tip, nullptr, QRect(), kToolTipMs);
        }
        break;
    }
    default:
        break;
    }
}
