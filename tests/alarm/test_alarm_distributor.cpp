// The alarm distributor: worker messages reach their device record; entries
// reach the alarm list 50 per tick in the order each device sent them; video
// loss and lost connections; the customer edition's kinds; and a storm that
// overfills the cache still logs every start and end and counts what it shed.
#include "devmsgdistributor.h"

#include "alarm_case_clock.h"
#include "yd_clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests and hooks here compare these pointers and never dereference them, so no real record is
// needed. Numbers from 1 up give distinct addresses, while dev(0) would be null, a case tested
// separately with nullptr.
DeviceIteminfo *dev(int n)
{
    return reinterpret_cast<DeviceIteminfo *>(quintptr(0x1000 * n));
}

class Distributor : public ::testing::Test {
protected:
    void SetUp() override
    {
        d = std::make_unique<DevMsgDistributor>();
        DistributorHooks &h = d->hooks();
        h.deliver = [this](quint64 id, int type, const QJsonObject &j) {
            delivered.push_back({id, type});
            (void)j;
            return true;
        };
        h.videoLost = [this](DeviceIteminfo *r, int ch, bool lost) { videoLoss.push_back({r, ch, lost}); };
        // The row returned for a listed entry is what the distributor puts into the single
        // writeLog call of that tick.
        h.addAlarm = [this](DeviceIteminfo *r, const AlarmCacheEntry &e) {
            listed.push_back({r, e});
            return statementOf(e);
        };
        h.addJsonAlarm = [this](DeviceIteminfo *r, const AlarmCacheEntry &e) { jsonListed.push_back({r, e}); };
        // A shed entry gets its row from here without passing through addAlarm, so it reaches the
        // log but not the list.
        h.logStatement = [](DeviceIteminfo *, const AlarmCacheEntry &e) { return statementOf(e); };
        h.writeLog = [this](const QList<AlarmLogStatement> &s) { writes.push_back(s); };
        // Both switches are read when the hook is called, so a test can flip edition or loginMode
        // after SetUp.
        h.customerEdition = [this] { return edition; };
        h.deviceLoginMode = [this] { return loginMode; };
    }
    static AlarmLogStatement statementOf(const AlarmCacheEntry &e)
    {
        // The values keep the order kind, channel, state, so the start of kind 0 on channel 5
        // compares as {0, 5, 1}.
        return {QStringLiteral("log"), {e.kind, e.channel, e.state}};
    }
    void push(int device, int kind, int channel, int state)
    {
        d->pushAlarm(dev(device), kind, channel, state, clock.now());
    }

    struct Listed {
        DeviceIteminfo *record;
        AlarmCacheEntry entry;
    };
    struct Loss {
        DeviceIteminfo *record;
        int channel;
        bool lost;
    };
    // Members initialise in declaration order, so clock has to stay above scoped, which is built
    // from it.
    yd::ManualClock &clock = yd::test::alarmCaseClock();
    yd::ScopedClock scoped{clock};
    std::unique_ptr<DevMsgDistributor> d;
    std::vector<std::pair<quint64, int>> delivered;
    std::vector<Loss> videoLoss;
    std::vector<Listed> listed, jsonListed;
    std::vector<QList<AlarmLogStatement>> writes;
    bool edition = false;
    bool loginMode = false;
};

TEST_F(Distributor, FiftyEntriesATickWithOneLogWriteEach)
{
    EXPECT_EQ(d->cacheTimer()->interval(), 500);
    EXPECT_TRUE(d->cacheTimer()->isActive());
    // Three devices get 40 entries each, which shows that the limit of 50 holds for the tick as a
    // whole and not per device: 120 entries leave as 50, 50, 20 and then none.
    for (int i = 0; i < 120; ++i)
        push(1 + i % 3, 0, i, 1);
    for (int expected : {50, 50, 20, 0}) {
        const size_t before = listed.size();
        const size_t writesBefore = writes.size();
        d->processAlarmCache();
        EXPECT_EQ(listed.size() - before, size_t(expected));
        EXPECT_EQ(writes.size() - writesBefore, expected ? 1u : 0u);
        // On the empty tick writes.back() would still be the 20-row write of the tick before, so
        // its size is not compared.
        if (expected) {
            EXPECT_EQ(writes.back().size(), expected);
        }
    }
    EXPECT_EQ(d->cachedCount(), 0);
}

