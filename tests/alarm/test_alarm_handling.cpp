// Alarm intake: binary messages of both layouts and every message code, the
// HTTP alarm push and the other adapters' messages decoded into start and end
// reports; short messages dropped and counted; the 90 s end on an injected
// clock; registrations, face alarms and unregistration.
#include "ydalarmhandling.h"
#include "ydalarmkinds.h"

#include "test_support.h"
#include "yd_clock.h"
#include "yddevregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <gtest/gtest.h>

#include <set>

using yd::test::waitUntil;
using namespace yd_alarm;

namespace {

// One processFinished emission. The type tells how to read the object: 0 is an alarm list, 1 the
// channel statuses, 2 a device error, 4 a disk state, 5 abilities, 6 an update notice, 7 a log
// entry, 10 an AI picture and 11 the preview request.
struct Report {
    quint64 dev;
    int type;
    QJsonObject json;
};

// Builds the single-channel layout: a little-endian channel at byte 0, the state at byte 4 and the
// sub-type flags at byte 24. The remaining bytes hold 0xee, so a decoder that reads a wrong offset
// gets a conspicuous value instead of a harmless zero.
QByteArray singleMessage(qint32 channel, quint8 state, quint32 flags = 0, int size = YdAlarmHandling::kSingleFormSize)
{
    // The buffer has at least the full form size even when a shorter message is wanted, because
    // the flags are written at bytes 24 to 27. Cutting it comes last, so a short message is a true
    // prefix of a valid one.
    QByteArray b(qMax(size, YdAlarmHandling::kSingleFormSize), '\xee');
    qToLittleEndian<qint32>(channel, b.data());
    b[4] = char(state);
    qToLittleEndian<quint32>(flags, b.data() + 24);
    b.truncate(size);
    return b;
}

// states: channel -> state of the reported channels.
QByteArray maskMessage(const QMap<int, int> &states, quint32 flags = 0, int size = YdAlarmHandling::kMaskFormSize)
{
    // Channels 0 to 31 have their mask word at byte 0 and their state word at byte 4. Channels 32
    // to 287 have eight mask words from byte 28 and eight state words from byte 60. The flags are
    // at byte 100, which makes 104 bytes in all.
    QByteArray b(qMax(size, YdAlarmHandling::kMaskFormSize), '\0');
    // Bytes the layout does not read are filled, so that reading them shows.
    for (int i = 8; i < 28; ++i)
        b[i] = '\xff';
    for (int i = 92; i < 100; ++i)
        b[i] = '\xff';
    // Sets one channel's bit in the word array that starts at base. Channel 35 with base 28 gives
    // word (35 - 32) / 32 = 0 and bit 3, while channel 287 gives word 7, at byte 56, and bit 31.
    // The word is read back first because several channels share it.
    auto setBit = [&](int base, int ch) {
        uchar *p = reinterpret_cast<uchar *>(b.data()) + base + 4 * (ch < 32 ? 0 : (ch - 32) / 32);
        quint32 w = qFromLittleEndian<quint32>(p);
        w |= 1u << (ch < 32 ? ch : (ch - 32) % 32);
        qToLittleEndian<quint32>(w, p);
    };
    for (auto it = states.begin(); it != states.end(); ++it) {
        // The mask bit says that the message speaks about this channel; the state bit says on or
        // off. An entry such as {63, 0} therefore sets the mask bit alone, which reports channel
        // 63 as off, unlike a channel missing from the map.
        setBit(it.key() < 32 ? 0 : 28, it.key());
        if (it.value())
            setBit(it.key() < 32 ? 4 : 60, it.key());
    }
    qToLittleEndian<quint32>(flags, b.data() + 100);
    b.truncate(size);
    return b;
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class AlarmHandling : public ::testing::Test {
protected:
    // The worker is started once for the whole suite and runs on between cases. Cases therefore
    // keep apart by using device numbers of their own, not by restarting the worker.
    static void SetUpTestSuite()
    {
        YdAlarmHandling::instance()->startWorker();
    }

    void SetUp() override
    {
        // The clock is shared by all cases and keeps what earlier ones advanced, so the wall time
        // is put back here. Cases that compare "alarm time" count from this 08:00.
        clock.setWall(QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
        h = YdAlarmHandling::instance();
        ASSERT_NE(h, nullptr);
        // With guiReceiver as the context object, a report emitted on the worker's thread is
        // queued to the thread guiReceiver lives in. The lambda thus fills reports on the test's
        // own thread, without a lock, while waitUntil lets events run. The connection is made
        // before the first push so that no report is missed.
        conn = QObject::connect(h, &YdAlarmHandling::processFinished, &guiReceiver, [this](quint64 dev, int type, QJsonObject j) {
            reports.push_back({dev, type, j});
        });
        // A device of its own that marks each flush with a face alarm on a
        // channel of its own: face alarms are decoded after every message
        // of the same drain, so its report comes after theirs.
        sentinel = nextDevice();
        // The sentinel is registered with one channel, yet flush() uses its count as the channel
        // number, which soon goes past that. This relies on face alarms not being held to the
        // registered channel count.
        h->postRegisterDevice(sentinel, 1, 1, 0, 0, 0);
        // A face alarm is dropped until its device has had a message. The empty list serves as
        // that message without starting an alarm.
        h->pushAlarmMsg(sentinel, 0, json({{"data", QJsonArray{}}}));
        flush();
    }
    void TearDown() override
    {
        // Disconnecting comes first, since the lambda writes to members of a fixture that is about
        // to be destroyed. Reports caused by the unregistering below then have nowhere to arrive.
        QObject::disconnect(conn);
        for (quint64 d : devices)
            h->postUnregisterDevice(d);
    }

    // The counter is static, so numbers go on rising across cases and a new device cannot meet
    // alarm states left in the worker by an earlier one. The first number is 1001. Each number is
    // also kept for TearDown, whether or not the case registers it.
    quint64 nextDevice()
    {
        static quint64 next = 1000;
        devices.push_back(++next);
        return next;
    }
    // Registers a device whose binary messages are read in the 28-byte single-channel form. It has
    // no analog channels, which matters for the channel names of HTTP pushes: with device type 1
    // and several channels they are IP_CH1, IP_CH2 and so on.
    quint64 singleDevice(int channels = 8, int deviceType = 0)
    {
        const quint64 d = nextDevice();
        h->postRegisterDevice(d, channels, 0, 0, 0, deviceType);
        return d;
    }
    // The 1 in the fourth argument makes the worker read this device's binary messages in the mask
    // form. The form follows from the registration, not from the size of a message.
    quint64 maskDevice(int channels)
    {
        const quint64 d = nextDevice();
        h->postRegisterDevice(d, channels, channels, 1, 0, 0);
        return d;
    }

    // Decodes everything queued and returns the reports it caused, in order,
    // without the flush's own.
    std::vector<Report> flush()
    {
        // An alarm that is already on gives no second report, so reusing one channel would leave
        // the next flush waiting in vain. A rising mark makes each flush start a fresh alarm on
        // the sentinel.
        const int mark = ++flushes;
        // The mark is queued after everything the case has pushed and before the drain is
        // requested, so once its report is here the reports of the earlier messages are here too.
        h->pushFaceAlarm(sentinel, 11, short(mark), 1);
        h->cacheTimeout();
        // The search starts at the first report not yet handed out, not at the current end, so
        // reports that arrived between two flushes are returned as well.
        const size_t start = seen;
        EXPECT_TRUE(waitUntil([&] {
            for (size_t i = start; i < reports.size(); ++i)
                if (reports[i].dev == sentinel)
                    for (const QJsonValue &e : reports[i].json.value("alarm list").toArray())
                        if (e.toObject().value("channel").toInt() == mark && e.toObject().value("fd").toInt() == 1)
                            return true;
            // Looking for fd equal to 1 matters after the clock has moved: marks of earlier
            // flushes then time out and the sentinel also reports entries with fd 0, which must
            // not end the wait.
            return false;
        }));
        // The sentinel's reports are left out, both the marks and their timeout ends, so a case
        // can compare the whole result with what its own device should send.
        std::vector<Report> out;
        for (size_t i = start; i < reports.size(); ++i)
            if (reports[i].dev != sentinel)
                out.push_back(reports[i]);
        // Moving the index past everything received makes the next flush return new reports only.
        seen = reports.size();
        return out;
    }
    // Runs the timeout scan now, then flushes.
    std::vector<Report> scanTimeouts()
    {
        // The scan is posted ahead of the flush's mark, so the ends it finds are among the reports
        // that flush() returns. Sentinel marks that have run out end here too and are filtered
        // there.
        h->postTimeoutCheck();
        return flush();
    }

    // Flattens the "alarm list" entries of one device's type 0 reports into one sequence. The
    // borders between reports are lost, so cases that must prove how many reports were sent count
    // them with ofType() instead.
    static std::vector<QJsonObject> alarmLists(const std::vector<Report> &rs, quint64 dev)
    {
        std::vector<QJsonObject> out;
        for (const auto &r : rs)
            if (r.dev == dev && r.type == 0)
                for (const QJsonValue &v : r.json.value("alarm list").toArray())
                    out.push_back(v.toObject());
        return out;
    }
    // Picks by type and not by device, which is enough where a single device is in play, because
    // flush() has already taken out the sentinel.
    static std::vector<Report> ofType(const std::vector<Report> &rs, int type)
    {
        std::vector<Report> out;
        for (const auto &r : rs)
            if (r.type == type)
                out.push_back(r);
        return out;
    }

    // One clock for the whole program, set back for each case: the alarm
    // worker outlives every case and may still be reading the clock when a
    // case ends, so the clock must not go with the case.
    static yd::ManualClock &suiteClock()
    {
        // Allocated and not deleted, so that the clock also outlasts the destruction of static
        // objects at program exit, when the worker may still ask for the time.
        static auto *c = new yd::ManualClock;
        return *c;
    }
    yd::ManualClock &clock = suiteClock();
    // Must stay declared after clock, because members are initialised in declaration order and
    // this one takes the reference. It installs the manual clock for the life of the fixture.
    yd::ScopedClock scoped{clock};
    YdAlarmHandling *h = nullptr;
    // Reports reach the test on the GUI thread, as they reach the distributor.
    QObject guiReceiver;
    QMetaObject::Connection conn;
    std::vector<Report> reports;
    // Index of the first report that flush() has not yet returned; it moves forward only.
    size_t seen = 0;
    std::vector<quint64> devices;
    quint64 sentinel = 0;
    // Starts again at zero in each case. That is possible because the sentinel is a new device
    // each time and has no marks switched on yet.
    int flushes = 0;
};

// ---- the kind tables ------------------------------------------------------------------------

struct CodeCase {
    int code;
    quint32 flags;
    int kind; // -1: the message reports nothing
};

// The table serves three tests: the mapping function by itself, then both binary layouts. In the
// 251 rows with several bits the order decides: 0x48 is 0x8 plus 0x40 and gives 6, 0x3c0 starts
// with 0x40 and gives 5, and 0x880 gives 10 because 0x80 goes before 0x800. Bits from 0x800
// upwards give 9 when no earlier one matches, and 0x17 shows that the lowest bits and 0x10 choose
// nothing.
const CodeCase kCodeCases[] = {
    {187, 0, 8},      {189, 0, 2},       {191, 0, 0},      {192, 0, 1},       {207, 0, 9},
    {215, 0, 6},      {216, 0, 7},       {218, 0, 5},      {248, 0, 10},      {249, 0, 11},
    {250, 0, 12},     {259, 0, 13},      {272, 0, 14},     {861, 0, 14},
    // Code 251 chooses by its sub-type bits, the first of this order winning.
    {251, 0x8, 6},    {251, 0x20, 7},    {251, 0x40, 5},   {251, 0x80, 10},   {251, 0x100, 11},
    {251, 0x200, 12}, {251, 0x400, 14},  {251, 0x48, 6},   {251, 0x60, 7},    {251, 0x3c0, 5},
    {251, 0x800, 9},  {251, 0xffff0000, 9}, {251, 0x801, 9}, {251, 0x880, 10},
    {251, 0x10, -1},  {251, 0x1, -1},    {251, 0x2, -1},   {251, 0x4, -1},    {251, 0x17, -1},
    {251, 0, -1},
    // Codes outside the table report nothing.
    {190, 0, -1},     {0x7fff, 0, -1},
};

TEST(AlarmKinds, EveryMessageCodeAndSubTypeFlagMapsToItsKind)
{
    for (const auto &c : kCodeCases)
        EXPECT_EQ(sdkAlarmKind(c.code, c.flags), c.kind) << "code " << c.code << " flags " << std::hex << c.flags;
}

TEST(AlarmKinds, ReportKeysAndTheirKindsGoBothWaysAndOnlyThreeKindsOutliveTheTimeout)
{
    // Two kinds with the same key could not be told apart on the way back, so the set catches a
    // repeated key and the reverse lookup checks that the key leads to the kind it came from.
    std::set<std::string> keys;
    int withKey = 0;
    for (int k = 0; k < kAlarmKindCount; ++k) {
        const char *key = alarmKindJsonKey(k);
        if (!key)
            continue;
        ++withKey;
        EXPECT_TRUE(keys.insert(key).second) << "key " << key << " used twice";
        EXPECT_EQ(alarmKindForJsonKey(QString::fromLatin1(key)), k);
    }
    // Pins the number of keyed kinds, so giving a key to a further kind has to be matched by a
    // change here.
    EXPECT_EQ(withKey, 30);
    // Kinds without producers in the decoders carry no key.
    for (int k : {4, 15, 16, 17, 24, 33, 34, 35, 40, 42, 48, 57})
        EXPECT_EQ(alarmKindJsonKey(k), nullptr) << k;
    // Kind 2 is video loss, as code 189 shows in the table above. These three kinds have to be
    // ended by a message from the device, since the timeout scan passes over them.
    for (int k = 0; k < kAlarmKindCount; ++k)
        EXPECT_EQ(alarmEndsByTimeout(k), k != 2 && k != 3 && k != 41) << k;
}

TEST(AlarmKinds, IntelligentNamesAndConnectionTextsIgnoreCase)
{
    // Only letter case is ignored. "pd_vd" is found while "pd vd" is not, and "motion" gives -1
    // although it is a valid report key, because these are the names devices send and not the keys
    // used in reports.
    const std::pair<const char *, int> names[] = {
        {"sod", 7},  {"LCD", 6},  {"pid", 5},  {"pd", 10},  {"fd", 11},  {"sound", 14}, {"cc", 12},
        {"Video_Tamper", 9}, {"pd_vd", 18}, {"cd", 19}, {"qd", 20}, {"lpd", 21}, {"rsd", 22}, {"ad", 23},
        {"tf", 36},  {"tp", 37},  {"tm", 39},  {"tl", 38},  {"intrusion", 43}, {"region_entrance", 44},
        {"region_exiting", 45}, {"FIREDETECT", 46}, {"measure", 47}, {"motion", -1}, {"", -1}, {"pd vd", -1},
    };
    for (const auto &n : names)
        EXPECT_EQ(intelligentAlarmKind(QString::fromLatin1(n.first)), n.second) << n.first;
    // The numbers are those that later appear as "online" in channel status reports. Unknown and
    // empty texts give -1, the same value a channel has before its first status.
    const std::pair<const char *, int> status[] = {
        {"Online", 1}, {"online", 1}, {"OFFLINE", 0}, {"Sleep", 3}, {"connect", 4}, {"Privacy_Mode", 5},
        {"NotConfigured", -1}, {"", -1}, {"on line", -1},
    };
    for (const auto &s : status)
        EXPECT_EQ(int(channelConnectStatus(QString::fromLatin1(s.first))), s.second) << s.first;
}

TEST(AlarmKinds, ChannelNamesFollowTheDeviceTypeAndItsAnalogChannels)
{
    struct Case {
        int deviceType, channels, analog, magic;
        std::vector<const char *> names;
    };
    // With six channels of which four are analog, index 4 is the first one past the analog part
    // and becomes IP_CH1. A type 1 device with a single channel is the exception: it is CH1 even
    // without analog channels. In the last row two plain names come before the first IP name,
    // though the analog count is 1.
    const Case cases[] = {
        {0, 3, 0, 0, {"CH1", "CH2", "CH3"}},
        {4, 2, 0, 0, {"CH1", "CH2"}},
        {1, 6, 4, 0, {"CH1", "CH2", "CH3", "CH4", "IP_CH1", "IP_CH2"}},
        {1, 4, 0, 0, {"IP_CH1", "IP_CH2", "IP_CH3", "IP_CH4"}},
        {1, 1, 0, 0, {"CH1"}},
        {2, 4, 1, 1, {"CH1", "CH2", "IP_CH1", "IP_CH2"}},
    };
    for (const auto &c : cases)
        for (int i = 0; i < c.channels; ++i)
            EXPECT_EQ(alarmChannelName(i, c.channels, c.analog, c.magic, c.deviceType), QLatin1String(c.names[size_t(i)]))
                << "type " << c.deviceType << " channel " << i;
}

// ---- binary messages --------------------------------------------------------------------------

TEST_F(AlarmHandling, EveryCodeInTheSingleChannelFormStartsAndEndsItsKind)
{
    for (const auto &c : kCodeCases) {
        // A fresh device per row is needed because several codes share a kind. For example 272 and
        // 861 both give 14, and an alarm left on by one would hide the start of the other.
        const quint64 d = singleDevice(8);
        h->pushAlarmMsg(d, c.code, singleMessage(5, 1, c.flags));
        // The end carries the same flags as the start, since for code 251 the flags decide which
        // kind is switched off.
        h->pushAlarmMsg(d, c.code, singleMessage(5, 0, c.flags));
        const auto lists = alarmLists(flush(), d);
        if (c.kind < 0) {
            EXPECT_TRUE(lists.empty()) << "code " << c.code << " flags " << c.flags;
            continue;
        }
        const QString key = QString::fromLatin1(alarmKindJsonKey(c.kind));
        // Both messages are decoded in the same flush and still give two entries: a start and an
        // end are not merged or cancelled against each other.
        ASSERT_EQ(lists.size(), 2u) << "code " << c.code << " flags " << c.flags;
        EXPECT_EQ(lists[0], (QJsonObject{{"channel", 5}, {key, 1}}));
        EXPECT_EQ(lists[1], (QJsonObject{{"channel", 5}, {key, 0}}));
    }
}

TEST_F(AlarmHandling, EveryCodeInTheMaskFormReportsEachMarkedChannel)
{
    for (const auto &c : kCodeCases) {
        const quint64 d = maskDevice(64);
        // The channels sit at the word borders: 1 and 31 in the low word, then 33 and 63 as bits 1
        // and 31 of the first high word. Reading a high word with the wrong offset would move 33
        // or lose it.
        h->pushAlarmMsg(d, c.code, maskMessage({{1, 1}, {31, 1}, {33, 1}, {63, 0}}, c.flags));
        const auto lists = alarmLists(flush(), d);
        if (c.kind < 0) {
            EXPECT_TRUE(lists.empty()) << "code " << c.code;
            continue;
        }
        const QString key = QString::fromLatin1(alarmKindJsonKey(c.kind));
        // Channel 63 reported off while idle: no report.
        ASSERT_EQ(lists.size(), 3u) << "code " << c.code << " flags " << c.flags;
        EXPECT_EQ(lists[0], (QJsonObject{{"channel", 1}, {key, 1}}));
        EXPECT_EQ(lists[1], (QJsonObject{{"channel", 31}, {key, 1}}));
        EXPECT_EQ(lists[2], (QJsonObject{{"channel", 33}, {key, 1}}));
    }
}

TEST_F(AlarmHandling, MaskFormReadsTheHighWordsAndStopsAtTheChannelCount)
{
    // 40 channels: mask0 = 0x5, state0 = 0x1, bit 3 of the first high word
    // (channel 35) marked with its state clear.
    const quint64 d = maskDevice(40);
    // This message only brings channels 0, 2 and 35 into the on state, so its reports are thrown
    // away by the flush. Without it the off states that follow would be ignored as idle.
    h->pushAlarmMsg(d, 191, maskMessage({{0, 1}, {2, 1}, {35, 1}}));
    flush();
    // Channel 0 is still on and so gives no entry. Channels 2 and 35 go from on to off, one
    // through the low state word and one through the high one.
    h->pushAlarmMsg(d, 191, maskMessage({{0, 1}, {2, 0}, {35, 0}}));
    auto lists = alarmLists(flush(), d);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 2}, {"motion", 0}}));
    EXPECT_EQ(lists[1], (QJsonObject{{"channel", 35}, {"motion", 0}}));

    // A marked channel beyond the device's channels is not read; the last
    // channel of the form is 287.
    h->pushAlarmMsg(d, 191, maskMessage({{39, 1}, {40, 1}, {287, 1}}));
    // Channel 39 is the last of the 40, so it is reported, while 40 and 287 are marked in the
    // message but lie beyond the device.
    lists = alarmLists(flush(), d);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].value("channel").toInt(), 39);

    // The device has more channels than the form can describe, so here the form sets the limit.
    // Channels 64 and 95 are the first and last bits of the second high word, 96 starts the third,
    // and 287 is bit 31 of the eighth.
    const quint64 big = maskDevice(300);
    h->pushAlarmMsg(big, 192, maskMessage({{64, 1}, {95, 1}, {96, 1}, {287, 1}}));
    lists = alarmLists(flush(), big);
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[3], (QJsonObject{{"channel", 287}, {"io", 1}}));
}

