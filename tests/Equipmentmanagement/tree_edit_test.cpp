// Changing the tree: groups and channels added, moved, renamed and removed
// change tree, indexes and database together (read back); page check
// states keep their limits; device status storms reach the items.
#include "tree_fixture.h"

#include "language_text.h"
#include "logincontext.h"
#include "model_settings.h"
#include "ydmodelrecordenv.h"
#include "ydtreemodelproxy.h"
#include "ydusertable.h"
#include "yd_clock.h"

#include <QSettings>

namespace {

using treetest::TreeTest;

class TreeEditTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        folder = addGroupRow("Site", 1);
        camA = addDeviceRows("CamA", folder, 4, 4, &groupA);
        camB = addDeviceRows("CamB", folder, 2, 4, &groupB);
        loadAll();
    }
    QList<quint64> channelIdsOf(quint64 group)
    {
        QList<quint64> out;
        for (ydItemData *c : tree->findGroup(group)->children())
            out << c->id();
        return out;
    }
    QVariant column(const QString &sql, const QVariantList &values) { return exec(sql, values); }
    quint64 folder = 0, groupA = 0, groupB = 0;
    qint64 camA = 0, camB = 0;
};

TEST_F(TreeEditTest, AddedGroupAndChannelAreStoredAndFoundById)
{
    auto *g = new ydGroupData();
    g->setName("Custom");
    g->parentId = 2;
    g->groupType = 2;
    ASSERT_TRUE(tree->addGroup(g, true));
    ASSERT_NE(g->id(), 0u);
    EXPECT_EQ(tree->findGroup(g->id()), g);
    EXPECT_EQ(g->parentItem(), tree->customRoot());
    EXPECT_EQ(column("SELECT Name FROM TGroup WHERE ID = ?", {g->id()}).toString(), "Custom");

    auto *c = new ydChannelData();
    c->row.Name = "copy";
    c->row.GroupID = g->id();
    c->row.DeviceID = quint64(camA);
    c->row.NO = 1;
    ASSERT_TRUE(tree->addChannel(c, true));
    EXPECT_EQ(tree->findChannelById(c->id(), 1), c);
    EXPECT_EQ(tree->findDeviceChannel(quint64(camA), 1, true), c);
    EXPECT_EQ(column("SELECT GroupID FROM TGroupChannel WHERE ID = ?", {c->id()}).toULongLong(), g->id());

    // A channel whose group is not in the tree: refused, but its row stays.
    auto *lost = new ydChannelData();
    lost->row.Name = "lost";
    lost->row.GroupID = 99999;
    EXPECT_FALSE(tree->addChannel(lost, true));
    EXPECT_EQ(column("SELECT COUNT(*) FROM TGroupChannel WHERE Name = 'lost'", {}).toInt(), 1);
    delete lost;
    EXPECT_FALSE(tree->addChannels({}));
    EXPECT_EQ(tenv.itemLogs, (QList<QPair<int, int>>{{2, 0}, {3, 0}}));
}

TEST_F(TreeEditTest, RemovingAChannelTakesItOutOfTreeIndexesSelectionsAndDatabase)
{
    const quint64 id = channelIdsOf(groupA)[1];
    ydChannelData *c = tree->findChannelById(id, 0);
    const QModelIndex i = tree->modelIndexOf(c);
    ASSERT_TRUE(tree->setData(i, 2, YdCheckRole::Playback));
    ASSERT_TRUE(tree->setData(i, 2, YdCheckRole::LocalPlayback));
    ASSERT_EQ(tree->playbackSelection(false).size(), 1);
    tree->removeChannel(id);
    EXPECT_EQ(tree->findChannelById(id, 3), nullptr);
    EXPECT_TRUE(tree->playbackSelection(false).isEmpty());
    EXPECT_TRUE(tree->localPlaybackSelection().isEmpty());
    QList<ydChannelData *> left;
    tree->channelsOfDevice(quint64(camA), left, -1, 0);
    EXPECT_EQ(left.size(), 3);
    flushDatabase();
    EXPECT_EQ(column("SELECT COUNT(*) FROM TGroupChannel WHERE ID = ?", {id}).toInt(), 0);
    EXPECT_EQ(tenv.itemLogs.last(), (QPair<int, int>{3, 1}));
}

