// The tree's structure: loading, building, the item-model interface, drag
// and drop moves and the refresh throttle.
#include "ydtreemodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "outside_text.h"
#include "ydequipmentmodel.h"
#include "ydgroupchtable.h"
#include "ydgrouptable.h"
#include "ydtreeenv.h"
#include "yd_clock.h"

#include <algorithm>
#include <QColor>
#include <QDebug>

namespace {
ydTreeModel *g_tree = nullptr;
constexpr int kRefreshDelayMs = 2000;
} // namespace

ydTreeModel::ydTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
    m_root = new ydGroupData();
    m_root->setItemType(YdItemType::Root);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &ydTreeModel::onRefreshTimer);
    // The group marks of the schedule tree follow the channels left after a
    // removal. Without a schedule chosen nothing is seeded: seeding schedule
    // -1 would tick every unscheduled channel.
    m_scheduleReseedTimer.setSingleShot(true);
    m_scheduleReseedTimer.setInterval(0);
    connect(&m_scheduleReseedTimer, &QTimer::timeout, this, [this] {
        if (m_scheduleId != -1)
            selectScheduleChannels(m_scheduleId);
    });
    connect(this, &ydTreeModel::impUpdateModel, this, &ydTreeModel::updatatoGroup);
    // Emitted on the "Alarm" worker after an import: shown on this thread.
    connect(this, &ydTreeModel::importDBEnd, this, &ydTreeModel::impModelData);
    // A row that moved may have taken its channel to another group.
    const auto stale = [this] { m_searchStale = true; };
    connect(this, &QAbstractItemModel::rowsInserted, this, stale);
    connect(this, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(this, &QAbstractItemModel::rowsMoved, this, stale);
    connect(this, &QAbstractItemModel::layoutChanged, this, stale);
    connect(this, &QAbstractItemModel::modelReset, this, stale);
    g_tree = this;
}

ydTreeModel::~ydTreeModel()
{
    if (g_tree == this)
        g_tree = nullptr;
    releaseImport();
    // A channel the tree made but never attached (its group is not in the
    // tree) is only in the index, and goes with it; the attached ones go with
    // the root. A caller's channel out of the tree stays the caller's.
    QList<ydChannelData *> unattached;
    for (ydChannelData *c : qAsConst(m_channels))
        if (c && !c->parentItem() && m_ownChannels.contains(c))
            unattached << c;
    m_channels.clear();
    m_searchChannels.clear();
    m_groups.clear();
    delete m_root;
    qDeleteAll(m_byParent);
    qDeleteAll(m_loadedGroups);
    qDeleteAll(m_loadedChannels);
    qDeleteAll(unattached);
}

ydTreeModel *ydTreeModel::instance()
{
    return g_tree;
}

// ---- loading and building ----

void ydTreeModel::load(QObject *receiver)
{
    qDeleteAll(m_loadedGroups);
    m_loadedGroups.clear();
    qDeleteAll(m_byParent);
    m_byParent.clear();
    ydgroupTable().loadGroups(&m_loadedGroups, receiver);
    qDeleteAll(m_loadedChannels);
    m_loadedChannels.clear();
    // The device-channel map of the load job holds the same rows; only the
    // id map owns them.
    static ydgroupChTable::DeviceChannelMap scratch;
    scratch.clear();
    ydgroupChTable().loadChannels(&m_loadedChannels, &scratch, receiver);
}

void ydTreeModel::listByParent(ydGroupData *group)
{
    QList<ydGroupData *> *&list = m_byParent[group->parentId];
    if (!list)
        list = new QList<ydGroupData *>();
    // Sorted by name (code-unit order); equal names keep arrival order.
    auto it = std::upper_bound(list->begin(), list->end(), group,
                               [](ydGroupData *a, ydGroupData *b) { return a->name() < b->name(); });
    list->insert(it, group);
}

