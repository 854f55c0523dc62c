#include "ydemaptreemodel.h"

#include "model_settings.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydemap.h"
#include "ydemapsmodel.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QToolTip>

// ---- model ----

YdEmapTreeModel::YdEmapTreeModel(YdEMapsModel *maps, QObject *parent, bool showRoot)
    : QAbstractItemModel(parent), showRoot(showRoot), m_maps(maps)
{
    if (!m_maps)
        return;
    takeMaps();
    // A model made before the maps arrived (a map page opened early) takes
    // them in when they come, as a whole new tree.
    connect(m_maps, &YdEMapsModel::emapsAboutToLoad, this, [this] { beginResetModel(); });
    connect(m_maps, &YdEMapsModel::emapsLoaded, this, [this] {
        takeMaps();
        endResetModel();
    });
}

void YdEmapTreeModel::takeMaps()
{
    itemsById = m_maps->emaps();
    rootItem = m_maps->rootEmap();
    itemsById.insert(rootItem->ID, rootItem);
}

int YdEmapTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant YdEmapTreeModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

Qt::ItemFlags YdEmapTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

QVariant YdEmapTreeModel::data(const QModelIndex &index, int role) const
{
    YdEmap *map = itemFromIndex(index);
    if (!map)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return map->Name;
    case Qt::DecorationRole:
        if (map->Reserve2 >= YdEmap::PictureMap && map->Reserve2 <= YdEmap::OnlineMapSecond)
            return QPixmap(imagePath(QStringLiteral("model/ch_emap"), true));
        return QVariant();
    case Qt::ToolTipRole:
        // The name at once where the mouse is: long names are elided.
        QToolTip::showText(QCursor::pos(), plainToolTip(map->Name));
        return QString();
    default:
        return QVariant();
    }
}

QModelIndex YdEmapTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!rootItem || !hasIndex(row, column, parent))
        return QModelIndex();
    YdEmap *item = nullptr;
    if (parent.isValid()) {
        if (YdEmap *p = itemFromIndex(parent))
            item = p->child(row);
    } else {
        item = showRoot ? rootItem : rootItem->child(row);
    }
    return item ? createIndex(row, column, item) : QModelIndex();
}

QModelIndex YdEmapTreeModel::parent(const QModelIndex &index) const
{
    YdEmap *item = itemFromIndex(index);
    if (!item || !item->parent)
        return QModelIndex();
    YdEmap *p = item->parent;
    if (p == rootItem && !showRoot)
        return QModelIndex();
    return createIndex(p->row(), 0, p);
}

int YdEmapTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0 || !rootItem)
        return 0;
    if (parent.isValid()) {
        YdEmap *p = itemFromIndex(parent);
        return p ? p->childCount() : 0;
    }
    return showRoot ? 1 : rootItem->childCount();
}

QModelIndex YdEmapTreeModel::indexForItem(YdEmap *map) const
{
    if (!map)
        return QModelIndex();
    if (map == rootItem && !showRoot)
        return QModelIndex();
    return createIndex(map->row(), 0, map);
}

YdEmap *YdEmapTreeModel::itemFromIndex(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<YdEmap *>(index.internalPointer()) : nullptr;
}

bool YdEmapTreeModel::deleteFiledEmap(YdEmap *map)
{
    // The map's objects leave the model with it and become ours: the views
    // heard of each (ObjectDeleted) while the model let go of them.
    const QList<YdEmapObject *> objects = m_maps->objectsOfEmap(map->ID);
    if (!m_maps->deleteEmap(map))
        return false;
    qDeleteAll(objects);
    return true;
}

void YdEmapTreeModel::deleteSubtree(YdEmap *map)
{
    const QList<YdEmap *> children = map->children;
    for (YdEmap *child : children) {
        deleteSubtree(child);
        if (deleteFiledEmap(child)) {
            itemsById.remove(child->ID);
            map->removeChild(child);
            delete child;
        }
    }
}

bool YdEmapTreeModel::applyEmapChange(YdEmap *map, int kind, bool reparent, YdEmap *newParent)
{
    if (!map || !m_maps)
        return false;
    bool ok = false;
    YdEmap *select = nullptr;
    beginResetModel();
    switch (kind) {
    case AddEmap: {
        YdEmap *parent = newParent ? newParent : rootItem;
        if (m_maps->addEmap(map)) {
            itemsById.insert(map->ID, map);
            parent->addChild(map);
            select = map;
            ok = true;
        }
        break;
    }
    case ModifyEmap: {
        const quint64 before = map->Reserve1;
        if (newParent)
            map->Reserve1 = quint64(newParent->ID);
        // A map may not go under itself or one of its own children.
        bool loop = false;
        for (YdEmap *p = newParent; p && reparent; p = p->parent)
            loop = loop || p == map;
        if (!loop && m_maps->modifyEmap(map)) {
            if (reparent) {
                if (map->parent)
                    map->parent->removeChild(map);
                if (newParent)
                    newParent->addChild(map);
            }
            ok = true;
        } else {
            map->Reserve1 = before;
        }
        break;
    }
    case DeleteEmap: {
        if (!deleteFiledEmap(map))
            break;
        if (YdEmap *parent = map->parent) {
            const int row = map->row();
            parent->removeChild(map);
            if (row >= 0 && row < parent->childCount())
                select = parent->child(row);
            else if (parent->childCount() > 0)
                select = parent->child(parent->childCount() - 1);
            else
                select = parent;
        }
        deleteSubtree(map);
        itemsById.remove(map->ID);
        delete map;
        emit deleteCurEmap();
        ok = true;
        break;
    }
    default:
        break;
    }
    endResetModel();
    if (select)
        emit ChangeCurEmap(select, kind == DeleteEmap);
    return ok;
}