TEST_F(AlarmHandling, SingleChannelFormIgnoresChannelsOutsideTheDevice)
{
    // Valid channels are 0 to 3. The loop tries the first one past the end, a negative one, and
    // the largest 32-bit value, where adding to the channel before the comparison would overflow.
    const quint64 d = singleDevice(4);
    for (qint32 ch : {4, -1, 0x7fffffff})
        h->pushAlarmMsg(d, 191, singleMessage(ch, 1));
    EXPECT_TRUE(alarmLists(flush(), d).empty());
    // The device got its states all the same: a face alarm now applies.
    h->pushFaceAlarm(d, 11, 1, 1);
    const auto lists = alarmLists(flush(), d);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 1}, {"fd", 1}}));
}

TEST_F(AlarmHandling, ShortBinaryMessagesAreDroppedAndCounted)
{
    struct Case {
        bool mask;
        int size;
        bool dropped;
    };
    // Sizes stand on both sides of each limit: 27 and 28 for the single form, 103 and 104 for the
    // mask form. A mask message of 28 bytes is dropped although a single-form message of that size
    // is complete, so the limit has to follow the device's form.
    const Case cases[] = {
        {false, 0, true},   {false, 4, true},   {false, 27, true},  {false, 28, false},
        {true, 0, true},    {true, 28, true},   {true, 103, true},  {true, 104, false},
    };
    for (const auto &c : cases) {
        const quint64 d = c.mask ? maskDevice(8) : singleDevice(8);
        // The counter belongs to the shared instance and runs on through all cases, so only the
        // difference around this one message means anything.
        const quint64 before = h->shortMessageCount();
        h->pushAlarmMsg(d, 192, c.mask ? maskMessage({{3, 1}}, 0, c.size) : singleMessage(3, 1, 0, c.size));
        // A dropped message gives the device no states, so this face alarm
        // is dropped too.
        h->pushFaceAlarm(d, 5, 2, 1);
        const auto lists = alarmLists(flush(), d);
        EXPECT_EQ(h->shortMessageCount() - before, c.dropped ? 1u : 0u) << "mask " << c.mask << " size " << c.size;
        if (c.dropped) {
            EXPECT_TRUE(lists.empty()) << "mask " << c.mask << " size " << c.size;
        } else {
            // Channel 3 comes before channel 2 here because the binary message and the face alarm
            // give separate reports. Ordering by channel applies within one report.
            ASSERT_EQ(lists.size(), 2u) << "mask " << c.mask << " size " << c.size;
            EXPECT_EQ(lists[0], (QJsonObject{{"channel", 3}, {"io", 1}}));
            EXPECT_EQ(lists[1], (QJsonObject{{"channel", 2}, {"pid", 1}}));
        }
    }
}

