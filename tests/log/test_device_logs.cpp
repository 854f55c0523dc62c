// Device logs: the text tables, the rows built from each road's answer, the
// requests, and whole searches against the simulated device (the SDK JSON
// query answered in chunks), also through the log page's device tab.
#include "date_text.h"
#include "log_fixture.h"
#include "record_fixture.h"
#include "deviceapi_test_support.h"

#include "devevents.h"
#include "devicelogparse.h"
#include "devicelogtexts.h"
#include "parampageregistry.h"
#include "wrapper_context.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlocallogsmodel.h"
#include "ydlogpage.h"
#include "ydtreemodel.h"
#include "ydremotelogobj.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace logtest;

namespace {

// Loads the numbered texts before the device log tables are built from them. Since text N reads
// "tN", an expected value such as "t354" names the text number the code must have picked.
class DeviceLogTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadNumberedTexts(dir);
        buildDeviceLogTexts();
    }
    yd::test::TempDir dir;
};

// Text numbers do not follow the codes at a fixed distance: 0 and 10 give 354 and 364, but 11
// gives 144 and 13 goes on with 365. The cases sit around such jumps and at both ends of the
// range, where 127 still has a text and 128 and -1 give an empty one.
TEST_F(DeviceLogTexts, OperationCodesHaveTheirTextsAndNothingOutside)
{
    const QPair<int, QString> cases[] = {{0, "t354"},   {10, "t364"},  {11, "t144"},  {13, "t365"},  {74, "t426"},
                                         {75, "t184"},  {76, "t427"},  {79, "t84"},   {81, "t34"},   {101, "t449"},
                                         {102, "t189"}, {103, "t188"}, {112, "t458"}, {113, "t1145"}, {127, "t1333"},
                                         {128, ""},     {-1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(deviceLogText(c.first), c.second) << c.first;
}

// The two lists run in parallel, name i belonging to text i. Of the 291 names three are repeats,
// which leaves 288 keys in the map.
TEST_F(DeviceLogTexts, SubTypeMapKeepsTheLaterTextOfARepeatedName)
{
    QStringList names, texts;
    deviceLogSubTypes(names, texts);
    // Both sizes are asserted before the loop, which uses one index for the two lists.
    ASSERT_EQ(names.size(), 291);
    ASSERT_EQ(texts.size(), 291);
    QHash<QString, QString> map;
    // QHash::insert replaces the value of a key it already holds, so the later text of a repeated
    // name wins. The expected texts below depend on filling the map in list order.
    for (int i = 0; i < names.size(); ++i)
        map.insert(names[i], texts[i]);
    EXPECT_EQ(map.size(), 288);
    EXPECT_EQ(map.value("All"), "t14");
    EXPECT_EQ(map.value("DisplaySettings"), "t2121");
    EXPECT_EQ(map.value("AbnormalSettings"), "t2124");
    EXPECT_EQ(map.value("EventPush"), "t3130");
    EXPECT_EQ(map.value("Capture"), "t30");
    EXPECT_EQ(map.value("Human"), "t916");
    EXPECT_EQ(map.value("MotionStart"), "t2132");
    EXPECT_EQ(map.value("SystemStartup"), "t2041");
    EXPECT_EQ(map.value("LowBattery"), "t3184");
    EXPECT_EQ(map.value("NTP"), map.value("NtpSettings"));
}

// ---- rows of the three roads -------------------------------------------

QJsonObject httpEntry(QJsonObject fields)
{
    // The entry the cases start from: a System entry on channel 3 with a start time, an empty end
    // time and no recording.
    QJsonObject e{{"start_date", "03/04/2024"}, {"start_time", "10:11:12"}, {"end_time", ""},
                  {"main_type", "System"},      {"sub_type", "Reboot"},     {"channel", 3},
                  {"record", false}};
    // A field given by the case replaces the default of that name or is added to the entry, so a
    // case lists only what makes it different.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        e[it.key()] = it.value();
    return e;
}

// Wraps the entries in the "data"."log" shape of a device reply and parses them with the device
// name "NVR". The caller owns the returned rows and has to delete them.
QList<YdLogBaseClass *> httpRows(const QJsonArray &entries)
{
    return devicelog::parseHttpReply(QJsonObject{{"data", QJsonObject{{"log", entries}}}}, "NVR");
}

// Each case sends one entry through the parser, which answers with one row or none. The detail
// text is made only of the fields that are present, in the fixed order user, result, access
// source, address, with a line break between two lines but none at the end.
TEST_F(DeviceLogTexts, HttpEntriesBecomeRowsOrAreDropped)
{
    struct Case {
        const char *name;
        QJsonObject fields;
        QString type, time, detail; // type empty: dropped
    } cases[] = {
        {"start only", {}, "t2552", "03/04/2024 10:11:12", ""},
        {"with an end time", {{"end_time", "10:20:00"}}, "t2552", "[03/04/2024] 10:11:12-10:20:00", ""},
        {"ai kind wins over the main type", {{"ai_main_type", "Human & Vehicle"}, {"main_type", "Record"}}, "t915",
         "03/04/2024 10:11:12", ""},
        {"face detection", {{"ai_main_type", "Face Detection"}}, "t83", "03/04/2024 10:11:12", ""},
        {"unknown ai kind is dropped", {{"ai_main_type", "Plate"}}, "", "", ""},
        {"unknown main type is dropped", {{"main_type", "Network"}}, "", "", ""},
        {"ai main type without an ai kind", {{"main_type", "AI"}}, "t2558", "03/04/2024 10:11:12", ""},
        {"null ai kind reads the main type", {{"ai_main_type", QJsonValue()}, {"main_type", "Alarm"}}, "t2551",
         "03/04/2024 10:11:12", ""},
        {"missing disk has its own text", {{"result_code", "no_hdd"}}, "t2552", "03/04/2024 10:11:12", "t2541:t2512"},
        {"unknown code as sent", {{"result_code", "odd_code"}}, "t2552", "03/04/2024 10:11:12", "t2541:odd_code"},
        {"only an address", {{"ip", "10.0.0.9"}}, "t2552", "03/04/2024 10:11:12", "t2559:10.0.0.9"},
        {"all four lines in order",
         {{"user", "admin"}, {"result_code", "operate_success"}, {"access_source", "web"}, {"ip", "10.0.0.9"}},
         "t2552", "03/04/2024 10:11:12", "t2540:admin\nt2541:t2502\nt2542:web\nt2559:10.0.0.9"},
    };
    for (const Case &c : cases) {
        QList<YdLogBaseClass *> rows = httpRows({httpEntry(c.fields)});
        // An empty expected type stands for an entry that must give no row at all.
        if (c.type.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty()) << c.name;
        } else if (rows.size() == 1) {
            EXPECT_EQ(rows[0]->typeText, c.type) << c.name;
            EXPECT_EQ(rows[0]->happenTime, c.time) << c.name;
            EXPECT_EQ(rows[0]->detailText, c.detail) << c.name;
            EXPECT_EQ(rows[0]->description, "Reboot") << c.name;
            EXPECT_EQ(rows[0]->channelName, "3") << c.name;
            EXPECT_EQ(rows[0]->deviceName, "NVR") << c.name;
        } else {
            // Records the failure without leaving the test, so the rows are still freed and the
            // remaining cases still run.
            ADD_FAILURE() << c.name << ": " << rows.size() << " rows";
        }
        qDeleteAll(rows);
    }
    // The bracketed form is the 30-character text the page cuts.
    QList<YdLogBaseClass *> rows = httpRows({httpEntry({{"end_time", "10:20:00"}, {"record", true}})});
    ASSERT_EQ(rows.size(), 1);
    // "[03/04/2024]" is 12 characters, the blank 1, each time 8 and the dash 1: 12 + 1 + 8 + 1 + 8
    // = 30.
    EXPECT_EQ(rows[0]->happenTime.size(), 30);
    EXPECT_TRUE(rows[0]->recordFlag);
    qDeleteAll(rows);
    // A timed-out request arrives without "data"."log".
    EXPECT_TRUE(devicelog::parseHttpReply(QJsonObject(), "NVR").isEmpty());
}

// The time object of the SDK's JSON. It serves both to build entries and as the expected value
// when a request is checked, so its key names have to match on both sides.
QJsonObject timeOf(int y, int mo, int d, int h, int mi, int s)
{
    return {{"year", y}, {"month", mo}, {"day", d}, {"hour", h}, {"minute", mi}, {"second", s}};
}

// One entry of an SDK answer. The clock fields lie two levels deep, under "time" and again "time",
// and SubInfo is an empty object unless the caller passes one.
QJsonObject sdkEntry(int mainType, int operation, const QDateTime &t, QJsonObject sub = {})
{
    const QDate d = t.date();
    const QTime c = t.time();
    return {{"MainType", mainType},
            {"Operation", operation},
            {"time", QJsonObject{{"time", timeOf(d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second())}}},
            {"SubInfo", sub}};
}

// An entry of main type 7. It has no time or Operation of its own: the start and end lie inside
// IntelligentInfo, with the year as 24, which must be read as 2024. ChnID 2 counts from zero and
// is shown as "CH3".
QJsonObject aiEntry(int kind, QJsonObject info)
{
    info["StartTime"] = timeOf(24, 3, 4, 9, 8, 7);
    info["EndTime"] = timeOf(24, 3, 4, 9, 9, 0);
    return {{"MainType", 7}, {"SubInfo", QJsonObject{{"ChnID", 2}, {"IntelligentType", kind}, {"IntelligentInfo", info}}}};
}

// One piece of an SDK answer as the callback would receive it. A sendOver of 1 marks the last
// piece, 0 says that more will follow.
QByteArray chunk(const QJsonArray &entries, int sendOver)
{
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"Total", entries.size()}, {"logInfo", entries},
                                                          {"SendOver", sendOver}}}})
        .toJson(QJsonDocument::Compact);
}