TEST_F(TreeEditTest, DragMovesAfterTheRowIsWrittenAndViewsSeeTheSameMove)
{
    const QList<quint64> a = channelIdsOf(groupA);
    auto idx = [&](quint64 ch) { return tree->modelIndexOf(tree->findChannelById(ch, 0)); };
    // Onto the channel directly before it: nothing moves.
    tree->dragInModRes(idx(a[1]), idx(a[0]));
    EXPECT_EQ(channelIdsOf(groupA), a);
    // Onto the channel two rows below: placed right after it.
    tree->dragInModRes(idx(a[0]), idx(a[2]));
    EXPECT_EQ(channelIdsOf(groupA), (QList<quint64>{a[1], a[2], a[0], a[3]}));
    // Onto a channel of another device's group: stored there, right after it.
    const QList<quint64> b = channelIdsOf(groupB);
    tree->dragInModRes(idx(a[3]), idx(b[0]));
    EXPECT_EQ(channelIdsOf(groupB), (QList<quint64>{b[0], a[3], b[1]}));
    EXPECT_EQ(column("SELECT GroupID FROM TGroupChannel WHERE ID = ?", {a[3]}).toULongLong(), groupB);
    // A group onto the custom root becomes its first child, stored.
    tree->dragInModRes(tree->modelIndexOf(tree->findGroup(groupB)), tree->modelIndexOf(tree->customRoot()));
    EXPECT_EQ(tree->customRoot()->childAt(0), tree->findGroup(groupB));
    EXPECT_EQ(column("SELECT parentID FROM TGroup WHERE ID = ?", {groupB}).toULongLong(), 2u);
}

TEST_F(TreeEditTest, GroupDroppedIntoItsOwnSubtreeIsRefusedBeforeItsRowIsWritten)
{
    // A group whose stored parent lies below it would drop out of the tree
    // with its whole subtree at the next start-up.
    const QList<quint64> a = channelIdsOf(groupA);
    struct Case {
        const char *what;
        ydItemData *target;
    };
    const Case cases[] = {
        {"itself", tree->findGroup(folder)},
        {"a group below it", tree->findGroup(groupA)},
        {"a channel below it", tree->findChannelById(a[1], 0)},
    };
    ydGroupData *site = tree->findGroup(folder);
    ydItemData *top = site->parentItem();
    const int row = top->rowOfChild(site);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tree->dragInModRes(tree->modelIndexOf(site), tree->modelIndexOf(c.target));
        EXPECT_EQ(site->parentId, 1u);
        EXPECT_EQ(site->parentItem(), top);
        EXPECT_EQ(top->rowOfChild(site), row);
        EXPECT_EQ(column("SELECT parentID FROM TGroup WHERE ID = ?", {folder}).toULongLong(), 1u);
    }
    EXPECT_TRUE(tenv.itemLogs.isEmpty());
}

TEST_F(TreeEditTest, RefusedRowWriteLeavesTheTreeAsItWas)
{
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON TGroupChannel BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QList<quint64> a = channelIdsOf(groupA);
    const QList<quint64> b = channelIdsOf(groupB);
    ydChannelData *moved = tree->findChannelById(a[0], 0);
    tree->dragInModRes(tree->modelIndexOf(moved), tree->modelIndexOf(tree->findChannelById(b[0], 0)));
    EXPECT_EQ(channelIdsOf(groupA), a);
    EXPECT_EQ(moved->row.GroupID, groupA);
    // A rename that cannot be stored keeps the old name and says so.
    const QString old = moved->name();
    EXPECT_TRUE(tree->setData(tree->modelIndexOf(moved), "New name", Qt::EditRole));
    EXPECT_EQ(moved->name(), old);
    EXPECT_EQ(tenv.toasts.last(), languageText(1061));
}

