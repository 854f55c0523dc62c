#include "ydtreemodelproxy.h"

#include "ydtreemodel.h"

ydTreeModelProxy::ydTreeModelProxy(bool deviceTooltips, QObject *parent)
    : YdDeviceTreeFilter(parent), m_pattern(filterRegExp()), m_deviceTooltips(deviceTooltips)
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
        accepted = item->matches(m_pattern, m_mode);
    m_cache[item] = Verdict{m_walk, accepted};
    return accepted;
}

void ydTreeModelProxy::update()
{
    if (++m_walk == 0) {
        m_cache.clear(); // the counter went round: no old verdict may pass for new
        m_walk = 1;
    }
    auto *tree = qobject_cast<ydTreeModel *>(sourceModel());
    if (!tree)
        tree = ydTreeModel::instance();
    if (tree && tree->rootItem()) {
        const int items = tree->channelMap().size() + tree->groupItems().size() + 1;
        // Verdicts of items gone since are dropped once they are as many as
        // the items there are.
        if (m_cache.size() > 2 * items)
            m_cache.clear();
        m_cache.reserve(items);
        evaluate(tree->rootItem());
    } else {
        m_cache.clear();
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
    if (it != m_cache.constEnd() && it->walk == m_walk)
        return it->accepted;
    return item->matches(m_pattern, m_mode);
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