TEST_F(Distributor, ADevicesEntriesKeepTheirOrderSoAnEndNeverComesBeforeItsStart)
{
    // The devices are interleaved on purpose: device 1 sends start, end and then another kind on
    // channel 3, with device 2 in between.
    push(1, 0, 3, 1);
    push(2, 1, 0, 1);
    push(1, 0, 3, 0);
    push(1, 1, 3, 1);
    push(2, 1, 0, 0);
    d->processAlarmCache();
    std::vector<std::tuple<DeviceIteminfo *, int, int>> seen;
    for (const auto &l : listed)
        seen.emplace_back(l.record, l.entry.kind, l.entry.state);
    const std::vector<std::tuple<DeviceIteminfo *, int, int>> device1 = {{dev(1), 0, 1}, {dev(1), 0, 0}, {dev(1), 1, 1}};
    std::vector<std::tuple<DeviceIteminfo *, int, int>> got1, got2;
    // The result is split by device because order is checked within a device, while the order
    // between devices is left open.
    for (const auto &s : seen)
        (std::get<0>(s) == dev(1) ? got1 : got2).push_back(s);
    EXPECT_EQ(got1, device1);
    EXPECT_EQ(got2, (std::vector<std::tuple<DeviceIteminfo *, int, int>>{{dev(2), 1, 1}, {dev(2), 1, 0}}));
}

TEST_F(Distributor, AStormIsLoggedInFullAndWhatTheListShedsIsCounted)
{
    // The last 30 pushes meet a full cache. It is the newcomer that is shed, not an older entry,
    // so the cached count stays at kMaxCached.
    for (int i = 0; i < DevMsgDistributor::kMaxCached + 30; ++i)
        push(1, 0, i % 8, i % 2);
    EXPECT_EQ(d->cachedCount(), DevMsgDistributor::kMaxCached);
    EXPECT_EQ(d->shedCount(), 30u);
    // JSON and log entries are shed alike.
    d->pushJsonAlarm(dev(1), 0, QJsonObject{{"x", 1}}, 35);
    d->pushLogInfo(dev(1), QJsonObject{{"logInfo", QJsonObject{}}});
    EXPECT_EQ(d->shedCount(), 32u);

    // The first tick writes the rows of the 50 listed and the 31 shed alarms
    // (the device-log entry has no row of its own).
    d->processAlarmCache();
    ASSERT_EQ(writes.size(), 1u);
    // The 31 are the 30 alarms pushed past the limit and the one JSON alarm.
    EXPECT_EQ(writes[0].size(), 50 + 31);
    EXPECT_EQ(d->cachedCount(), DevMsgDistributor::kMaxCached - 50);
    push(1, 0, 0, 1);
    EXPECT_EQ(d->cachedCount(), DevMsgDistributor::kMaxCached - 49) << "room again after the tick";

    // Every entry pushed is accounted for: listed, or shed and logged.
    int logged = 0;
    // This loop ends only because a tick takes entries out of the cache; a tick that consumed
    // nothing would hang the test.
    while (d->cachedCount() > 0)
        d->processAlarmCache();
    for (const auto &w : writes)
        logged += w.size();
    // The sum is the first kMaxCached + 30 alarms, the JSON alarm and the one alarm pushed after
    // the first tick.
    EXPECT_EQ(logged, DevMsgDistributor::kMaxCached + 30 + 1 + 1);
}

// A device removed while its shed entries wait for the next write: their
// rows are made while its record still exists and go with that write, in the
// order they came; its cached entries are dropped.
TEST_F(Distributor, ADeviceRemovedBeforeTheTickKeepsTheRowsOfWhatWasShed)
{
    // Device 1 fills the cache to the brim, so both entries of device 2 are shed rather than
    // cached.
    for (int i = 0; i < DevMsgDistributor::kMaxCached; ++i)
        push(1, 0, i % 8, i % 2);
    push(2, 0, 5, 1);
    push(2, 0, 5, 0);
    EXPECT_EQ(d->shedCount(), 2u);
    bool removed = false;
    std::vector<int> madeFor2;
    // This replaces the hook from SetUp to catch the moment a row is made: removeDevice has to ask
    // for the rows itself, since a later call would hand out a record that no longer exists.
    d->hooks().logStatement = [&](DeviceIteminfo *r, const AlarmCacheEntry &e) {
        if (r == dev(2)) {
            EXPECT_FALSE(removed) << "the record is gone";
            madeFor2.push_back(e.state);
        }
        return statementOf(e);
    };
    d->removeDevice(dev(2));
    removed = true;
    EXPECT_EQ(madeFor2, (std::vector<int>{1, 0}));
    d->processAlarmCache();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), 2 + 50);
    // The two rows made at removal stand ahead of the 50 listed in this tick, start before end.
    EXPECT_EQ(writes[0][0].values, (QVariantList{0, 5, 1}));
    EXPECT_EQ(writes[0][1].values, (QVariantList{0, 5, 0}));
}

TEST_F(Distributor, VideoLossAndLostConnectionsListOnlyTheirStart)
{
    // For kind 2 both the start and the end are passed to videoLost at push time, before a tick,
    // so the display can recover. The list takes the start alone. Kind 17 does not touch
    // videoLost.
    push(1, 2, 4, 1);
    push(1, 2, 4, 0);
    push(1, 17, 0, 0);
    push(1, 17, 0, 1);
    ASSERT_EQ(videoLoss.size(), 2u);
    EXPECT_TRUE(videoLoss[0].lost);
    EXPECT_FALSE(videoLoss[1].lost);
    EXPECT_EQ(videoLoss[1].channel, 4);
    d->processAlarmCache();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].entry.kind, 2);
    EXPECT_EQ(listed[0].entry.state, 1);
    EXPECT_EQ(listed[1].entry.kind, 17);
    EXPECT_EQ(listed[1].entry.state, 1);
}

