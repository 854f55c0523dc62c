// The device tree view driven by real events: drags that carry item ids
// (refused from another process or for an item that is gone), the group
// commands of its menu, and the channels it reports for a clicked row.
#include "tree_fixture.h"

#include "language_text.h"
#include "yddevparamwrap.h"
#include "yddevtreeview.h"
#include "ydtreemodelproxy.h"
#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QLabel>
#include <QMimeData>
#include <QTest>

namespace {

using treetest::TreeTest;

class TreeViewTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        folder = addGroupRow("Site", 1);
        camA = addDeviceRows("CamA", folder, 3, 4, &groupA);
        camB = addDeviceRows("CamB", folder, 2, 4, &groupB);
        loadAll();
        proxy = std::make_unique<ydTreeModelProxy>(false);
        proxy->setFilterMode(14);
        proxy->setSourceModel(tree.get());
        proxy->update();
        view = std::make_unique<ydDevTreeView>();
        view->setProxy(proxy.get());
        view->resize(400, 600);
        view->expandAll();
        view->show();
        QObject::connect(view.get(), &ydDevTreeView::dragInModReq, tree.get(), &ydTreeModel::dragInModRes);
    }
    void TearDown() override
    {
        YdTreeEnv::switches() = YdTreeSwitches();
        view.reset();
        proxy.reset();
        TreeTest::TearDown();
    }
    QModelIndex viewIndex(ydItemData *item) { return proxy->mapFromSource(tree->modelIndexOf(item)); }
    QPoint pointOf(ydItemData *item) { return view->visualRect(viewIndex(item)).center(); }
    // Presses on the source row, then drags `mime` over the target row and drops it.
    bool dragAndDrop(ydItemData *source, ydItemData *target, QMimeData *mime)
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pointOf(source));
        const QPoint at = pointOf(target);
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &drop);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        const bool accepted = drop.isAccepted();
        delete mime;
        return accepted;
    }
    ydChannelData *channel(quint64 group, int row)
    {
        return static_cast<ydChannelData *>(tree->findGroup(group)->childAt(row));
    }
    QList<quint64> channelIdsOf(quint64 group)
    {
        QList<quint64> out;
        for (ydItemData *c : tree->findGroup(group)->children())
            out << c->id();
        return out;
    }
    // A payload as another program would send it: right type and id, other process.
    static QMimeData *foreignPayload(ydItemData *item)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(1) << qint64(QCoreApplication::applicationPid() + 1) << qint32(item->itemType())
            << quint64(item->id());
        auto *mime = new QMimeData();
        mime->setData(ydDevTreeView::kMimeType, bytes);
        return mime;
    }

    quint64 folder = 0, groupA = 0, groupB = 0;
    qint64 camA = 0, camB = 0;
    std::unique_ptr<ydTreeModelProxy> proxy;
    std::unique_ptr<ydDevTreeView> view;
};

TEST_F(TreeViewTest, ChannelDroppedOnAnotherDevicesChannelMovesAndIsStored)
{
    ydChannelData *moved = channel(groupA, 0);
    ydChannelData *target = channel(groupB, 0);
    const quint64 id = moved->id();
    EXPECT_TRUE(dragAndDrop(moved, target, ydDevTreeView::mimeFor(moved)));
    EXPECT_EQ(channelIdsOf(groupB), (QList<quint64>{target->id(), id, channel(groupB, 2)->id()}));
    EXPECT_EQ(exec("SELECT GroupID FROM TGroupChannel WHERE ID = ?", {id}).toULongLong(), groupB);
}

TEST_F(TreeViewTest, RefusedPayloadsMoveNothing)
{
    const QList<quint64> a = channelIdsOf(groupA), b = channelIdsOf(groupB);
    ydChannelData *src = channel(groupA, 0);
    ydChannelData *dst = channel(groupB, 0);
    struct Case {
        const char *what;
        QMimeData *mime;
    };
    auto *raw = new QMimeData();
    raw->setData(ydDevTreeView::kMimeType, QByteArray("\x01\x02garbage"));
    auto *wrongType = new QMimeData();
    wrongType->setText(QString::number(src->id()));
    const Case cases[] = {
        {"another process", foreignPayload(src)},
        {"malformed bytes", raw},
        {"not a tree payload", wrongType},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(dragAndDrop(src, dst, c.mime));
        EXPECT_EQ(channelIdsOf(groupA), a);
        EXPECT_EQ(channelIdsOf(groupB), b);
    }
    // An item removed while it was dragged is not found again.
    QMimeData *stale = ydDevTreeView::mimeFor(channel(groupA, 2));
    tree->removeChannel(a[2]);
    EXPECT_EQ(ydDevTreeView::itemFromMime(stale, tree.get()), nullptr);
    delete stale;
}