void ydTreeModel::adoptLoadedGroups()
{
    RecordGroupMap rows;
    rows.swap(m_loadedGroups);
    for (YdGroupRecord *r : qAsConst(rows)) {
        // Kept in the index only, owned here, until the build attaches it
        // (a group whose parent row is gone never is).
        auto *g = new ydGroupData(this);
        g->setId(r->ID);
        g->parentId = r->parentID;
        g->setName(r->Name);
        g->groupType = r->GroupType;
        delete r;
        if (ydGroupData *old = m_groups.value(g->id()))
            if (!old->parentItem())
                delete old;
        m_groups.insert(g->id(), g);
        listByParent(g);
    }
}

void ydTreeModel::adoptGroups(GroupIndex &map, GroupIndex &target)
{
    GroupIndex taken;
    taken.swap(map);
    for (ydGroupData *g : qAsConst(taken)) {
        target.insert(g->id(), g);
        listByParent(g);
    }
}

void ydTreeModel::adoptLoadedChannels()
{
    RecordChannelMap rows;
    rows.swap(m_loadedChannels);
    for (YdChannelRecord *r : qAsConst(rows)) {
        auto *c = new ydChannelData();
        c->row = *r;
        delete r;
        if (ydChannelData *old = m_channels.value(c->id())) {
            unindexChannel(old);
            if (!old->parentItem())
                delete old;
        }
        indexChannel(c);
        m_ownChannels.insert(c);
    }
}

namespace {
// The top groups show the program's own names, not their rows' names; a
// text table that lacks the text leaves the row's name rather than none.
void setTopGroupName(ydGroupData *group, int text)
{
    const QString name = languageText(text);
    if (!name.isEmpty())
        group->setName(name);
}
} // namespace

void ydTreeModel::buildTree()
{
    if (!m_buildPending)
        return;
    ydGroupData *top = m_groups.value(1);
    if (!top)
        return;
    if (!m_root->children().contains(top)) {
        if (YdTreeEnv::switches().addAndOpen)
            setTopGroupName(top, 2624);
        top->setItemType(YdItemType::DefaultGroup);
        top->offline = 0;
        top->faceCapability = 1;
        top->humanVehicleCapability = 1;
        appendRow(m_root, top);
    }
    ydGroupData *custom = m_groups.value(2);
    if (!custom)
        return;
    if (!m_root->children().contains(custom)) {
        setTopGroupName(custom, 1721);
        custom->setItemType(YdItemType::CustomRoot);
        custom->offline = 0;
        custom->faceCapability = 1;
        appendRow(m_root, custom);
    }
    m_customRoot = custom;
    buildBranches(m_groups, false);
    m_buildPending = false;
    // Made with the load, not on the first keystroke of a search.
    makeSearchOrder();
}

void ydTreeModel::buildBranches(GroupIndex &map, bool import)
{
    if (!import) {
        if (ydGroupData *g = map.value(1))
            addSubgroups(g, false);
        if (ydGroupData *g = map.value(2))
            addSubgroups(g, false);
    } else if (ydItemData *top = m_root->childAt(0)) {
        addSubgroups(static_cast<ydGroupData *>(top), true);
    }
    qDeleteAll(m_byParent);
    m_byParent.clear();
    m_channelsByGroup.clear();
    emit sendrefreshmodelsig();
}

void ydTreeModel::addSubgroups(ydGroupData *parent, bool import)
{
    QList<ydGroupData *> *list = m_byParent.value(parent->id());
    if (!list)
        return;
    YdEquipmentModel *devices = YdEquipmentModel::instance();
    for (ydGroupData *c : *list) {
        if (devices) {
            DeviceIteminfo *d = devices->findDeviceByKey(c->id());
            if (!d || d->isOnline())
                c->offline = 0;
        }
        appendRow(parent, c);
        if (import)
            m_groups.insert(c->id(), c);
        addSubgroups(c, import);
        attachChannels(c, import);
    }
}

