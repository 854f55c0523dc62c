#include "previewtree.h"

#include "previewdrag.h"
#include "previewenv.h"
#include "previewmenurow.h"
#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "ydpreviewmodeldelege.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "skin_paths.h"
#include "yddevparamwrap.h"
#include "ydcuruserright.h"
#include "ydpopupdialog.h"
#include "ydpreview.h"

#include "httpobj.h"
#include "thread_handover.h"
#include "yddev.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QHash>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

namespace {
PreviewTree::DragRunner &treeDragRunner()
{
    static PreviewTree::DragRunner runner;
    return runner;
}

// The right-most row button and the one left of it.
QRect rightButton(const QRect &row) { return YdPreviewModelDelege::rightButtonRect(row); }
QRect secondButton(const QRect &row) { return YdPreviewModelDelege::secondButtonRect(row); }

// The device's own protocol (media port) answers the SDK's JSON queries; the
// others answer over the web API.
constexpr int kMediaProtocol = 2;
// Reply index and time-out (s) of the web API's mobile-device read.
constexpr int kMobileDevGetIndex = 248;
constexpr int kMobileDevGetTimeout = 20;
const QSize kMenuRowSize(260, 35);

// SDK queries in flight, by token: the reply comes on an SDK thread and is
// handed to the GUI thread, where the token finds the device if it still
// exists (a device deleted meanwhile drops the reply).
QHash<quintptr, QPointer<DeviceIteminfo>> &mobileQueries()
{
    static QHash<quintptr, QPointer<DeviceIteminfo>> waiting;
    return waiting;
}

void mobileQueryReply(const char *data, unsigned length, void *user)
{
    const quintptr token = reinterpret_cast<quintptr>(user);
    const QByteArray reply(data, data ? int(length) : 0);
    // The copy made here reaches the GUI thread as a posted call, a
    // hand-over the thread sanitizer build sees (a queued functor's
    // captures it does not).
    zez::runOnAppThread([token, reply] {
        QPointer<DeviceIteminfo> device = mobileQueries().take(token);
        if (device)
            DeviceIteminfo::UsbQueryCallBack(reply.constData(), reply.size(), device.data());
    });
}

bool isChannel(const ydItemData *item) { return item && item->itemType() == YdItemType::Channel; }

// The group a channel sits under, when it is in the tree.
ydItemData *ownerGroup(const ydItemData *channel)
{
    return channel ? channel->parentItem() : nullptr;
}

bool customGroup(const ydItemData *item)
{
    if (!item)
        return false;
    if (item->itemType() == YdItemType::CustomRoot)
        return true;
    return item->itemType() == YdItemType::Group && static_cast<const ydGroupData *>(item)->isCustomGroup();
}
} // namespace

void PreviewTree::setDragRunner(DragRunner runner) { treeDragRunner() = std::move(runner); }

PreviewTree::PreviewTree(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("PreviewTree"));
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setTextElideMode(Qt::ElideMiddle);
    setIconSize(QSize(21, 21));
    // Every row is one line of text beside a square state icon, so all rows
    // have one height: the view then places a row without measuring every
    // row above it, which a site of tens of thousands of channels needs
    // (each channel's state change and each filter keystroke places rows).
    setUniformRowHeights(true);
    setCursor(Qt::PointingHandCursor);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Edits start only from the row button, never from a click or a key.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    ydpreviewdrag::registerTreeDragSource(this);
}

ydTreeModelProxy *PreviewTree::proxyModel() const { return m_proxy; }

DeviceIteminfo *PreviewTree::menuDevice() const { return m_menuDevice; }

ydTreeModel *PreviewTree::treeModel() const
{
    return m_proxy ? qobject_cast<ydTreeModel *>(m_proxy->sourceModel()) : nullptr;
}

void PreviewTree::setProxyModel(ydTreeModelProxy *proxy)
{
    m_proxy = proxy;
    if (!proxy)
        return;
    if (model() != proxy)
        setModel(proxy);
    for (QAction *a : qAsConst(m_actions))
        connect(a, &QAction::triggered, this, qOverload<>(&PreviewTree::clickedIndex), Qt::UniqueConnection);
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &i) { clickedIndex(i, PreviewTreeAction::Select); },
            Qt::UniqueConnection);
    connect(this, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &i) { clickedIndex(i, PreviewTreeAction::Open); }, Qt::UniqueConnection);
    if (ydTreeModel *tree = treeModel()) {
        connect(tree, &ydTreeModel::closeEdit, this, &PreviewTree::closeEditRes, Qt::UniqueConnection);
        connect(this, &PreviewTree::dragInModReq, tree, &ydTreeModel::dragInModRes, Qt::UniqueConnection);
    }
}