TEST_F(TreeEditTest, RenameStoresChannelNamesOnlyAndAlwaysClosesTheEditor)
{
    ydChannelData *c = tree->findChannelById(channelIdsOf(groupA)[0], 0);
    int closes = 0;
    QObject::connect(tree.get(), &ydTreeModel::closeEdit, [&] { ++closes; });
    struct Case {
        ydItemData *item;
        QString typed;
        QString expected;
    };
    const QString groupName = tree->findGroup(groupA)->name();
    const Case cases[] = {
        {c, "", c->name()},
        {c, c->name(), c->name()},
        {c, "Gate", "Gate"},
        {tree->findGroup(groupA), "Renamed group", groupName},
    };
    for (const Case &k : cases) {
        EXPECT_TRUE(tree->setData(tree->modelIndexOf(k.item), k.typed, Qt::EditRole));
        EXPECT_EQ(k.item->name(), k.expected);
    }
    EXPECT_EQ(closes, 4);
    EXPECT_EQ(column("SELECT Name FROM TGroupChannel WHERE ID = ?", {c->id()}).toString(), "Gate");
}

// A renamed channel of a device that shows video is written to the device
// when channel names are kept in step: the operator's choice in the
// settings file, else the default a customer's build gives it.
TEST_F(TreeEditTest, RenameReachesTheDeviceWhenNamesAreKeptInStep)
{
    Model_Settings *record = Model_Settings::instance();
    const QVariant savedDefault = record->genSynchronize.defaultValue;
    QSettings *store = Model_Settings::qsettings();
    ydChannelData *c = tree->findChannelById(channelIdsOf(groupA)[0], 0);
    DeviceIteminfo *d = list->findDevice(quint64(camA));
    ASSERT_TRUE(c && d);
    const struct {
        const char *what;
        QVariant stored; // invalid: not in the file
        bool customerDefault;
        int previewStatus;
        bool written;
    } cases[] = {
        {"not stored", QVariant(), false, 1, false},
        {"stored on", true, false, 1, true},
        {"not stored, the customer's build keeps them in step", QVariant(), true, 2, true},
        {"stored off over the customer's default", false, true, 1, false},
        {"on, but the channel shows no video", true, false, 0, false},
    };
    int n = 0;
    for (const auto &k : cases) {
        record->genSynchronize.defaultValue = k.customerDefault;
        if (k.stored.isValid())
            store->setValue("gen/synchronize", k.stored);
        else
            store->remove("gen/synchronize");
        c->setPreviewStatus(k.previewStatus, false);
        d->m_renameIds.clear();
        EXPECT_TRUE(tree->setData(tree->modelIndexOf(c), QString("Gate %1").arg(++n), Qt::EditRole)) << k.what;
        EXPECT_EQ(d->m_renameIds.contains(c->id()), k.written) << k.what;
    }
    store->remove("gen/synchronize");
    record->genSynchronize.defaultValue = savedDefault;
}

