// The tree's paired check trees: the alarm device selection (channels move
// between an available and a selected side) and the IP speaker
// association (what is ticked, what is committed, and channels another
// speaker already holds).
#include "tree_fixture.h"

namespace {

class SideEnv : public treetest::RecordingTreeEnv {
public:
    QSet<quint64> heldBySpeaker; // channel ids with a related speaker
    QMap<quint64, int> previews; // channel id -> live cells showing it
    QString speakerForChannel(const ydChannelData *c) override
    {
        return heldBySpeaker.contains(c->id()) ? QStringLiteral("Hall speaker") : QString();
    }
    int openPreviewsOfChannel(const ydChannelData *c) override { return previews.value(c->id()); }
};

class TreeSidesTest : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        YdTreeEnv::install(&senv);
        folder = addGroupRow("Site", 1);
        camA = addDeviceRows("CamA", folder, 3, 4, &groupA);
        camB = addDeviceRows("CamB", folder, 2, 4, &groupB);
        loadAll();
        tree->channelsOfDevice(quint64(camA), a, -1, 2);
        tree->channelsOfDevice(quint64(camB), b, -1, 2);
        site = tree->findGroup(folder);
        ga = tree->findGroup(groupA);
        gb = tree->findGroup(groupB);
        top = tree->rootItem()->childAt(0);
        ASSERT_TRUE(site && ga && gb && top && a.size() == 3 && b.size() == 2);
    }
    // Marks devices and channels online as the device layer would.
    void setOnline(ydGroupData *g, const QList<ydChannelData *> &channels, bool on)
    {
        g->offline = on ? 0 : 1;
        for (ydChannelData *c : channels)
            c->online = on ? 1 : 0;
    }
    bool set(ydItemData *i, int role, int v) { return tree->setData(tree->modelIndexOf(i), v, role); }
    static int state(ydItemData *i, int role) { return i->checkState(role); }

    SideEnv senv;
    quint64 folder = 0, groupA = 0, groupB = 0;
    qint64 camA = 0, camB = 0;
    QList<ydChannelData *> a, b;
    ydGroupData *site = nullptr, *ga = nullptr, *gb = nullptr;
    ydItemData *top = nullptr;
};

TEST_F(TreeSidesTest, AlarmSelectionMovesTickedChannelsToTheSelectedSideAndBack)
{
    setOnline(ga, a, true);
    setOnline(gb, b, true);
    b[1]->online = 0; // lost its video
    for (ydItemData *i : {static_cast<ydItemData *>(a[0]), static_cast<ydItemData *>(ga), top})
        EXPECT_EQ(state(i, YdCheckRole::AlarmSelected), 2) << "everything starts off the selected side";

    // Ticking CamA on the available side: its channels leave that side's
    // selection; the site shows partly ticked.
    ASSERT_TRUE(set(ga, YdCheckRole::AlarmSelectable, 2));
    for (ydChannelData *c : a) {
        EXPECT_EQ(state(c, YdCheckRole::AlarmSelectable), 2);
        EXPECT_EQ(state(c, YdCheckRole::AlarmSelected), 0);
    }
    EXPECT_EQ(state(site, YdCheckRole::AlarmSelectable), 1);
    EXPECT_EQ(state(top, YdCheckRole::AlarmSelectable), 1);
    // CamB as well, its channel without video included.
    ASSERT_TRUE(set(gb, YdCheckRole::AlarmSelectable, 2));
    EXPECT_EQ(state(b[1], YdCheckRole::AlarmSelected), 0);
    EXPECT_EQ(state(site, YdCheckRole::AlarmSelectable), 2);
    EXPECT_EQ(state(top, YdCheckRole::AlarmSelectable), 2);

    // Adding: only channels that report video move over.
    tree->splitAlarmSelection();
    EXPECT_EQ(tree->alarmSelectionIds(), (QList<quint64>{a[0]->id(), a[1]->id(), a[2]->id(), b[0]->id()}));
    EXPECT_EQ(b[1]->sideFlag, 0);
    EXPECT_EQ(state(ga, YdCheckRole::AlarmSelectable), 2); // nothing left to pick
    EXPECT_EQ(state(ga, YdCheckRole::AlarmSelected), 0);
    EXPECT_EQ(state(gb, YdCheckRole::AlarmSelectable), 2);
    const QRegExp any;
    EXPECT_FALSE(ga->matches(any, 18));
    EXPECT_TRUE(ga->matches(any, 19));
    for (ydChannelData *c : {a[0], a[1], a[2], b[0]}) {
        EXPECT_FALSE(c->matches(any, 18));
        EXPECT_TRUE(c->matches(any, 19));
    }

    // Ticking one channel on the selected side and splitting again sends
    // it back, unticked there; the group shows on the available side again.
    ASSERT_TRUE(set(a[1], YdCheckRole::AlarmSelected, 2));
    EXPECT_EQ(state(a[1], YdCheckRole::AlarmSelectable), 0);
    EXPECT_EQ(state(ga, YdCheckRole::AlarmSelected), 1);
    tree->splitAlarmSelection();
    EXPECT_EQ(tree->alarmSelectionIds(), (QList<quint64>{a[0]->id(), a[2]->id(), b[0]->id()}));
    EXPECT_EQ(a[1]->sideFlag, 0);
    EXPECT_EQ(state(ga, YdCheckRole::AlarmSelectable), 0);
    EXPECT_EQ(state(ga, YdCheckRole::AlarmSelected), 0);
    EXPECT_TRUE(ga->matches(any, 18));
    EXPECT_TRUE(a[1]->matches(any, 18));
    EXPECT_FALSE(a[1]->matches(any, 19));

    // Unticking the whole device on the selected side moves only its
    // selected-side channels; a[1] keeps its available-side state.
    ASSERT_TRUE(set(ga, YdCheckRole::AlarmSelected, 2));
    EXPECT_EQ(state(a[0], YdCheckRole::AlarmSelected), 2);
    EXPECT_EQ(state(a[0], YdCheckRole::AlarmSelectable), 0);
    EXPECT_EQ(state(a[1], YdCheckRole::AlarmSelected), 2);
    tree->splitAlarmSelection();
    EXPECT_EQ(tree->alarmSelectionIds(), QList<quint64>{b[0]->id()});

    // One channel ticked on its own on the available side moves over too.
    ASSERT_TRUE(set(a[2], YdCheckRole::AlarmSelectable, 2));
    EXPECT_EQ(state(a[2], YdCheckRole::AlarmSelected), 0);
    tree->splitAlarmSelection();
    EXPECT_EQ(tree->alarmSelectionIds(), (QList<quint64>{a[2]->id(), b[0]->id()}));
    EXPECT_TRUE(a[2]->matches(any, 19));
}