QModelIndex PreviewTree::toSource(const QModelIndex &proxyIndex) const
{
    return m_proxy && proxyIndex.isValid() && proxyIndex.model() == m_proxy ? m_proxy->mapToSource(proxyIndex)
                                                                            : QModelIndex();
}

QModelIndex PreviewTree::proxyIndexOf(ydItemData *item) const
{
    ydTreeModel *tree = treeModel();
    if (!tree || !item)
        return QModelIndex();
    return m_proxy->mapFromSource(tree->indexOfItem(item));
}

// ---- actions ------------------------------------------------------------------------

void PreviewTree::clickedIndex(QModelIndex index, int functype)
{
    if (!index.isValid() || !m_proxy)
        return;
    const QModelIndex source = toSource(index);
    ydItemData *item = ydTreeModel::itemOf(source);
    if (!item)
        return;
    if (item->itemType() == YdItemType::Group)
        emit clickGroup(static_cast<ydGroupData *>(item), functype);
    else if (item->itemType() == YdItemType::Channel)
        emit clickChannel(static_cast<ydChannelData *>(item), functype);
}

void PreviewTree::clickedIndex()
{
    auto *a = qobject_cast<QAction *>(sender());
    const int code = a ? m_actions.key(a, -1) : -1;
    if (code < 0)
        return;
    clickedIndex(currentIndex(), code);
}

void PreviewTree::closeEditRes(QModelIndex)
{
    if (m_editIndex.isValid() && isPersistentEditorOpen(m_editIndex)) {
        qDebug() << "PreviewTree::closeEditRes" << __LINE__ << "closePersistentEditor index333:" << m_editIndex;
        closePersistentEditor(m_editIndex);
    }
}

// ---- hover and row buttons ------------------------------------------------------------

void PreviewTree::updateHover(const QPoint &pos)
{
    ydTreeModel *tree = treeModel();
    if (!tree)
        return;
    const QModelIndex source = toSource(indexAt(pos));
    tree->setHoverMarker(QModelIndex(), false, false, -1);
    if (source.isValid()) {
        bool edit = false, sync = false;
        int login = -1;
        ydItemData *item = ydTreeModel::itemOf(source);
        if (isChannel(item)) {
            edit = true;
        } else if (item && item->itemType() == YdItemType::Group) {
            auto *group = static_cast<ydGroupData *>(item);
            DeviceIteminfo *device = YdPreviewEnv::instance()->deviceOfGroup(group->id());
            const int sdk = device ? device->sdkType() : -1;
            sync = device && (sdk == 0 || sdk == 3) && group->offline != 1 && device->connection();
            // A plain folder has nobody to log in: the button shows on
            // device rows only.
            if (group->groupType != 2 && device)
                login = group->offline == 1 ? 1 : 0;
        }
        tree->setHoverMarker(source, edit, sync, login);
    }
    viewport()->update();
}

void PreviewTree::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
    QTreeView::mousePressEvent(event);
}

void PreviewTree::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    if (!m_proxy)
        return;
    if (event->buttons() & Qt::LeftButton) {
        const QModelIndex under = indexAt(event->pos());
        if (!under.isValid() || !visualRect(under).contains(event->pos()))
            return;
        if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        startTreeDrag(indexAt(m_pressPos));
        return;
    }
    if (viewport()->rect().contains(event->pos()))
        updateHover(event->pos());
}

void PreviewTree::leaveEvent(QEvent *event)
{
    if (ydTreeModel *tree = treeModel())
        tree->setHoverMarker(QModelIndex(), false, false, -1);
    viewport()->update();
    QTreeView::leaveEvent(event);
}

void PreviewTree::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_proxy)
        return;
    m_pressed = false;
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) {
        const QRect row = visualRect(index);
        ydItemData *item = ydTreeModel::itemOf(toSource(index));
        if (rightButton(row).contains(event->pos())) {
            if (isChannel(item) && ownerGroup(item)) {
                qDebug() << "PreviewTree::mouseReleaseEvent" << __LINE__ << "closePersistentEditor index111:" << index;
                if (m_editIndex.isValid() && isPersistentEditorOpen(m_editIndex))
                    closePersistentEditor(m_editIndex);
                m_editIndex = index;
                openPersistentEditor(index);
                if (QWidget *editor = indexWidget(index))
                    editor->setFocus();
            } else if (item && item->itemType() == YdItemType::Group) {
                clickedIndex(index, PreviewTreeAction::SyncNames);
            }
        } else if (secondButton(row).contains(event->pos()) && item && item->itemType() == YdItemType::Group) {
            clickedIndex(index, PreviewTreeAction::LoginLogout);
        }
    }
    QTreeView::mouseReleaseEvent(event);
}

