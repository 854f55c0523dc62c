// The live page's device tree over the shared tree (real encrypted database,
// the model under its tester): what it shows through the page's filter, the
// hover marks its delegate paints, the row buttons and clicks as action
// codes, the rename editor, and moves between custom groups by drag and drop.
#include "tree_fixture.h"

#include "previewdrag.h"
#include "previewtree.h"
#include "ydpreviewmodeldelege.h"
#include "ydtreemodelproxy.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

// A mouse move as the window system delivers it, with the buttons held.
void moveMouse(QWidget *w, const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Shows every row, so that custom groups and device rows sit side by side.
class AllRowsProxy : public ydTreeModelProxy {
protected:
    bool filterAcceptsRow(int, const QModelIndex &) const override { return true; }
};

class PreviewTreeTest : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        treetest::TreeTest::SetUp();
        qRegisterMetaType<ydGroupData *>();
        qRegisterMetaType<ydChannelData *>();
    }
    void TearDown() override
    {
        PreviewTree::setDragRunner(nullptr);
        view.reset();
        proxyTester.reset();
        proxy.reset();
        treetest::TreeTest::TearDown();
    }
    // The tree as the live page shows it (filter mode 15), or every row.
    void show(bool everyRow = false)
    {
        proxy.reset(everyRow ? new AllRowsProxy : new ydTreeModelProxy);
        proxy->setSourceModel(tree.get());
        proxy->setFilterMode(15);
        proxy->update();
        proxyTester = std::make_unique<QAbstractItemModelTester>(
            proxy.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        view = std::make_unique<PreviewTree>();
        view->setItemDelegate(new YdPreviewModelDelege(1, view.get()));
        view->setProxyModel(proxy.get());
        view->resize(320, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->expandAll();
    }
    QRect rowOf(ydItemData *item) const { return view->visualRect(view->proxyIndexOf(item)); }
    // A point on the row's text, clear of the row buttons on the right.
    QPoint bodyOf(ydItemData *item) const
    {
        const QRect r = rowOf(item);
        return QPoint(r.left() + 8, r.center().y());
    }
    QVariant mark(ydItemData *item, int role) const { return tree->indexOfItem(item).data(role); }
    // "name:channels" of every row that holds channels, in view order.
    QStringList channelGroups(const QModelIndex &parent = QModelIndex()) const
    {
        QStringList out;
        for (int r = 0; r < proxy->rowCount(parent); ++r) {
            const QModelIndex i = proxy->index(r, 0, parent);
            const int n = proxy->rowCount(i);
            if (n > 0 && ydTreeModel::itemTypeOf(proxy->mapToSource(proxy->index(0, 0, i))) == YdItemType::Channel)
                out << QStringLiteral("%1:%2").arg(i.data().toString()).arg(n);
            out << channelGroups(i);
        }
        return out;
    }

    std::unique_ptr<ydTreeModelProxy> proxy;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
    std::unique_ptr<PreviewTree> view;
};

TEST_F(PreviewTreeTest, ShowsTheChannelGroupsOfTheSharedTreeByName)
{
    const quint64 site = addGroupRow("Site", 1);
    addDeviceRows("Recorder A", site, 3);
    addDeviceRows("Recorder B", site, 2);
    loadAll();
    show();
    EXPECT_EQ(channelGroups(), QStringList({"Recorder A:3", "Recorder B:2"}));
}

// The row delegate counting the row heights the view asks of it.
class CountingDelegate : public YdPreviewModelDelege {
public:
    using YdPreviewModelDelege::YdPreviewModelDelege;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++asked;
        return YdPreviewModelDelege::sizeHint(option, index);
    }
    mutable int asked = 0;
};

