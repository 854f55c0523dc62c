#include "ydequipmentdelegate.h"

#include "rowbuttonpainter.h"
#include "outside_text.h"
#include "readable_text.h"
#include "rowbuttonpainter.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "ydequipmentmodel.h"
#include "ydtreeenv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QToolTip>

namespace {

using Role = YdEquipmentModel::Role;

SSPushButton *stripButton(const QString &name)
{
    auto *b = new SSPushButton;
    b->setImageStrip(imagePath(name), 3, 20, 6, 0);
    return b;
}

bool roleBool(const QModelIndex &index, int role) { return index.data(role).toBool(); }
int roleInt(const QModelIndex &index, int role) { return index.data(role).toInt(); }

// Tool tip text of each connection status (index = status code 0-21).
constexpr int kRowTipStatusTexts[] = {66,  68,  67,  63,   298,  302,  313,  64,   287,  301,
                                95,  125, 1192, 169, 171,  1693, 1698, 1749, 1750, 2031, 3507, 1802};

} // namespace

YdEquipmentDelegate::YdEquipmentDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    m_p2pButton = new QPushButton;
    m_p2pButton->setObjectName(QStringLiteral("TableP2Pbtn"));
    m_p2pButton->setStyleSheet(
        QStringLiteral("QPushButton#TableP2Pbtn{border-image:url(%1);}").arg(imagePath(QStringLiteral("Equipmentmanagement/P2P"))));
    m_editButton = stripButton(QStringLiteral("Equipmentmanagement/Edit"));
    m_remoteButton = stripButton(QStringLiteral("Equipmentmanagement/Setting"));
    m_loginButton = stripButton(QStringLiteral("Equipmentmanagement/logindev"));
    m_logoutButton = stripButton(QStringLiteral("Equipmentmanagement/logoutdev"));
    m_deleteButton = stripButton(QStringLiteral("Equipmentmanagement/delete"));
    m_statusButton = new QPushButton;
    // No frame either: the button only carries the status picture.
    m_statusButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_upgradeButton = stripButton(QStringLiteral("Equipmentmanagement/Upgrade"));
    m_upgradeOnButton = stripButton(QStringLiteral("Equipmentmanagement/Upgrade_on"));
    m_recoverButton = stripButton(QStringLiteral("Equipmentmanagement/Key"));
    m_exportButton = stripButton(QStringLiteral("Equipmentmanagement/paraExport"));
    m_offline = QIcon(imagePath(QStringLiteral("Equipmentmanagement/Offline")));
    m_online = QIcon(imagePath(QStringLiteral("Equipmentmanagement/Online")));
    m_firstLogin = QIcon(imagePath(QStringLiteral("Equipmentmanagement/FirstLogin")));
    m_block = QIcon(imagePath(QStringLiteral("Equipmentmanagement/Block")));
    m_upgradeOk = QIcon(imagePath(QStringLiteral("Equipmentmanagement/UpdateSuccess")));
    m_upgradeFail = QIcon(imagePath(QStringLiteral("Equipmentmanagement/UpdateFail")));
    m_tips << languageText(2112) << languageText(212) << languageText(2546) << languageText(54);
}

YdEquipmentDelegate::~YdEquipmentDelegate()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_p2pButton, m_editButton, m_remoteButton, m_loginButton,
                                                       m_logoutButton, m_deleteButton, m_statusButton,
                                                       m_upgradeButton, m_upgradeOnButton, m_recoverButton,
                                                       m_exportButton})
        delete w;
}

QVector<YdEquipmentDelegate::Button> YdEquipmentDelegate::rowButtons(const QModelIndex &index, const QRect &cell)
{
    QVector<RowButton> kinds{Edit, Remote, LoginOut, Delete};
    if (roleBool(index, Role::LoggedInRole) && roleBool(index, Role::WebProtocolRole))
        kinds << ExportParams;
    if (roleInt(index, Role::UpgradeOfferRole) != 0)
        kinds << Upgrade;
    if (roleBool(index, Role::RecoverSettableRole))
        kinds << Recover;
    const int n = kinds.size();
    const int x = cell.left() + (cell.width() - (n - 1) * kSpacing - n * kButtonSize) / 2;
    const int y = cell.top() + (cell.height() - kButtonSize) / 2;
    QVector<Button> out;
    for (int i = 0; i < n; ++i)
        out.append({kinds[i], QRect(x + i * (kButtonSize + kSpacing), y, kButtonSize, kButtonSize)});
    return out;
}

QRect YdEquipmentDelegate::centredSquare(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - kButtonSize) / 2, cell.top() + (cell.height() - kButtonSize) / 2,
                 kButtonSize, kButtonSize);
}

bool YdEquipmentDelegate::remoteCapable(const QModelIndex &index)
{
    const int type = map_login_type(roleInt(index, Role::FactoryTypeRole));
    return roleBool(index, Role::LoggedInRole) && (type == 0 || type == 3);
}