TEST_F(AlarmHandling, NothingIsQueuedWhileNoWorkerDrainsTheQueues)
{
    const quint64 d = singleDevice(8);
    flush(); // the worker has the device
    // The worker has to be stopped before the pushes, and started again before the case ends:
    // SetUpTestSuite will not run again, and the cases that follow need it to get through flush().
    h->stopWorker();
    ASSERT_FALSE(h->hasWorker());
    // A live face list raises one face alarm per card, every 300 ms, for as
    // long as the program runs.
    for (int i = 0; i < 1000; ++i) {
        h->pushFaceAlarm(d, 11, short(i % 8), 1);
        h->pushAlarmMsg(d, 191, singleMessage(i % 8, 1));
    }
    // The 2000 messages pushed without a worker are discarded at once, not stored for later.
    // Otherwise the queues would grow without limit, as nothing takes from them.
    EXPECT_EQ(h->queuedCount(), 0);
    h->startWorker();
    h->pushAlarmMsg(d, 191, singleMessage(4, 1));
    // Read before flush() requests a drain, so the one new message is still waiting and proves
    // that pushing works again.
    EXPECT_EQ(h->queuedCount(), 1);
    // With the worker back the messages reach their reports again, and
    // nothing of the time without one.
    const auto lists = alarmLists(flush(), d);
    // One entry, for channel 4, shows that the discarded messages left no trace: had they been
    // kept, motion would have started on all eight channels.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 4}, {"motion", 1}}));
    EXPECT_EQ(h->queuedCount(), 0);
}