// Every kind of row (folder, device on and off line, channel in each state
// its icon shows) has one height; so a channel whose state changes far down
// the tree is placed without measuring the rows above it, as happens for
// each channel while a site's devices come online.
TEST_F(PreviewTreeTest, RowsAreOneHeightAndAStateChangeMeasuresNoOtherRow)
{
    const quint64 site = addGroupRow("Site", 1);
    for (int d = 0; d < 12; ++d)
        addDeviceRows(QStringLiteral("Recorder %1").arg(d), site, 16);
    loadAll();
    show();
    QList<ydChannelData *> channels;
    QList<ydGroupData *> devices;
    for (ydChannelData *c : tree->allChannels(0))
        channels << c;
    ASSERT_EQ(channels.size(), 12 * 16);
    for (int d = 0; d < 12; ++d)
        devices << static_cast<ydGroupData *>(channels[d * 16]->parentItem());
    // Channel states 0..10 each show their own icon; devices on and off line.
    for (int i = 0; i < channels.size(); ++i)
        channels[i]->setPreviewStatus(i % 11, false);
    for (int d = 0; d < devices.size(); ++d)
        devices[d]->offline = d % 2;
    auto *counting = new CountingDelegate(1, view.get());
    view->setItemDelegate(counting);
    view->doItemsLayout();
    QSet<int> heights;
    for (ydItemData *item : QList<ydItemData *>{tree->findGroup(site)} + QList<ydItemData *>(devices.begin(), devices.end()) +
                                QList<ydItemData *>(channels.begin(), channels.end())) {
        const QModelIndex i = view->proxyIndexOf(item);
        ASSERT_TRUE(i.isValid()) << item->name().toStdString();
        heights << view->sizeHintForIndex(i).height();
    }
    EXPECT_EQ(heights.size(), 1) << "row heights differ";

    view->scrollToTop();
    view->doItemsLayout();
    counting->asked = 0;
    tree->refreshItem(channels.last());
    EXPECT_LE(counting->asked, 2) << "rows measured to place one changed row";
}

TEST_F(PreviewTreeTest, FollowsTheTreeWhenItRefreshes)
{
    const quint64 site = addGroupRow("Site", 1);
    quint64 group = 0;
    addDeviceRows("Recorder A", site, 3, 4, &group);
    loadAll();
    show();
    ASSERT_EQ(channelGroups(), QStringList({"Recorder A:3"}));

    ydGroupData *item = tree->findGroup(group);
    ASSERT_NE(item, nullptr);
    item->setName(QStringLiteral("Gate"));
    emit tree->sendrefreshmodelsig();
    EXPECT_EQ(channelGroups(), QStringList({"Gate:3"}));
}

TEST_F(PreviewTreeTest, HoverMarksTheRowUnderTheMouseWithItsButtons)
{
    const quint64 site = addGroupRow("Site", 1);
    quint64 recorder = 0;
    addDeviceRows("Recorder A", site, 2, 4, &recorder);
    loadAll();
    show();
    ydItemData *siteItem = tree->findGroup(site);
    ydItemData *deviceItem = tree->findGroup(recorder);
    ydItemData *channelItem = deviceItem->childAt(0);
    struct Case {
        const char *row;
        ydItemData *item;
        bool edit, sync;
        int login;
    } cases[] = {
        // A channel offers its rename button.
        {"channel", channelItem, true, false, -1},
        // A device that is not logged in offers the login button; no name
        // sync without a session.
        {"offline device", deviceItem, false, false, 1},
        // A plain folder has no device to log in or out.
        {"folder", siteItem, false, false, -1},
    };
    for (const Case &c : cases) {
        moveMouse(view->viewport(), bodyOf(c.item));
        EXPECT_EQ(mark(c.item, YdPreviewModelDelege::EditButtonRole).toBool(), c.edit) << c.row;
        EXPECT_EQ(mark(c.item, YdPreviewModelDelege::SyncButtonRole).toBool(), c.sync) << c.row;
        EXPECT_EQ(mark(c.item, YdPreviewModelDelege::LoginButtonRole).toInt(), c.login) << c.row;
        // Only the row under the mouse carries marks.
        for (const Case &other : cases)
            if (other.item != c.item) {
                EXPECT_FALSE(mark(other.item, YdPreviewModelDelege::EditButtonRole).isValid()) << c.row;
            }
    }
    // A device row that is online but has no session yet: the logout button.
    static_cast<ydGroupData *>(deviceItem)->offline = 0;
    moveMouse(view->viewport(), bodyOf(deviceItem));
    EXPECT_EQ(mark(deviceItem, YdPreviewModelDelege::LoginButtonRole).toInt(), 0);
    EXPECT_FALSE(mark(deviceItem, YdPreviewModelDelege::SyncButtonRole).toBool());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.get(), &leave);
    for (const Case &c : cases)
        EXPECT_FALSE(mark(c.item, YdPreviewModelDelege::EditButtonRole).isValid()) << c.row;
    EXPECT_EQ(mark(deviceItem, YdPreviewModelDelege::LoginButtonRole).toInt(), -1);
}