bool YdEquipmentDelegate::buttonIgnored(const QModelIndex &index, RowButton b) const
{
    if (roleInt(index, Role::UpgradeStateRole) == 1)
        return true;
    if ((b == Remote || b == Upgrade) && !remoteCapable(index))
        return true;
    return b == Edit && YdTreeEnv::switches().hideEditButton;
}

int YdEquipmentDelegate::modelRow(const QModelIndex &index) const
{
    if (m_proxy && index.model() == m_proxy)
        return m_proxy->mapToSource(index).row();
    return index.row();
}

QWidget *YdEquipmentDelegate::styleSourceOf(RowButton b, const QModelIndex &index) const
{
    switch (b) {
    case Edit: return m_editButton;
    case Remote: return m_remoteButton;
    case LoginOut: return roleBool(index, Role::LoggedInRole) ? m_logoutButton : m_loginButton;
    case Delete: return m_deleteButton;
    case ExportParams: return m_exportButton;
    case Upgrade: return roleInt(index, Role::UpgradeOfferRole) == 1 ? m_upgradeOnButton : m_upgradeButton;
    case Recover: return m_recoverButton;
    }
    return nullptr;
}

void YdEquipmentDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (index.column() == 0) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    }
    QStyledItemDelegate::initStyleOption(option, index);
    makeItemTextReadable(option);
}

void YdEquipmentDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base(option);
    base.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, base, index);
    const bool upgrading = roleInt(index, Role::UpgradeStateRole) == 1;
    auto stateFor = [&](const QRect &r, bool enabled) {
        QStyle::State s = QStyle::State_None;
        if (!enabled)
            return s;
        s |= QStyle::State_Enabled;
        if (r.contains(m_mousePos)) {
            if (m_pointerState == 0)
                s |= QStyle::State_MouseOver;
            else if (m_pointerState == 1)
                s |= QStyle::State_Sunken;
        }
        return s;
    };
    auto drawButton = [&](QWidget *source, const QRect &r, QStyle::State s, const QIcon &icon = QIcon()) {
        QStyleOptionButton b;
        b.rect = r;
        b.state = s;
        if (!icon.isNull()) {
            b.icon = icon;
            b.iconSize = QSize(kButtonSize, kButtonSize);
        }
        paintRowButton(painter, source, b);
    };
    switch (index.column()) {
    case 12:
        for (const Button &b : rowButtons(index, option.rect)) {
            if (b.kind == Edit && YdTreeEnv::switches().hideEditButton)
                continue;
            const bool enabled = !upgrading && !(b.kind == Remote && !remoteCapable(index));
            drawButton(styleSourceOf(b.kind, index), b.rect, stateFor(b.rect, enabled));
        }
        break;
    case 7: {
        const QRect r = centredSquare(option.rect);
        switch (roleInt(index, Role::UpgradeStateRole)) {
        case 1: {
            const QVariant percent = index.data(Role::UpgradePercentRole);
            if (!percent.isValid())
                break;
            QStyleOptionProgressBar bar;
            bar.rect = option.rect.adjusted(8, 8, -8, -8);
            bar.minimum = 0;
            bar.maximum = 100;
            bar.progress = percent.toInt();
            bar.text = QStringLiteral("%1%").arg(percent.toInt());
            bar.textAlignment = Qt::AlignCenter;
            bar.textVisible = true;
            bar.state = QStyle::State_Enabled;
            painter->save();
            painter->setPen(Qt::black);
            QProgressBar source;
            source.style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, &source);
            painter->restore();
            break;
        }
        case 2:
            drawButton(m_statusButton, r, QStyle::State_Enabled,
                       roleBool(index, Role::UpgradeSuccessRole) ? m_upgradeOk : m_upgradeFail);
            break;
        case 0:
            if (roleBool(index, Role::LoggedInRole))
                drawButton(m_statusButton, r, QStyle::State_Enabled, m_online);
            else if (roleBool(index, Role::NeedsFirstLoginRole))
                drawButton(m_statusButton, r, QStyle::State_Enabled, m_firstLogin);
            else if (roleInt(index, Role::ConnStatusRole) == DevConnStatus::LoginFailedOrBlocked)
                drawButton(m_statusButton, r, QStyle::State_Enabled, m_block);
            else
                drawButton(m_statusButton, r, QStyle::State_None, m_offline);
            break;
        default:
            break;
        }
        break;
    }
    case 11:
        if (roleBool(index, Role::HasP2pIdRole)) {
            const QRect r = centredSquare(option.rect);
            drawButton(m_p2pButton, r, stateFor(r, true));
        }
        break;
    default:
        break;
    }
}