// Checks two results of the chunk parser: the rows it appends to the list, and its return value,
// which tells whether the answer is complete.
TEST_F(DeviceLogTexts, SdkChunksBecomeRowsByTheirCodes)
{
    const QDateTime t(QDate(2024, 3, 4), QTime(10, 11, 12));
    struct Case {
        const char *name;
        QJsonObject entry;
        QString type, channel, time, description; // type empty: dropped
    } cases[] = {
        {"system", sdkEntry(0, 2, t), "t2552", "", "2024-03-04 10:11:12", "t356"},
        {"alarm channel from SubInfo", sdkEntry(2, 13, t, {{"ChnID", 0}}), "t2551", "CH1", "2024-03-04 10:11:12",
         "t365"},
        {"type 6 only in replies", sdkEntry(6, 200, t), "t2557", "", "2024-03-04 10:11:12", ""},
        {"unknown type dropped", sdkEntry(9, 1, t), "", "", "", ""},
        {"ai face stranger, years from 2000", aiEntry(0, {{"bStranger", 1}, {"FaceName", "x"}}), "t918", "CH3",
         "[2024-03-04] 09:08:07-09:09:00", "t2186"},
        {"ai face with group", aiEntry(0, {{"FaceName", "Ann"}, {"GroupName", "Staff"}}), "t918", "CH3",
         "[2024-03-04] 09:08:07-09:09:00", "Ann [Staff]"},
        {"ai face without group", aiEntry(0, {{"FaceName", "Ann"}}), "t918", "CH3",
         "[2024-03-04] 09:08:07-09:09:00", "Ann"},
        {"ai human", aiEntry(1, {{"type", 1}}), "t915", "CH3", "[2024-03-04] 09:08:07-09:09:00", "t916"},
        {"ai vehicle", aiEntry(1, {{"type", 2}}), "t915", "CH3", "[2024-03-04] 09:08:07-09:09:00", "t917"},
        {"ai of another kind dropped", aiEntry(5, {}), "", "", "", ""},
    };
    for (const Case &c : cases) {
        QList<YdLogBaseClass *> rows;
        const QByteArray text = chunk({c.entry}, 0);
        // Every case is sent with SendOver 0, so the parser has to return false even when it did
        // produce a row. The text is passed with its length.
        EXPECT_FALSE(devicelog::parseSdkChunk(text.constData(), size_t(text.size()), "IPC", &rows)) << c.name;
        if (c.type.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty()) << c.name;
        } else if (rows.size() == 1) {
            EXPECT_EQ(rows[0]->typeText, c.type) << c.name;
            EXPECT_EQ(rows[0]->channelName, c.channel) << c.name;
            EXPECT_EQ(rows[0]->happenTime, c.time) << c.name;
            EXPECT_EQ(rows[0]->description, c.description) << c.name;
            EXPECT_EQ(rows[0]->deviceName, "IPC") << c.name;
        } else {
            ADD_FAILURE() << c.name;
        }
        qDeleteAll(rows);
    }
    QList<YdLogBaseClass *> rows;
    // A last chunk without entries still ends the answer, and adds nothing to the list.
    const QByteArray last = chunk({}, 1);
    EXPECT_TRUE(devicelog::parseSdkChunk(last.constData(), size_t(last.size()), "IPC", &rows));
    // The text is cut off after "SendOver": 1. As it does not parse, it must not count as the end
    // of the answer and must leave the list untouched.
    const QByteArray broken = "{\"data\": {\"SendOver\": 1, \"logInfo\": [";
    EXPECT_FALSE(devicelog::parseSdkChunk(broken.constData(), size_t(broken.size()), "IPC", &rows));
    EXPECT_TRUE(rows.isEmpty());
}