// ---- reports and their ends --------------------------------------------------------------------

TEST_F(AlarmHandling, AnAlarmStartsOnceAndEndsOnceAndAnIdleOffReportsNothing)
{
    const quint64 d = singleDevice(8);
    h->pushAlarmMsg(d, 191, singleMessage(3, 0)); // off while idle
    h->pushAlarmMsg(d, 191, singleMessage(3, 1));
    h->pushAlarmMsg(d, 191, singleMessage(3, 1)); // already on
    h->pushAlarmMsg(d, 191, singleMessage(3, 0));
    h->pushAlarmMsg(d, 191, singleMessage(3, 0)); // already off
    // Five messages, but only two changes of state: off to on with the second and on to off with
    // the fourth. The list must hold those two and nothing for the other three.
    const auto rs = flush();
    const auto lists = alarmLists(rs, d);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 3}, {"motion", 1}}));
    EXPECT_EQ(lists[1], (QJsonObject{{"channel", 3}, {"motion", 0}}));
    // The clock is not advanced in this case, so both reports carry the wall time set in SetUp.
    for (const auto &r : rs)
        EXPECT_EQ(r.json.value("alarm time").toString(), QStringLiteral("2026-03-01 08:00:00"));
}

TEST_F(AlarmHandling, OneMessageGivesOneReportWithOneEntryPerChannelInChannelOrder)
{
    // Type 1 without analog channels makes IP_CH1 index 0 and IP_CH3 index 2.
    const quint64 d = singleDevice(8, 1);
    const QJsonObject msg{
        {"result", "success"},
        {"data", QJsonObject{{"alarm_list",
                              QJsonArray{QJsonObject{{"channel_alarm",
                                                      QJsonArray{QJsonObject{{"channel", "IP_CH3"}, {"motion_alarm", true}},
                                                                 QJsonObject{{"channel", "IP_CH1"}, {"motion_alarm", true},
                                                                             {"io_alarm", true}}}}}}}}}};
    h->pushAlarmMsg(d, kHttpAlarmMessageCode, json(msg));
    const auto rs = ofType(flush(), 0);
    ASSERT_EQ(rs.size(), 1u);
    // The push names IP_CH3 first, yet index 0 leads the report, so entries are sorted by channel
    // and do not keep the order of the message. The two alarms of IP_CH1 share one entry.
    const QJsonArray list = rs[0].json.value("alarm list").toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject(), (QJsonObject{{"channel", 0}, {"motion", 1}, {"io", 1}}));
    EXPECT_EQ(list[1].toObject(), (QJsonObject{{"channel", 2}, {"motion", 1}}));
}