QString YdEquipmentDelegate::statusTip(const QModelIndex &index)
{
    const int state = roleInt(index, Role::UpgradeStateRole);
    if (state != 0) {
        const int code = roleInt(index, Role::UpgradeCodeRole);
        if (state == 1)
            return languageText(code == 1 || code == 19 ? 2373 : 2374);
        if (code >= 0 && code <= 17)
            // texts: 2375-2392
            return languageText(2375 + code);
        return languageText(code == 20 ? 2394 : 2393);
    }
    if (roleBool(index, Role::NeedsFirstLoginRole))
        return languageText(1693);
    const QJsonObject lock = index.data(Role::LockInfoRole).toJsonObject();
    const int status = lock.value(QStringLiteral("m_nConnStatus")).toInt(-1);
    if (status < 0 || status >= int(sizeof kRowTipStatusTexts / sizeof kRowTipStatusTexts[0]))
        return languageText(1006);
    if (status == DevConnStatus::AddressLocked)
        return languageText(1192)
            .arg(lock.value(QStringLiteral("loginlimitcount")).toString(),
                 lock.value(QStringLiteral("times")).toString());
    return languageText(kRowTipStatusTexts[status]);
}

void YdEquipmentDelegate::showTip(const QPoint &global, const QString &text) const
{
    if (!text.isEmpty() && !m_pressed)
        QToolTip::showText(global, plainToolTip(text), nullptr, QRect(), 5000);
}

bool YdEquipmentDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    if (QCursor *c = QApplication::overrideCursor(); c && c->shape() != Qt::ArrowCursor)
        QApplication::restoreOverrideCursor();
    switch (index.column()) {
    case 0:
    case 8: {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
        if (!box.contains(me->pos()))
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, !checked, Qt::CheckStateRole);
        return true;
    }
    case 12: return rowButtonsEvent(event, option, index);
    case 11: return p2pEvent(event, option, index);
    case 7: return statusEvent(event, option, index);
    default: return false;
    }
}

bool YdEquipmentDelegate::rowButtonsEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    m_pointerState = -1;
    m_result = true;
    m_mousePos = me->pos();
    if (t == QEvent::MouseButtonPress) {
        m_result = false;
        m_pressed = true;
        QToolTip::hideText();
    } else if (t == QEvent::MouseButtonRelease) {
        m_pressed = false;
    }
    const bool loggedIn = roleBool(index, Role::LoggedInRole);
    for (const Button &b : rowButtons(index, option.rect)) {
        if (buttonIgnored(index, b.kind) || !b.rect.contains(me->pos()))
            continue;
        const int row = modelRow(index);
        if (t == QEvent::MouseButtonPress) {
            if (me->button() == Qt::LeftButton)
                m_pointerState = 1;
        } else if (t == QEvent::MouseButtonRelease) {
            if (me->button() != Qt::LeftButton)
                continue;
            switch (b.kind) {
            case Edit: emit ModifyInfo(row); break;
            case Remote: emit RemoteInfo(row); break;
            case LoginOut: emit LoginOrOutDev(row, loggedIn); break;
            case Delete: emit deleteInfo(row); break;
            case ExportParams: emit exportParameters(row); break;
            case Upgrade: emit upgradeDev(row); break;
            case Recover: emit setRecoverWay(row); break;
            }
            // The page may have run a dialog or changed the list on that
            // signal: `index` may no longer be valid, and the buttons do
            // not overlap, so nothing else is to be done for this event.
            return m_result;
        } else {
            QApplication::setOverrideCursor(Qt::PointingHandCursor);
            m_pointerState = 0;
            QString tip;
            switch (b.kind) {
            case Edit:
            case Remote:
            case Delete: tip = m_tips.value(int(b.kind)); break;
            case LoginOut: tip = languageText(loggedIn ? 2547 : 2546); break;
            case ExportParams: tip = languageText(2885); break;
            case Upgrade: tip = languageText(1661); break;
            case Recover: tip = languageText(1759); break;
            }
            showTip(me->globalPos(), tip);
        }
    }
    return m_result;
}

bool YdEquipmentDelegate::p2pEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!roleBool(index, Role::HasP2pIdRole))
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    m_mousePos = me->pos();
    m_pointerState = -1;
    m_result = true;
    const bool inside = centredSquare(option.rect).contains(me->pos());
    if (t == QEvent::MouseButtonPress) {
        m_result = false;
        if (inside && me->button() == Qt::LeftButton)
            m_pointerState = 1;
    } else if (t == QEvent::MouseButtonRelease) {
        if (inside && me->button() == Qt::LeftButton)
            emit getP2PID(modelRow(index));
    } else if (inside) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_pointerState = 0;
    }
    return m_result;
}

bool YdEquipmentDelegate::statusEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    if (!centredSquare(option.rect).contains(me->pos()))
        return false;
    if (t == QEvent::MouseMove) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        showTip(me->globalPos(), statusTip(index));
        return true;
    }
    if (me->button() != Qt::LeftButton)
        return false;
    if (roleBool(index, Role::NeedsFirstLoginRole))
        emit GetPasswordRuleSig(modelRow(index));
    else if (roleInt(index, Role::ConnStatusRole) == DevConnStatus::LoginFailedOrBlocked)
        emit reconnectSig(modelRow(index));
    // A device refusing the stored password that can recover it: the status
    // icon starts the recovery of the forgotten password.
    else if (roleInt(index, Role::ConnStatusRole) == DevConnStatus::WrongPassword
             && roleBool(index, Role::RecoverSupportedRole))
        emit recoverPwd(modelRow(index));
    return false;
}
