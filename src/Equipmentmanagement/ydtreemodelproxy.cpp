#include "ydtreemodelproxy.h"

#include "ydtreemodel.h"

ydTreeModelProxy::ydTreeModelProxy(bool deviceTooltips, QObject *parent)
    : YdDeviceTreeFilter(parent), m_pattern(filterRegExp()), m_deviceTooltips(deviceTooltips)
{
    setDynamicSortFilter(true);
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, &ydTreeModelProxy::watchSource);
    // The tree's refresh follows changes it may not have told row by row.
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::sendrefreshmodelsig, this, &ydTreeModelProxy::treeRefreshed, Qt::UniqueConnection);
}

void ydTreeModelProxy::treeRefreshed()
{
    m_treeChanged = true;
    update();
}

void ydTreeModelProxy::watchSource()
{
    for (const QMetaObject::Connection &c : qAsConst(m_sourceWatch))
        disconnect(c);
    m_sourceWatch.clear();
    m_treeChanged = true;
    QAbstractItemModel *src = sourceModel();
    if (!src)
        return;
    const auto changed = [this] { m_treeChanged = true; };
    m_sourceWatch << connect(src, &QAbstractItemModel::dataChanged, this, changed)
                  << connect(src, &QAbstractItemModel::rowsInserted, this, changed)
                  << connect(src, &QAbstractItemModel::rowsRemoved, this, changed)
                  << connect(src, &QAbstractItemModel::rowsMoved, this, changed)
                  << connect(src, &QAbstractItemModel::layoutChanged, this, changed)
                  << connect(src, &QAbstractItemModel::modelReset, this, changed);
}

bool ydTreeModelProxy::evaluate(ydItemData *item, YdFilterPass &pass)
{
    const int first = m_accepted.size();
    bool accepted = false;
    if (item->childCount() > 0) {
        for (ydItemData *c : item->children())
            accepted = evaluate(c, pass) || accepted;
    }
    if (!accepted) {
        ++m_tested;
        accepted = item->passMatches(m_pattern, m_mode, pass);
    }
    m_cache[item] = Verdict{m_walk, accepted};
    if (accepted) {
        // The accepted children are the entries added since `first` that
        // have no parent yet (their own accepted children have theirs).
        const int self = m_accepted.size();
        for (int k = first; k < self; ++k)
            if (m_accepted[k].parent < 0)
                m_accepted[k].parent = self;
        m_accepted.append(Accepted{item, -1});
    }
    return accepted;
}

// A literal text that holds the last walk's (the same kind of test, one or
// more characters typed) accepts no name the last walk rejected; the
// verdicts stand on the names alone only while the tree told no change and
// the mode is the same.
bool ydTreeModelProxy::narrows(const ydItemData *root) const
{
    if (m_treeChanged || m_fullWalk == 0 || root != m_walkRoot || m_mode != m_walkMode)
        return false;
    if (m_exp.patternSyntax() != QRegExp::FixedString || m_walkExp.patternSyntax() != QRegExp::FixedString ||
        m_exp.caseSensitivity() != m_walkExp.caseSensitivity())
        return false;
    const QString now = m_exp.pattern(), before = m_walkExp.pattern();
    return !before.isEmpty() && now != before && now.contains(before, Qt::CaseSensitive);
}

// The last walk's accepted items, children before their parents: a group
// stays accepted when one of its children still is, or else by its own
// verdict, as in a walk of the whole tree.
void ydTreeModelProxy::retestAccepted(YdFilterPass &pass)
{
    QVector<Accepted> before;
    before.swap(m_accepted);
    m_accepted.reserve(before.size());
    QVector<char> childAccepted(before.size(), 0);
    QVector<int> place(before.size(), -1);
    for (int i = 0; i < before.size(); ++i) {
        ydItemData *item = before[i].item;
        bool accepted = childAccepted[i] != 0;
        if (!accepted) {
            ++m_tested;
            accepted = item->passMatches(m_pattern, m_mode, pass);
        }
        m_cache[item] = Verdict{m_walk, accepted};
        if (!accepted)
            continue;
        if (before[i].parent >= 0)
            childAccepted[before[i].parent] = 1;
        place[i] = m_accepted.size();
        m_accepted.append(before[i]);
    }
    // A parent comes after its children and is accepted with them.
    for (Accepted &a : m_accepted)
        if (a.parent >= 0)
            a.parent = place[a.parent];
}

void ydTreeModelProxy::update()
{
    m_tested = 0;
    auto *tree = qobject_cast<ydTreeModel *>(sourceModel());
    if (!tree)
        tree = ydTreeModel::instance();
    ydItemData *root = tree ? tree->rootItem() : nullptr;
    bool narrowing = narrows(root);
    if (++m_walk == 0) {
        m_cache.clear(); // the counter went round: no old verdict may pass for new
        m_walk = 1;
        narrowing = false;
    }
    m_treeChanged = false;
    YdFilterPass pass;
    if (root && narrowing) {
        retestAccepted(pass);
    } else if (root) {
        const int items = tree->channelMap().size() + tree->groupItems().size() + 1;
        // Verdicts of items gone since are dropped once they are as many as
        // the items there are.
        if (m_cache.size() > 2 * items)
            m_cache.clear();
        m_cache.reserve(items);
        m_accepted.clear();
        m_fullWalk = m_walk;
        evaluate(root, pass);
    } else {
        m_cache.clear();
        m_accepted.clear();
        m_fullWalk = 0;
    }
    m_walkExp = m_exp;
    m_walkMode = m_mode;
    m_walkRoot = root;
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
    if (it != m_cache.constEnd() && it->walk >= m_fullWalk && m_fullWalk != 0)
        return it->walk == m_walk && it->accepted;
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