// ---- drag out -----------------------------------------------------------------------

void PreviewTree::startTreeDrag(const QModelIndex &proxyIndex)
{
    ydItemData *item = ydTreeModel::itemOf(toSource(proxyIndex));
    if (!item)
        return;
    const int type = item->itemType();
    QPixmap picture;
    if (type == YdItemType::Group || type == YdItemType::DefaultGroup)
        picture = QPixmap(imagePath(QStringLiteral("model/grp_online"))).scaledToWidth(30);
    else if (type == YdItemType::Channel)
        picture = QPixmap(imagePath(QStringLiteral("model/ch_online"))).scaledToWidth(20);
    else
        return; // the custom root and other rows are not dragged
    // The payload names the item by kind and id; a receiver resolves it only
    // for drags of this program's trees.
    auto *drag = new QDrag(this);
    drag->setMimeData(ydpreviewdrag::makeTreePayload(type, item->id()));
    if (!picture.isNull())
        drag->setPixmap(picture);
    // The dragged row stays the current one (the base class's drag
    // selection may have moved it to the row under the mouse).
    setCurrentIndex(proxyIndex);
    m_dragSource = toSource(proxyIndex);
    if (treeDragRunner())
        treeDragRunner()(drag);
    else
        drag->exec(Qt::MoveAction);
    m_dragSource = QPersistentModelIndex();
    drag->deleteLater();
    setState(QAbstractItemView::NoState);
}

// ---- moves inside the tree ------------------------------------------------------------

bool PreviewTree::ownDrag(const QDropEvent *event) const
{
    if (!m_pressed || !m_dragSource.isValid())
        return false;
    // A drag that another widget started is not a move of this tree.
    const QObject *source = event->source();
    if (source && source != this && source != viewport())
        return false;
    // The payload must name the row the drag started from.
    const ydpreviewdrag::TreeItem named = ydpreviewdrag::decodeTreePayload(event->mimeData(), viewport());
    ydItemData *dragged = ydTreeModel::itemOf(m_dragSource);
    return named.valid && dragged && named.id == dragged->id() && named.itemType == dragged->itemType();
}

bool PreviewTree::moveAllowed(const QModelIndex &sourceIndex, const QModelIndex &targetIndex) const
{
    ydItemData *source = ydTreeModel::itemOf(sourceIndex);
    ydItemData *target = ydTreeModel::itemOf(targetIndex);
    if (!source || !target)
        return false;
    for (ydItemData *a = target; a; a = a->parentItem())
        if (a == source)
            return false; // onto itself or into its own subtree
    const bool sourceChannel = isChannel(source);
    // A group never shows one device channel twice: the tree refuses such a
    // move, so the drop is not offered either.
    if (sourceChannel
        && ydTreeModel::holdsDeviceChannel(isChannel(target) ? ownerGroup(target) : target,
                                           static_cast<const ydChannelData *>(source)))
        return false;
    if (isChannel(target)) {
        if (!sourceChannel)
            return false;
        if (!customGroup(ownerGroup(target))) {
            qDebug() << "PreviewTree::sourceIsGroup" << __LINE__ << "The target location must be a custom group";
            return false;
        }
        if (!customGroup(ownerGroup(source))) {
            qDebug() << "PreviewTree::sourceIsGroup" << __LINE__ << "The source location must be a custom group";
            return false;
        }
        return true;
    }
    if (!customGroup(target)) {
        qDebug() << "PreviewTree::sourceIsGroup" << __LINE__ << "The target location must be a custom group";
        return false;
    }
    if (!customGroup(sourceChannel ? ownerGroup(source) : source)) {
        qDebug() << "PreviewTree::sourceIsGroup" << __LINE__ << "The source location must be a custom group";
        return false;
    }
    // A group holds either groups or channels, and sibling groups have
    // distinct names.
    for (ydItemData *child : target->children()) {
        if (!isChannel(child)) {
            if (sourceChannel)
                return false;
            if (child->name() == source->name()) {
                qDebug() << "PreviewTree::sourceIsGroup" << __LINE__
                         << "Do not put the same group name in the same parent organization";
                return false;
            }
        } else if (!sourceChannel) {
            return false;
        }
    }
    return true;
}

void PreviewTree::dragEnterEvent(QDragEnterEvent *event) { event->accept(); }