TEST_F(PreviewTreeTest, ClicksAndRowButtonsBecomeActionCodes)
{
    const quint64 site = addGroupRow("Site", 1);
    quint64 recorder = 0;
    addDeviceRows("Recorder A", site, 2, 4, &recorder);
    loadAll();
    show();
    auto *device = tree->findGroup(recorder);
    auto *channel = static_cast<ydChannelData *>(device->childAt(1));
    QSignalSpy groups(view.get(), &PreviewTree::clickGroup);
    QSignalSpy channels(view.get(), &PreviewTree::clickChannel);
    const QRect deviceRow = rowOf(device);
    struct Case {
        const char *what;
        QPoint at;
        bool doubleClick;
        QSignalSpy *spy;
        ydItemData *item;
        int code;
    } cases[] = {
        // The right-most button of a group syncs names, also where no sync
        // button is painted (this device has no session).
        {"right button", YdPreviewModelDelege::rightButtonRect(deviceRow).center(), false, &groups, device, 6},
        {"second button", YdPreviewModelDelege::secondButtonRect(deviceRow).center(), false, &groups, device, 12},
        {"channel click", bodyOf(channel), false, &channels, channel, 8},
        {"channel double click", bodyOf(channel), true, &channels, channel, 9},
    };
    for (const Case &c : cases) {
        groups.clear();
        channels.clear();
        if (c.doubleClick) {
            // Press and release, then the second press as a double click.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, c.at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, c.at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, c.at);
        } else
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, c.at);
        ASSERT_FALSE(c.spy->isEmpty()) << c.what;
        bool seen = false;
        for (const QList<QVariant> &args : *c.spy)
            seen = seen || args.at(1).toInt() == c.code;
        EXPECT_TRUE(seen) << c.what;
        const QList<QVariant> first = c.spy->first();
        if (c.spy == &groups)
            EXPECT_EQ(first.at(0).value<ydGroupData *>(), c.item) << c.what;
        else
            EXPECT_EQ(first.at(0).value<ydChannelData *>(), c.item) << c.what;
        // A channel never reaches the group signal and the other way round.
        EXPECT_TRUE((c.spy == &groups ? channels : groups).isEmpty()) << c.what;
    }
    // The buttons' codes come before the click's own (8) on a group row.
    groups.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, YdPreviewModelDelege::rightButtonRect(deviceRow).center());
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0).at(1).toInt(), 6);
    EXPECT_EQ(groups.at(1).at(1).toInt(), 8);
}

TEST_F(PreviewTreeTest, RightButtonOfAChannelRenamesItThroughThePersistentEditor)
{
    quint64 recorder = 0;
    addDeviceRows("Recorder A", 1, 2, 4, &recorder);
    loadAll();
    show();
    auto *channel = static_cast<ydChannelData *>(tree->findGroup(recorder)->childAt(0));
    const QModelIndex index = view->proxyIndexOf(channel);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, YdPreviewModelDelege::rightButtonRect(rowOf(channel)).center());
    ASSERT_TRUE(view->isPersistentEditorOpen(index));
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Recorder A ch1");
    editor->selectAll();
    QTest::keyClicks(editor, "Gate cam");
    QTest::keyClick(editor, Qt::Key_Return);
    // The model stored the name and closed the editor (the view commits
    // an editor's data once the key press has been handled).
    EXPECT_TRUE(yd::test::waitUntil([&] { return channel->name() == "Gate cam"; }));
    EXPECT_FALSE(view->isPersistentEditorOpen(index));
    flushDatabase();
    EXPECT_EQ(exec("SELECT Name FROM TGroupChannel WHERE ID=?", {channel->id()}).toString(), "Gate cam");
}