TEST_F(TreeEditTest, PlaybackSelectionsKeepTheirLimits)
{
    Model_Settings::setMaxPlaybackChannels(3);
    QList<ydChannelData *> a, b;
    tree->channelsOfDevice(quint64(camA), a, -1, 2);
    tree->channelsOfDevice(quint64(camB), b, -1, 2);
    auto tick = [&](ydChannelData *c, int role, int v = 2) { return tree->setData(tree->modelIndexOf(c), v, role); };
    // Remote playback: the fourth is refused, unticking always works.
    EXPECT_TRUE(tick(a[0], YdCheckRole::Playback));
    EXPECT_TRUE(tick(a[1], YdCheckRole::Playback));
    EXPECT_TRUE(tick(a[2], YdCheckRole::Playback));
    EXPECT_FALSE(tick(a[3], YdCheckRole::Playback));
    EXPECT_EQ(a[3]->checkState(YdCheckRole::Playback), 0);
    EXPECT_EQ(tenv.toasts.last(), languageText(282));
    EXPECT_TRUE(tick(a[0], YdCheckRole::Playback, 0));
    EXPECT_EQ(tree->playbackSelection(false), (QList<ydChannelData *>{a[1], a[2]}));
    Model_Settings::setMaxPlaybackChannels(16);
    // Event playback: channels of one device, at most four, oldest first out.
    for (ydChannelData *c : a)
        EXPECT_TRUE(tick(c, YdCheckRole::EventPlayback));
    EXPECT_TRUE(tick(b[0], YdCheckRole::EventPlayback));
    QList<ydChannelData *> ticked;
    tree->eventPlaybackChannels(ticked);
    EXPECT_EQ(ticked, QList<ydChannelData *>{b[0]});
    EXPECT_EQ(tree->eventPlaybackDevice(), list->findDevice(quint64(camB)));
    // Smart playback: one channel at a time.
    EXPECT_TRUE(tick(a[0], YdCheckRole::SmartPlayback));
    EXPECT_FALSE(tick(a[1], YdCheckRole::SmartPlayback));
    EXPECT_EQ(tenv.toasts.last(), languageText(1273));
}

TEST_F(TreeEditTest, HierarchicalChecksFollowChildrenAndSkipChannelsWithoutRight)
{
    ydGroupData *site = tree->findGroup(folder);
    ydGroupData *ga = tree->findGroup(groupA);
    // Recording schedule: a channel the user may not record does not count.
    const quint64 noRight = channelIdsOf(groupA)[3];
    tenv.noRecordRight << qint64(noRight);
    for (int i = 0; i < 3; ++i)
        tree->setData(tree->modelIndexOf(ga->childAt(i)), 2, YdCheckRole::RecordSchedule);
    EXPECT_EQ(ga->checkState(YdCheckRole::RecordSchedule), 2);
    EXPECT_EQ(site->checkState(YdCheckRole::RecordSchedule), 1);
    // Channel rights: ticking a group ticks all below it; the default group is left alone.
    tree->setData(tree->modelIndexOf(site), 2, YdCheckRole::ChannelRight);
    for (ydChannelData *c : tree->allChannels(2))
        EXPECT_EQ(c->checkState(YdCheckRole::ChannelRight), 2);
    tree->setData(tree->modelIndexOf(ga->childAt(0)), 0, YdCheckRole::ChannelRight);
    EXPECT_EQ(ga->checkState(YdCheckRole::ChannelRight), 1);
    EXPECT_EQ(site->checkState(YdCheckRole::ChannelRight), 1);
    ydItemData *top = tree->rootItem()->childAt(0);
    EXPECT_TRUE(tree->setData(tree->modelIndexOf(top), 2, YdCheckRole::ChannelRight));
    EXPECT_EQ(top->checkState(YdCheckRole::ChannelRight), 0);
    EXPECT_EQ(tree->data(tree->modelIndexOf(top), YdCheckRole::ChannelRight).toString(), "UnShowCheckBox");
    EXPECT_EQ(tree->data(tree->modelIndexOf(ga), YdCheckRole::Playback).toString(), "UnShowCheckBox");
}