// On this road the time arrives as finished text and the channel lies in "LogInfo" instead of
// "SubInfo". ChnID 4 becomes "CH5". The second entry has main type 8, which has no text, so only
// one row is left.
TEST_F(DeviceLogTexts, ParameterAnswersTakeTheAlarmChannelFromLogInfo)
{
    const QJsonArray arr{QJsonObject{{"time", "2024-03-04 10:11:12"}, {"Operation", 13}, {"MainType", 2},
                                     {"LogInfo", QJsonObject{{"ChnID", 4}}}},
                         QJsonObject{{"time", "2024-03-04 10:12:00"}, {"Operation", 0}, {"MainType", 8}}};
    QList<YdLogBaseClass *> rows =
        devicelog::parseParamReply(QJsonDocument(QJsonObject{{"logArr", arr}}).toJson(), "NVR");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->channelName, "CH5");
    EXPECT_EQ(rows[0]->happenTime, "2024-03-04 10:11:12");
    EXPECT_EQ(rows[0]->description, "t365");
    qDeleteAll(rows);
    // The page may answer with a bare word or nothing in place of JSON. Each of these gives an
    // empty list.
    for (const char *plain : {"suc", "err", ""})
        EXPECT_TRUE(devicelog::parseParamReply(plain, "NVR").isEmpty()) << plain;
}