class CustomGroupMoves : public PreviewTreeTest {
protected:
    void SetUp() override
    {
        PreviewTreeTest::SetUp();
        recorder = addDeviceRows("Recorder A", 1, 2, 4, &recorderGroup);
        lobby = addGroupRow("Lobby", 2, 2);
        addChannelRow("L1", lobby, recorder, 0);
        addChannelRow("L2", lobby, recorder, 1);
        yard = addGroupRow("Yard", 2, 2);
        addChannelRow("Y1", yard, recorder, 0);
        floors = addGroupRow("Floors", 2, 2);
        innerLobby = addGroupRow("Lobby", floors, 2);
        loadAll();
        show(true);
    }
    ydItemData *group(quint64 id) const { return tree->findGroup(id); }
    ydItemData *child(quint64 groupId, int row) const { return tree->findGroup(groupId)->childAt(row); }

    // Drags `source` by the mouse onto `target`; the drag loop hands the
    // drag's events to the tree. Returns whether the drag move was accepted;
    // `drop` ends the drag with a drop there, else the drag leaves the tree.
    bool drag(ydItemData *source, ydItemData *target, bool drop, bool *lineShown = nullptr)
    {
        bool accepted = false;
        // Far enough from the press to start a drag, also on the same row.
        const QRect targetRow = rowOf(target);
        const QPoint to(targetRow.left() + 12 + QApplication::startDragDistance(), targetRow.center().y());
        PreviewTree::setDragRunner([&](QDrag *d) {
            QWidget *vp = view->viewport();
            QDragEnterEvent enter(to, Qt::MoveAction, d->mimeData(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(vp, &enter);
            QDragMoveEvent move(to, Qt::MoveAction, d->mimeData(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(vp, &move);
            accepted = move.isAccepted();
            if (lineShown)
                *lineShown = mark(target, YdPreviewModelDelege::DropLineRole).isValid();
            if (drop) {
                QDropEvent dropped(to, Qt::MoveAction, d->mimeData(), Qt::LeftButton, {});
                QCoreApplication::sendEvent(vp, &dropped);
                return dropped.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
            }
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(vp, &leave);
            return Qt::IgnoreAction;
        });
        const QPoint from = bodyOf(source);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        moveMouse(view->viewport(), to, Qt::LeftButton);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
        PreviewTree::setDragRunner(nullptr);
        return accepted;
    }

    qint64 recorder = 0;
    quint64 recorderGroup = 0, lobby = 0, yard = 0, floors = 0, innerLobby = 0;
};

TEST_F(CustomGroupMoves, DragMovesFollowTheCustomGroupRules)
{
    QSignalSpy moves(view.get(), &PreviewTree::dragInModReq);
    struct Case {
        const char *what;
        ydItemData *source, *target;
        bool accepted;
    } cases[] = {
        {"channel onto a group of channels", child(lobby, 1), group(yard), true},
        {"channel onto a channel of a custom group", child(lobby, 1), child(yard, 0), true},
        // Yard already shows the recorder's first channel.
        {"channel onto a group that already shows its device channel", child(lobby, 0), group(yard), false},
        {"channel onto a channel of a group that already shows it", child(lobby, 0), child(yard, 0), false},
        {"group onto a group of groups", group(yard), group(floors), true},
        {"channel onto a group that holds groups", child(lobby, 0), group(floors), false},
        {"group onto a group that holds channels", group(yard), group(lobby), false},
        {"group beside a sibling of the same name", group(lobby), group(floors), false},
        {"group into its own subtree", group(floors), group(innerLobby), false},
        {"group onto itself", group(yard), group(yard), false},
        {"channel of a device onto a custom group", child(recorderGroup, 0), group(yard), false},
        {"channel onto a device", child(lobby, 0), group(recorderGroup), false},
        {"channel onto a channel of a device", child(lobby, 0), child(recorderGroup, 1), false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.source && c.target) << c.what;
        bool line = false;
        EXPECT_EQ(drag(c.source, c.target, false, &line), c.accepted) << c.what;
        EXPECT_EQ(line, c.accepted) << c.what << ": the drop line marks an allowed target only";
        EXPECT_FALSE(mark(c.target, YdPreviewModelDelege::DropLineRole).isValid()) << c.what << ": cleared on leave";
    }
    EXPECT_TRUE(moves.isEmpty()) << "no move without a drop";
}

TEST_F(CustomGroupMoves, DroppingAChannelOnAnotherCustomGroupMovesAndStoresIt)
{
    QSignalSpy moves(view.get(), &PreviewTree::dragInModReq);
    ydItemData *l2 = child(lobby, 1);
    const QModelIndex dragged = tree->indexOfItem(l2);
    ASSERT_TRUE(drag(l2, group(yard), true));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().at(0).toModelIndex(), dragged) << "indexes of the shared tree";
    EXPECT_EQ(l2->parentItem(), group(yard));
    EXPECT_EQ(childNames(group(lobby)), QStringList{"L1"});
    flushDatabase();
    EXPECT_EQ(exec("SELECT GroupID FROM TGroupChannel WHERE ID=?", {l2->id()}).toULongLong(), yard);
    EXPECT_FALSE(mark(group(yard), YdPreviewModelDelege::DropLineRole).isValid());

    // A drop onto the channel's own group moves nothing, nor does a refused drop.
    EXPECT_TRUE(drag(child(lobby, 0), group(lobby), true));
    EXPECT_EQ(moves.size(), 1);
    ASSERT_FALSE(drag(group(yard), group(lobby), true));
    EXPECT_EQ(moves.size(), 1);
    EXPECT_EQ(group(yard)->parentItem(), tree->customRoot());
}

TEST_F(CustomGroupMoves, ADragThatDidNotStartInTheTreeIsNeverAMove)
{
    QSignalSpy moves(view.get(), &PreviewTree::dragInModReq);
    // The payload of an allowed move, arriving without a press in the tree
    // (another widget's or another program's drag).
    ydItemData *l2 = child(lobby, 1);
    view->setCurrentIndex(view->proxyIndexOf(l2));
    std::unique_ptr<QMimeData> payload(ydpreviewdrag::makeTreePayload(YdItemType::Channel, l2->id()));
    const QPoint to = bodyOf(group(yard));
    QDragEnterEvent enter(to, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(to, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(to, Qt::MoveAction, payload.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_EQ(l2->parentItem(), group(lobby));
}

TEST_F(CustomGroupMoves, DragsCarryTheItemByKindAndIdForThisProgramOnly)
{
    struct Case {
        const char *what;
        ydItemData *item;
        bool dragged;
    } cases[] = {
        {"channel", child(recorderGroup, 0), true},
        {"device", group(recorderGroup), true},
        {"default group", tree->rootItem()->childAt(0), true},
        {"custom root", tree->customRoot(), false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QMimeData> carried;
        QPixmap picture;
        PreviewTree::setDragRunner([&](QDrag *d) {
            carried = std::make_unique<QMimeData>();
            for (const QString &f : d->mimeData()->formats())
                carried->setData(f, d->mimeData()->data(f));
            picture = d->pixmap();
            // Resolved against the drag's source, as the wall does.
            const ydpreviewdrag::TreeItem item = ydpreviewdrag::decodeTreePayload(d->mimeData(), d->source());
            EXPECT_TRUE(item.valid) << c.what;
            EXPECT_EQ(item.id, c.item->id()) << c.what;
            EXPECT_EQ(item.itemType, c.item->itemType()) << c.what;
            return Qt::IgnoreAction;
        });
        const QRect r = rowOf(c.item);
        const QPoint from(r.left() + 4, r.center().y());
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        moveMouse(view->viewport(), from + QPoint(QApplication::startDragDistance() + 4, 0), Qt::LeftButton);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from);
        EXPECT_EQ(carried != nullptr, c.dragged) << c.what;
        if (!carried)
            continue;
        EXPECT_FALSE(picture.isNull()) << c.what;
        // Another object claiming the same bytes gets nothing.
        QObject stranger;
        EXPECT_FALSE(ydpreviewdrag::decodeTreePayload(carried.get(), &stranger).valid) << c.what;
    }
}

} // namespace
