// What pages leave behind in the shared tree when they close or reset,
// and what a channel coming online tells the alarm distributor.
#include "tree_fixture.h"

#include "yddevparamwrap.h"

namespace {

// Keeps only the kind and channel of each pushed alarm, so a test can compare both the number and
// the order of the pushes.
class PushEnv : public treetest::RecordingTreeEnv {
public:
    QList<QPair<int, int>> pushes; // (kind, channel)
    void pushAlarm(DeviceIteminfo *, int kind, int channel, int, const QDateTime &) override
    {
        pushes.append({kind, channel});
    }
};

class TreePagesTest : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // penv is used by pointer until the test ends. As a fixture member it outlives TearDown,
        // which a local in SetUp would not.
        YdTreeEnv::install(&penv);
        // Site > Floor > CamA, and Site > CamB.
        folder = addGroupRow("Site", 1);
        const quint64 floorId = addGroupRow("Floor", folder);
        // groupA receives the id of the group created for the device. It is needed below, where
        // findGroup turns it into the loaded item.
        camA = addDeviceRows("CamA", floorId, 2, 4, &groupA);
        camB = addDeviceRows("CamB", folder, 2, 4, &groupB);
        loadAll();
        site = tree->findGroup(folder);
        floor = tree->findGroup(floorId);
        ga = tree->findGroup(groupA);
        gb = tree->findGroup(groupB);
        ASSERT_TRUE(site && floor && ga && gb);
        // Site and Floor have groups as children, so the item type check is what keeps the cast to
        // ydChannelData valid.
        for (ydGroupData *g : {site, floor, ga, gb}) {
            g->offline = 0;
            for (ydItemData *c : g->children())
                if (c->itemType() == YdItemType::Channel)
                    static_cast<ydChannelData *>(c)->online = 1;
        }
    }
    void TearDown() override
    {
        // The switches outlive a single test. Resetting here, not at the end of the test that sets
        // one, also covers a test that a failed ASSERT ends early.
        YdTreeEnv::switches().alarmForwarding = false;
        TreeTest::TearDown();
    }
    // Goes through the model instead of writing the item's state, so the marks of the groups above
    // and the channels below follow as they do for an operator's tick.
    bool set(ydItemData *i, int role, int v) { return tree->setData(tree->modelIndexOf(i), v, role); }

    PushEnv penv;
    quint64 folder = 0, groupA = 0, groupB = 0;
    qint64 camA = 0, camB = 0;
    ydGroupData *site = nullptr, *floor = nullptr, *ga = nullptr, *gb = nullptr;
};

// A page that closes leaves no ticked group above the channels it unticks.
TEST_F(TreePagesTest, ClearingASelectionUnticksTheGroupsAboveIt)
{
    struct Case {
        int role;
        void (ydTreeModel::*clear)();
        ydItemData *ticked; // null: the site
    };
    // The log search role is ticked from the site down. The other two belong to one-device pages,
    // so their case ticks a single device.
    const QList<Case> cases{
        {YdCheckRole::LogSearch, &ydTreeModel::clearLogSearchSelection, nullptr},
        {YdCheckRole::FaceStatistics, &ydTreeModel::clearFaceStatisticsSelection, ga},
        {YdCheckRole::RepeatVisitors, &ydTreeModel::clearRepeatVisitorsSelection, ga},
    };
    for (const Case &c : cases) {
        ydItemData *item = c.ticked ? c.ticked : site;
        ASSERT_TRUE(set(item, c.role, 2)) << c.role;
        // Without this the zeros checked below would also pass if the tick had never reached the
        // site. For ga it has to climb through Floor first.
        ASSERT_NE(site->checkState(c.role), 0) << c.role;
        (tree.get()->*c.clear)();
        for (ydItemData *i : {static_cast<ydItemData *>(site), static_cast<ydItemData *>(ga),
                              static_cast<ydItemData *>(gb), ga->childAt(0), gb->childAt(1)})
            EXPECT_EQ(i->checkState(c.role), 0) << c.role << " " << i->name().toStdString();
        // The list is checked apart from the states: a cleared tick with a channel left in the
        // list would still count as selected for the page.
        EXPECT_TRUE(tree->selectionList(c.role)->isEmpty()) << c.role;
    }
}