// Checks the request of each road for the same range. The start has 5 seconds and the end falls on
// the next day, so a swapped start and end, or a lost field, shows up.
TEST_F(DeviceLogTexts, RequestsCarryTheRangeAndTheMainType)
{
    const QDateTime a(QDate(2024, 3, 4), QTime(0, 0, 5)), b(QDate(2024, 3, 5), QTime(23, 59, 59));
    const QJsonObject http = YdRemoteLogObj::httpBody(a, b, 9).value("data").toObject();
    // Index 9 lies past the end of the list of main types and falls back to "All", while 7 still
    // names an entry of its own.
    EXPECT_EQ(http.value("main_type").toString(), "All") << "an index outside the list";
    EXPECT_EQ(YdRemoteLogObj::httpBody(a, b, 7).value("data").toObject().value("main_type").toString(), "AI");
    EXPECT_EQ(http.value("start_date").toString(), "03/04/2024");
    EXPECT_EQ(http.value("end_time").toString(), "23:59:59");
    EXPECT_EQ(http.value("sub_type").toString(), "All");

    const QJsonObject sdk = QJsonDocument::fromJson(YdRemoteLogObj::sdkQueryText(a, b, 255)).object();
    EXPECT_EQ(sdk.value("msgType").toString(), "LOG_getlogInfo");
    const QJsonObject start = sdk["data"].toObject()["StartTime"].toObject()["time"].toObject();
    // Compares the whole object, so a missing or additional time field fails as well.
    EXPECT_EQ(start, timeOf(2024, 3, 4, 0, 0, 5));
    EXPECT_EQ(sdk["data"].toObject()["MainType"].toInt(), 255);

    const QJsonObject param = QJsonDocument::fromJson(YdRemoteLogObj::paramQueryText(a, b, 2).toUtf8()).object();
    EXPECT_EQ(param.value("message").toInt(), 160608);
    EXPECT_EQ(param.value("type").toInt(), 900);
    // The inner object is sent as a string inside the outer one and has to be parsed a second
    // time. Without this check a plain object would turn into an empty string below and give
    // misleading failures.
    ASSERT_TRUE(param.value("data").isString()) << "the inner JSON travels as text";
    const QJsonObject inner = QJsonDocument::fromJson(param.value("data").toString().toUtf8()).object();
    // Keys ending in 1 hold the start of the range and those ending in 2 its end: second1 is the 5
    // of 00:00:05, day2 the 5 of March 5.
    EXPECT_EQ(inner.value("year2").toInt(), 2024);
    EXPECT_EQ(inner.value("day2").toInt(), 5);
    EXPECT_EQ(inner.value("second1").toInt(), 5);
    EXPECT_EQ(inner.value("MainType").toInt(), 2);
}

// ---- against the simulated device ----------------------------------------

// The device's log: twelve entries of several types over two days, one
// outside the searched day.
QJsonArray simulatedLog()
{
    QJsonArray out;
    const QDateTime day(QDate(2024, 3, 4), QTime(8, 0));
    // Entry i has main type i % 3, operation 1 + i and channel i % 4, ten minutes after the one
    // before it. The eleven run from 08:00 to 09:40, and expectTheDaysEntries works out its
    // expected rows from the same formulas, so the two have to change together.
    for (int i = 0; i < 11; ++i)
        out << sdkEntry(i % 3, 1 + i, day.addSecs(i * 600), {{"ChnID", i % 4}});
    out << sdkEntry(0, 2, day.addDays(1));
    return out;
}

// Logs a real device object in to the simulator and runs searches against it. Each test chooses
// the road by the abilities it hands to loginDevice.
class DeviceLogSearch : public rectest::SimRecordTest {
protected:
    void SetUp() override
    {
        SimRecordTest::SetUp();
        LogEnv::install(&logEnv);
        loadNumberedTexts(dir);
        buildDeviceLogTexts();
    }
    void TearDown() override
    {
        LogEnv::install(nullptr);
        // The device is still null when a test ended before loginDevice created it. Otherwise it
        // logs out before the base class tears down, while the object itself is kept until after
        // that.
        if (device)
            device->logout(false, false, true, true);
        SimRecordTest::TearDown();
        device.reset();
        // Released last, after the device and the base class can no longer use these connections.
        for (const char *name : {"Alarm", "base"})
            DataBaseWrap::release(name);
    }
    // Logs a device of the maker's SDK in whose abilities offer the JSON log query.
    ::testing::AssertionResult loginDevice(const QJsonObject &extra = {})
    {
        // Bit 23 of ControlBitArray0 is what offers the JSON log query. A test that passes an
        // empty device_info takes the bit away and sends the search down the parameter road.
        QJsonObject cfg{{"kind", "nvr"},
                        {"channels", 4},
                        {"device_info", QJsonObject{{"ControlBitArray0", 1 << 23}}},
                        {"device_logs", simulatedLog()},
                        {"device_log_chunk", 3}};
        // Replaces whole top-level values: an extra device_info takes the place of the default
        // object and is not merged into it.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cfg[it.key()] = it.value();
        if (!startSim(cfg))
            return ::testing::AssertionFailure() << "no simulator";
        device.reset(new DeviceIteminfo(true));
        setUpRecord(*device);
        device->m_channelNum = 4;
        device->login(true, true, QString());
        // Login finishes later than the call returns, so the helper waits for the connected state.
        // A search started earlier would have no connection to use.
        if (!yd::test::waitUntil([&] { return device->m_connStatus == 1; }))
            return ::testing::AssertionFailure() << "not connected";
        return ::testing::AssertionSuccess();
    }