TEST_F(TreeViewTest, DropRulesKeepGroupsAndChannelsApart)
{
    ydGroupData *ga = tree->findGroup(groupA);
    ydGroupData *gb = tree->findGroup(groupB);
    // A channel onto a group holding groups; a group onto a channel; a group
    // into its own subtree: all refused.
    EXPECT_FALSE(dragAndDrop(channel(groupA, 0), tree->findGroup(folder), ydDevTreeView::mimeFor(channel(groupA, 0))));
    EXPECT_FALSE(dragAndDrop(gb, channel(groupA, 1), ydDevTreeView::mimeFor(gb)));
    EXPECT_FALSE(dragAndDrop(tree->findGroup(folder), ga, ydDevTreeView::mimeFor(tree->findGroup(folder))));
    // A group onto a group that already has a child of that name.
    auto *other = new ydGroupData();
    other->setName("Other");
    other->parentId = 1;
    ASSERT_TRUE(tree->addGroup(other, true));
    auto *twin = new ydGroupData();
    twin->setName("CamB");
    twin->parentId = other->id();
    ASSERT_TRUE(tree->addGroup(twin, true));
    proxy->update();
    view->expandAll();
    EXPECT_FALSE(dragAndDrop(gb, other, ydDevTreeView::mimeFor(gb)));
    EXPECT_EQ(gb->parentItem(), tree->findGroup(folder));
    // Without the twin the same drop is taken and stored.
    tree->removeGroup(twin->id());
    proxy->update();
    view->expandAll();
    EXPECT_TRUE(dragAndDrop(gb, other, ydDevTreeView::mimeFor(gb)));
    EXPECT_EQ(gb->parentItem(), other);
    EXPECT_EQ(exec("SELECT parentID FROM TGroup WHERE ID = ?", {groupB}).toULongLong(), other->id());
}

TEST_F(TreeViewTest, MenuCommandsCreateRenameAndDeleteThroughTheTree)
{
    QString answer = "Entrance";
    QStringList takenSeen;
    view->setNamePrompt([&](const QString &, const QStringList &taken, const QString &, QString &name) {
        takenSeen = taken;
        name = answer;
        return true;
    });
    QList<int> asked;
    bool confirm = false;
    view->setConfirm([&](int textNo) {
        asked << textNo;
        return confirm;
    });
    // New group in a folder of groups: stored as a user's group.
    ydGroupData *site = tree->findGroup(folder);
    view->OnTriggeredNewGroup(viewIndex(site));
    ASSERT_EQ(site->childCount(), 3);
    ydItemData *entrance = site->childAt(2);
    EXPECT_EQ(entrance->name(), "Entrance");
    EXPECT_EQ(takenSeen, (QStringList{"CamA", "CamB"}));
    EXPECT_EQ(exec("SELECT GroupType FROM TGroup WHERE ID = ?", {entrance->id()}).toInt(), 2);
    // A group already holding channels gets no new group.
    view->OnTriggeredNewGroup(viewIndex(tree->findGroup(groupA)));
    EXPECT_EQ(tenv.toasts.last(), languageText(1796));
    // Renaming a device group offers its siblings' names as taken.
    answer = "Front door";
    view->OnTriggeredModify(viewIndex(tree->findGroup(groupB)));
    EXPECT_TRUE(takenSeen.contains("CamA"));
    EXPECT_EQ(exec("SELECT Name FROM TGroup WHERE ID = ?", {groupB}).toString(), "Front door");
    // A channel is asked for like a group (it used to go at one click);
    // refused, it stays.
    const quint64 ch = channel(groupA, 0)->id();
    view->OnTriggeredDelete(viewIndex(channel(groupA, 0)));
    EXPECT_EQ(asked, QList<int>{3509});
    EXPECT_EQ(languageText(3509), "Delete the selected channel?");
    EXPECT_NE(tree->findChannelById(ch, 3), nullptr);
    confirm = true;
    view->OnTriggeredDelete(viewIndex(channel(groupA, 0)));
    EXPECT_EQ(tree->findChannelById(ch, 3), nullptr);
    confirm = false;
    asked.clear();
    // A group asks first; refused, it stays.
    view->OnTriggeredDelete(viewIndex(tree->findGroup(groupB)));
    EXPECT_EQ(asked, QList<int>{59});
    EXPECT_NE(tree->findGroup(groupB), nullptr);
    confirm = true;
    view->OnTriggeredDelete(viewIndex(tree->findGroup(groupB)));
    EXPECT_EQ(tree->findGroup(groupB), nullptr);
    flushDatabase();
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE GroupID = ?", {groupB}).toInt(), 0);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroup WHERE ID = ?", {groupB}).toInt(), 0);
}