TEST_F(AlarmHandling, AlarmsEndNinetySecondsAfterTheirStartExceptVideoLossDiskAndRecord)
{
    const quint64 d = singleDevice(4, 1);
    h->pushAlarmMsg(d, 191, singleMessage(1, 1));
    h->pushAlarmMsg(d, 189, singleMessage(2, 1));
    h->pushAlarmMsg(d, kHttpAlarmMessageCode,
                    json({{"result", "success"},
                          {"data", QJsonObject{{"alarm_list",
                                                QJsonArray{QJsonObject{
                                                    {"system_alarm", QJsonArray{QJsonObject{
                                                                         {"hdd", QJsonObject{{"hdd_alarm_type", "error"}}}}}},
                                                    {"channel_alarm", QJsonArray{QJsonObject{
                                                                          {"channel", "IP_CH1"},
                                                                          {"record_flag", QJsonObject{{"r", "SR"}}}}}}}}}}}}));
    // Four alarms start but there are three entries. The disk alarm is kept under channel 0, the
    // same index as IP_CH1, so disk and record arrive together in one entry.
    ASSERT_EQ(alarmLists(flush(), d).size(), 3u);

    // Motion keeps being reported on every 5 s: that renews nothing.
    for (int t = 5; t < 90; t += 5) {
        // Seventeen steps bring the clock to 85 s. The repeated on-message is sent each time
        // before the scan, so if it renewed the start, the end at 90 s below would fail to come.
        clock.advance(5000);
        h->pushAlarmMsg(d, 191, singleMessage(1, 1));
        EXPECT_TRUE(alarmLists(scanTimeouts(), d).empty()) << "at " << t << " s";
    }
    // 85000 + 4999 = 89999 ms, still on. The one millisecond added next makes it exactly 90000,
    // which shows that the limit itself already ends the alarm.
    clock.advance(4999);
    EXPECT_TRUE(alarmLists(scanTimeouts(), d).empty()) << "one millisecond short";
    clock.advance(1);
    // Video loss, disk and record are just as old at this point, so the single entry for motion
    // also proves that they were left alone.
    auto lists = alarmLists(scanTimeouts(), d);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 1}, {"motion", 0}}));
    // The next on-report starts it anew.
    h->pushAlarmMsg(d, 191, singleMessage(1, 1));
    lists = alarmLists(flush(), d);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 1}, {"motion", 1}}));

    // Video loss, disk and record stay on for any length of time, and end
    // when the device says so.
    clock.advance(24 * 3600 * 1000LL);
    lists = alarmLists(scanTimeouts(), d);
    // The one entry is the motion alarm that was started anew above. The other three are more than
    // 24 hours old and stay silent.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 1}, {"motion", 0}}));
    // The alarm must still be known as active after that time, because an off-message for an idle
    // alarm would give no report.
    h->pushAlarmMsg(d, 189, singleMessage(2, 0));
    lists = alarmLists(flush(), d);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 2}, {"video loss", 0}}));
}

TEST_F(AlarmHandling, TheEndCountsOnTheMonotonicClockNotTheWallClock)
{
    const quint64 d = singleDevice(4);
    h->pushAlarmMsg(d, 191, singleMessage(0, 1));
    ASSERT_EQ(alarmLists(flush(), d).size(), 1u);
    // Only the wall time jumps, by three days. If ages were taken from it, a time correction on
    // the machine would end all running alarms at once.
    clock.setWall(clock.now().addDays(3));
    EXPECT_TRUE(alarmLists(scanTimeouts(), d).empty()) << "a wall clock set forward ends nothing";
    clock.advance(90000);
    EXPECT_EQ(alarmLists(scanTimeouts(), d).size(), 1u);
}

TEST_F(AlarmHandling, TimeoutEndsOfOneDeviceShareOneReportGroupedByChannel)
{
    // Channel 4 is started first and with two kinds, so the expected list shows both the sorting
    // by channel and the gathering of kinds into one entry.
    const quint64 d = singleDevice(8);
    h->pushAlarmMsg(d, 191, singleMessage(4, 1));
    h->pushAlarmMsg(d, 192, singleMessage(4, 1));
    h->pushAlarmMsg(d, 191, singleMessage(1, 1));
    flush();
    // 95 s after 08:00:00 gives the 08:01:35 expected below. The report carries the time of the
    // scan, not the moment at which the 90 s ran out.
    clock.advance(95000);
    const auto rs = ofType(scanTimeouts(), 0);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].json.value("alarm list").toArray(),
              (QJsonArray{QJsonObject{{"channel", 1}, {"motion", 0}},
                          QJsonObject{{"channel", 4}, {"motion", 0}, {"io", 0}}}));
    EXPECT_EQ(rs[0].json.value("alarm time").toString(), QStringLiteral("2026-03-01 08:01:35"));
}