    // The rows of the eleven entries of the searched day (simulatedLog).
    void expectTheDaysEntries(const QList<YdLogBaseClass *> &rows)
    {
        // Guards the indexing below. An ASSERT in a helper leaves only the helper, so the calling
        // test goes on after a failure.
        ASSERT_EQ(rows.size(), 11);
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(rows[i]->happenTime,
                      formatDateTime(QDateTime(from.date(), QTime(8, 0)).addSecs(i * 600), "yyyy-MM-dd hh:mm:ss"));
            EXPECT_EQ(rows[i]->description, deviceLogText(1 + i));
            EXPECT_EQ(rows[i]->typeText, QStringList({"t2552", "t2553", "t2551"})[i % 3]);
            // Only the alarms, at i = 2, 5 and 8, carry a channel. With i % 4 + 1 they show CH3,
            // CH2 and CH1; the other rows have an empty channel although their entries do hold a
            // ChnID.
            EXPECT_EQ(rows[i]->channelName, i % 3 == 2 ? QString("CH%1").arg(i % 4 + 1) : QString()) << "alarm channels";
            EXPECT_EQ(rows[i]->deviceName, "sim");
        }
    }

    // Adds the list from which the log page fills its device tab. A test has to set devices before
    // it creates the page.
    struct DeviceLogsEnv : TestLogEnv {
        QList<LogDevice> remoteLogDevices() const override { return devices; }
        QList<LogDevice> devices;
    };
    DeviceLogsEnv logEnv;
    yd::test::TempDir dir;
    std::unique_ptr<DeviceIteminfo> device;
    // The whole day, to its last second. The twelfth simulated entry, at 08:00 on the next day,
    // falls outside.
    const QDateTime from{QDate(2024, 3, 4), QTime(0, 0)};
    const QDateTime to{QDate(2024, 3, 4), QTime(23, 59, 59)};
};

// The chunks are gathered into one result: the sink receives a single event holding all eleven
// rows, not one event per chunk.
TEST_F(DeviceLogSearch, TheSdkQueryArrivesInChunksAndEveryEntryOfTheDayIsShown)
{
    ASSERT_TRUE(loginDevice());
    LogSink sink;
    YdRemoteLogObj remote(&sink);
    ASSERT_TRUE(remote.searchLogs(from, to, 255, device.get(), 0));
    const QList<YdLogBaseClass *> rows = sink.next();
    // Eleven entries of the day in four chunks of three; the next day's is not asked for.
    expectTheDaysEntries(rows);
    // The simulator keeps the queries it received. Exactly one is expected, so further chunks are
    // not fetched by asking again.
    const QJsonArray asked = sim.command("sdk", "stats")["log_queries"].toArray();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toObject()["MainType"].toInt(), 255);
    EXPECT_EQ(asked[0].toObject()["EndTime"].toObject()["time"].toObject(), timeOf(2024, 3, 4, 23, 59, 59));

    // One main type: only its entries (the alarms, by code 2).
    ASSERT_TRUE(remote.searchLogs(from, to, 2, device.get(), 3));
    const QList<YdLogBaseClass *> alarms = sink.next();
    // Main type 2 belongs to the entries with i % 3 == 2, which are i = 2, 5 and 8.
    EXPECT_EQ(alarms.size(), 3);
    for (const YdLogBaseClass *r : alarms)
        EXPECT_EQ(r->typeText, "t2551");
}

// The simulator slips text that is not JSON into its answer. The search has to go on past it and
// still deliver all eleven rows.
TEST_F(DeviceLogSearch, AChunkThatIsNotJsonIsSkippedAndAnEmptyAnswerStillEnds)
{
    ASSERT_TRUE(loginDevice({{"device_log_broken_chunk", true}}));
    LogSink sink;
    YdRemoteLogObj remote(&sink);
    ASSERT_TRUE(remote.searchLogs(from, to, 255, device.get(), 0));
    EXPECT_EQ(sink.next().size(), 11);
    // A range without entries: one empty answer.
    ASSERT_TRUE(remote.searchLogs(from.addYears(-1), to.addYears(-1), 255, device.get(), 0));
    // next() waits for a new result, so this also proves that an empty answer is posted. Without
    // the event it would run into its time limit and fail.
    EXPECT_TRUE(sink.next().isEmpty());
}

// The rows must be the same as on the JSON road, which is why both tests share
// expectTheDaysEntries.
TEST_F(DeviceLogSearch, WithoutTheJsonQueryTheDeviceLogParameterPageBringsTheEntries)
{
    // The device's abilities lack the JSON log query: the search goes
    // through the parameter worker to the device log page.
    ASSERT_TRUE(loginDevice({{"device_info", QJsonObject{}}}));
    // Puts the parameter entries in place that this road needs. The last line of the test clears
    // them again, so the tests that follow do not find them.
    param_install();
    LogSink sink;
    YdRemoteLogObj remote(&sink);
    ASSERT_TRUE(remote.searchLogs(from, to, 255, device.get(), 0));
    const QList<YdLogBaseClass *> rows = sink.next();
    expectTheDaysEntries(rows);
    QJsonObject stats = sim.command("sdk", "stats");
    EXPECT_TRUE(stats["log_queries"].toArray().isEmpty()) << "the JSON query is not used";
    // The simulator counts the queries of this road under a key of its own, so both the road taken
    // and the number of queries are checked.
    ASSERT_EQ(stats["log_record_queries"].toArray().size(), 1);
    EXPECT_EQ(stats["log_record_queries"].toArray()[0].toObject()["end"].toObject(), timeOf(2024, 3, 4, 23, 59, 59));

    // One main type: only the alarms.
    ASSERT_TRUE(remote.searchLogs(from, to, 2, device.get(), 3));
    const QList<YdLogBaseClass *> alarms = sink.next();
    EXPECT_EQ(alarms.size(), 3);
    // Nothing in the range ("suc"), and a device that refuses the search
    // ("err"): each ends the search with an empty answer.
    ASSERT_TRUE(remote.searchLogs(from.addYears(-1), to.addYears(-1), 255, device.get(), 0));
    EXPECT_TRUE(sink.next().isEmpty());
    // Changes the running simulator, so the device stays logged in and only the next search is
    // refused.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"device_log_query_fail", true}}}});
    ASSERT_TRUE(remote.searchLogs(from, to, 255, device.get(), 0));
    EXPECT_TRUE(sink.next().isEmpty());
    ydw::set_param_entries(nullptr, nullptr);
}