void ydTreeModel::attachChannels(ydGroupData *group, bool import)
{
    if (import) {
        // The channels the import stored in this group, in ascending key.
        for (ydChannelData *c : qAsConst(m_importChannels)) {
            if (c->row.GroupID != group->id() || c->parentItem() || !c->row.ID)
                continue;
            appendRow(group, c);
            indexChannel(c);
        }
        return;
    }
    // Built once per build: the channels of each group in ascending id.
    if (m_channelsByGroup.isEmpty() && !m_channels.isEmpty())
        for (ydChannelData *c : qAsConst(m_channels))
            m_channelsByGroup[c->row.GroupID].append(c);
    const QList<ydChannelData *> mine = m_channelsByGroup.take(group->id());
    if (mine.isEmpty())
        return;
    QList<ydChannelData *> free;
    for (ydChannelData *c : mine)
        if (!c->parentItem())
            free << c;
    if (free.isEmpty())
        return;
    // One insertion per channel, as views expect rows to appear.
    for (ydChannelData *c : free)
        appendRow(group, c);
}

void ydTreeModel::appendRow(ydItemData *parent, ydItemData *child)
{
    const QModelIndex p = parent == m_root ? QModelIndex() : modelIndexOf(parent);
    const int row = parent->childCount();
    beginInsertRows(p, row, row);
    parent->appendChild(child);
    endInsertRows();
}

void ydTreeModel::updatatoGroup(ydGroupData *group)
{
    if (!group)
        return;
    m_groups.insert(group->id(), group);
    if (ydGroupData *parent = m_groups.value(group->parentId))
        appendRow(parent, group);
}

// ---- item-model interface ----

ydItemData *ydTreeModel::itemOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<ydItemData *>(index.internalPointer()) : nullptr;
}

int ydTreeModel::itemTypeOf(const QModelIndex &index)
{
    ydItemData *i = itemOf(index);
    return i ? i->itemType() : YdItemType::Root;
}

QModelIndex ydTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    ydItemData *p = parent.isValid() ? itemOf(parent) : m_root;
    if (!p || column < 0 || column >= 1)
        return QModelIndex();
    ydItemData *c = p->childAt(row);
    if (!c)
        return QModelIndex();
    const QModelIndex i = createIndex(row, column, c);
    if (column == 0)
        c->setModelIndex(i);
    return i;
}

QModelIndex ydTreeModel::parent(const QModelIndex &index) const
{
    ydItemData *i = itemOf(index);
    if (!i)
        return QModelIndex();
    ydItemData *p = i->parentItem();
    if (!p || p == m_root)
        return QModelIndex();
    return modelIndexOf(p);
}

int ydTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root->childCount();
    if (parent.column() != 0)
        return 0;
    ydItemData *i = itemOf(parent);
    return i ? i->childCount() : 0;
}

int ydTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ydTreeModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

Qt::ItemFlags ydTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || m_updating)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable |
           Qt::ItemIsEnabled;
}

void ydTreeModel::setHoverMarker(const QModelIndex &index, bool a, bool b, int value)
{
    m_hoverIndex = index;
    m_hoverA = a;
    m_hoverB = b;
    m_hoverValue = value;
}

void ydTreeModel::setHoverIndex(const QModelIndex &sourceIndex)
{
    // The live page's row buttons belong to its own tree: a row under the
    // mouse of another page's tree shows none of them.
    setHoverMarker(sourceIndex, false, false, -1);
}

int ydTreeModel::groupIdOf(const QModelIndex &sourceIndex) const
{
    ydItemData *item = itemOf(sourceIndex);
    if (!item || item->itemType() != YdItemType::Group)
        return -1;
    return int(item->id());
}

int ydTreeModel::groupKindOf(const QModelIndex &sourceIndex) const
{
    auto *group = qobject_cast<ydGroupData *>(itemOf(sourceIndex));
    if (!group || group->itemType() != YdItemType::Group)
        return -1;
    return group->groupType;
}

quint64 ydTreeModel::itemIdOf(const QModelIndex &sourceIndex) const
{
    ydItemData *item = itemOf(sourceIndex);
    return item ? item->id() : 0;
}