void PreviewTree::dragMoveEvent(QDragMoveEvent *event)
{
    ydTreeModel *tree = treeModel();
    if (!tree)
        return;
    m_dropAllowed = false;
    const QModelIndex target = toSource(indexAt(event->pos()));
    if (!target.isValid()) {
        event->ignore();
        return;
    }
    tree->setLiveDropMarker(QModelIndex(), false);
    if (!ownDrag(event)) {
        event->ignore();
    } else if (viewport()->rect().contains(event->pos())) {
        const QModelIndex source = m_dragSource;
        if (source.isValid() && moveAllowed(source, target)) {
            event->accept();
            tree->setLiveDropMarker(target, false);
            m_dropAllowed = true;
        } else {
            event->ignore();
        }
    }
    viewport()->update();
}

void PreviewTree::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (ydTreeModel *tree = treeModel())
        tree->setLiveDropMarker(QModelIndex(), false);
    viewport()->update();
    QTreeView::dragLeaveEvent(event);
}

void PreviewTree::dropEvent(QDropEvent *event)
{
    ydTreeModel *tree = treeModel();
    event->ignore();
    if (tree && m_pressed) {
        const bool own = ownDrag(event);
        m_pressed = false;
        const QModelIndex target = toSource(indexAt(event->pos()));
        const QModelIndex source = m_dragSource;
        ydItemData *s = ydTreeModel::itemOf(source);
        ydItemData *t = ydTreeModel::itemOf(target);
        if (own && s && t && viewport()->rect().contains(event->pos()) && target.data(YdPreviewModelDelege::DropLineRole).isValid() &&
            s->parentItem() != t) {
            qDebug() << "source name:" << s->name() << "target name:" << t->name();
            // The move is checked again at the drop: the tree may have
            // changed since the last drag move.
            if (m_dropAllowed && moveAllowed(source, target)) {
                emit dragInModReq(source, target);
                event->accept();
            }
        }
    }
    m_dropAllowed = false;
    if (tree)
        tree->setLiveDropMarker(QModelIndex(), false);
    viewport()->update();
}

// ---- device menu ---------------------------------------------------------------------

QMenu *PreviewTree::ensureMenu() const
{
    // Building the rows changes nothing the caller of a const accessor can
    // tell apart from a menu that was there all along.
    if (!m_menu)
        const_cast<PreviewTree *>(this)->buildMenu();
    return m_menu;
}

void PreviewTree::buildMenu()
{
    m_menu = new ydPopMenuWidget(this);
    auto *group = new QActionGroup(m_menu);
    struct Entry {
        int code, text;
    };
    const Entry entries[] = {{0, 160}, {1, 43}, {2, 43}, {4, 1153}, {3, 1147}, {5, 213},
                             {6, 1175}, {13, 3266}, {14, 3267}, {7, 1870}, {10, 2284}, {11, 2009}};
    for (const Entry &e : entries) {
        // Rows of the device menu: 260 x 35, text only.
        QAction *a = ydpreview::makeMenuRow(group, languageText(e.text), kMenuRowSize);
        a->setObjectName(QStringLiteral("treeAction%1").arg(e.code));
        m_actions.insert(e.code, a);
        // An entry works on the current row once the tree has its model.
        connect(a, &QAction::triggered, this, qOverload<>(&PreviewTree::clickedIndex), Qt::UniqueConnection);
    }
    YdPreviewEnv *env = YdPreviewEnv::instance();
    auto add = [this](int code) { m_menu->addAction(m_actions.value(code)); };
    m_menu->addSeparator();
    add(0);
    add(1);
    m_menu->addSeparator();
    if (!env->deviceLoginMode()) {
        add(5);
        if (env->buildOption(PreviewBuildOption::ManualAlarmEntry) &&
            !env->buildOption(PreviewBuildOption::AltTourWording))
            add(7);
    }
    add(2);
    if (env->buildOption(PreviewBuildOption::GroupDisplayEntries)) {
        add(13);
        add(14);
    }
    m_menu->addSeparator();
    add(6);
    m_actions.value(6)->setVisible(false);
    if (env->buildOption(PreviewBuildOption::MobileDevEntry)) {
        m_menu->addSeparator();
        add(3);
    } else {
        m_actions.value(4)->setVisible(false);
        m_actions.value(3)->setVisible(false);
    }
    add(10);
    add(11);
}

void PreviewTree::setMenuDevice(DeviceIteminfo *device) { m_menuDevice = device; }

void PreviewTree::showMobileDevState(bool on)
{
    ensureMenu();
    mobileDevState = on ? 1 : 0;
    ydpreview::setMenuRowText(m_actions.value(3), languageText(on ? 1148 : 1147));
}

