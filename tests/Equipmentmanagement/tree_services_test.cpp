// What pages ask of the tree around their use of it: clearing their
// selections when they close, and the recording schedules of the channels.
#include "tree_fixture.h"

#include <QCoreApplication>
#include <functional>

namespace {

// Starts and stops go into one list, so a test can compare their order as well as their content,
// and model rebuilds are counted apart.
class ScheduleEnv : public treetest::RecordingTreeEnv {
public:
    QList<QPair<quint64, int>> recording; // (channel id, status), status -1 for a stop
    int rebuilds = 0;
    void addChannelRecording(ydChannelData *c, int status) override { recording.append({c->id(), status}); }
    void removeChannelRecording(ydChannelData *c) override { recording.append({c->id(), -1}); }
    void rebuildRecordingModels() override { ++rebuilds; }
};

class TreeServicesTest : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        YdTreeEnv::install(&senv);
        const quint64 folder = addGroupRow("Site", 1);
        camA = addDeviceRows("CamA", folder, 3);
        camB = addDeviceRows("CamB", folder, 3);
        loadAll();
        // The lists come out in channel number order, which the tests rely on when they use a[2]
        // as channel number 2 of CamA.
        tree->channelsOfDevice(quint64(camA), a, -1, 2);
        tree->channelsOfDevice(quint64(camB), b, -1, 2);
    }
    bool tick(ydChannelData *c, int role, int v = 2) { return tree->setData(tree->modelIndexOf(c), v, role); }
    ScheduleEnv senv;
    qint64 camA = 0, camB = 0;
    QList<ydChannelData *> a, b;
};

TEST_F(TreeServicesTest, ClosingThePlaybackPageLeavesNothingTicked)
{
    for (ydChannelData *c : {a[0], b[1]})
        ASSERT_TRUE(tick(c, YdCheckRole::Playback));
    ASSERT_TRUE(tick(a[1], YdCheckRole::SmartPlayback));
    // A channel keeps a separate state for each role, so b[0] can be ticked in four of them at
    // once.
    for (int role : {int(YdCheckRole::EventPlayback), int(YdCheckRole::Backup), int(YdCheckRole::ImagePlayback),
                     int(YdCheckRole::TagPlayback)})
        ASSERT_TRUE(tick(b[0], role));
    // Each call clears one role only. A closing page has to make all six, or the ticks of the role
    // it skipped stay in the shared tree.
    tree->clearRemotePlaybackSelection();
    tree->clearSmartPlaybackSelection();
    tree->clearEventPlaybackSelection();
    tree->clearBackupSelection();
    tree->clearImagePlaybackStates();
    tree->clearTagPlaybackStates();
    for (ydChannelData *c : tree->allChannels(0))
        for (int role : {int(YdCheckRole::Playback), int(YdCheckRole::SmartPlayback), int(YdCheckRole::EventPlayback),
                         int(YdCheckRole::Backup), int(YdCheckRole::ImagePlayback), int(YdCheckRole::TagPlayback)})
            EXPECT_EQ(c->checkState(role), 0) << role;
    EXPECT_TRUE(tree->playbackSelection(false).isEmpty());
    EXPECT_TRUE(tree->playbackSelection(true).isEmpty());
    QList<ydChannelData *> left;
    tree->eventPlaybackChannels(left);
    tree->backupChannels(left);
    EXPECT_TRUE(left.isEmpty());
}

TEST_F(TreeServicesTest, StoppedPlaybackLeavesOnlyThatChannelsEntry)
{
    // Two devices each have a channel number 2 here, so the removal has to match device and number
    // together. The list keeps the order of ticking, which leaves b[2] before a[1].
    for (ydChannelData *c : {a[2], b[2], a[1]})
        ASSERT_TRUE(tick(c, YdCheckRole::Playback));
    tree->removeFromPlaybackSelection(quint64(camA), 2);
    EXPECT_EQ(tree->playbackSelection(false), (QList<ydChannelData *>{b[2], a[1]}));
    EXPECT_EQ(a[2]->checkState(YdCheckRole::Playback), 2); // the state is the page's to clear
    // CamA's channels are numbered 0 to 2. A number it does not have removes nothing.
    tree->removeFromPlaybackSelection(quint64(camA), 7);
    EXPECT_EQ(tree->playbackSelection(false).size(), 2);
}