TEST_F(AlarmHandling, FaceAlarmsApplyOnlyAfterAMessageOfTheDeviceAndEndByTheTimeout)
{
    const quint64 d = singleDevice(4);
    h->pushFaceAlarm(d, 11, 0, 1);
    EXPECT_TRUE(alarmLists(flush(), d).empty());
    // An empty list is enough. What counts is that a message of the device was decoded, since this
    // creates the states a face alarm is stored in.
    h->pushAlarmMsg(d, 0, json({{"data", QJsonArray{}}}));
    h->pushFaceAlarm(d, 11, 0, 1);
    auto lists = alarmLists(flush(), d);
    // One entry only: the face alarm pushed before the first message was dropped for good and is
    // not applied later.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 0}, {"fd", 1}}));
    clock.advance(90000);
    lists = alarmLists(scanTimeouts(), d);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 0}, {"fd", 0}}));
}

TEST_F(AlarmHandling, MessagesOfUnregisteredDevicesAreDroppedAndUnregisteringEndsNothing)
{
    // The number is taken but not registered, so the worker knows neither the form nor the channel
    // count needed to read the message.
    const quint64 unknown = nextDevice();
    h->pushAlarmMsg(unknown, 191, singleMessage(0, 1));
    EXPECT_TRUE(alarmLists(flush(), unknown).empty());

    const quint64 d = singleDevice(4);
    h->pushAlarmMsg(d, 191, singleMessage(0, 1));
    ASSERT_EQ(alarmLists(flush(), d).size(), 1u);
    h->postUnregisterDevice(d);
    // Neither way of ending an alarm works after unregistering. The off-message is dropped as one
    // of an unknown device, and although 100 s pass, the scan finds nothing for it. Whoever shows
    // the alarm must clear it without waiting for an end report.
    h->pushAlarmMsg(d, 191, singleMessage(0, 0));
    clock.advance(100000);
    EXPECT_TRUE(alarmLists(scanTimeouts(), d).empty());
}

TEST_F(AlarmHandling, ASecondLoginResetsChannelStatusesAndKeepsActiveAlarms)
{
    const quint64 d = singleDevice(3, 1);
    // Each message carries a motion alarm along with the connection text, so one push exercises
    // both the alarm states and the statuses, which the second login treats differently.
    auto status = [&](const char *name, const char *text) {
        return json({{"result", "success"},
                     {"data", QJsonObject{{"alarm_list",
                                           QJsonArray{QJsonObject{{"channel_alarm",
                                                                   QJsonArray{QJsonObject{
                                                                       {"channel", name},
                                                                       {"motion_alarm", true},
                                                                       {"camera_connect_status",
                                                                        QJsonObject{{"connect_status", text}}}}}}}}}}}});
    };
    h->pushAlarmMsg(d, kHttpAlarmMessageCode, status("IP_CH2", "ONLINE"));
    auto rs = flush();
    auto st = ofType(rs, 1);
    // A status report lists all channels of the device by position, not just the one that changed.
    // Channels without a status so far are -1.
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].json, (QJsonObject{{"channel status", QJsonArray{QJsonObject{{"online", -1}}, QJsonObject{{"online", 1}},
                                                                    QJsonObject{{"online", -1}}}}}));
    // The same status again changes nothing.
    h->pushAlarmMsg(d, kHttpAlarmMessageCode, status("IP_CH2", "Online"));
    EXPECT_TRUE(ofType(flush(), 1).empty());

    // Registering the same number again stands for the second login. Channel 1 goes back to -1 in
    // the next report, although it was online before and the new message mentions only IP_CH3.
    h->postRegisterDevice(d, 3, 0, 0, 0, 1);
    h->pushAlarmMsg(d, kHttpAlarmMessageCode, status("IP_CH3", "Sleep"));
    rs = flush();
    st = ofType(rs, 1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].json, (QJsonObject{{"channel status", QJsonArray{QJsonObject{{"online", -1}}, QJsonObject{{"online", -1}},
                                                                    QJsonObject{{"online", 3}}}}}));
    // Motion of channel 1 is still active from before the login.
    const auto lists = alarmLists(rs, d);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 2}, {"motion", 1}}));
}

// ---- HTTP alarm pushes --------------------------------------------------------------------------

QByteArray httpChannel(const QJsonObject &channelEntry)
{
    // Wraps one channel entry in the smallest push that is accepted: a "success" result and a
    // single alarm_list element.
    return json({{"result", "success"},
                 {"data", QJsonObject{{"alarm_list", QJsonArray{QJsonObject{{"channel_alarm", QJsonArray{channelEntry}}}}}}}});
}

TEST_F(AlarmHandling, HttpChannelMembersSetTheirKinds)
{
    struct Case {
        const char *what;
        QJsonObject entry;
        QJsonObject expected; // the started entry, or empty for no report
    };
    // An intelligent alarm without alarm_val counts as on, so "PD_VD" starts pvd, while "tl" with
    // false is an off for an idle alarm and gives nothing. An unconfigured camera suppresses the
    // video loss alone; io in the same entry still starts. The record flag is compared with exact
    // case, unlike the intelligent names.
    const Case cases[] = {
        {"booleans", {{"motion_alarm", true}, {"pedestrian_alarm", true}, {"io_alarm", true}, {"pir_alarm", true},
                      {"videoloss", true}},
         {{"motion", 1}, {"pvd", 1}, {"io", 1}, {"pir", 1}, {"video loss", 1}}},
        {"a number is not a boolean", {{"motion_alarm", 1}}, {}},
        {"null is absent", {{"motion_alarm", QJsonValue()}}, {}},
        {"record flag SR", {{"record_flag", QJsonObject{{"r", "SR"}}}}, {{"record", 1}}},
        {"record flag MR", {{"record_flag", QJsonObject{{"r", "MR"}}}}, {{"record", 1}}},
        {"record flag other", {{"record_flag", QJsonObject{{"r", "sr"}}}}, {}},
        {"no camera, no video loss",
         {{"videoloss", true}, {"io_alarm", true}, {"camera_connect_status", QJsonObject{{"connect_status", "notconfigured"}}}},
         {{"io", 1}}},
        {"intelligent alarms",
         {{"alarm_state", QJsonArray{QJsonObject{{"int_subtype", "PD_VD"}}, QJsonObject{{"int_subtype", "tl"}, {"alarm_val", false}},
                                     QJsonObject{{"int_subtype", "nothing"}}}},
          {"int_alarm", QJsonObject{{"int_subtype", "region_Exiting"}, {"alarm_val", true}}}},
         {{"pvd", 1}, {"exiting", 1}}},
    };
    for (const auto &c : cases) {
        // Type 0 names its channels CH1 and CH2, so the "CH2" added to each entry is index 1. A
        // new device per row keeps alarms of one row from hiding the starts of the next.
        const quint64 d = singleDevice(2, 0);
        QJsonObject entry = c.entry;
        entry.insert("channel", "CH2");
        h->pushAlarmMsg(d, kHttpAlarmMessageCode, httpChannel(entry));
        const auto lists = alarmLists(flush(), d);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(lists.empty()) << c.what;
            continue;
        }
        QJsonObject expected = c.expected;
        expected.insert("channel", 1);
        ASSERT_EQ(lists.size(), 1u) << c.what;
        EXPECT_EQ(lists[0], expected) << c.what;
    }
}