void ydTreeModel::setLiveDropMarker(const QModelIndex &index, bool on)
{
    m_liveDropIndex = index;
    m_liveDropOn = on;
}

QVariant ydTreeModel::data(const QModelIndex &index, int role) const
{
    ydItemData *item = itemOf(index);
    if (!item || index.column() != 0)
        return QVariant();
    const int type = item->itemType();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->name();
    case Qt::ToolTipRole: {
        QString tip = item->name();
        if (type == YdItemType::Group)
            if (DeviceIteminfo *d = static_cast<ydGroupData *>(item)->device())
                tip += QStringLiteral("\n") + languageText(566) + languageText(d->isP2pLogin() ? 1184 : 1185) +
                       QStringLiteral("\n") + languageText(722) + d->statusText();
        // Names come from the devices: a tip that looks like markup is shown as its text.
        return plainToolTip(tip);
    }
    case Qt::DecorationRole:
    case 360: case 367: case 368: case 392:
        return item->icon(role);
    case Qt::ForegroundRole:
        return QColor(item->textColor());
    case 358:
        // Only channels carry row buttons.
        return type != YdItemType::Channel;
    case 357:
        return m_dropTarget.isValid() && m_dropTarget == index ? QVariant(m_dropTargetFlag) : QVariant();
    case 381:
        return m_liveDropIndex.isValid() && m_liveDropIndex == index ? QVariant(m_liveDropOn) : QVariant();
    case 382:
    case 389:
        return m_hoverIndex.isValid() && m_hoverIndex == index ? QVariant(role == 382 ? m_hoverA : m_hoverB)
                                                               : QVariant();
    case 393:
        return m_hoverIndex.isValid() && m_hoverIndex == index ? m_hoverValue : -1;
    case 359: case 366: case 369: case 375: case 377: case 378: case 385: case 388: case 395:
        if (type == YdItemType::Channel)
            return item->checkState(role);
        return QStringLiteral("UnShowCheckBox");
    case 361: case 362: case 370: case 371: case 372: case 374: case 376: case 383: case 386: case 387: case 390:
        if (type == YdItemType::DefaultGroup)
            return QStringLiteral("UnShowCheckBox");
        return item->checkState(role);
    case 363: case 365: case 380:
        return item->checkState(role);
    case 384:
        if (YdTreeEnv::switches().addAndOpen)
            return 16;
        if (type == YdItemType::Channel)
            return static_cast<ydChannelData *>(item)->maxNameLength(false);
        return 31;
    case 394:
        if (type == YdItemType::Channel && !item->speakerReassociation)
            return YdTreeEnv::instance()->speakerForChannel(static_cast<ydChannelData *>(item));
        return QString();
    default:
        return QVariant();
    }
}

// ---- drag and drop ----

void ydTreeModel::moveItem(ydItemData *item, ydItemData *destination, int destinationRow)
{
    ydItemData *from = item->parentItem();
    const int r = from->rowOfChild(item);
    const QModelIndex fromIndex = from == m_root ? QModelIndex() : modelIndexOf(from);
    const QModelIndex toIndex = destination == m_root ? QModelIndex() : modelIndexOf(destination);
    if (!beginMoveRows(fromIndex, r, r, toIndex, destinationRow))
        return;
    from->takeChildAt(r);
    // After taking the row out, a later row of the same parent moved up by one.
    const int insertRow = (from == destination && destinationRow > r) ? destinationRow - 1 : destinationRow;
    destination->insertChild(item, insertRow);
    endMoveRows();
}