// Drives the page with real mouse clicks, from the choice of the tab to the search button, and
// then checks the model behind the table.
TEST_F(DeviceLogSearch, TheLogPageShowsTheDevicesLogThirtyAPage)
{
    rectest::openMainDatabases(dir);
    // 45 entries of the day: two pages.
    QJsonArray many;
    // One entry a minute from 01:00 to 01:44, all of main type 1 and operation 20. With seven to a
    // chunk the answer takes seven chunks, the last one holding three.
    for (int i = 0; i < 45; ++i)
        many << sdkEntry(1, 20, QDateTime(from.date(), QTime(1, 0)).addSecs(i * 60));
    ASSERT_TRUE(loginDevice({{"device_logs", many}, {"device_log_chunk", 7}}));
    // Has to be set before the page opens its device tab, which lists what the environment
    // returns.
    logEnv.devices = {{device.get(), device->m_name}};
    ydTreeModel tree; // the shared tree, empty here
    YdLogPage page(nullptr, &tree);
    page.resize(1400, 700);
    page.show();
    QTabBar *bar = page.m_pTabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    ASSERT_EQ(page.m_pListDev->count(), 1);
    QListWidgetItem *item = page.m_pListDev->item(0);
    // The click goes to the viewport because this is the widget that receives the mouse events of
    // an item view; visualItemRect gives its coordinates in the same widget.
    QTest::mouseClick(page.m_pListDev->viewport(), Qt::LeftButton, Qt::NoModifier,
                      page.m_pListDev->visualItemRect(item).center());
    page.m_pDateStart->setDateTime(from);
    page.m_pDateEnd->setDateTime(to);
    QTest::mouseClick(page.m_pBtnSearch, Qt::LeftButton);
    // filteredCount covers all pages, while rowCount is the page on show: 45 entries give 30 rows
    // here and 15 after nextPage.
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.logsModel()->filteredCount() == 45; }));
    EXPECT_EQ(page.logsModel()->rowCount(), 30);
    EXPECT_EQ(page.totalPages(), 2);
    EXPECT_FALSE(page.waitTimer->isActive()) << "the answer ends the wait";
    EXPECT_EQ(page.logsModel()->index(0, 1).data().toString(), "sim");
    EXPECT_EQ(page.logsModel()->index(0, 3).data().toString(), "t2553");
    EXPECT_EQ(page.logsModel()->index(0, 5).data().toString(), deviceLogText(20));
    page.nextPage();
    EXPECT_EQ(page.logsModel()->rowCount(), 15);
}