TEST_F(AlarmHandling, HttpChannelNamesResolveByDeviceTypeAndUnknownNamesAreSkipped)
{
    struct Case {
        int deviceType, channels, analog;
        const char *name;
        int index;
    };
    // The analog count moves the IP names: with four analog channels IP_CH1 is index 4, with none
    // IP_CH2 is index 1. CH5 fits no channel of the mixed device because its plain names stop at
    // CH4. An index of -1 means that the entry is skipped and no other channel gets the alarm.
    const Case cases[] = {
        {1, 8, 4, "CH4", 3},    {1, 8, 4, "IP_CH1", 4}, {1, 8, 4, "CH5", -1}, {0, 4, 0, "CH1", 0},
        {1, 4, 0, "IP_CH2", 1}, {1, 1, 0, "CH1", 0},    {1, 4, 0, "ch1", -1}, {3, 4, 2, "IP_CH1", -1},
    };
    for (const auto &c : cases) {
        const quint64 d = nextDevice();
        // Registered directly because the helpers fix the analog count, which is what these rows
        // vary.
        h->postRegisterDevice(d, c.channels, c.analog, 0, 0, c.deviceType);
        h->pushAlarmMsg(d, kHttpAlarmMessageCode, httpChannel({{"channel", c.name}, {"io_alarm", true}}));
        const auto lists = alarmLists(flush(), d);
        if (c.index < 0) {
            EXPECT_TRUE(lists.empty()) << c.name;
        } else {
            ASSERT_EQ(lists.size(), 1u) << c.name;
            EXPECT_EQ(lists[0].value("channel").toInt(), c.index) << c.name;
        }
    }
}

TEST_F(AlarmHandling, HttpDiskStateIsForwardedAndItsTextSetsTheDiskAlarm)
{
    struct Case {
        QJsonObject system;
        bool forwarded;
        int state; // -1 nothing stored
    };
    // The text decides the alarm regardless of case: one with "error" switches it on, "disk Ok"
    // and "YES" switch it off, and "full" does neither. Forwarding does not depend on that, so the
    // "full" row still sends the disk report. In the third row the empty hdd object does not stop
    // ndHdd from being read.
    const Case cases[] = {
        {{{"hdd", QJsonObject{{"hdd_alarm_type", "HDD_ERROR"}}}}, true, 1},
        {{{"ndHdd", QJsonObject{{"hdd_alarm_type", "disk Ok"}}}}, true, 0},
        {{{"hdd", QJsonObject{}}, {"ndHdd", QJsonObject{{"hdd_alarm_type", "YES"}}}}, true, 0},
        {{{"hdd", QJsonObject{{"hdd_alarm_type", "full"}}}}, true, -1},
        {{{"other", 1}}, false, -1},
    };
    for (const auto &c : cases) {
        const quint64 d = singleDevice(2);
        // Start the disk alarm first where the case ends it.
        if (c.state == 0) {
            // An off for an idle alarm reports nothing, so the rows that expect hdd 0 need a
            // running disk alarm to end.
            h->pushAlarmMsg(d, kHttpAlarmMessageCode,
                            json({{"result", "success"},
                                  {"data", QJsonObject{{"alarm_list", QJsonArray{QJsonObject{{"system_alarm",
                                                                                            QJsonArray{QJsonObject{{"hdd", QJsonObject{{"hdd_alarm_type", "error"}}}}}}}}}}}}));
            ASSERT_EQ(alarmLists(flush(), d).size(), 1u);
        }
        // Only the first entry with a system alarm counts.
        h->pushAlarmMsg(d, kHttpAlarmMessageCode,
                        json({{"result", "success"},
                              {"data", QJsonObject{{"alarm_list",
                                                    QJsonArray{QJsonObject{{"system_alarm", QJsonArray{c.system}}},
                                                               QJsonObject{{"system_alarm", QJsonArray{QJsonObject{
                                                                                {"hdd", QJsonObject{{"hdd_alarm_type", "error"}}}}}}}}}}}}));
        // The second system entry says "error" on purpose. If it were read as well, the "full" and
        // "other" rows would start an alarm and their empty lists would fail.
        const auto rs = flush();
        const auto disk = ofType(rs, 4);
        EXPECT_EQ(disk.size(), c.forwarded ? 1u : 0u) << QJsonDocument(c.system).toJson().constData();
        const auto lists = alarmLists(rs, d);
        if (c.state < 0) {
            EXPECT_TRUE(lists.empty());
        } else {
            ASSERT_EQ(lists.size(), 1u);
            // A disk has no channel of its own, so its alarm is kept and reported under channel 0.
            EXPECT_EQ(lists[0], (QJsonObject{{"channel", 0}, {"hdd", c.state}}));
        }
    }
}