TEST_F(TreeServicesTest, SavingAScheduleMovesTickedChannelsAndReleasesUntickedOnes)
{
    // Schedule 3 records a[0] and a[1]; the operator edits schedule 5, which
    // records b[0], ticks a[0] and unticks b[0].
    tree->applyRecordSchedules({{a[0]->id(), 3, true, true}, {a[1]->id(), 3, true, false}, {b[0]->id(), 5, true, true}});
    // One rebuild for the whole batch of three entries, not one per channel.
    EXPECT_EQ(senv.rebuilds, 1);
    EXPECT_EQ(a[0]->recordingState, 2);
    EXPECT_EQ(a[0]->scheduleOption, 1);
    // Must be set before saving, because the ticks are compared with the channels of this
    // schedule. b[0] has schedule 5 and no tick, so it is released.
    tree->setCurrentScheduleId(5);
    ASSERT_TRUE(tick(a[0], YdCheckRole::RecordSchedule));
    QList<quint64> changed;
    QMap<quint64, ydChannelData *> added;
    tree->applyScheduleSelection(changed, added);
    EXPECT_EQ(changed, (QList<quint64>{a[0]->id(), b[0]->id()}));
    EXPECT_EQ(added.keys(), QList<quint64>{a[0]->id()});
    // A channel holds a single schedule id, so taking a[0] into schedule 5 also takes it out of
    // schedule 3.
    EXPECT_EQ(a[0]->recordScheduleId, 5);
    // The mark is 1 for a channel taken in and -1 for one released. One that the save does not
    // touch keeps 0.
    EXPECT_EQ(a[0]->scheduleMark, 1);
    EXPECT_EQ(b[0]->recordScheduleId, -1);
    EXPECT_EQ(b[0]->scheduleMark, -1);
    // a[1] is unticked too, but it belongs to schedule 3 and not to the one being edited, so it is
    // left alone.
    EXPECT_EQ(a[1]->recordScheduleId, 3);
    // The whole list is compared, which also shows that applying the schedules at the top neither
    // started nor stopped a recording through the environment.
    EXPECT_EQ(senv.recording, (QList<QPair<quint64, int>>{{a[0]->id(), 10}, {b[0]->id(), -1}}));
    // Deleting schedule 3 releases a[1].
    tree->removeScheduleFromChannels(3);
    EXPECT_EQ(a[1]->recordScheduleId, -1);
    EXPECT_EQ(senv.recording.last(), (QPair<quint64, int>{a[1]->id(), -1}));
}

TEST_F(TreeServicesTest, OpeningAScheduleTicksExactlyItsChannels)
{
    tree->applyRecordSchedules({{a[0]->id(), 3, true, true}, {a[1]->id(), 3, true, false}, {b[0]->id(), 5, true, true}});
    // Left over from the schedule shown before.
    ASSERT_TRUE(tick(b[1], YdCheckRole::RecordSchedule));
    // Sets the current schedule and replaces the ticks in one step. If the old tick on b[1]
    // survived, the next save would pull that channel into schedule 3.
    tree->selectScheduleChannels(3);
    EXPECT_EQ(tree->currentScheduleId(), 3);
    for (ydChannelData *c : {a[0], a[1]})
        EXPECT_EQ(c->checkState(YdCheckRole::RecordSchedule), 2);
    for (ydChannelData *c : {a[2], b[0], b[1]})
        EXPECT_EQ(c->checkState(YdCheckRole::RecordSchedule), 0);
    // Two of CamA's three channels are ticked, so its group is partial. CamB has none left.
    EXPECT_EQ(a[0]->parentItem()->checkState(YdCheckRole::RecordSchedule), 1);
    EXPECT_EQ(b[0]->parentItem()->checkState(YdCheckRole::RecordSchedule), 0);
    // Saving it changes nothing that was not edited.
    QList<quint64> changed;
    QMap<quint64, ydChannelData *> added;
    tree->applyScheduleSelection(changed, added);
    // Channels that were in the schedule already and stay in it are listed as well, so this is not
    // a list of channels that moved.
    EXPECT_EQ(changed, (QList<quint64>{a[0]->id(), a[1]->id()}));
    EXPECT_EQ(b[0]->recordScheduleId, 5);
}