TEST_F(TreeSidesTest, SpeakerAssociationSkipsOtherSpeakersChannelsAndOfflineDevices)
{
    setOnline(ga, a, true);
    setOnline(gb, b, false);
    senv.heldBySpeaker << a[0]->id();
    EXPECT_EQ(tree->data(tree->modelIndexOf(a[0]), 394).toString(), "Hall speaker");

    // The device's channels except the one another speaker holds; the
    // group counts as fully ticked without it.
    ASSERT_TRUE(set(ga, YdCheckRole::Speaker, 2));
    EXPECT_EQ(state(a[0], YdCheckRole::Speaker), 0);
    EXPECT_EQ(state(a[1], YdCheckRole::Speaker), 2);
    EXPECT_EQ(state(a[2], YdCheckRole::Speaker), 2);
    EXPECT_EQ(state(site, YdCheckRole::Speaker), 2); // CamB is offline: not counted
    ASSERT_TRUE(set(a[1], YdCheckRole::Speaker, 0));
    EXPECT_EQ(state(ga, YdCheckRole::Speaker), 1);
    EXPECT_EQ(state(site, YdCheckRole::Speaker), 1);
    EXPECT_EQ(state(top, YdCheckRole::Speaker), 1);
    ASSERT_TRUE(set(a[1], YdCheckRole::Speaker, 2));
    EXPECT_EQ(state(ga, YdCheckRole::Speaker), 2);
    // An offline device is left alone, however high up the tick starts.
    ASSERT_TRUE(set(top, YdCheckRole::Speaker, 2));
    EXPECT_EQ(state(a[0], YdCheckRole::Speaker), 0) << "held by another speaker at any depth";
    EXPECT_EQ(state(ga, YdCheckRole::Speaker), 2);
    EXPECT_EQ(state(gb, YdCheckRole::Speaker), 0);
    EXPECT_EQ(state(b[0], YdCheckRole::Speaker), 0);

    // Committing copies what is ticked, whatever value is passed.
    ASSERT_TRUE(set(top, YdCheckRole::SpeakerCommit, 0));
    EXPECT_EQ(state(top, YdCheckRole::SpeakerCommit), 2);
    EXPECT_EQ(state(a[0], YdCheckRole::SpeakerCommit), 0);
    EXPECT_EQ(state(a[1], YdCheckRole::SpeakerCommit), 2);
    EXPECT_EQ(state(gb, YdCheckRole::SpeakerCommit), 0);
    const QRegExp any;
    EXPECT_TRUE(ga->matches(any, 22));
    EXPECT_FALSE(gb->matches(any, 22));
    EXPECT_TRUE(a[1]->matches(any, 22));
    EXPECT_FALSE(a[0]->matches(any, 22));
    EXPECT_FALSE(tree->data(tree->modelIndexOf(a[1]), YdCheckRole::SpeakerCommit).isValid());

    // The association dialog opens for the speaker that holds a[0].
    tree->markSpeakerChannels({a[0]});
    for (ydChannelData *c : {a[1], a[2]}) {
        EXPECT_EQ(state(c, YdCheckRole::Speaker), 0);
        EXPECT_EQ(state(c, YdCheckRole::SpeakerCommit), 0);
    }
    EXPECT_EQ(a[0]->speakerReassociation, 1);
    EXPECT_EQ(state(a[0], YdCheckRole::Speaker), 2);
    EXPECT_EQ(state(a[0], YdCheckRole::SpeakerCommit), 2);
    EXPECT_EQ(state(ga, YdCheckRole::Speaker), 1);
    EXPECT_EQ(state(ga, YdCheckRole::SpeakerCommit), 1);
    EXPECT_EQ(state(site, YdCheckRole::Speaker), 1);
    EXPECT_EQ(state(site, YdCheckRole::SpeakerCommit), 1);
    // Its own channel shows no "related speaker" text and can be ticked again.
    EXPECT_EQ(tree->data(tree->modelIndexOf(a[0]), 394).toString(), QString());
    ASSERT_TRUE(set(ga, YdCheckRole::Speaker, 2));
    EXPECT_EQ(state(a[0], YdCheckRole::Speaker), 2);
    EXPECT_EQ(state(ga, YdCheckRole::Speaker), 2);
    // A new dialog for another speaker clears the marks again.
    tree->markSpeakerChannels({});
    EXPECT_EQ(a[0]->speakerReassociation, 0);
    EXPECT_EQ(state(a[0], YdCheckRole::Speaker), 0);
    EXPECT_EQ(state(ga, YdCheckRole::Speaker), 0);
}