// ---- view ----

const char YdEmapTreeView::kChannelFormat[] = "DragChannel_emap";
const char YdEmapTreeView::kMapFormat[] = "DragWeb_emap";

bool YdEmapTreeView::droppedId(const QMimeData *mime, QObject *source, const char *format, qint64 *id)
{
    if (!mime || !qobject_cast<YdEmapTreeView *>(source) || !mime->hasFormat(QLatin1String(format)))
        return false;
    QByteArray bytes = mime->data(QLatin1String(format));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    qint64 v = 0;
    in >> v;
    if (in.status() != QDataStream::Ok)
        return false;
    if (id)
        *id = v;
    return true;
}

YdEmapTreeView::YdEmapTreeView(QWidget *parent)
    : QTreeView(parent), m_owner(dynamic_cast<YdEmapShownMapSource *>(parent))
{
    setAnimated(true);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSortingEnabled(false);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setFocusPolicy(Qt::NoFocus);
    setDragEnabled(true);
    setIconSize(QSize(21, 21));
    setExpandsOnDoubleClick(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setMinimumHeight(0);
    setTextElideMode(Qt::ElideMiddle);
    if (Model_Settings *s = Model_Settings::instance(); s && s->greyTheme)
        setStyleSheet(QStringLiteral("background-color:#777777;"));
}

void YdEmapTreeView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    if (!model)
        return;
    const QModelIndex first = model->index(0, 0);
    if (first.isValid()) {
        setCurrentIndex(first);
        if (selectionModel())
            selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void YdEmapTreeView::setDragAllowed(bool allowed)
{
    m_dragAllowed = allowed;
    if (!allowed)
        setDragDropMode(QAbstractItemView::NoDragDrop);
}

void YdEmapTreeView::attachProxy(QSortFilterProxyModel *proxy, int mode)
{
    m_sourceProxy = proxy;
    if (mode == 1)
        connect(this, &QAbstractItemView::doubleClicked, this, &YdEmapTreeView::onDoubleClicked, Qt::UniqueConnection);
    else
        connect(this, &QAbstractItemView::clicked, this, &YdEmapTreeView::onClicked, Qt::UniqueConnection);
}

void YdEmapTreeView::onDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid() || !m_sourceProxy)
        return;
    const QModelIndex source = m_sourceProxy->mapToSource(index);
    if (ydTreeModel::itemTypeOf(source) != 4)
        return;
    if (auto *channel = static_cast<ydChannelData *>(ydTreeModel::itemOf(source)))
        emit clickEmapChannel(channel->id());
}

void YdEmapTreeView::onClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    emit clickEmap(m_sourceProxy ? m_sourceProxy->mapToSource(index) : index);
}

void YdEmapTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->pos();
        m_dragStarted = false;
    }
    QTreeView::mousePressEvent(event);
}

bool YdEmapTreeView::startChannelDrag()
{
    const QModelIndex at = indexAt(m_pressPos);
    if (!at.isValid())
        return false;
    const QModelIndex source = m_sourceProxy->mapToSource(at);
    if (ydTreeModel::itemTypeOf(source) != 4)
        return false;
    auto *channel = static_cast<ydChannelData *>(ydTreeModel::itemOf(source));
    // A channel already on a map cannot be placed twice.
    if (!channel || channel->mapMark)
        return false;
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << qint64(channel->id());
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kChannelFormat), bytes);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QString picture = channel->row.Reserve2 == 1 ? QStringLiteral("emap/emap-hotspot_ball")
                                              : QStringLiteral("emap/emap-hotspot");
    drag->setPixmap(QPixmap(imagePath(picture, true)).scaled(44, 44, Qt::IgnoreAspectRatio));
    execDrag(drag);
    return true;
}

bool YdEmapTreeView::startMapDrag(bool *noItem)
{
    const QModelIndex at = indexAt(m_pressPos);
    *noItem = !at.isValid();
    if (*noItem)
        return false;
    const QModelIndex source = m_sourceProxy ? m_sourceProxy->mapToSource(at) : at;
    auto *map = static_cast<YdEmap *>(source.internalPointer());
    if (!map)
        return false;
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << qint64(map->ID);
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kMapFormat), bytes);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap(imagePath(QStringLiteral("emap/emap-hot-region"), true)).scaled(44, 44, Qt::IgnoreAspectRatio));
    execDrag(drag);
    // Back in the tree, the selection returns to the map on screen.
    m_selectShownOnEnter = true;
    return true;
}

void YdEmapTreeView::execDrag(QDrag *drag)
{
    drag->exec(Qt::MoveAction);
    drag->deleteLater();
}

void YdEmapTreeView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragAllowed)
        return;
    if ((event->buttons() & Qt::LeftButton)
        && (event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // A drag gesture is ours alone, once per press: the release of a
        // drop ends inside the drag loop, so the base view would still take
        // the button as held and start its own drag of the model's rows on
        // the next move (a second drag after the drop); what may not be
        // dragged is not dragged at all.
        if (m_dragStarted)
            return;
        const bool channelTree = m_sourceProxy && model() == m_sourceProxy.data();
        if (channelTree) {
            m_dragStarted = startChannelDrag();
        } else {
            bool noItem = false;
            m_dragStarted = startMapDrag(&noItem);
        }
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void YdEmapTreeView::enterEvent(QEvent *event)
{
    if (m_selectShownOnEnter && m_owner) {
        const QModelIndex shown = m_owner->indexOfShownEmap();
        if (shown.isValid()) {
            setCurrentIndex(shown);
            m_selectShownOnEnter = false;
        }
    }
    QTreeView::enterEvent(event);
}