// The database refuses the new name: the tree keeps the name it has stored
// (the one the next start shows), the operator is told, and no rename is
// logged.
TEST_F(TreeViewTest, ARenameTheDatabaseRefusesKeepsTheStoredNameAndSaysSo)
{
    view->setNamePrompt([](const QString &, const QStringList &, const QString &, QString &name) {
        name = "Renamed";
        return true;
    });
    const struct {
        const char *what;
        const char *table;
        ydItemData *item;
    } cases[] = {
        {"a group", "TGroup", tree->findGroup(groupB)},
        {"a channel", "TGroupChannel", channel(groupA, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = c.item->name();
        const int logs = tenv.itemLogs.size();
        tenv.toasts.clear();
        exec(QString("CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(c.table));
        view->OnTriggeredModify(viewIndex(c.item));
        exec("DROP TRIGGER refuse");
        EXPECT_EQ(c.item->name(), before);
        EXPECT_EQ(viewIndex(c.item).data().toString(), before);
        EXPECT_EQ(exec(QString("SELECT Name FROM %1 WHERE ID = ?").arg(c.table), {c.item->id()}).toString(), before);
        EXPECT_EQ(tenv.toasts, QStringList{languageText(1061)});
        EXPECT_EQ(tenv.itemLogs.size(), logs);
    }
}

// A right click opens the program's menu rows (text and size as every
// context menu of the program), enabled by the row under the cursor; a click
// on an entry's text runs it for that row.
TEST_F(TreeViewTest, RightClickOpensTheStyledMenuForTheRowUnderTheCursor)
{
    view->setContextMenuEnabled(true);
    auto rightClick = [&](const QPoint &at) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &e);
    };
    ASSERT_NE(qobject_cast<ydPopMenuWidget *>(view->contextMenu()), nullptr);
    const QList<QAction *> entries = view->contextMenu()->actions();
    ASSERT_EQ(entries.size(), 3);
    const int texts[] = {504, 2112, 54};
    for (int i = 0; i < 3; ++i) {
        auto *row = qobject_cast<YdWidgetAction *>(entries[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->row()->textLabel()->text(), languageText(texts[i]));
        EXPECT_EQ(row->row()->textLabel()->height(), 35);
    }
    const struct {
        const char *what;
        ydItemData *item;  // nullptr: below the last row
        bool newOn, modifyOn, deleteOn;
    } cases[] = {
        {"a group", tree->findGroup(groupA), true, true, true},
        {"a channel", channel(groupA, 1), false, true, true},
        {"no row", nullptr, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rightClick(c.item ? pointOf(c.item) : QPoint(5, view->viewport()->height() - 5));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->contextMenu()));
        EXPECT_EQ(entries[0]->isEnabled(), c.newOn);
        EXPECT_EQ(entries[1]->isEnabled(), c.modifyOn);
        EXPECT_EQ(entries[2]->isEnabled(), c.deleteOn);
        view->contextMenu()->hide();
    }
    // Delete, clicked on its text and confirmed, removes the channel right-clicked.
    view->setConfirm([](int) { return true; });
    const quint64 ch = channel(groupA, 1)->id();
    rightClick(pointOf(channel(groupA, 1)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->contextMenu()));
    QLabel *text = qobject_cast<YdWidgetAction *>(entries[2])->row()->textLabel();
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
    EXPECT_FALSE(view->contextMenu()->isVisible());
    EXPECT_EQ(tree->findChannelById(ch, 3), nullptr);
}

TEST_F(TreeViewTest, ClickReportsTheDeviceBranchChannelsUnderTheRow)
{
    int allSize = -1, devSize = -1;
    QObject::connect(view.get(), &ydDevTreeView::showAllchannel, [&](QList<ydChannelData *> l) { allSize = l.size(); });
    QObject::connect(view.get(), &ydDevTreeView::showDevChannel, [&](QList<ydChannelData *> l) { devSize = l.size(); });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOf(tree->findGroup(folder)));
    ASSERT_EQ(view->currentIndex(), viewIndex(tree->findGroup(folder)));
    EXPECT_EQ(allSize, 5);
    EXPECT_EQ(devSize, 5);
    // The default group reports its channels to one signal and none to the other.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOf(tree->rootItem()->childAt(0)));
    EXPECT_EQ(allSize, 5);
    EXPECT_EQ(devSize, 0);
    EXPECT_TRUE(view->channelList().isEmpty());
}

// The custom-group editor's page: on the export's database answer it hands
// the view's new channels to the tree.
class ExportReceiver : public QObject {
public:
    ydDevTreeView *view = nullptr;
    ydTreeModel *tree = nullptr;
    int answers = 0;

protected:
    void customEvent(QEvent *e) override
    {
        auto *d = static_cast<QDataBaseEvent *>(e);
        if (int(e->type()) == 1032 && d->status() == 4) {
            ++answers;
            tree->addChannels(view->exportList());
        }
    }
};

// An exported channel starts with what its device reports for it: the
// preview state and online flag from the channel's state, and the status
// code the device's capabilities hold for it.
TEST_F(TreeViewTest, ExportedChannelsTakeTheirDevicesChannelStateAndStatus)
{
    YdTreeEnv::switches().customGroups = true;
    proxy->setFilterMode(13);
    auto *lobby = new ydGroupData();
    lobby->setName("Lobby");
    lobby->parentId = 2;
    lobby->groupType = 2;
    lobby->offline = 0;
    ASSERT_TRUE(tree->addGroup(lobby, true));
    DeviceIteminfo *d = list->findDevice(quint64(camA));
    ASSERT_TRUE(d && d->paramWrap());
    d->m_devType = 3;
    const struct {
        quint8 state, recording;
        int preview;
        bool online;
    } cases[] = {{2, 1, 0, true}, {6, 0, 3, true}, {0, 3, 2, false}};
    for (const auto &c : cases) {
        auto *a = new YdDevParamWrap::ChannelAbility;
        a->state = c.state;
        a->recording = c.recording;
        d->paramWrap()->abilities << a;
    }
    proxy->update();
    view->expandAll();
    view->setCurrentIndex(viewIndex(lobby));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tree->setData(tree->modelIndexOf(channel(groupA, i)), 2, YdCheckRole::CustomGroup));
    ExportReceiver receiver;
    receiver.view = view.get();
    receiver.tree = tree.get();
    view->exportChannels(&receiver, true);
    const QList<ydChannelData *> exported = view->exportList();
    ASSERT_EQ(exported.size(), 3);
    for (ydChannelData *e : exported) {
        const auto &c = cases[e->row.NO];
        EXPECT_EQ(e->m_nPreviewStatus, c.preview) << e->row.NO;
        EXPECT_EQ(e->online, c.online) << e->row.NO;
        EXPECT_EQ(e->status, c.recording) << e->row.NO;
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.answers > 0; }));
}

