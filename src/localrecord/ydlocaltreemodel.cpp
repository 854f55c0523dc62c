#include "ydlocaltreemodel.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "outside_text.h"
#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "readable_text.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {
constexpr int kCheckRole = 366;
constexpr int kIconRole = 367;
constexpr int kLimitText = 282;
const QString kNoCheckBox = QStringLiteral("UnShowCheckBox");

ydLocalTreeModel *lt_g_instance = nullptr;

ydItemData *itemAt(const QModelIndex &index)
{
    return index.isValid() ? static_cast<ydItemData *>(index.internalPointer()) : nullptr;
}
} // namespace

ydLocalTreeModel::ydLocalTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(new ydGroupData)
{
    m_root->setItemType(YdItemType::Root);
    qRegisterMetaType<ydItemData *>("ydItemData*");
}

ydLocalTreeModel::~ydLocalTreeModel()
{
    if (lt_g_instance == this)
        lt_g_instance = nullptr;
    delete m_root;
}

ydLocalTreeModel *ydLocalTreeModel::instance() { return lt_g_instance; }

void ydLocalTreeModel::setInstance(ydLocalTreeModel *model) { lt_g_instance = model; }

void ydLocalTreeModel::loadTree(const QList<ydGroupData *> &groups,
                                const std::function<bool(const ydChannelData *)> &hasStrategy)
{
    if (m_root->childCount() > 0)
        return;
    beginResetModel();
    for (ydGroupData *g : groups) {
        if (!g || g->itemType() == YdItemType::DefaultGroup)
            continue;
        bool qualifies = false;
        for (ydItemData *child : g->children())
            if (child && child->itemType() == YdItemType::Channel && hasStrategy &&
                hasStrategy(static_cast<const ydChannelData *>(child)))
                qualifies = true;
        if (!qualifies)
            continue;
        auto *copy = new ydGroupData(m_root);
        copy->setItemType(YdItemType::Group);
        copy->setId(g->id());
        copy->setName(g->name());
        for (ydItemData *child : g->children()) {
            if (!child || child->itemType() != YdItemType::Channel)
                continue;
            auto *c = new ydChannelData(copy);
            c->setItemType(YdItemType::Channel);
            c->copyFrom(static_cast<const ydChannelData *>(child));
            copy->appendChild(c);
        }
        m_root->appendChild(copy);
    }
    endResetModel();
}

QModelIndex ydLocalTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    ydItemData *p = parent.isValid() ? itemAt(parent) : m_root;
    ydItemData *child = p ? p->childAt(row) : nullptr;
    if (!child)
        return QModelIndex();
    const QModelIndex made = createIndex(row, column, child);
    child->setModelIndex(made);
    return made;
}

QModelIndex ydLocalTreeModel::parent(const QModelIndex &index) const
{
    ydItemData *item = itemAt(index);
    ydItemData *p = item ? item->parentItem() : nullptr;
    if (!p || p == m_root)
        return QModelIndex();
    ydItemData *grand = p->parentItem();
    const int row = grand ? grand->rowOfChild(p) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, p);
}

int ydLocalTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    ydItemData *p = parent.isValid() ? itemAt(parent) : m_root;
    return p ? p->childCount() : 0;
}

int ydLocalTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant ydLocalTreeModel::data(const QModelIndex &index, int role) const
{
    ydItemData *item = itemAt(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return item->name();
    case Qt::ToolTipRole:
        return plainToolTip(item->name());
    case Qt::DecorationRole:
        return item->icon(kIconRole);
    case Qt::ForegroundRole:
        return QColor(item->textColor());
    case Qt::CheckStateRole:
        if (item->itemType() == YdItemType::Channel)
            return item->checkState(kCheckRole) == 2 ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant ydLocalTreeModel::headerData(int, Qt::Orientation, int) const { return QVariant(); }

Qt::ItemFlags ydLocalTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

bool ydLocalTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ydItemData *item = itemAt(index);
    if (!item)
        return false;
    const int v = value.toInt();
    // Checking a checked item again changes nothing: it holds one place.
    if (v == 2 && m_checked.contains(item))
        return true;
    if (v == 2 && m_checked.size() >= Model_Settings::maxPlaybackChannels()) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kLimitText), false, 0, false, 3000, true);
        return false;
    }
    if (v == 2)
        m_checked.append(item);
    else
        m_checked.removeOne(item);
    emit localPbMonthSearchReq(item, v == 2);
    item->setCheckState(kCheckRole, v);
    emit dataChanged(index, index);
    return QAbstractItemModel::setData(index, value, role);
}

// ---- the delegate ---------------------------------------------------------------

void YdLocalPlayBackModelDelege::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The model's item colour is meant for a light view; keep it readable
    // on the skin's background.
    makeItemTextReadable(option);
    const QVariant check = index.data(kCheckRole);
    if (check.isValid() && !(check.type() == QVariant::String && check.toString() == kNoCheckBox)) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = Qt::CheckState(check.toInt());
    }
    const QVariant icon = index.data(kIconRole);
    if (!icon.isValid())
        return;
    option->features |= QStyleOptionViewItem::HasDecoration;
    switch (icon.type()) {
    case QVariant::Pixmap: {
        const QPixmap p = icon.value<QPixmap>();
        option->icon = QIcon(p);
        option->decorationSize = p.size();
        break;
    }
    case QVariant::Icon: {
        const QIcon i = icon.value<QIcon>();
        option->icon = i;
        const QIcon::Mode mode = !(option->state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : (option->state & QStyle::State_Selected) ? QIcon::Selected
                                                                             : QIcon::Normal;
        const QIcon::State state = (option->state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        option->decorationSize = i.actualSize(option->decorationSize, mode, state);
        break;
    }
    case QVariant::Image: {
        const QImage img = icon.value<QImage>();
        option->icon = QIcon(QPixmap::fromImage(img));
        option->decorationSize = img.size();
        break;
    }
    case QVariant::Color: {
        QPixmap p(option->decorationSize);
        p.fill(icon.value<QColor>());
        option->icon = QIcon(p);
        break;
    }
    default:
        break;
    }
}

bool YdLocalPlayBackModelDelege::editorEvent(QEvent *event, QAbstractItemModel *model,
                                             const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid() || !model)
        return false;
    const Qt::ItemFlags f = model->flags(index);
    if (!(f & Qt::ItemIsEnabled) || !(f & Qt::ItemIsUserCheckable))
        return false;
    const QVariant check = index.data(kCheckRole);
    if (!check.isValid() || (check.type() == QVariant::String && check.toString() == kNoCheckBox))
        return false;
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        if (t == QEvent::MouseButtonPress) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            const QWidget *widget = option.widget;
            QStyle *style = widget ? widget->style() : QApplication::style();
            const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
            if (box.contains(me->pos()))
                model->setData(index, check.toInt() == 0 ? 2 : 0, kCheckRole);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void YdLocalPlayBackModelDelege::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem opt = option;
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
}