// The device tab under a device that refuses the search, stops half-way
// through its answer, or answers after the operator moved on. The page said
// nothing of a refusal (an empty table, as if the day had no entries), kept
// the rows of an answer that never finished, and put a late answer over the
// rows of the search the operator had moved to.
TEST_F(DeviceLogSearch, TheLogPageUnderABadDevice)
{
    rectest::openMainDatabases(dir);
    // Each case names the simulator's misbehaviour, what the operator does during it, and what the
    // page shows in the end. A meanwhile of -1 means that the answer itself ends the search, so
    // the test only waits for that.
    struct Case {
        const char *name;
        QJsonObject config;        // of the simulated device, before the search
        bool parameterPage;        // the device lacks the JSON query
        // What the operator does while the answer is on its way: 0 waits
        // out the guard, 1 opens the local tab, 2 picks the other device.
        int meanwhile;
        int rows;                  // shown when it is over
        bool error;                // the failure toast
    } cases[] = {
        {"refuses the search", {{"device_log_query_fail", true}}, true, -1, 0, true},
        {"answers in part", {{"device_log_stop_after", 2}}, false, 0, 6, true},
        {"answers after the local tab was opened", {{"device_log_delay", 1}}, false, 1, 0, false},
        {"answers after another device was chosen", {{"device_log_delay", 1}}, false, 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject extra = c.config;
        if (c.parameterPage)
            extra["device_info"] = QJsonObject{};
        // Every case needs a simulator with its own configuration. The device of the case before
        // logs out and is destroyed while its simulator still runs, and loginDevice then starts a
        // new one.
        if (device) {
            device->logout(false, false, true, true);
            device.reset();
        }
        sim.stop();
        ASSERT_TRUE(loginDevice(extra));
        if (c.parameterPage)
            param_install();
        // Both list entries lead to the same device object under two names. The page can thus move
        // to another entry without a second login or simulator.
        logEnv.devices = {{device.get(), device->m_name}, {device.get(), QStringLiteral("other")}};
        logEnv.toasts.clear();
        // showWaiting adds one and hideWaiting takes one away, so this counter is above zero as
        // long as a wait has not been hidden.
        logEnv.waits = 0;
        ydTreeModel tree;
        YdLogPage page(nullptr, &tree);
        page.resize(1400, 700);
        page.show();
        QTabBar *bar = page.m_pTabWidget->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        ASSERT_EQ(page.m_pListDev->count(), 2);
        QListWidgetItem *first = page.m_pListDev->item(0);
        QTest::mouseClick(page.m_pListDev->viewport(), Qt::LeftButton, Qt::NoModifier,
                          page.m_pListDev->visualItemRect(first).center());
        page.m_pDateStart->setDateTime(from);
        page.m_pDateEnd->setDateTime(to);
        QTest::mouseClick(page.m_pBtnSearch, Qt::LeftButton);
        if (c.meanwhile >= 0) {
            EXPECT_TRUE(page.waitTimer->isActive()) << "the answer has not come yet";
            if (c.meanwhile == 1) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
            } else if (c.meanwhile == 2) {
                QListWidgetItem *other = page.m_pListDev->item(1);
                QTest::mouseClick(page.m_pListDev->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  page.m_pListDev->visualItemRect(other).center());
            }
            // Leaving the search must stop the guard at once, before the late answer arrives. In
            // case 0 the timer has to keep running, because its timeout is what ends that search.
            if (c.meanwhile != 0) {
                EXPECT_FALSE(page.waitTimer->isActive()) << "the wait ends with the move";
            }
            // Every chunk the device sends is out, and had time to land.
            ASSERT_TRUE(yd::test::waitUntil(
                [&] { return !sim.command("sdk", "stats")["log_chunks_sent"].isNull(); }, 10000));
            // Sent is not yet received: the pause lets the last chunks pass through the event loop
            // before the page is judged.
            QTest::qWait(300);
            // Raises the timeout signal by hand, so the test need not sit through the real waiting
            // time. The braces stand for the private argument that only QTimer itself can name.
            if (c.meanwhile == 0)
                emit page.waitTimer->timeout({});
        } else {
            // A refusal is an answer too, and it must end the wait without the guard's help.
            ASSERT_TRUE(yd::test::waitUntil([&] { return !page.waitTimer->isActive(); }, 10000));
        }
        // For the answer in part, two chunks of three entries arrived before the device stopped,
        // so six rows remain on show together with the failure toast.
        EXPECT_EQ(page.logsModel()->filteredCount(), c.rows);
        EXPECT_EQ(logEnv.toasts.contains("t3448"), c.error) << logEnv.toasts.join('|').toStdString();
        EXPECT_FALSE(page.waitTimer->isActive());
        // Not compared with zero exactly, because hiding an indicator that is already hidden takes
        // the counter below zero.
        EXPECT_LE(logEnv.waits, 0) << "the busy indicator is hidden";
        // Nothing lands later either.
        QTest::qWait(200);
        // The same count after another pause: a late answer must not add rows to the table the
        // operator is looking at.
        EXPECT_EQ(page.logsModel()->filteredCount(), c.rows);
        if (c.parameterPage)
            ydw::set_param_entries(nullptr, nullptr);
    }
}

} // namespace

// ---- the device HTTP API road ----------------------------------------------

namespace {

// Runs the searches against the simulated HTTP API, with the device and the simulator supplied by
// the base class.
class HttpDeviceLog : public apitest::DeviceApiTest {
protected:
    // The log page writes its own entries to the alarm connection, which no
    // case here opens: they go with it, not to the next case's database.
    void TearDown() override
    {
        apitest::DeviceApiTest::TearDown();
        // Done after the base class has torn down, so entries written during that step are dropped
        // as well.
        DataBaseWrap::release(QStringLiteral("Alarm"));
    }
};

// Follows one search the whole way, from the request the device receives to the rows the sink
// collects.
TEST_F(HttpDeviceLog, TheSearchReplyOfTheDeviceBecomesRowsForThePage)
{
    // Three entries that differ in what they leave out: the first has an empty end time, the
    // second no channel, the third no end time at all and a main type without a text.
    const QJsonArray log{
        QJsonObject{{"start_date", "03/04/2024"}, {"start_time", "10:11:12"}, {"end_time", ""},
                    {"main_type", "Alarm"}, {"sub_type", "MotionStart"}, {"channel", 2}, {"record", true}},
        QJsonObject{{"start_date", "03/04/2024"}, {"start_time", "10:12:00"}, {"end_time", "10:13:00"},
                    {"main_type", "Operate"}, {"sub_type", "Reboot"}, {"user", "admin"}, {"result_code", "no_hdd"}},
        QJsonObject{{"start_date", "03/04/2024"}, {"start_time", "10:14:00"}, {"main_type", "Network"}},
    };
    setDevice({{"device_log", log}});
    // Set before the search, because the rows carry the name of the device.
    dev->m_name = "web NVR";
    LogSink sink;
    YdRemoteLogObj remote(&sink);
    const QDateTime from(QDate(2024, 3, 4), QTime(0, 0)), to(QDate(2024, 3, 4), QTime(23, 59, 59));
    ASSERT_TRUE(remote.searchLogs(from, to, 255, dev, 0));
    const QList<YdLogBaseClass *> rows = sink.next();
    ASSERT_EQ(rows.size(), 2) << "the Network entry has no type and is dropped";
    EXPECT_EQ(rows[0]->description, "MotionStart") << "the page translates sub-type names";
    EXPECT_EQ(rows[0]->channelName, "2");
    EXPECT_TRUE(rows[0]->recordFlag);
    EXPECT_EQ(rows[0]->deviceName, "web NVR");
    EXPECT_EQ(rows[1]->happenTime, "[03/04/2024] 10:12:00-10:13:00");
    // Built with languageText instead of fixed words, so the check holds for whatever text table
    // is loaded. It also fixes the order of the lines: user first, then result.
    EXPECT_EQ(rows[1]->detailText, languageText(2540) + ":admin\n" + languageText(2541) + ":" + languageText(2512));
    const QJsonArray asked = sim.command("http_api", "device", {})["device"].toObject()["log_searches"].toArray();
    // One request for one search. The unrestricted search with type 255 reaches the device as main
    // type "All".
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toObject()["main_type"].toString(), "All");
    EXPECT_EQ(asked[0].toObject()["start_date"].toString(), "03/04/2024");