TEST_F(TreeViewTest, ExportByDeviceKeepsOneGroupPerDeviceAndNoDuplicateChannels)
{
    YdTreeEnv::switches().customGroups = true;
    proxy->setFilterMode(13);
    auto *lobby = new ydGroupData();
    lobby->setName("Lobby");
    lobby->parentId = 2;
    lobby->groupType = 2;
    lobby->offline = 0;
    ASSERT_TRUE(tree->addGroup(lobby, true));
    proxy->update();
    view->expandAll();
    view->setCurrentIndex(viewIndex(lobby));
    ASSERT_EQ(ydTreeModel::itemOf(proxy->mapToSource(view->currentIndex())), lobby);
    ExportReceiver receiver;
    receiver.view = view.get();
    receiver.tree = tree.get();
    const auto exportTicked = [&](const QList<ydItemData *> &ticked) {
        for (ydItemData *c : ticked)
            ASSERT_TRUE(tree->setData(tree->modelIndexOf(c), 2, YdCheckRole::CustomGroup));
        const int before = receiver.answers;
        view->exportChannels(&receiver, true);
        ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.answers > before; }));
        for (ydItemData *c : ticked)
            EXPECT_EQ(c->checkState(YdCheckRole::CustomGroup), 0);
    };
    exportTicked({channel(groupA, 0), channel(groupA, 1), channel(groupB, 0)});
    exportTicked({channel(groupA, 0), channel(groupA, 2)});

    ASSERT_EQ(childNames(lobby), (QStringList{"CamA", "CamB"}));
    ydItemData *copyA = lobby->childAt(0);
    ASSERT_EQ(copyA->childCount(), 3);
    QList<quint64> numbers;
    for (ydItemData *c : copyA->children()) {
        auto *ch = static_cast<ydChannelData *>(c);
        EXPECT_EQ(ch->row.DeviceID, quint64(camA));
        EXPECT_TRUE(ch->name().endsWith("_CamA")) << ch->name().toStdString();
        EXPECT_TRUE(ch->inCustomGroup());
        numbers << ch->row.NO;
    }
    EXPECT_EQ(numbers, (QList<quint64>{0, 1, 2}));
    EXPECT_EQ(lobby->childAt(1)->childCount(), 1);
    flushDatabase();
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroup WHERE parentID = ?", {lobby->id()}).toInt(), 2);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE GroupID = ?", {copyA->id()}).toInt(), 3);
}

