#include "ydplaybackmodeldelege.h"

#include "deviceiteminfo.h"
#include "playbackcontrolsenv.h"
#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydgroupdata.h"
#include "ydtreemodel.h"
#include "readable_text.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyleOptionButton>

namespace {
const char kNoCheckBox[] = "UnShowCheckBox";

SSPushButton *lookButton(const char *picture)
{
    auto *b = new SSPushButton(nullptr);
    b->setImageStrip(imagePath(QLatin1String(picture), true), 3, 20, 6, 0);
    b->resize(YdPlayBackModelDelege::kButtonSide, YdPlayBackModelDelege::kButtonSide);
    return b;
}

bool hasCheckValue(const QVariant &v)
{
    return v.isValid() && !v.isNull() && v.toString() != QLatin1String(kNoCheckBox);
}
} // namespace

int YdPlayBackModelDelege::checkRoleOfMode(int mode)
{
    static const int roles[] = {369, 359, 378, 385, 388, 395};
    return mode >= 0 && mode < 6 ? roles[mode] : roles[1];
}

YdPlayBackModelDelege::YdPlayBackModelDelege(int mode, QObject *parent)
    : QStyledItemDelegate(parent), m_mode(mode < 0 || mode > 5 ? 1 : mode),
      m_loginLook(lookButton("Equipmentmanagement/logindev")), m_logoutLook(lookButton("Equipmentmanagement/logoutdev"))
{
}

YdPlayBackModelDelege::~YdPlayBackModelDelege()
{
    delete m_loginLook;
    delete m_logoutLook;
}

QRect YdPlayBackModelDelege::loginButtonRect(const QStyleOptionViewItem &option)
{
    const QRect &r = option.rect;
    return QRect(r.left() + r.width() - kButtonSide, r.top() + (r.height() - kButtonSide) / 2, kButtonSide,
                 kButtonSide);
}

void YdPlayBackModelDelege::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (index.isValid() && option->version >= 4) {
        option->index = index;
        const QVariant value = index.data(checkRole());
        if (hasCheckValue(value)) {
            option->features |= QStyleOptionViewItem::HasCheckIndicator;
            option->checkState = static_cast<Qt::CheckState>(value.toInt());
        }
    }
    QStyledItemDelegate::initStyleOption(option, index);
    // The model's item colour is meant for a light view; keep it readable
    // on the skin's background.
    makeItemTextReadable(option);
}

void YdPlayBackModelDelege::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    if (!m_proxy)
        return;
    const QVariant login = index.data(LoginStateRole);
    if (!login.isValid() || login.toInt() == -1)
        return;
    SSPushButton *look = login.toInt() == 1 ? m_loginLook : m_logoutLook;
    QStyleOptionButton button;
    button.rect = loginButtonRect(option);
    button.state = QStyle::State_Enabled;
    button.iconSize = QSize(kButtonSide, kButtonSide);
    // The look button's own style applies its picture style sheet.
    paintRowButton(painter, look, button);
}

bool YdPlayBackModelDelege::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    const QVariant value = index.data(checkRole());
    if (!value.isValid())
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick)
        return true;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return true;
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    QStyle *style = row.widget ? row.widget->style() : QApplication::style();
    const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &row, row.widget);
    if (check.contains(mouse->pos())) {
        model->setData(index, value.toInt() == 0 ? 2 : 0, checkRole());
        return true;
    }
    if (m_proxy && !playbackDeviceLoginMode() && loginButtonRect(option).contains(mouse->pos())) {
        const QModelIndex source = m_proxy->mapToSource(index);
        if (const quint64 key = deviceKeyOfRow(source))
            loginOrLogout(key, index.data(LoginStateRole).toInt() == 1);
    }
    return true;
}

quint64 YdPlayBackModelDelege::deviceKeyOfRow(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || !qobject_cast<const ydTreeModel *>(sourceIndex.model()))
        return 0;
    if (ydTreeModel::itemTypeOf(sourceIndex) != YdItemType::Group)
        return 0;
    ydItemData *item = ydTreeModel::itemOf(sourceIndex);
    YdEquipmentModel *list = YdEquipmentModel::instance();
    if (!item || !list || !list->findDeviceByKey(item->id()))
        return 0;
    return item->id();
}

void YdPlayBackModelDelege::loginOrLogout(quint64 key, bool login)
{
    YdEquipmentModel *list = YdEquipmentModel::instance();
    DeviceIteminfo *device = list ? list->findDeviceByKey(key) : nullptr;
    if (!device)
        return;
    if (login)
        device->login(true, true, QString());
    else
        device->logout(false, true, true, true);
    if (playbackControlFlags().persistManualLogin) {
        device->m_autoLogin = login;
        YdDeviceRecord record = YdEquipmentModel::recordOf(device);
        YdEquipmentTable().updateAutoLogin(&record);
    }
}