TEST_F(Distributor, TheCustomerEditionListsOnlyItsKinds)
{
    edition = true;
    push(1, 0, 0, 1);
    push(1, 0, 0, 0);
    push(1, 2, 0, 1);
    push(1, 1, 0, 1);
    push(1, 42, 0, 1);
    EXPECT_TRUE(videoLoss.empty()) << "the cells are not told";
    d->processAlarmCache();
    // Five pushes leave three entries in the list, and kind 42, pushed last, is also listed last.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].entry.kind, 42);
}

TEST_F(Distributor, LogEntriesRemovalMessagesAndTheStoppedTimer)
{
    // A missing logInfo and a null one are both refused before they take a place in the cache.
    d->pushLogInfo(dev(1), QJsonObject{{"other", 1}});
    d->pushLogInfo(dev(1), QJsonObject{{"logInfo", QJsonValue()}});
    EXPECT_EQ(d->cachedCount(), 0);
    d->pushLogInfo(dev(1), QJsonObject{{"logInfo", QJsonObject{{"Operation", 3}}}});
    push(2, 0, 0, 1);
    push(1, 0, 0, 1);
    push(3, 0, 0, 1);
    // Removal drops the cached log entry and the alarm of device 1, while devices 2 and 3 keep
    // their order.
    d->removeDevice(dev(1));
    d->processAlarmCache();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].record, dev(2));
    EXPECT_EQ(listed[1].record, dev(3));
    EXPECT_TRUE(jsonListed.empty());

    d->pushLogInfo(dev(1), QJsonObject{{"logInfo", QJsonObject{{"Operation", 3}}}});
    d->pushAlarm(nullptr, 0, 0, 1, clock.now());
    d->processAlarmCache();
    ASSERT_EQ(jsonListed.size(), 1u);
    EXPECT_EQ(jsonListed[0].entry.kind, 15);
    // The log entry carries no time argument; it is stamped from the injected clock, which has not
    // moved since the push.
    EXPECT_EQ(jsonListed[0].entry.time, clock.now());
    EXPECT_EQ(listed.size(), 2u) << "an entry without a record is consumed";

    // This path calls deliver directly, without the cache, so no tick is needed before the check.
    d->disturbuteAlarm(77, 4, QJsonObject());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], std::make_pair(quint64(77), 4));

    // Device-login mode writes no log.
    loginMode = true;
    push(1, 0, 0, 1);
    const size_t w = writes.size();
    d->processAlarmCache();
    EXPECT_EQ(writes.size(), w);

    // After the stop cacheTimer() returns null, so a caller must not use it unchecked.
    d->stopCacheTimer();
    EXPECT_EQ(d->cacheTimer(), nullptr);
    push(1, 0, 1, 1);
    const size_t l = listed.size();
    d->processAlarmCache();
    EXPECT_EQ(listed.size(), l) << "no delivery after the stop";
}

// Making the distributor (at start-up) does not enumerate the audio
// outputs: the first ask for sound does, once, and its answer holds.
TEST(DistributorAudio, OutputsAreLookedUpOnTheFirstAskForSound)
{
    // The probe answers whether there is no output, so a true answer must make canPlaySound()
    // false.
    for (const bool none : {false, true}) {
        int lookups = 0;
        DevMsgDistributor::setAudioOutputProbe([&] {
            ++lookups;
            return none;
        });
        DevMsgDistributor dist;
        EXPECT_EQ(lookups, 0) << "none at construction";
        EXPECT_FALSE(dist.canPlaySound()) << "sound switched off";
        EXPECT_EQ(lookups, 0) << "no look-up while the sound is off";
        dist.setSoundEnabled(true);
        EXPECT_EQ(dist.canPlaySound(), !none);
        // The second ask is answered from the kept result, which is why the look-up count stays at
        // 1.
        EXPECT_EQ(dist.canPlaySound(), !none);
        EXPECT_EQ(lookups, 1);
        // The probe is static and captures locals of this loop by reference, so it has to be
        // cleared before they go out of scope.
        DevMsgDistributor::setAudioOutputProbe(nullptr);
    }
}

TEST_F(Distributor, SoundNeedsTheSwitchAndAnOutput)
{
    // Setting the answer by hand keeps the test independent of the machine's audio hardware. Sound
    // is off by default, so an output alone is not enough.
    d->setNoAudioOutput(false);
    EXPECT_FALSE(d->canPlaySound());
    d->setSoundEnabled(true);
    EXPECT_TRUE(d->canPlaySound());
    d->setNoAudioOutput(true);
    EXPECT_FALSE(d->canPlaySound());
}

} // namespace
