// Device reports: binary status reports read within their bounds (short,
// empty and inconsistent reports refused), their effect on the channel
// records and the signals they emit; the JSON alarm, disk, firmware and AI
// snapshot messages.

#include "devicereport.h"
#include "devicereporthandler.h"
#include "yddevparamwrap.h"

#include "message_handler.h"
#include "yd_clock.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>

#include <cstring>

namespace {

using namespace devreport;

// A report buffer written field by field (little-endian).
struct Bytes {
    // Zero-filled when built from a size, so a field that no setter touches reads as 0 and a
    // shorter text ends at a zero byte. The setters do not check their offsets against the size,
    // so each offset and field must fit the length given at construction.
    QByteArray b;
    explicit Bytes(int size) : b(size, '\0') {}
    explicit Bytes(const QByteArray &bytes) : b(bytes) {}
    Bytes &u8(int at, int v) { b[at] = char(v); return *this; }
    // Goes through u8 twice, low byte first: 2024 is 0x07e8 and is stored as e8 07.
    Bytes &u16(int at, int v) { u8(at, v & 0xff); return u8(at + 1, (v >> 8) & 0xff); }
    // Taken unsigned so that values with the top bit set, such as 0xffffffff for a channel or size
    // of -1, shift without sign trouble. 0xabcd is stored as cd ab 00 00.
    Bytes &u32(int at, quint32 v) { for (int i = 0; i < 4; ++i) u8(at + i, int((v >> (8 * i)) & 0xff)); return *this; }
    Bytes &text(int at, const char *t) { std::memcpy(b.data() + at, t, std::strlen(t)); return *this; }
    const char *data() const { return b.constData(); }
    int size() const { return b.size(); }
};

// Each sample is read at its full size, 100 bytes longer, at the minimum size, one byte below it,
// with size 0 and from a null pointer. The first three must give the same object, the others none.
TEST(DeviceReport, JsonReportsReadTheirFieldsWithinBounds)
{
    struct Case {
        int code;
        Bytes bytes;
        // Compared as a whole object, so a key too many fails just as a missing or wrong one does.
        QJsonObject expected;
    };
    const Case cases[] = {
        {113, Bytes(528).u32(4, 3).u16(8, 2024).u8(10, 5).u8(11, 6).u8(12, 7).u8(13, 8).u8(14, 9).text(16, "00:11:22")
                  .text(40, "SN123").u32(80, 5).u32(84, 300),
         {{"times", 3}, {"Year", 2024}, {"Month", 5}, {"Day", 6}, {"Hour", 7}, {"Minute", 8}, {"Second", 9},
          {"mac", "00:11:22"}, {"serialNumber", "SN123"}, {"loginlimitcount", 5}, {"locktime", 300}}},
        {203, Bytes(4).u8(0, 42).u8(1, 1), {{"UpgradeProcess", 42}, {"UpgradeStatus", 1}}},
        {213, Bytes(44).u8(0, 4).text(4, "DISK-1"), {{"HddStatus", 4}, {"HddSN", "DISK-1"}}},
        {253, Bytes(56).u32(4, 1).u32(8, 20).u32(12, 2).u32(16, 30).u32(20, 3).u8(24, 1),
         {{"ChannelMask", 1}, {"curZoomValue", 20}, {"zoomStep", 2}, {"curFocusValue", 30}, {"focusStep", 3},
          {"autoFocusState", 1}}},
        {257, Bytes(140).u32(4, 2).u32(8, 17), {{"chn", 2}, {"pageType", 17}}},
        {258, Bytes(72).u32(4, 1).u8(8, 2).u8(9, 3).u8(10, 1).u8(11, 0).u8(12, 9).u8(13, 4).u8(14, 1),
         {{"chn", 1}, {"FloodLightMode", 2}, {"FloodLightValue", 3}, {"AudioAlarmSwitch", 1}, {"FlashLight", 0},
          {"LineOutVolume", 9}, {"FlashFrequency", 4}, {"isDualtalkWorking", 1}}},
        // Texts that fill their fields end at the field's end.
        {615, Bytes(1056).text(0, "V1.2.3.4").text(8, "V2.0.0.0").text(16, "NVR-16CH-PRO-XYZ").text(32, "notes"),
         {{"OldVersion", "V1.2.3.4"}, {"NewVersion", "V2.0.0.0"}, {"model", "NVR-16CH-PRO-XYZ"}, {"message", "notes"}}},
    };
    for (const Case &c : cases) {
        QString error;
        // The result converts to false on refusal, and the error text then holds the reason. The
        // pointer to it may be left out, as the calls below do.
        const auto o = readJsonReport(c.code, c.bytes.data(), c.bytes.size(), &error);
        ASSERT_TRUE(o) << c.code << " " << error.toStdString();
        EXPECT_EQ(*o, c.expected) << c.code;
        // A longer report is cut to its size; a report just long enough for
        // its fields is read as if zero-extended.
        QByteArray longer = c.bytes.b + QByteArray(100, '\x7f');
        // The filler is 0x7f rather than 0, so a read beyond the report's own size would show up
        // as a changed number or a longer text.
        EXPECT_EQ(readJsonReport(c.code, longer.constData(), longer.size()), o) << c.code;
        // The full buffer stays behind the pointer and just the size passed shrinks. The reader
        // has to go by that size; the fields set in the samples must lie below the minimum for the
        // results to match.
        const int minimum = minimumSize(c.code);
        EXPECT_EQ(readJsonReport(c.code, c.bytes.data(), minimum), o) << c.code;
        // Shorter than its fields, empty or missing: refused with a reason.
        error.clear();
        // One byte less is the boundary case: at the minimum the report is read, just below it
        // nothing is returned.
        EXPECT_FALSE(readJsonReport(c.code, c.bytes.data(), minimum - 1, &error)) << c.code;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(readJsonReport(c.code, c.bytes.data(), 0));
        EXPECT_FALSE(readJsonReport(c.code, nullptr, 100));
    }
    // 190 is a binary channel status that the handler takes by another path, so this reader has to
    // refuse it whatever its length.
    EXPECT_FALSE(readJsonReport(190, "abcd", 4)) << "not a JSON report";
}

TEST(DeviceReport, ChannelRecordsWithBadSizesOrCountsAreRefused)
{
    // Builds one slot of "each" bytes per entry and writes the entry as the size word at the
    // slot's start. The claimed size may differ from the real spacing, which is how the
    // inconsistent reports arise: {312, 300} with 312 gives 624 bytes with the words at 0 and 312.
    auto records = [](std::initializer_list<quint32> sizes, int each) {
        Bytes b(int(sizes.size()) * each);
        int i = 0;
        for (quint32 s : sizes)
            b.u32(i++ * each, s);
        return b;
    };
    struct Case {
        const char *what;
        Bytes bytes;
        // Upper limit on the records returned. Three records with a limit of 2 give 2, and a limit
        // of 0 gives an empty list, which is a success and not a refusal.
        int maxRecords;
        int expected; // -1 refused
    } cases[] = {
        {"record size 0", records({0, 0}, 312), 4, -1},
        {"record size negative", records({0xffffffffu}, 312), 4, -1},
        {"record size below the fields", records({100, 100, 100}, 100), 4, -1},
        {"record larger than the report", records({4000}, 312), 4, -1},
        {"sizes disagree", records({312, 300}, 312), 4, -1},
        {"three records", records({312, 312, 312}, 312), 4, 3},
        {"more records than channels", records({312, 312, 312}, 312), 2, 2},
        {"a partial last record is not read", Bytes(records({312, 312}, 312).b.left(312 + 200)), 4, 1},
        {"no channels", records({312}, 312), 0, 0},
    };
    for (Case &c : cases) {
        QString error;
        // The count comes from whole records that fit: 312 + 200 = 512 bytes at 312 each hold one
        // record, and the 200 bytes left over are ignored without an error.
        const auto r = readChannelRecords(c.bytes.data(), c.bytes.size(), c.maxRecords, &error);
        if (c.expected < 0) {
            EXPECT_FALSE(r) << c.what;
            EXPECT_FALSE(error.isEmpty()) << c.what;
        } else {
            ASSERT_TRUE(r) << c.what << " " << error.toStdString();
            EXPECT_EQ(int(r->size()), c.expected) << c.what;
        }
    }
    // Two bytes cannot even hold the four-byte size word, so the report must be refused before
    // that word is read.
    EXPECT_FALSE(readChannelRecords("ab", 2, 4));
    EXPECT_FALSE(readChannelRecords(nullptr, 0, 4));
}

TEST(DeviceReport, HddAlarmStatesAndFirmwareInformation)
{
    struct Case {
        const char *type, *info;
        // State 255 stands for no recognised disk fault. It goes with ok true for "OK" and
        // "hdd_yes", but also with ok false for an unknown info text, so the state alone does not
        // tell a good disk from a bad one.
        int state;
        bool ok;
    } cases[] = {{"Error", "Full", 4, false},  {"Error", "no disk", 3, false}, {"Error", "Readonly", 7, false},
                 {"Error", "strange", 255, false}, {"OK", "", 255, true},   {"hdd_yes", "", 255, true},
                 {"error", "Full", 255, false}};
    for (const Case &c : cases) {
        // The type is matched with its case: "error" with "Full" yields 255, while "Error" with
        // "Full" yields 4.
        const HddAlarm a = readHddAlarm({{"hdd_alarm_type", c.type}, {"hdd_alarm_info", c.info}});
        EXPECT_EQ(a.state, c.state) << c.type << " " << c.info;
        EXPECT_EQ(a.ok, c.ok) << c.type << " " << c.info;
    }
    // The input has no message key, and the result still carries "message" as an empty string, so
    // receivers find the same four keys each time.
    EXPECT_EQ(readFirmwareInfo({{"firm_version", "1"}, {"new_version", "2"}, {"device_type", "IPC"}}),
              QJsonObject({{"OldVersion", "1"}, {"NewVersion", "2"}, {"model", "IPC"}, {"message", ""}}));
}

TEST(DeviceReport, AlarmTimesAreTakenOnlyWhenEveryFieldIsInRange)
{
    struct Case {
        const char *text;
        // An empty initialiser is a null QDateTime. Month 13 or hour 24 must lead to that and not
        // roll over into the next year or day.
        QDateTime expected;
    } cases[] = {{"2024-05-06 07:08:09", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
                 {"2024-13-06 07:08:09", {}}, {"2024-05-06 24:08:09", {}}, {"2024-05-06T07:08:09", {}},
                 {"2-40205-008:09 1", {}},    {"", {}},                    {"2024-05-06 07:08:0x", {}}};
    // The object holds nothing but the time, so a missing alarm list does not keep the time from
    // being read.
    for (const Case &c : cases)
        EXPECT_EQ(readAlarmList({{"alarm time", c.text}}, 1).time, c.expected) << c.text;
}

// ---- the handler over a capability model ---------------------------------------------------

class ReportHandler : public ::testing::Test {
protected:
    // Sets up the model the handler already points to, so it has to run before a report that needs
    // channel records. A kind of 4 gives the camera behaviour, and a non-zero alarmChannels
    // switches report 190 to its long layout. It can be called again within one test to change the
    // layout.
    void init(int channels, int kind = 3, int alarmChannels = 0)
    {
        model.init(kind, QJsonObject{{"ChannelNum", channels}, {"GetAlarmChns", alarmChannels}}, 0, false);
    }
    // Members are built in this order and destroyed in reverse: the handler needs the model's
    // address and the spies need the handler's. Googletest makes a new fixture for each test, so
    // the spies start empty and the first-report state is fresh.
    YdDevParamWrap model;
    DeviceReportHandler handler{&model};
    // Spies add up over the whole test, so checks that nothing was emitted compare with a count
    // taken earlier.
    QSignalSpy chState{&handler, &DeviceReportHandler::updateChState};
    QSignalSpy videoLoss{&handler, &DeviceReportHandler::videoLossReq};
    QSignalSpy queryStatus{&handler, &DeviceReportHandler::queryDevStatus};
};

TEST_F(ReportHandler, ChannelStatusOutsideTheRecordsChangesNothing)
{
    // Four channels make 0 to 3 valid; the reports name 5 and then -1.
    init(4);
    Bytes r(36);
    // State 2 is the one that asks for the device status, so a report wrongly accepted would show
    // in queryStatus as well as in chState.
    r.u32(0, 5).u8(4, 2);
    handler.handleStatusReport(190, r.data(), r.size());
    r.u32(0, quint32(-1));
    handler.handleStatusReport(190, r.data(), r.size());
    EXPECT_EQ(chState.size(), 0);
    EXPECT_EQ(queryStatus.size(), 0);
}

TEST_F(ReportHandler, ChannelStatusInBothLayouts)
{
    // The trace line starts with the current time. The manual clock stands at 2024-01-01 00:00:00
    // unless told otherwise, which makes that line predictable.
    yd::ManualClock clock;
    yd::ScopedClock scoped(clock);
    // Without alarm channels: the short layout.
    init(4);
    QBuffer trace;
    trace.open(QIODevice::WriteOnly);
    handler.setStatusTrace(&trace);
    Bytes shortLayout(36);
    // Short layout: channel at 0, state at 4, value at 16, ability bits at 20 and a further byte
    // at 28.
    shortLayout.u32(0, 1).u8(4, 2).u32(16, 77).u32(20, 0xabcd).u8(28, 9);
    handler.handleStatusReport(190, shortLayout.data(), shortLayout.size());
    const auto *a = model.abilities[1];
    EXPECT_EQ(a->state, 2);
    EXPECT_EQ(a->reportValue, 77);
    EXPECT_EQ(a->abilityBits, 0xabcdu);
    EXPECT_EQ(a->reportByte, 9);
    EXPECT_EQ(queryStatus.size(), 1) << "state 2 asks for the device status";
    ASSERT_EQ(chState.size(), 1);
    // A report on a single channel names it in the first argument; the reports that cover all
    // channels send -1 there.
    EXPECT_EQ(chState.at(0), (QList<QVariant>{1, 0}));
    EXPECT_TRUE(trace.data().startsWith("2024-01-01 00:00:00  ch:1   status:2 File:"));

    // With alarm channels: the long layout, recording only while byte 19 is set.
    init(4, 3, 8);
    Bytes longLayout(616);
    // Long layout: channel and state stay at 0 and 4, but the value moves to 20, the bits to 24
    // and the byte to 92. Two names follow at 568 and 584, 16 bytes apart.
    longLayout.u32(0, 2).u8(4, 3).u8(16, 1).u8(19, 1).u32(20, 5).u32(24, 6).u8(92, 4).u8(564, 1).text(568, "Front")
        .text(584, "Door");
    handler.handleStatusReport(190, longLayout.data(), longLayout.size());
    a = model.abilities[2];
    EXPECT_EQ(a->state, 3);
    EXPECT_EQ(a->recording, 1);
    EXPECT_EQ(a->reportValue, 5);
    EXPECT_EQ(a->abilityBits, 6u);
    EXPECT_EQ(a->reportByte, 4);
    EXPECT_EQ(a->sdkAbility52, 1);
    EXPECT_STREQ(a->names[0], "Front");
    EXPECT_STREQ(a->names[1], "Door");
    // Byte 16 still says 1, so the drop of recording to 0 comes from byte 19 alone.
    longLayout.u8(19, 0);
    handler.handleStatusReport(190, longLayout.data(), longLayout.size());
    EXPECT_EQ(model.abilities[2]->recording, 0);
    // The short layout's 36 bytes do not hold the long layout's fields.
    const int before = chState.size();
    // The second init is still in force, so the handler expects the long layout here. It returns
    // nothing, and the unchanged signal count is the sign of the refusal.
    handler.handleStatusReport(190, shortLayout.data(), shortLayout.size());
    EXPECT_EQ(chState.size(), before);
}

namespace {
// Counts the debug lines that reach the message handler, and keeps them.
QStringList s_debugLines;
// Qt takes a plain function as message handler, which cannot capture anything, hence the list at
// namespace scope. Other message types are dropped and not counted.
void countDebugLines(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        s_debugLines << text;
}
} // namespace

// The reports every channel of every device sends: with debug output off
// their log lines are never made (the handler saw each of them, built and
// then dropped); on, the same lines as before; the trace has its line either
// way.
TEST_F(ReportHandler, ChannelReportsMakeNoLogTextWithDebugOutputOff)
{
    yd::ManualClock clock;
    yd::ScopedClock scoped(clock);
    init(4);
    Bytes status(36);
    status.u32(0, 1).u8(4, 1);
    Bytes records(2 * 312);
    for (int i = 0; i < 2; ++i)
        records.u32(i * 312, 312).u8(i * 312 + 36, 1).text(i * 312 + 196, "cam");
    // The table refers to the buffers above instead of copying them, so they must outlive it.
    const struct {
        const char *what;
        int code;
        const Bytes &bytes;
        bool traced;
    } cases[] = {
        {"channel status", 190, status, false},
        {"channel status with a trace", 190, status, true},
        {"channel records", 611, records, false},
    };
    // The handler is global to the process and has to be put back at the end. The loop uses EXPECT
    // and no ASSERT, because a failing ASSERT would return at once and skip that.
    const QtMessageHandler previous = qInstallMessageHandler(countDebugLines);
    for (const auto &c : cases)
        for (const bool debugOn : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (debugOn ? ", debug on" : ", debug off"));
            QBuffer trace;
            trace.open(QIODevice::WriteOnly);
            // Set anew in each pass before a report is handled, because the buffer of the previous
            // pass no longer exists.
            handler.setStatusTrace(c.traced ? &trace : nullptr);
            setLogLevels(debugOn, true, true);
            // Emptied right before the report, so what is counted afterwards comes from this one
            // call.
            s_debugLines.clear();
            handler.handleStatusReport(c.code, c.bytes.data(), c.bytes.size());
            // Debug output goes back on before the checks, so a failure does not leave it off for
            // later passes or tests.
            setLogLevels(true, true, true);
            if (debugOn)
                EXPECT_FALSE(s_debugLines.isEmpty());
            else
                EXPECT_TRUE(s_debugLines.isEmpty()) << s_debugLines.join(QStringLiteral(" | ")).toStdString();
            if (c.traced) {
                EXPECT_TRUE(trace.data().startsWith("2024-01-01 00:00:00  ch:1   status:1 File:")) << trace.data().constData();
            }
        }
    qInstallMessageHandler(previous);
    handler.setStatusTrace(nullptr);
    // Three cases, each with debug off and on, and one signal per report: 3 * 2 = 6.
    EXPECT_EQ(chState.size(), 6) << "each report still changes the records";
}

TEST_F(ReportHandler, AllChannelBitsReportVideoLossOnlyTheFirstTime)
{
    // More than 32 channels are needed to reach the high tables: channel 35 is 32 + 3, so its
    // motion is bit 3 of the second word at 380, and its record byte is 448 + 3.
    init(40);
    Bytes r(2220);
    r.u32(32, 0b101)          // video loss of channels 0 and 2
        .u8(300 + 1, 1)       // channel 1 records
        .u8(448 + 3, 1)       // channel 35 records
        .u32(20, 1u << 4)     // motion on channel 4
        .u32(380 + 4, 1u << 3) // motion on channel 35 (word 1 of the high table)
        .u32(1412, 1u << 6)   // PIR on channel 6
        .u8(36, 7);
    handler.handleStatusReport(610, r.data(), r.size());
    // 0b101 has two bits set, and the signals come in channel order. Channels without loss send
    // none.
    ASSERT_EQ(videoLoss.size(), 2);
    EXPECT_EQ(videoLoss.at(0), (QList<QVariant>{true, 0}));
    EXPECT_EQ(videoLoss.at(1), (QList<QVariant>{true, 2}));
    EXPECT_EQ(model.abilities[1]->recording, 1);
    EXPECT_EQ(model.abilities[35]->recording, 1);
    EXPECT_EQ(model.abilities[4]->motion, 1);
    EXPECT_EQ(model.abilities[35]->motion, 1);
    EXPECT_EQ(model.abilities[6]->pir, 1);
    // Byte 36 belongs to the report as a whole; the last channel is checked to show that it gets
    // that far.
    EXPECT_EQ(model.abilities[39]->reportFlag, 7);
    EXPECT_EQ(chState.last(), (QList<QVariant>{-1, 1}));
    // Later reports update the records without the notice.
    r.u32(32, 0b10);
    handler.handleStatusReport(610, r.data(), r.size());
    EXPECT_EQ(videoLoss.size(), 2);
    EXPECT_EQ(model.abilities[1]->videoLoss, 1);
    EXPECT_EQ(model.abilities[0]->videoLoss, 0);
    // A truncated report is refused.
    const int before = chState.size();
    // The buffer still has 2220 bytes; the smaller size passed is what makes the report truncated.
    handler.handleStatusReport(610, r.data(), 1000);
    EXPECT_EQ(chState.size(), before);
}

TEST_F(ReportHandler, AllChannelBitsOfAnIpcHonourTheEnableWords)
{
    init(1, 4);
    Bytes r(2220);
    // The words work in pairs, enable first and state second. At 16 and 20 and at 1408 and 1412
    // the pair is 0 and 1, so motion and PIR stay 0 although their state bits are set. The other
    // two pairs are 1 and 1 and come through.
    r.u32(8, 1).u32(12, 1).u32(16, 0).u32(20, 1).u32(24, 1).u32(28, 1).u32(1408, 0).u32(1412, 1);
    handler.handleStatusReport(610, r.data(), r.size());
    EXPECT_EQ(model.abilities[0]->recording, 1);
    EXPECT_EQ(model.abilities[0]->motion, 0) << "motion disabled";
    EXPECT_EQ(model.abilities[0]->alarmIo, 1);
    EXPECT_EQ(model.abilities[0]->pir, 0) << "PIR disabled";
}

TEST_F(ReportHandler, AllChannelBitsOfAnIpcReportVideoLossOfItsChannel)
{
    // A camera's first report tells its video loss like any other device's,
    // for channel 0 only.
    init(2, 4);
    Bytes r(2220);
    r.u32(32, 0b11);
    handler.handleStatusReport(610, r.data(), r.size());
    ASSERT_EQ(videoLoss.size(), 1);
    EXPECT_EQ(videoLoss.at(0), (QList<QVariant>{true, 0}));
    EXPECT_EQ(model.abilities[0]->videoLoss, 1);
    EXPECT_EQ(model.abilities[1]->videoLoss, 0);
    r.u32(32, 0);
    handler.handleStatusReport(610, r.data(), r.size());
    EXPECT_EQ(videoLoss.size(), 1) << "later reports update without the notice";
    EXPECT_EQ(model.abilities[0]->videoLoss, 0);

    // A camera without channel records: nothing is done.
    YdDevParamWrap bare;
    bare.init(4, QJsonObject{{"ChannelNum", 0}}, 0, false);
    // The checks below mean something only with an empty record list, so the test stops here if
    // the model made any.
    ASSERT_TRUE(bare.abilities.isEmpty());
    DeviceReportHandler bareHandler{&bare};
    QSignalSpy bareState{&bareHandler, &DeviceReportHandler::updateChState};
    QSignalSpy bareLoss{&bareHandler, &DeviceReportHandler::videoLossReq};
    QSignalSpy bareHdd{&bareHandler, &DeviceReportHandler::hddAlaramSig};
    r.u32(32, 1);
    bareHandler.handleStatusReport(610, r.data(), r.size());
    EXPECT_EQ(bareLoss.size(), 0);
    EXPECT_EQ(bareState.size(), 0);
    EXPECT_EQ(bareHdd.size(), 0);
    // The report without records does not use up the first-report state, so a later one would
    // still count as the first.
    EXPECT_TRUE(bare.firstStatusPending);
}

TEST_F(ReportHandler, ChannelRecordsUpdateUpToTheRecordCount)
{
    // The report below has three records for two channels, so the third must be left out.
    init(2);
    model.deviceText = "X-2015";
    handler.setSleepingChannelCheck(true);
    Bytes r(3 * 312);
    // Record i starts at i * 312. For i = 1 the size is at 312, the state at 348, the video loss
    // at 353, the bits at 364 and the name at 508.
    for (int i = 0; i < 3; ++i)
        r.u32(i * 312, 312).u8(i * 312 + 36, 1).u8(i * 312 + 41, 1).u32(i * 312 + 52, 0x55).text(i * 312 + 196, "cam");
    handler.handleStatusReport(611, r.data(), r.size());
    // Byte 36 of the record says 1; with the sleeping-channel check on and this device text, the
    // model holds 2 instead.
    EXPECT_EQ(model.abilities[0]->state, 2) << "online reported by a device that marks sleeping channels";
    EXPECT_EQ(model.abilities[1]->videoLoss, 1);
    EXPECT_EQ(model.abilities[1]->abilityBits, 0x55u);
    EXPECT_STREQ(model.abilities[1]->names[0], "cam");
    ASSERT_EQ(chState.size(), 1);
    EXPECT_EQ(chState.at(0), (QList<QVariant>{-1, 0}));
    r.u32(0, 0); // a zero record size is refused, not divided by
    handler.handleStatusReport(611, r.data(), r.size());
    EXPECT_EQ(chState.size(), 1);
}

TEST_F(ReportHandler, JsonReportsAreEmittedAndDiskStatesBecomeAlarms)
{
    // The disk report carries no time of its own; the alarm takes it from the clock, so a fixed
    // one gives an exact string to compare.
    yd::ManualClock clock(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    yd::ScopedClock scoped(clock);
    init(1);
    QSignalSpy hddStatus(&handler, &DeviceReportHandler::updateHddStatus);
    QSignalSpy hddAlarm(&handler, &DeviceReportHandler::updateHddAlarm);
    QSignalSpy upgrade(&handler, &DeviceReportHandler::httpUgradeInfo);
    Bytes disk(44);
    disk.u8(0, 5).text(4, "SN");
    handler.handleStatusReport(213, disk.data(), disk.size());
    ASSERT_EQ(hddStatus.size(), 1);
    EXPECT_EQ(hddStatus.at(0).at(0).toJsonObject().value("HddSN").toString(), "SN");
    ASSERT_EQ(hddAlarm.size(), 1);
    // One report gives two signals: the JSON object as read, and an alarm of kind 3 with the disk
    // state 5 from byte 0.
    EXPECT_EQ(hddAlarm.at(0), (QList<QVariant>{3, 5, "2025-03-04 05:06:07"}));
    Bytes info(1056);
    info.text(0, "1.0");
    handler.handleStatusReport(615, info.data(), info.size());
    ASSERT_EQ(upgrade.size(), 1);
    EXPECT_EQ(upgrade.at(0).at(1).toBool(), false);
    handler.handleStatusReport(615, info.data(), 100); // too short: dropped
    handler.handleStatusReport(999, info.data(), 100); // not a report of the record
    EXPECT_EQ(upgrade.size(), 1);
}

TEST_F(ReportHandler, AlarmListReportsThenUpdatesTheRecords)
{
    init(2);
    QSignalSpy alarms(&handler, &DeviceReportHandler::pushAlarm);
    const QJsonObject list{{"alarm time", "2024-05-06 07:08:09"},
                           {"alarm list", QJsonArray{QJsonObject{{"channel", 1}, {"motion", 1}, {"record", 1}},
                                                     QJsonObject{{"channel", 0}, {"video loss", 0}, {"hdd", 2}},
                                                     QJsonObject{{"channel", 2}, {"motion", 1}},
                                                     QJsonObject{{"channel", -1}, {"io", 1}}}}};
    handler.handleAlarmList(list);
    // Four elements give two alarms. Channels 2 and -1 lie outside the two records and are skipped
    // whole, and "record" changes the record without raising an alarm.
    ASSERT_EQ(alarms.size(), 2);
    const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
    EXPECT_EQ(alarms.at(0), (QList<QVariant>{0, 1, 1, t})) << "motion on channel 1";
    EXPECT_EQ(alarms.at(1), (QList<QVariant>{3, 0, 2, t})) << "hdd, always channel 0; video loss 0 is not reported";
    EXPECT_EQ(model.abilities[1]->recording, 1);
    EXPECT_EQ(model.abilities[1]->motion, 1);
    ASSERT_EQ(videoLoss.size(), 1);
    // A loss of 0 raises no alarm but is passed on here as false, so that a loss shown earlier can
    // be taken back.
    EXPECT_EQ(videoLoss.at(0), (QList<QVariant>{false, 0}));
    ASSERT_EQ(chState.size(), 1);
    EXPECT_EQ(chState.at(0), (QList<QVariant>{-1, 1}));
}

TEST_F(ReportHandler, AlarmListElementWithoutChannelIsChannelZero)
{
    // A missing key reads as 0, like every other key of the message: a disk
    // alarm that names no channel is still reported. A channel that is there
    // but not a number is refused.
    init(2);
    QSignalSpy alarms(&handler, &DeviceReportHandler::pushAlarm);
    // Qt's toInt() would turn both "x" and 1.5 into 0. The channel must therefore be checked for a
    // whole number first, or these two elements would land on channel 0.
    const QJsonObject list{{"alarm time", "2024-05-06 07:08:09"},
                           {"alarm list", QJsonArray{QJsonObject{{"hdd", 4}},
                                                     QJsonObject{{"motion", 1}},
                                                     QJsonObject{{"channel", "x"}, {"io", 1}},
                                                     QJsonObject{{"channel", 1.5}, {"io", 1}}}}};
    handler.handleAlarmList(list);
    const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
    ASSERT_EQ(alarms.size(), 2);
    EXPECT_EQ(alarms.at(0), (QList<QVariant>{3, 0, 4, t}));
    EXPECT_EQ(alarms.at(1), (QList<QVariant>{0, 0, 1, t}));
    EXPECT_EQ(model.abilities[0]->motion, 1);
    // Stays 0 because the two refused elements are the ones with "io"; treated as channel 0 they
    // would have set it.
    EXPECT_EQ(model.abilities[0]->alarmIo, 0);
}

TEST_F(ReportHandler, AiSnapshotsGoOutInOrder)
{
    QSignalSpy scene(&handler, &DeviceReportHandler::aiScenePicture);
    QSignalSpy snap(&handler, &DeviceReportHandler::aiSnapshot);
    // Each array holds a different number, which shows which one reaches which signal.
    handler.handleAiSnap({{"PlateInfo", QJsonArray{1}}, {"FaceInfo", QJsonArray{2}}, {"SnapedObjInfo", QJsonArray{3}}});
    // Kinds 1 and 0 come with a scene picture, kind 7 does not. The two spies record separately,
    // so the order between the two signals is not checked.
    ASSERT_EQ(scene.size(), 2);
    EXPECT_EQ(scene.at(0).at(0).toInt(), 1);
    EXPECT_EQ(scene.at(1).at(0).toInt(), 0);
    ASSERT_EQ(snap.size(), 3);
    EXPECT_EQ(snap.at(0).at(0).toInt(), 1);
    EXPECT_EQ(snap.at(1).at(0).toInt(), 0);
    EXPECT_EQ(snap.at(2).at(0).toInt(), 7);
    // The last signal carries the PlateInfo array although that key is listed first, so the
    // sending order is the handler's own and not that of the keys.
    EXPECT_EQ(snap.at(2).at(1).toJsonArray(), QJsonArray{1});
}

} // namespace