// Removing a device or a group left the schedule tree's group marks as they
// were: the folder stayed half ticked though every channel left in it was
// ticked. Schedule 3 records all of CamA; CamB, beside it, goes.
class ScheduleReseed : public TreeServicesTest {
protected:
    // Takes the removal as a callback so that both ways of deleting CamB face the same checks.
    void removeCamBAndCheck(const std::function<void()> &remove)
    {
        tree->applyRecordSchedules({{a[0]->id(), 3, true, true}, {a[1]->id(), 3, true, true}, {a[2]->id(), 3, true, true}});
        tree->selectScheduleChannels(3);
        ydItemData *folder = a[0]->parentItem()->parentItem();
        ydItemData *top = folder->parentItem();
        // CamA is full and CamB empty, so the folder starts at 1. The 2 expected later can then
        // only come from marks worked out anew after the removal.
        ASSERT_EQ(folder->checkState(YdCheckRole::RecordSchedule), 1);
        remove();
        // Lets anything the removal queued on the event loop run before the marks are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(folder->childCount(), 1);
        EXPECT_EQ(folder->checkState(YdCheckRole::RecordSchedule), 2);
        EXPECT_EQ(top->checkState(YdCheckRole::RecordSchedule), 2);
        for (ydChannelData *ch : a)
            EXPECT_EQ(ch->checkState(YdCheckRole::RecordSchedule), 2);
    }
};

TEST_F(ScheduleReseed, DeletingADeviceFromTheListReseedsTheScheduleSelection)
{
    // Read before the removal, since b[0] must not be used once its channel is gone.
    const quint64 group = b[0]->row.GroupID;
    removeCamBAndCheck([&] {
        QList<quint64> out;
        // The list page deletes in two steps, first the channels and then the group that held
        // them. The group page does it in one call.
        tree->removeDeviceChannels(quint64(camB), out);
        tree->removeGroupItem(group);
    });
}

TEST_F(ScheduleReseed, DeletingAGroupOnTheGroupPageReseedsTheScheduleSelection)
{
    const quint64 group = b[0]->row.GroupID;
    removeCamBAndCheck([&] { tree->removeGroup(group); });
}

TEST_F(TreeServicesTest, SavingBeforeAScheduleIsChosenReleasesNoUnscheduledChannel)
{
    // Manual recording of b[1] runs outside every schedule.
    ASSERT_EQ(tree->currentScheduleId(), -1);
    ASSERT_TRUE(tick(a[0], YdCheckRole::RecordSchedule));
    QList<quint64> changed;
    QMap<quint64, ydChannelData *> added;
    tree->applyScheduleSelection(changed, added);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(added.keys(), QList<quint64>{a[0]->id()});
    // One start and no stop: b[1] must not appear here with -1.
    EXPECT_EQ(senv.recording, (QList<QPair<quint64, int>>{{a[0]->id(), 10}}));
    EXPECT_EQ(b[1]->scheduleMark, 0);
}

TEST_F(TreeServicesTest, SchedulesWithoutTheRecordRightDoNotRecord)
{
    senv.noRecordRight << qint64(b[1]->id());
    // The second id belongs to none of the fixture's channels, and the batch has to get past it.
    tree->applyRecordSchedules({{b[1]->id(), 4, true, true}, {999999, 4, true, true}});
    // The schedule is still assigned. Only the recording state and option stay 0, where a[0] got 2
    // and 1 from the same flags in the saving test.
    EXPECT_EQ(b[1]->recordScheduleId, 4);
    EXPECT_EQ(b[1]->recordingState, 0);
    EXPECT_EQ(b[1]->scheduleOption, 0);
    // Alarm and manual recording marks the row as recording, stored at once.
    tree->applyAlarmManualSchedules({{b[2]->id(), -1, true, false}});
    EXPECT_EQ(b[2]->recordingState, 2);
    EXPECT_EQ(exec("SELECT HasRecord FROM TGroupChannel WHERE ID = ?", {b[2]->id()}).toInt(), 1);
}

} // namespace
