/*
 * Paints and drives the two list views and their delegate. In the tree, a press stores its
 * position, a far enough move with the left button held turns the pressed row into a drag, and the
 * same move tells the source model which row and group lie under the mouse. The payload code
 * writes and checks the bytes such a drag carries. The table keeps its hover row twice, in the
 * view and in a YdTableModel, and both must change together. The delegate adjusts the style option
 * before painting, and openTreeRows opens branches of a tree down to a given depth.
 */
#include "ydviews.h"

#include "readable_text.h"

#include "widgets_env.h"
#include "ydpopupdialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QSortFilterProxyModel>

// ---- drag payload ----

QMimeData *TreeDragPayload::toMimeData() const
{
    // The stream's default byte order is big-endian, so level 2 with id 7 gives 12 bytes: 00 00 00
    // 02, then seven zero bytes and 07. fromMimeData depends on exactly this order and these
    // widths.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(level) << quint64(itemId);
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kMimeType), bytes);
    return mime;
}

// The result goes into `out` only after every check has passed, so on false the caller's payload
// keeps its old values.
bool TreeDragPayload::fromMimeData(const QMimeData *mime, TreeDragPayload &out)
{
    if (!mime || !mime->hasFormat(QLatin1String(kMimeType)))
        return false;
    const QByteArray bytes = mime->data(QLatin1String(kMimeType));
    // Four bytes of level and eight of id: any length other than 12 is refused before parsing.
    if (bytes.size() != int(sizeof(qint32) + sizeof(quint64)))
        return false;
    QDataStream in(bytes);
    qint32 level = 0;
    quint64 id = 0;
    in >> level >> id;
    if (in.status() != QDataStream::Ok || (level != DeviceLevel && level != ChannelLevel))
        return false;
    out.level = level;
    out.itemId = id;
    return true;
}

// ---- tree view ----

YdTreeView::YdTreeView(QWidget *parent)
    : QTreeView(parent)
{
    // All three menus exist from the start, with the view as parent; only the first gets entries
    // here.
    for (auto &m : m_menus)
        m = new ydPopMenuWidget(this);
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    m_expand = new QAction(wText(80), m_group);
    m_collapse = new QAction(wText(91), m_group);
    m_expand->setCheckable(true);
    m_collapse->setCheckable(true);
    m_menus[0]->addAction(m_expand);
    m_menus[0]->addAction(m_collapse);
    connect(m_expand, &QAction::triggered, this, &YdTreeView::expandGroup);
    connect(m_collapse, &QAction::triggered, this, &YdTreeView::collapseGroup);

    setAnimated(true);
    header()->hide();
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideMiddle);
    setIconSize(QSize(21, 21));
    // Without tracking, move events arrive only while a button is held, and the hover highlight
    // would not follow a free mouse.
    setMouseTracking(true);
}

// The interface is no QObject, hence dynamic_cast. The result is null without a proxy, after the
// proxy's destruction (m_proxy is a QPointer), or when its source model does not implement the
// interface; callers must check it.
YdTreeHoverModel *YdTreeView::hoverModel() const
{
    if (!m_proxy)
        return nullptr;
    return dynamic_cast<YdTreeHoverModel *>(m_proxy->sourceModel());
}

void YdTreeView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragStart = e->pos();
    QTreeView::mousePressEvent(e);
}

// The row's depth decides its kind: no parent is a group, one parent a device, two or more a
// channel. Devices and channels each have their own switch, both off by default. The caller owns
// the running and the later deletion of the returned drag.
QDrag *YdTreeView::makeDrag(const QModelIndex &index)
{
    if (!index.isValid() || !index.parent().isValid())
        return nullptr; // groups are never dragged
    const bool channel = index.parent().parent().isValid();
    if (channel ? !m_channelDrag : !m_deviceDrag)
        return nullptr;
    // Ids belong to the source model, so a proxy index has to be mapped before itemIdOf is asked.
    const QModelIndex source = m_proxy ? m_proxy->mapToSource(index) : index;
    // Only items the tree model can name by id are dragged: a drop finds
    // them again by that id, or learns that they are gone.
    YdTreeHoverModel *tree = m_proxy ? dynamic_cast<YdTreeHoverModel *>(m_proxy->sourceModel())
                                     : dynamic_cast<YdTreeHoverModel *>(model());
    if (!source.isValid() || !tree)
        return nullptr;
    TreeDragPayload payload;
    payload.level = channel ? TreeDragPayload::ChannelLevel : TreeDragPayload::DeviceLevel;
    payload.itemId = tree->itemIdOf(source);
    auto *drag = new QDrag(this);
    // QDrag takes ownership of the mime data, so nothing here deletes it.
    drag->setMimeData(payload.toMimeData());
    QPixmap pic = QPixmap(wImage(QStringLiteral("model/ch_online"))).scaledToWidth(20, Qt::FastTransformation);
    if (channel)
        pic = pic.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    drag->setPixmap(pic);
    return drag;
}