void PreviewTree::readMobileDevState(DeviceIteminfo *device)
{
    ensureMenu();
    if (device->m_portType == kMediaProtocol) {
        connect(device, &DeviceIteminfo::ParseUsbJsonData, this, [this](bool on) {
            m_actions.value(3)->setEnabled(true);
            showMobileDevState(on);
        });
        ydDev *conn = device->connection();
        static quintptr nextToken = 0;
        const quintptr token = ++nextToken;
        const QByteArray request =
            QJsonDocument(QJsonObject{{"msgType", "getMobileDevInfo"}}).toJson(QJsonDocument::Indented);
        async_param_record record{};
        record.json = request.constData();
        record.json_length = request.size();
        record.callback = &mobileQueryReply;
        record.user = reinterpret_cast<void *>(token);
        mobileQueries().insert(token, device);
        if (conn->startQueryParamJson(record) == 0)
            mobileQueries().remove(token);
        return;
    }
    // The entry offers the switch once this device said which way it stands.
    connect(device, &DeviceIteminfo::SendGetMobiledevInfo, this, [this, device](QJsonObject reply) {
        const QJsonObject data = reply.value(QLatin1String("data")).toObject();
        // A failed or timed-out read arrives as an empty reply: no answer,
        // so the entry keeps the state last read.
        if (!data.contains(QLatin1String("MobileDevEnable")))
            return;
        m_actions.value(3)->setEnabled(device->m_supportSetMobiledev);
        // Not a number reads as off.
        showMobileDevState(data.value(QLatin1String("MobileDevEnable")).toString().toInt() != 0);
    });
    if (httpObj *http = device->httpClient())
        http->postJson(QStringLiteral("/API/Maintenance/MobileDevInfo/Get"), QJsonObject(), kMobileDevGetIndex,
                       kMobileDevGetTimeout, -1);
}

bool PreviewTree::prepareMenu(const QPoint &pos)
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<YdPreview *>(w)) {
            if (page->tourRunning()) {
                YdPreviewEnv::instance()->showMessage(languageText(1195), true);
                return false;
            }
            break;
        }
    }
    const QModelIndex index = indexAt(pos);
    ydItemData *item = ydTreeModel::itemOf(toSource(index));
    if (!item || item->itemType() != YdItemType::Group)
        return false;
    ensureMenu();
    auto *group = static_cast<ydGroupData *>(item);
    YdPreviewEnv *env = YdPreviewEnv::instance();
    DeviceIteminfo *device = group->isCustomGroup() ? nullptr : env->deviceOfGroup(group->id());
    // An offline device has no menu, also before the tree's mark follows.
    if (group->offline == 1 || (device && !device->isOnline()))
        return false;
    // The menu's entries work on the current row.
    setCurrentIndex(index);
    for (int code : {2, 6, 10, 11})
        m_actions.value(code)->setVisible(false);
    if (env->buildOption(PreviewBuildOption::MobileDevEntry)) {
        m_actions.value(4)->setVisible(false);
        m_actions.value(3)->setVisible(device != nullptr);
    }
    // The answer handlers of an earlier menu are made anew below, so that a
    // reply runs them once.
    if (m_menuDevice)
        disconnect(m_menuDevice, nullptr, this, nullptr);
    setMenuDevice(device);
    m_actions.value(5)->setVisible(device != nullptr);
    if (device) {
        YdDevParamWrap *w = device->paramWrap();
        YdPreviewCellTools *tools = YdPreviewCellTools::instance();
        QAction *talk = m_actions.value(2);
        talk->setVisible(w && w->supportTalkback() && w->supportSound() && device->isOnline());
        const bool ownTalk = tools->deviceTalkOn(device);
        ydpreview::setMenuRowText(talk, languageText(ownTalk ? 270 : 263));
        talk->setEnabled(ownTalk || (tools->openChannelTalkCount() == 0 && !tools->deviceTalkOpen()));
        m_actions.value(4)->setEnabled(false);
        // The mobile-device state is asked of the device by the subsystem
        // that runs the switch; until it answers the entry stays off and
        // holds no state (an earlier menu's device may have had another).
        m_actions.value(3)->setEnabled(false);
        mobileDevState = -1;
        ydpreview::setMenuRowText(m_actions.value(3), languageText(1147));
        const int sdk = device->sdkType();
        if ((sdk == 0 || sdk == 3) && device->isOnline() && device->connection()) {
            YdCurUserRight *rights = env->rights();
            m_actions.value(10)->setVisible(rights && rights->canManageDevices());
            readMobileDevState(device);
        }
    }
    return true;
}

void PreviewTree::contextMenuEvent(QContextMenuEvent *event)
{
    if (prepareMenu(event->pos()))
        contextMenu()->popup(event->globalPos());
}