TEST_F(TreeSidesTest, ADeviceOfflineWhileTheDialogOpensKeepsNoTickOfTheLastSpeaker)
{
    // The dialog for one speaker ticked CamB's channels; CamB then dropped out.
    setOnline(ga, a, true);
    setOnline(gb, b, true);
    ASSERT_TRUE(set(gb, YdCheckRole::Speaker, 2));
    setOnline(gb, b, false);
    // The dialog opens for another speaker that holds a[1], and CamB comes back.
    tree->markSpeakerChannels({a[1]});
    setOnline(gb, b, true);
    for (ydChannelData *c : b)
        EXPECT_EQ(state(c, YdCheckRole::Speaker), 0);
    ASSERT_TRUE(set(top, YdCheckRole::SpeakerCommit, 0));
    for (ydChannelData *c : b)
        EXPECT_EQ(state(c, YdCheckRole::SpeakerCommit), 0) << "not associated with this speaker";
    EXPECT_EQ(state(a[1], YdCheckRole::SpeakerCommit), 2);
}

TEST_F(TreeSidesTest, ARelogListsTheDevicesChannelsShownInLiveCellsInBothBranches)
{
    auto *g = new ydGroupData();
    g->setName("Lobby");
    g->parentId = 2;
    g->groupType = 2;
    ASSERT_TRUE(tree->addGroup(g, true));
    auto *copy = new ydChannelData();
    copy->row.Name = "lobby copy";
    copy->row.GroupID = g->id();
    copy->row.DeviceID = quint64(camA);
    copy->row.NO = 2;
    ASSERT_TRUE(tree->addChannel(copy, true));
    senv.previews[a[1]->id()] = 1;
    senv.previews[copy->id()] = 2;
    senv.previews[b[0]->id()] = 1;
    const QList<ydChannelData *> shown = tree->visitDevicePreviews(list->findDevice(quint64(camA)));
    EXPECT_EQ(QSet<ydChannelData *>(shown.begin(), shown.end()), (QSet<ydChannelData *>{a[1], copy}));
    EXPECT_TRUE(tree->visitDevicePreviews(nullptr).isEmpty());
}

} // namespace