void YdTreeView::runDrag(QDrag *drag)
{
    drag->exec(Qt::MoveAction);
}

void YdTreeView::mouseMoveEvent(QMouseEvent *e)
{
    // The distance is the sum of both axes: from (10, 10) to (16, 15) it is 6 + 5 = 11, which
    // starts a drag when the start distance is 10.
    if ((e->buttons() & Qt::LeftButton)
        && (e->pos() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
        // The item under the press is dragged, not the one the mouse has reached by now.
        const QModelIndex start = indexAt(m_dragStart);
        if (QDrag *drag = makeDrag(start)) {
            // The default runDrag blocks in exec until the drop or the cancel, so the drag can be
            // given up for deletion right after it.
            runDrag(drag);
            drag->deleteLater();
        }
    }
    QTreeView::mouseMoveEvent(e);

    const QModelIndex at = indexAt(e->pos());
    YdTreeHoverModel *tree = hoverModel();
    if (!at.isValid() || !m_proxy || !tree)
        return;
    const QModelIndex source = m_proxy->mapToSource(at);
    // Cleared first, so that a row which does not map, or a position outside the hover area,
    // leaves no old highlight behind.
    tree->setHoverIndex(QModelIndex());
    if (!source.isValid())
        return;
    const QRect r = rect();
    // The area is the view's rectangle joined with a copy moved right: at width 200 and offset 30,
    // x runs from 0 to 229.
    if (r.contains(e->pos()) || r.translated(tree->hoverOffset(), 0).contains(e->pos())) {
        e->accept();
        tree->setHoverIndex(source);
        tree->setHoverGroupId(-1);
        // A group of kind 2 keeps the -1 set just before, as do devices' channels and other items
        // that are not of type 3.
        if (tree->treeItemType(source) == 3 && tree->groupKindOf(source) != 2)
            tree->setHoverGroupId(tree->groupIdOf(source));
    }
}

void YdTreeView::leaveEvent(QEvent *e)
{
    if (YdTreeHoverModel *tree = hoverModel())
        tree->setHoverIndex(QModelIndex());
    QTreeView::leaveEvent(e);
}

// Opens the current row and its direct children, no deeper. There is no row count: the loop ends
// at the first row for which the model returns an invalid index.
void YdTreeView::expandGroup()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    expand(cur);
    for (int r = 0;; ++r) {
        const QModelIndex child = model()->index(r, 0, cur);
        if (!child.isValid())
            break;
        expand(child);
    }
}

// The counterpart of expandGroup: children are closed too, so that opening the row again does not
// show them still open.
void YdTreeView::collapseGroup()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    collapse(cur);
    for (int r = 0;; ++r) {
        const QModelIndex child = model()->index(r, 0, cur);
        if (!child.isValid())
            break;
        collapse(child);
    }
}

// ---- table view ----

YdTableView::YdTableView(QWidget *parent)
    : QTableView(parent)
{
    setMouseTracking(true);
    horizontalHeader()->setMouseTracking(true);
    // The header is a widget of its own, so the mouse entering it is seen only through this
    // filter.
    horizontalHeader()->installEventFilter(this);
}

// Row -1, which stands for no highlight, is accepted and does nothing.
void YdTableView::repaintRow(int row)
{
    if (row < 0 || !model())
        return;
    for (int c = model()->columnCount() - 1; c >= 0; --c)
        update(model()->index(row, c));
}

void YdTableView::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    // The model gets the new row before the repaint is asked for, since painting may read it from
    // there.
    if (auto *m = qobject_cast<YdTableModel *>(model()))
        m->hoverRow = row;
    if (model())
        for (int c = model()->columnCount() - 1; c >= 0; --c) {
            // The old row is repainted to lose its highlight, the new one to gain it: from row 3
            // to 5 with 4 columns, 8 cells. m_hoverRow must therefore change only after the loop.
            if (m_hoverRow >= 0)
                update(model()->index(m_hoverRow, c));
            if (row >= 0)
                update(model()->index(row, c));
        }
    m_hoverRow = row;
}