TEST_F(AlarmHandling, HttpPushForwardsItsOtherDataUnderTheirTypes)
{
    const quint64 d = singleDevice(2, 1);
    const QJsonObject update{{"version", "2"}};
    const QJsonObject snap{{"Chn", 1}};
    h->pushAlarmMsg(d, kHttpAlarmMessageCode,
                    json({{"result", "success"},
                          {"data", QJsonObject{{"http_check_update", update},
                                               {"logInfo", QJsonArray{QJsonObject{{"MainType", 1}}, QJsonObject{{"MainType", 2}}}},
                                               {"error_code", 7},
                                               {"type", "disk"},
                                               {"ai_snap_picture", snap},
                                               {"autoOpenPreview", true},
                                               {"alarm_list",
                                                QJsonArray{QJsonObject{{"channel_alarm",
                                                                        QJsonArray{QJsonValue(),
                                                                                   QJsonObject{{"channel", "IP_CH2"},
                                                                                               {"hide_instant_playback", true},
                                                                                               {"camera_connect_status",
                                                                                                QJsonObject{{"ability", QJsonArray{"ptz"}},
                                                                                                            {"intelligent_ability", QJsonArray{}}}}}}}}}}}}}));
    // The push has no alarm and no connection text, so neither type 0 nor type 1 shows up. The
    // null element ahead of IP_CH2 must be skipped without stopping the loop, or the abilities
    // would be missing.
    const auto rs = flush();
    std::vector<int> types;
    for (const auto &r : rs)
        types.push_back(r.type);
    // In order: update, two log entries, device error, AI picture, preview,
    // then the abilities after the alarm report (none here).
    EXPECT_EQ(types, (std::vector<int>{6, 7, 7, 2, 10, 11, 5}));
    EXPECT_EQ(rs[0].json, update);
    // An array of log entries is split into one report per element, each wrapped again under
    // "logInfo" so that receivers find it in the same place.
    EXPECT_EQ(rs[1].json, (QJsonObject{{"logInfo", QJsonObject{{"MainType", 1}}}}));
    EXPECT_EQ(rs[2].json, (QJsonObject{{"logInfo", QJsonObject{{"MainType", 2}}}}));
    // The push has no reason, and the report carries it as null instead of leaving the key out.
    EXPECT_EQ(rs[3].json, (QJsonObject{{"error_code", 7}, {"reason", QJsonValue()}, {"type", "disk"}}));
    EXPECT_EQ(rs[4].json, snap);
    EXPECT_EQ(rs[5].json, (QJsonObject{{"autoOpenPreview", true}}));
    // The empty intelligent_ability is left out, while the filled ability list is passed on. The
    // channel name has become the index: IP_CH2 is 1.
    EXPECT_EQ(rs[6].json, (QJsonObject{{"channel ability", QJsonArray{QJsonObject{{"ability", QJsonArray{"ptz"}},
                                                                                  {"hide_instant_playback", true},
                                                                                  {"channel", 1}}}}}));
    // A log object goes whole; an error without its type goes nowhere.
    h->pushAlarmMsg(d, kHttpAlarmMessageCode,
                    json({{"result", "success"}, {"data", QJsonObject{{"logInfo", QJsonObject{{"Operation", 3}}}, {"error_code", 1}}}}));
    const auto rs2 = flush();
    // The error here has a code but no "type", so no type 2 report may appear. The code still
    // shows up inside the log report, which contains the whole data object.
    ASSERT_EQ(rs2.size(), 1u);
    EXPECT_EQ(rs2[0].type, 7);
    EXPECT_EQ(rs2[0].json, (QJsonObject{{"logInfo", QJsonObject{{"Operation", 3}}}, {"error_code", 1}}));
}

TEST_F(AlarmHandling, FailedOrBrokenHttpPushesGiveNothing)
{
    const quint64 d = singleDevice(2);
    const QByteArray alarm = httpChannel({{"channel", "CH1"}, {"motion_alarm", true}});
    QJsonObject failed = QJsonDocument::fromJson(alarm).object();
    // The result is compared with exact case, so the capital letter alone turns a valid push into
    // a failed one.
    failed["result"] = "Success";
    // autoOpenPreview is forwarded without any channel or alarm state, so it would show up if the
    // result were checked only for the alarm list.
    failed["data"] = QJsonObject{{"autoOpenPreview", true}, {"alarm_list", failed["data"].toObject()["alarm_list"]}};
    for (const QByteArray &m : {json(failed), QByteArray("{\"result\": \"success\", "), QByteArray(), alarm.left(alarm.size() / 2)})
        h->pushAlarmMsg(d, kHttpAlarmMessageCode, m);
    // Checks all reports and not just alarm lists, because the failed push also contains data that
    // would be sent under another type.
    EXPECT_TRUE(flush().empty());
    // Failed pushes do not count as the device's first message either.
    h->pushFaceAlarm(d, 5, 0, 1);
    EXPECT_TRUE(flush().empty());
}

// ---- the other adapters -----------------------------------------------------------------------

TEST_F(AlarmHandling, OtherAdapterEntriesTakeTheirFirstPresentMember)
{
    const quint64 d = singleDevice(4);
    // Three rules in one message: entries are reported by channel and not in message order, an
    // entry without a channel counts as channel 0, and of several alarm members one is taken, here
    // video loss ahead of vt.
    h->pushAlarmMsg(d, 0,
                    json({{"data", QJsonArray{QJsonObject{{"channel", 2}, {"motion", 1}},
                                              QJsonObject{{"channel", 1}, {"video loss", 1}, {"vt", 1}},
                                              QJsonObject{{"vt", 1}}}}}));
    auto lists = alarmLists(flush(), d);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 0}, {"vt", 1}}));
    EXPECT_EQ(lists[1], (QJsonObject{{"channel", 1}, {"video loss", 1}}));
    EXPECT_EQ(lists[2], (QJsonObject{{"channel", 2}, {"motion", 1}}));
    // Motion comes before io: only motion 0 is stored.
    h->pushAlarmMsg(d, 0, json({{"data", QJsonArray{QJsonObject{{"channel", 2}, {"io", 1}, {"motion", 0}}}}}));
    // The order of members in the entry does not matter, since io is written first and motion is
    // still taken. Motion was on from the message before, so its 0 gives an end; a stored io would
    // have appeared as a start.
    lists = alarmLists(flush(), d);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 2}, {"motion", 0}}));
    // Broken and empty messages give nothing.
    for (const QByteArray &m : {QByteArray("{}"), QByteArray("[1]"), QByteArray("{\"data\": ")})
        h->pushAlarmMsg(d, 0, m);
    // The three messages are an object without data, an array at the top level and JSON that is
    // cut off. None may be taken for a list or change a state.
    EXPECT_TRUE(flush().empty());
}

TEST_F(AlarmHandling, OtherAdapterEntriesOfChannelsTheDeviceLacksAreSkipped)
{
    // Valid channels are 0 to 3. 65536 is 0x10000, whose low 16 bits are zero, so the range has to
    // be checked on the full number before it is packed into a key.
    const quint64 d = singleDevice(4);
    // 65536 would alias channel 0 in the 16-bit state keys.
    h->pushAlarmMsg(d, 0,
                    json({{"data", QJsonArray{QJsonObject{{"channel", 65536}, {"motion", 1}},
                                              QJsonObject{{"channel", -1}, {"io", 1}},
                                              QJsonObject{{"channel", 4}, {"vt", 1}},
                                              QJsonObject{{"channel", 3}, {"motion", 1}}}}}));
    const auto lists = alarmLists(flush(), d);
    // The valid entry stands last in the message, so the three bad ones must be skipped one by one
    // and must not end the decoding.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (QJsonObject{{"channel", 3}, {"motion", 1}}));
}

} // namespace