// A custom group that already shows a device channel takes no second copy
// of it by a drop, onto the group or onto one of its channels, as the export
// into it takes none; another channel still moves in.
TEST_F(TreeViewTest, ADeviceChannelDroppedOnAGroupThatAlreadyHoldsItIsRefused)
{
    YdTreeEnv::switches().customGroups = true;
    proxy->setFilterMode(13);
    auto userGroup = [&](const char *name) {
        auto *g = new ydGroupData();
        g->setName(name);
        g->parentId = 2;
        g->groupType = 2;
        g->offline = 0;
        EXPECT_TRUE(tree->addGroup(g, true));
        return g;
    };
    ydGroupData *first = userGroup("First");
    ydGroupData *second = userGroup("Second");
    proxy->update();
    view->expandAll();
    ExportReceiver receiver;
    receiver.view = view.get();
    receiver.tree = tree.get();
    const auto exportInto = [&](ydGroupData *target, const QList<ydItemData *> &ticked) {
        view->setCurrentIndex(viewIndex(target));
        for (ydItemData *c : ticked)
            ASSERT_TRUE(tree->setData(tree->modelIndexOf(c), 2, YdCheckRole::CustomGroup));
        const int before = receiver.answers;
        view->exportChannels(&receiver, false);
        ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.answers > before; }));
    };
    exportInto(first, {channel(groupA, 0), channel(groupA, 1)});
    exportInto(second, {channel(groupA, 0)});
    proxy->update();
    view->expandAll();
    ASSERT_EQ(first->childCount(), 2);
    ASSERT_EQ(second->childCount(), 1);
    auto *copyInFirst = static_cast<ydChannelData *>(first->childAt(0));
    auto *otherInFirst = static_cast<ydChannelData *>(first->childAt(1));
    ASSERT_EQ(copyInFirst->row.NO, 0u);
    ydItemData *copyInSecond = second->childAt(0);
    const auto copiesInSecond = [&](int no) {
        flushDatabase();
        return exec("SELECT COUNT(*) FROM TGroupChannel WHERE GroupID = ? AND DeviceID = ? AND NO = ?",
                    {second->id(), camA, no})
            .toInt();
    };
    const struct {
        const char *what;
        ydItemData *target;
    } refused[] = {{"onto the group", second}, {"onto its copy", copyInSecond}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(dragAndDrop(copyInFirst, c.target, ydDevTreeView::mimeFor(copyInFirst)));
        EXPECT_EQ(copyInFirst->parentItem(), first);
        EXPECT_EQ(second->childCount(), 1);
        EXPECT_EQ(copiesInSecond(0), 1);
    }
    // The move asked of the tree itself is refused as well.
    tree->dragInModRes(tree->modelIndexOf(copyInFirst), tree->modelIndexOf(second));
    EXPECT_EQ(copyInFirst->parentItem(), first);
    EXPECT_EQ(copiesInSecond(0), 1);
    // A channel the group does not hold yet moves in.
    EXPECT_TRUE(dragAndDrop(otherInFirst, second, ydDevTreeView::mimeFor(otherInFirst)));
    EXPECT_EQ(otherInFirst->parentItem(), second);
    EXPECT_EQ(copiesInSecond(1), 1);
}

} // namespace