TEST_F(TreeEditTest, StatusStormReachesItemsAndRefreshesOnce)
{
    yd::ManualClock clock;
    yd::ScopedClock scoped(clock);
    int refreshes = 0;
    QObject::connect(tree.get(), &ydTreeModel::sendrefreshmodelsig, [&] { ++refreshes; });
    DeviceIteminfo *da = list->findDevice(quint64(camA));
    DeviceIteminfo *db = list->findDevice(quint64(camB));
    ASSERT_TRUE(da && db);
    // Online, offline, online again, many times over: one refresh per 2 s.
    for (int round = 0; round < 50; ++round) {
        for (DeviceIteminfo *d : {da, db}) {
            d->m_connStatus = round % 2 ? 2 : 1;
            d->m_onlineState = round % 2 ? 2 : 0;
            tree->updateDeviceChannelState(d, -1, false, false);
            tree->updateDeviceChannels(d);
        }
        clock.advance(100);
        tree->onRefreshTimer();
    }
    EXPECT_EQ(refreshes, 2); // at 2000 ms and 4000 ms of 5000 ms
    // The last round left both devices offline.
    EXPECT_EQ(tree->findGroup(groupA)->offline, 1);
    // A device's branch carries its logged-in flag, which the AI pages'
    // filters read: never set, their trees listed no device at all.
    for (bool loggedIn : {true, false}) {
        da->m_loggedIn = loggedIn;
        tree->updateDeviceChannels(da);
        EXPECT_EQ(tree->findGroup(groupA)->loggedIn, loggedIn ? 1 : 0);
    }
    for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(camA)))
        EXPECT_EQ(c->online, 0);
    da->m_connStatus = 1;
    da->m_onlineState = 0;
    tree->updateDeviceChannelState(da, -1, false, false);
    tree->updateDeviceChannels(da);
    EXPECT_EQ(tree->findGroup(groupA)->offline, 0);
    for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(camA))) {
        EXPECT_EQ(c->online, 1);
        EXPECT_EQ(c->previewStatus(), 1);
    }
}

// A device that logs in once reporting fewer channels (a partial read, a
// licence change, a recorder that answered with fewer sources) keeps the
// others with everything stored for them: the channels above the count stay
// in the tree and the database, marked as not reported, and are the same
// channels, with their names, when the device reports them again. Only the
// operator removes channels.
TEST_F(TreeEditTest, AFewerChannelsLoginKeepsTheOtherChannelsMarkedAbsent)
{
    YdModelRecordEnv records;
    DeviceRecordEnv::install(&records);
    struct Uninstall {
        ~Uninstall() { DeviceRecordEnv::install(nullptr); }
    } uninstall;
    DeviceIteminfo *da = list->findDevice(quint64(camA));
    ASSERT_TRUE(da);
    ASSERT_EQ(da->m_channelNum, 4u);
    da->m_loggedIn = true;
    da->m_connStatus = 1;
    const QList<quint64> ids = channelIdsOf(groupA);
    const auto stored = [&] {
        flushDatabase();
        return column("SELECT COUNT(*) FROM TGroupChannel WHERE DeviceID = ?", {camA}).toInt();
    };
    const auto reported = [&] {
        QList<int> out;
        for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(camA)))
            out << c->online;
        return out;
    };
    const struct {
        int count;
        QList<int> online;
    } logins[] = {{2, {1, 1, 0, 0}}, {4, {1, 1, 1, 1}}, {1, {1, 0, 0, 0}}, {4, {1, 1, 1, 1}}};
    for (const auto &l : logins) {
        SCOPED_TRACE(l.count);
        EXPECT_TRUE(da->updateChannels(l.count, da->m_analogNum)); // no rows to add
        EXPECT_EQ(da->m_channelNum, uint(l.count));
        EXPECT_TRUE(da->m_newChannels.isEmpty());
        EXPECT_EQ(channelIdsOf(groupA), ids);
        EXPECT_EQ(stored(), 4);
        tree->updateDeviceChannelState(da, -1, true, false);
        EXPECT_EQ(reported(), l.online);
    }
    EXPECT_EQ(childNames(tree->findGroup(groupA)), (QStringList{"CamA ch1", "CamA ch2", "CamA ch3", "CamA ch4"}));
    // The operator's removal still removes.
    tree->removeChannel(ids[3]);
    EXPECT_EQ(stored(), 3);
}