// The one-device pages show every group above the ticked device partly or
// fully ticked, however deep it sits.
TEST_F(TreePagesTest, OneDevicePagesTickEveryGroupAboveTheDevice)
{
    for (int role : {int(YdCheckRole::Attendance), int(YdCheckRole::RepeatVisitors), int(YdCheckRole::FaceStatistics)}) {
        ASSERT_TRUE(set(ga, role, 2)) << role;
        // 2 means all and 1 means some. Floor holds only CamA, so it is full, while Site also
        // holds the unticked CamB and stays at 1.
        EXPECT_EQ(floor->checkState(role), 2) << role;
        EXPECT_EQ(site->checkState(role), 1) << role;
        // Ticking a channel of the other device moves the page there.
        ASSERT_TRUE(set(gb->childAt(0), role, 2)) << role;
        EXPECT_EQ(ga->checkState(role), 0) << role;
        EXPECT_EQ(floor->checkState(role), 0) << role;
        // One of CamB's two channels is ticked, which makes both its group and the site partial.
        EXPECT_EQ(gb->checkState(role), 1) << role;
        EXPECT_EQ(site->checkState(role), 1) << role;
        // This was the last tick, so the site has to fall from 1 to 0 and not stay partial.
        ASSERT_TRUE(set(gb->childAt(0), role, 0)) << role;
        EXPECT_EQ(site->checkState(role), 0) << role;
    }
}

TEST_F(TreePagesTest, ClosingASearchTabClearsItsDevicesTicksAndList)
{
    for (bool face : {true, false}) {
        const int role = face ? YdCheckRole::FaceSearch : YdCheckRole::ObjectSearch;
        ASSERT_TRUE(set(ga, role, 2));
        ASSERT_TRUE(set(gb->childAt(0), role, 2));
        // Two channels of CamA plus one of CamB. The search roles collect ticks across devices,
        // unlike the one-device roles above, and groups are not entered in the list.
        ASSERT_EQ(tree->selectionList(role)->size(), 3);
        tree->clearSearchSelection(ga, face);
        EXPECT_EQ(ga->checkState(role), 0);
        for (ydItemData *c : ga->children())
            EXPECT_EQ(c->checkState(role), 0);
        // Another device's tick is that device's business.
        EXPECT_EQ(gb->childAt(0)->checkState(role), 2);
        EXPECT_EQ(*tree->selectionList(role), QList<ydChannelData *>{static_cast<ydChannelData *>(gb->childAt(0))});
        tree->clearSearchSelection(nullptr, face);
    }
}

TEST_F(TreePagesTest, AChannelComingOnlineIsPushedAsAnAlarmOnlyWhenTheDeviceHasItsRecord)
{
    YdTreeEnv::switches().alarmForwarding = true;
    DeviceIteminfo *d = list->findDevice(quint64(camA));
    ASSERT_TRUE(d && d->paramWrap());
    // The device reports one channel record; the tree holds channels 0 and 1.
    d->paramWrap()->init(4, QJsonObject{{"ChannelNum", 1}}, 0, true);
    // With a single record only index 0 is covered, so channel 1 exists in the tree but has no
    // record at the device.
    ASSERT_EQ(d->paramWrap()->abilities.size(), 1);
    auto *ch0 = static_cast<ydChannelData *>(ga->childAt(0));
    auto *ch1 = static_cast<ydChannelData *>(ga->childAt(1));
    // The channel without a record comes first, while the push list is still empty. It stays
    // online, and the missing record only suppresses the push.
    ch1->setOnlineMarker(0, 18);
    EXPECT_EQ(ch1->online, 1);
    EXPECT_TRUE(penv.pushes.isEmpty());
    ch0->setOnlineMarker(0, 18);
    EXPECT_EQ(penv.pushes, (QList<QPair<int, int>>{{16, 0}}));
    ch0->setOnlineMarker(0, 2);
    // The second call passes 2 where the first passed 18 and adds no push, so the count stays at
    // 1.
    EXPECT_EQ(penv.pushes.size(), 1);
}

} // namespace