    // One main type: the device answers only its entries.
    ASSERT_TRUE(remote.searchLogs(from, to, 1, dev, 2));
    const QList<YdLogBaseClass *> operate = sink.next();
    // The simulator does the filtering by main type. A wrong type in the request would therefore
    // show as other rows or a different count.
    ASSERT_EQ(operate.size(), 1);
    EXPECT_EQ(operate[0]->description, "Reboot");
}

} // namespace

namespace {

// The device tab over the HTTP road under a device that answers with an
// error, refuses the search in its reply, or answers after the operator
// opened the local tab.
TEST_F(HttpDeviceLog, TheLogPageUnderABadDevice)
{
    // An environment local to this test. It offers the page one device, and its toasts tell
    // whether a failure was reported.
    struct Devices : logtest::TestLogEnv {
        QList<LogDevice> remoteLogDevices() const override { return devices; }
        QList<LogDevice> devices;
    } env;
    LogEnv::install(&env);
    dev->m_name = "web NVR";
    env.devices = {{dev, dev->m_name}};
    const QJsonObject entry{{"start_date", "03/04/2024"}, {"start_time", "10:11:12"}, {"end_time", ""},
                            {"main_type", "Alarm"}, {"sub_type", "MotionStart"}, {"channel", 2}};
    const QString path = "/API/Maintenance/Log/Search";
    // mode and extra say how the simulator answers the search path. The refusal carries an entry
    // on purpose: the page shows that row and reports the failure all the same.
    struct Case {
        const char *name;
        const char *mode;
        QJsonObject extra;
        bool openLocalTab;   // while the answer is on its way
        int rows;
        bool error;
    } cases[] = {
        {"an error status", "error", {{"status", 500}, {"body", "{}"}}, false, 0, true},
        {"a refusal that carries rows", "reply",
         {{"body", QJsonObject{{"result", "fail"}, {"data", QJsonObject{{"log", QJsonArray{entry}}}}}}}, false, 1, true},
        {"an answer after the local tab was opened", "reply",
         {{"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"log", QJsonArray{entry}}}}}},
          {"delay", 1}},
         true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mode(path, c.mode, c.extra);
        // Forgets the requests of the case before. Otherwise the wait below could be satisfied by
        // an old finished request.
        sim.command("http_api", "clear");
        env.toasts.clear();
        YdLogPage page(nullptr, nullptr);
        page.resize(1400, 700);
        page.show();
        QTabBar *bar = page.m_pTabWidget->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        // Fills the device list by a direct call, so it is complete before the click on its first
        // item.
        page.InitRemoteLogDevList();
        ASSERT_EQ(page.m_pListDev->count(), 1);
        QTest::mouseClick(page.m_pListDev->viewport(), Qt::LeftButton, Qt::NoModifier,
                          page.m_pListDev->visualItemRect(page.m_pListDev->item(0)).center());
        page.m_pDateStart->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
        page.m_pDateEnd->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59)));
        QTest::mouseClick(page.m_pBtnSearch, Qt::LeftButton);
        // Clicked straight after the search, while the simulator's delay still holds the answer
        // back. The late row must then not appear in the local table.
        if (c.openLocalTab)
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
        // The device has answered (and the answer had time to land).
        ASSERT_TRUE(yd::test::waitUntil([&] {
            const QJsonArray r = requests();
            return !r.isEmpty() && r.last().toObject().value("done").toBool();
        }, 10000));
        // A finished request only says that the device has answered. settle and the short pause
        // give the client time to handle the reply before the table, the toast and the timer are
        // checked.
        ASSERT_TRUE(settle());
        QTest::qWait(100);
        EXPECT_EQ(page.logsModel()->filteredCount(), c.rows);
        EXPECT_EQ(env.toasts.contains(languageText(3448)), c.error) << env.toasts.join('|').toStdString();
        EXPECT_FALSE(page.waitTimer->isActive());
    }
    LogEnv::install(nullptr);
}

} // namespace