// A device's state reaching its channels is one change notice over their
// rows, not one a channel: the proxies and views over the shared tree (tens
// of thousands of channels on a site) handle each device once. A single
// channel's update names that channel's row alone.
TEST_F(TreeEditTest, ADevicesStateChangesItsChannelRowsInOneNotice)
{
    DeviceIteminfo *da = list->findDevice(quint64(camA));
    ASSERT_TRUE(da);
    const QList<ydChannelData *> channels = tree->channelsOfDeviceAll(quint64(camA));
    ASSERT_EQ(channels.size(), 4);
    QList<QPair<int, int>> notices; // first and last row of each notice
    QModelIndex parent;
    QObject::connect(tree.get(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &a, const QModelIndex &b) {
                         ASSERT_EQ(a.parent(), b.parent());
                         parent = a.parent();
                         notices << qMakePair(a.row(), b.row());
                     });
    const struct {
        const char *what;
        int online, channel;
        QList<QPair<int, int>> wanted;
    } cases[] = {
        {"all channels online", 0, -1, {{0, 3}}},
        {"all channels offline", 2, -1, {{0, 3}}},
        {"one channel", 0, 2, {{2, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        da->m_onlineState = c.online;
        tree->updateDeviceChannelState(da, c.channel, false, false);
        EXPECT_EQ(notices, c.wanted);
        EXPECT_EQ(parent, tree->modelIndexOf(tree->findGroup(groupA)));
        for (int i = 0; i < channels.size(); ++i)
            if (c.channel < 0 || i == c.channel) {
                EXPECT_EQ(channels[i]->online, c.online == 0 ? 1 : 0) << i;
            }
    }
    // Quiet updates change the rows without a notice.
    notices.clear();
    tree->updateDeviceChannelState(da, -1, false, true);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(TreeEditTest, RightsHideChannelsTheUserMayNotRecord)
{
    // User 77 may record CamA's channels except the second; of CamB nothing.
    const QList<quint64> a = channelIdsOf(groupA);
    for (int i = 0; i < a.size(); ++i)
        exec("INSERT INTO TChannelRight(UserID,GroupChannelID,LiveView,PTZControl,Capture,Record,Playback,"
             "DownloadRecord,RemoteRecord,LocalPlayBack) VALUES(77,?,1,1,1,1,1,1,?,1)",
             {a[i], i == 1 ? 0 : 1});
    YdTreeRightsEnvironment rightsEnv;
    LoginContext::instance().setRightsEnvironment(&rightsEnv);
    auto *user = new YdUser();
    user->ID = 77;
    user->Type = 1;
    LoginContext::instance().setCurrentUser(user);
    ydTreeModelProxy proxy(true);
    proxy.setFilterMode(4);
    proxy.setSourceModel(tree.get());
    proxy.update();
    QStringList shown;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &p) {
        for (int r = 0; r < proxy.rowCount(p); ++r) {
            const QModelIndex i = proxy.index(r, 0, p);
            if (ydTreeModel::itemTypeOf(proxy.mapToSource(i)) == YdItemType::Channel)
                shown << i.data().toString();
            walk(i);
        }
    };
    walk(QModelIndex());
    const QString a0 = tree->findChannelById(a[0], 0)->name();
    EXPECT_EQ(shown, (QStringList{a0, tree->findChannelById(a[2], 0)->name(), tree->findChannelById(a[3], 0)->name()}));
    // The rights see the tree's device-branch channels.
    EXPECT_EQ(rightsEnv.allChannels().size(), 6);
    ASSERT_TRUE(rightsEnv.deviceOf(rightsEnv.allChannels()[0]).has_value());
    LoginContext::instance().reset();
    LoginContext::instance().setRightsEnvironment(nullptr);
    // Nobody logged in: every channel may be recorded.
    proxy.update();
    shown.clear();
    walk(QModelIndex());
    EXPECT_EQ(shown.size(), 6);
}

} // namespace