void YdTableView::mouseMoveEvent(QMouseEvent *e)
{
    // Below the last row rowAt gives -1; the highlight then stays where it was and the base class
    // does not see the move.
    const int row = rowAt(e->pos().y());
    if (row == -1)
        return;
    setHoverRow(row);
    QTableView::mouseMoveEvent(e);
}

void YdTableView::wheelEvent(QWheelEvent *e)
{
    // Scroll first: the rows move under a mouse that stands still, so the row has to be looked up
    // afterwards from the cursor's position.
    QTableView::wheelEvent(e);
    setHoverRow(rowAt(viewport()->mapFromGlobal(QCursor::pos()).y()));
}

void YdTableView::clearHover()
{
    // The delegate is recognised by class name, which needs no header of it. An override cursor is
    // taken back only if it is not the plain arrow.
    if (itemDelegate() && itemDelegate()->inherits("YdOnlineDevicesDelegate") && QApplication::overrideCursor()
        && QApplication::overrideCursor()->shape() != Qt::ArrowCursor) {
        QApplication::restoreOverrideCursor();
        viewport()->update();
    }
    if (auto *m = qobject_cast<YdTableModel *>(model()))
        m->hoverRow = -1;
    // Needs the old row, so it comes before the reset.
    repaintRow(m_hoverRow);
    m_hoverRow = -1;
}

void YdTableView::leaveEvent(QEvent *e)
{
    clearHover();
    QTableView::leaveEvent(e);
}

bool YdTableView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == horizontalHeader() && e->type() == QEvent::Enter)
        clearHover();
    // The Enter event is only observed; the header still receives it unless the base class filters
    // it.
    return QTableView::eventFilter(watched, e);
}

// ---- item delegate ----

YdItemDelegate::YdItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void YdItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem opt(option);
    // Without this state the style draws no focus frame. The option is a const reference, hence
    // the copy.
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
}

// The base paint calls this virtual method, so what is set here is what gets drawn. The base
// version runs first, and the icon from the extra role then replaces its decoration.
void YdItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyledItemDelegate::initStyleOption(option, index);
    // A model's text colour meant for a light view (the trees' black) must
    // still read on the skin's dark one.
    makeItemTextReadable(option);
    if (option->version < 4)
        return;
    option->index = index;
    const QVariant v = index.data(Qt::UserRole + 2);
    if (v.isNull() || !v.isValid())
        return;
    // The style leaves room for an icon only with this flag, which the base class does not set for
    // an index without decoration data.
    option->features |= QStyleOptionViewItem::HasDecoration;
    switch (v.userType()) {
    case QMetaType::QPixmap: {
        const QPixmap pm = v.value<QPixmap>();
        option->icon = QIcon(pm);
        option->decorationSize = pm.size();
        break;
    }
    case QMetaType::QImage: {
        const QImage img = v.value<QImage>();
        option->icon = QIcon(QPixmap::fromImage(img));
        option->decorationSize = img.size();
        break;
    }
    case QMetaType::QIcon: {
        option->icon = v.value<QIcon>();
        QIcon::Mode mode = QIcon::Normal;
        if (!(option->state & QStyle::State_Enabled))
            mode = QIcon::Disabled;
        else if (option->state & QStyle::State_Selected)
            mode = QIcon::Selected;
        const QIcon::State state = (option->state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        // actualSize never exceeds the size asked for: an icon with only a 16x16 picture, asked
        // for 21x21, gives 16x16.
        option->decorationSize = option->icon.actualSize(option->decorationSize, mode, state);
        break;
    }
    case QMetaType::QColor: {
        // A colour becomes a filled block of the decoration size already in the option.
        QPixmap pm(option->decorationSize);
        pm.fill(v.value<QColor>());
        option->icon = QIcon(pm);
        break;
    }
    default:
        break;
    }
}

// An index of another model, such as the proxy's source, is refused. From the invalid index, depth
// 1 opens the top-level rows and depth 2 their children as well; -1 is passed on unchanged, so the
// recursion ends only at rows without children.
void openTreeRows(QTreeView *view, const QModelIndex &index, int depth)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model || (index.isValid() && index.model() != model) || !model->hasChildren(index))
        return;
    // Depth 0 puts the row's layout off to the next pass, as the whole
    // recursion does, and opens the row alone.
    if (index.isValid())
        view->expandRecursively(index, 0);
    if (depth == 0)
        return;
    const int rows = model->rowCount(index);
    for (int r = 0; r < rows; ++r)
        openTreeRows(view, model->index(r, 0, index), depth < 0 ? -1 : depth - 1);
}