void ydTreeModel::dragInModRes(QModelIndex source, QModelIndex target)
{
    ydItemData *s = itemOf(source);
    ydItemData *t = itemOf(target);
    if (!s || !t || !s->parentItem())
        return;
    ydItemData *pt = t->parentItem();
    const int st = s->itemType();
    const int tt = t->itemType();
    const bool sGroup = st == YdItemType::Group;
    const bool sChannel = st == YdItemType::Channel;
    if (!sGroup && !sChannel)
        return;
    const bool onChannel = tt == YdItemType::Channel;
    if (onChannel && !pt)
        return;
    // A group never goes below itself: the stored parent would then lie in
    // its own subtree, and the whole subtree would be lost at the next load.
    if (sGroup)
        for (ydItemData *a = t; a; a = a->parentItem())
            if (a == s)
                return;
    // A group that already shows this device channel gets no second copy:
    // the copy would be stored, and opened twice in the preview.
    if (sChannel && holdsDeviceChannel(onChannel ? pt : t, static_cast<ydChannelData *>(s)))
        return;
    const quint64 newParent = onChannel ? static_cast<ydChannelData *>(t)->row.GroupID : t->id();
    // Write the row first; a failed write moves nothing.
    if (sGroup) {
        auto *g = static_cast<ydGroupData *>(s);
        const quint64 old = g->parentId;
        g->parentId = newParent;
        YdGroupRecord r{g->id(), g->name(), g->parentId, g->groupType};
        if (!ydgroupTable().updateGroup(&r)) {
            g->parentId = old;
            return;
        }
        YdTreeEnv::instance()->logItem(YdOpLog::GroupType, YdOpLog::ItemRenamed, g);
    } else {
        auto *c = static_cast<ydChannelData *>(s);
        const quint64 old = c->row.GroupID;
        c->row.GroupID = newParent;
        if (!renameChannel(c)) {
            c->row.GroupID = old;
            return;
        }
    }
    if (!onChannel) {
        if (s->parentItem() == t && t->rowOfChild(s) == 0)
            return;
        moveItem(s, t, 0);
    } else {
        if (s == t)
            return;
        const int tr = pt->rowOfChild(t);
        if (s->parentItem() == pt && pt->rowOfChild(s) == tr + 1)
            return;
        moveItem(s, pt, tr + 1);
    }
}

// ---- refresh throttle ----

void ydTreeModel::requestRefresh()
{
    if (!m_refreshArmed)
        return;
    m_refreshArmed = false;
    m_refreshDueMs = yd::Clock::instance().monotonicMs() + kRefreshDelayMs;
    m_refreshTimer.start(kRefreshDelayMs);
}

void ydTreeModel::onRefreshTimer()
{
    if (m_refreshArmed)
        return;
    const qint64 left = m_refreshDueMs - yd::Clock::instance().monotonicMs();
    if (left > 0) {
        m_refreshTimer.start(int(left));
        return;
    }
    m_refreshTimer.stop();
    m_refreshArmed = true;
    emit sendrefreshmodelsig();
    if (YdTreeEnv::switches().addAndOpen)
        emit SendExpandPreviewSig();
}

void ydTreeModel::refreshItem(ydItemData *item)
{
    const QModelIndex i = modelIndexOf(item);
    if (i.isValid())
        rowChanged(i);
}

void ydTreeModel::rowChanged(const QModelIndex &index)
{
    if (m_changedRows)
        m_changedRows->append(index);
    else
        emit dataChanged(index, index);
}

void ydTreeModel::tellChangedRows(QVector<QModelIndex> rows)
{
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.parent() != b.parent() ? a.parent() < b.parent() : a.row() < b.row();
    });
    for (int k = 0; k < rows.size();) {
        int end = k;
        // The same row twice (a channel's own refresh and its state's) or
        // the next row carries on the run.
        while (end + 1 < rows.size() && rows[end + 1].parent() == rows[k].parent() &&
               rows[end + 1].row() <= rows[end].row() + 1)
            ++end;
        emit dataChanged(rows[k], rows[end]);
        k = end + 1;
    }
}

void ydTreeModel::refreshChannel(ydItemData *item)
{
    if (!item)
        return;
    // The stored index may name an old row after moves; ask the parent.
    if (!item->modelIndex().isValid())
        return;
    const QModelIndex i = modelIndexOf(item);
    if (i.isValid())
        rowChanged(i);
}
