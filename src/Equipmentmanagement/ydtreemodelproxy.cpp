#include "ydtreemodelproxy.h"

#include "ydtreemodel.h"

ydTreeModelProxy::ydTreeModelProxy(bool deviceTooltips, QObject *parent)
    : YdDeviceTreeFilter(parent), m_exp(filterRegExp()), m_deviceTooltips(deviceTooltips)
{
    setDynamicSortFilter(true);
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::sendrefreshmodelsig, this, &ydTreeModelProxy::update, Qt::UniqueConnection);
}

bool ydTreeModelProxy::evaluate(ydItemData *item)
{
    bool accepted = false;
    if (item->childCount() > 0) {
        for (ydItemData *c : item->children())
            accepted = evaluate(c) || accepted;
    }
    if (!accepted)
        accepted = item->matches(m_exp, m_mode);
    m_cache.insert(item, accepted);
    return accepted;
}

void ydTreeModelProxy::update()
{
    m_cache.clear();
    auto *tree = qobject_cast<ydTreeModel *>(sourceModel());
    if (!tree)
        tree = ydTreeModel::instance();
    if (tree && tree->rootItem()) {
        m_cache.reserve(tree->channelMap().size() + tree->groupItems().size() + 1);
        evaluate(tree->rootItem());
    }
    invalidateFilter();
}

bool ydTreeModelProxy::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    QAbstractItemModel *src = sourceModel();
    if (!src)
        return false;
    ydItemData *item = ydTreeModel::itemOf(src->index(row, 0, parent));
    if (!item)
        return false;
    auto it = m_cache.constFind(item);
    if (it != m_cache.constEnd())
        return it.value();
    return item->matches(m_exp, m_mode);
}

QVariant ydTreeModelProxy::data(const QModelIndex &index, int role) const
{
    if (!m_deviceTooltips && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        const QModelIndex s = mapToSource(index);
        ydItemData *item = ydTreeModel::itemOf(s);
        if (s.isValid() && item && item->itemType() == YdItemType::Group)
            return role == Qt::DisplayRole ? QVariant(item->name()) : QVariant(QString());
    }
    return QSortFilterProxyModel::data(index, role);
}

bool ydTreeModelProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Inverted on purpose: the group page sorts descending, which lists
    // siblings in ascending case-sensitive order.
    return left.data().toString().compare(right.data().toString(), Qt::CaseSensitive) > 0;
}

QMap<QModelIndex, int> ydTreeModelProxy::findChannelsByName(const QString &text) const
{
    ydTreeModel *tree = qobject_cast<ydTreeModel *>(sourceModel());
    return tree ? tree->findChannelsByName(text) : QMap<QModelIndex, int>();
}

int ydTreeModelProxy::itemTypeOf(const QModelIndex &sourceIndex) const
{
    return ydTreeModel::itemTypeOf(sourceIndex);
}
