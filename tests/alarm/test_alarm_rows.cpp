// Alarm rows and the alarm event table: texts by kind and state, the alarm
// log each row writes or hands back, the 500-row limit, the check boxes
// through the filter proxy, and the columns the event list shows.
#include "alarm_modelitem.h"
#include "ydalarmeventmodel.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "test_support.h"
#include "ydproxies.h"
#include "text_contrast.h"
#include "ydalarmeventdelegate.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTableView>

#include <QBrush>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Stands in for the device list, the channel tree and the log writer.
class RowEnv : public AlarmEnv {
public:
    // One call of writeDeviceAlarmLog with its arguments. Such an entry is handed over while a row
    // is being built, so it is collected here, whereas an ordinary alarm log comes back in the
    // row's logStatement.
    struct DeviceLog {
        DeviceIteminfo *device;
        int type;
        QDateTime time;
        QString text;
    };
    // A name is given only for the one fixed device pointer, and the channel name below works the
    // same way. A row that passed on a wrong or null pointer would show "?" and fail the text
    // checks.
    QString deviceName(const DeviceIteminfo *d) const override { return d == device() ? "Gate" : "?"; }
    QString channelDisplayName(const ydChannelData *c) const override { return c == channel() ? "Door cam" : "?"; }
    void writeDeviceAlarmLog(DeviceIteminfo *d, int type, const QDateTime &t, const QString &text) override
    {
        deviceLogs.push_back({d, type, t, text});
    }
    // Records the kind and returns a recognisable, non-empty statement, "insert 13" for kind 13. A
    // test can thus tell that a statement was asked for (statements) and also that the row kept it
    // (logStatement). The state is ignored here.
    AlarmLogStatement alarmLogStatement(int kind, const ydChannelData *c, const QDateTime &t, int) override
    {
        statements.push_back(kind);
        return {QStringLiteral("insert %1").arg(kind), {kind, QVariant::fromValue<quintptr>(quintptr(c)), t}};
    }
    QString deviceLogOperationText(int op) const override { return QStringLiteral("op%1").arg(op); }
    bool aiPopupDetailsFlag() const override { return aiDetails; }
    void refreshAlarmRows() override { ++refreshes; }

    // Made-up addresses with no object behind them. They may be stored, compared and put in a log
    // value, but not dereferenced, so a row built from them must get its names through the
    // environment and not from the device or channel itself.
    static DeviceIteminfo *device() { return reinterpret_cast<DeviceIteminfo *>(0x1000); }
    static ydChannelData *channel() { return reinterpret_cast<ydChannelData *>(0x2000); }

    std::vector<DeviceLog> deviceLogs;
    std::vector<int> statements;
    // Read through aiPopupDetailsFlag. While it is false kinds 34 and 35 count as AI kinds, and a
    // test may switch it in the middle because the environment stays installed.
    bool aiDetails = false;
    int refreshes = 0;
};

// Gives each test a numbered language table, a recording environment and rows built at one fixed
// time. Rows look up their texts and write their logs while they are constructed, so both the
// table and the environment must be in place before the first call of row().
class AlarmRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        // Entry i of the table reads "t" followed by i, so a displayed text reveals which text
        // number was looked up: number 144 shows as "t144". The table must stay longer than the
        // highest number expected here, 3525.
        for (int i = 0; i < 3600; ++i)
            xml += "<string>t" + QByteArray::number(i) + "</string>\n";
        xml += "</resources>\n";
        loadLanguageTable(dir.write(QStringLiteral("lang.xml"), xml));
        // A process-wide setting that turns alarm logging off when it is 1. It is reset before and
        // after each test, because one test sets it and would otherwise silence the logs of those
        // that follow.
        DeviceLoginMode = 0;
        AlarmEnv::install(&env);
    }
    void TearDown() override
    {
        // The environment is a member of the fixture and dies with it, so the global pointer to it
        // is cleared first.
        AlarmEnv::install(nullptr);
        DeviceLoginMode = 0;
    }
    // Builds a row as a report from the device would, with the fixed time in "when". withChannel =
    // false passes a null channel, which disk alarms and device-log entries accept and a motion
    // alarm does not.
    std::unique_ptr<alarm_modelitem> row(int kind, int state, bool withChannel = true, const QJsonObject &json = {})
    {
        AlarmCacheEntry e;
        e.kind = kind;
        e.state = state;
        e.time = when;
        e.json = json;
        return std::make_unique<alarm_modelitem>(RowEnv::device(), e, withChannel ? RowEnv::channel() : nullptr);
    }
    // The expected text for a text number. 0 means that no text is expected and gives an empty
    // string, not "t0".
    static QString t(int n) { return n ? QStringLiteral("t%1").arg(n) : QString(); }

    yd::test::TempDir dir;
    RowEnv env;
    QDateTime when{QDate(2026, 5, 4), QTime(3, 2, 1)};
};

TEST_F(AlarmRows, TextsFollowKindAndState)
{
    struct Case {
        int kind, start, end; // text numbers at state 1 and 0; 0 none
    };
    // Each entry is kind, text at state 1, text at state 0. Kind 0 shows t144 when it starts and
    // t146 when it ends; kind 17 has a text only at its start; the entries with 0, 0 have none in
    // either state.
    const Case cases[] = {
        {0, 144, 146},    {1, 114, 115},    {2, 305, 307},    {5, 185, 184},    {6, 121, 120},
        {7, 249, 248},    {8, 189, 188},    {9, 1131, 1132},  {10, 178, 177},   {11, 85, 84},
        {12, 35, 34},     {13, 295, 294},   {14, 256, 255},   {16, 1331, 1332}, {17, 1720, 0},
        {18, 1819, 1818}, {19, 1811, 1810}, {20, 1813, 1812}, {21, 1815, 1814}, {22, 1817, 1816},
        {23, 1821, 1820}, {34, 2222, 2222}, {35, 918, 918},   {36, 2487, 2488}, {37, 2489, 2490},
        {38, 2491, 2492}, {39, 2493, 2494}, {43, 2723, 2724}, {44, 2725, 2726}, {45, 2727, 2728},
        {46, 2676, 2677}, {47, 2679, 2680}, {4, 0, 0},        {24, 0, 0},       {33, 0, 0},
        {40, 0, 0},       {41, 0, 0},       {42, 0, 0},       {48, 0, 0},       {57, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(row(c.kind, 1)->text, t(c.start)) << "kind " << c.kind;
        EXPECT_EQ(row(c.kind, 0)->text, t(c.end)) << "kind " << c.kind;
        // Only the kinds whose text ignores the state have one at state 2.
        const bool anyState = c.kind == 34 || c.kind == 35;
        EXPECT_EQ(row(c.kind, 2)->text, anyState ? t(c.start) : QString()) << "kind " << c.kind;
    }
}

// The device's "disk ok" report (state 0) is its recovery, told as such:
// made a second "Disk error" row at state 1, it could not be told from the
// fault and rang the alarm sound again.
TEST_F(AlarmRows, DiskAlarmNeedsNoChannelAndItsRecoveryIsTold)
{
    // The incoming state, the state the row keeps, and its text number. The 7 shows that a
    // non-zero state is reduced to 1: it comes in as 7, is stored as 1 and reads t102 like an
    // ordinary fault.
    const struct {
        int state, rowState, text;
    } cases[] = {{0, 0, 3525}, {1, 1, 102}, {7, 1, 102}};
    for (const auto &c : cases) {
        const auto r = row(3, c.state, false);
        EXPECT_TRUE(r->valid);
        EXPECT_TRUE(r->channelName.isEmpty());
        EXPECT_EQ(r->state, c.rowState) << c.state;
        EXPECT_EQ(r->text, t(c.text)) << c.state;
        EXPECT_EQ(r->deviceName, "Gate");
    }
    // Any other channel alarm without its channel is discarded, unlogged.
    const auto r = row(0, 1, false);
    EXPECT_FALSE(r->valid);
    EXPECT_TRUE(r->logStatement.isEmpty());
    // The three disk rows were logged (without a channel); the discarded row was not.
    EXPECT_EQ(env.statements, (std::vector<int>{3, 3, 3}));
}

TEST_F(AlarmRows, WhichKindsAreLoggedAndHow)
{
    // Built at state 0 on purpose: the end of an alarm is logged just as its start is.
    for (int kind = 0; kind < 58; ++kind) {
        env.statements.clear();
        env.deviceLogs.clear();
        const auto r = row(kind, 0);
        // Having a log statement does not follow from having a text. Kind 42 has no text yet is
        // logged, while kinds 34 and 35 have texts and are not. Kinds 15 and 17 give no statement
        // because they go to the device log instead.
        const bool statement = kind <= 47 && kind != 4 && kind != 15 && !(kind >= 24 && kind <= 35) && kind != 40 &&
                               kind != 41 && kind != 17;
        EXPECT_EQ(!r->logStatement.isEmpty(), statement) << "kind " << kind;
        EXPECT_EQ(env.statements.size(), statement ? 1u : 0u) << "kind " << kind;
        if (kind == 17) {
            // Connection lost: written at once, whatever the state.
            ASSERT_EQ(env.deviceLogs.size(), 1u);
            EXPECT_EQ(env.deviceLogs[0].type, 44);
            EXPECT_EQ(env.deviceLogs[0].device, RowEnv::device());
            EXPECT_EQ(env.deviceLogs[0].time, when);
            EXPECT_TRUE(env.deviceLogs[0].text.isEmpty());
        } else if (kind != 15) {
            EXPECT_TRUE(env.deviceLogs.empty()) << "kind " << kind;
        }
    }
    // Device-login mode logs nothing.
    DeviceLoginMode = 1;
    env.statements.clear();
    env.deviceLogs.clear();
    // One kind for each way of logging: 0 and 42 would hand back a statement, 15 and 17 would
    // write a device log. In this mode both ways must stay quiet.
    for (int kind : {0, 15, 17, 42})
        EXPECT_TRUE(row(kind, 1, true, QJsonObject{{"logInfo", QJsonObject{{"Operation", 19}}}})->logStatement.isEmpty());
    EXPECT_TRUE(env.statements.empty());
    EXPECT_TRUE(env.deviceLogs.empty());
}

TEST_F(AlarmRows, DeviceLogEntriesTakeTheirTypeAndTextFromTheLogInformation)
{
    struct Case {
        QJsonObject json;
        int type;
        QString text;
    };
    // Main type 0 with subtype 8 or 9 gives log type 37 or 38, whatever the operation. Otherwise
    // the operation decides: 19 to 22 give 40 to 43, and another value gives 39. So main type 1,
    // subtype 8, operation 19 ends at 40, not 37. A missing or malformed logInfo reads as
    // operation 0, hence 39 and "op0".
    const Case cases[] = {
        {{{"logInfo", QJsonObject{{"MainType", 0}, {"SubType", 8}, {"Operation", 19}}}}, 37, "op19"},
        {{{"logInfo", QJsonObject{{"MainType", 0}, {"SubType", 9}}}}, 38, "op0"},
        {{{"logInfo", QJsonObject{{"MainType", 1}, {"SubType", 8}, {"Operation", 19}}}}, 40, "op19"},
        {{{"logInfo", QJsonObject{{"Operation", 20}}}}, 41, "op20"},
        {{{"logInfo", QJsonObject{{"Operation", 21}}}}, 42, "op21"},
        {{{"logInfo", QJsonObject{{"Operation", 22}}}}, 43, "op22"},
        {{{"logInfo", QJsonObject{{"Operation", 23}}}}, 39, "op23"},
        {{}, 39, "op0"},
        {{{"logInfo", "not an object"}}, 39, "op0"},
    };
    for (const auto &c : cases) {
        env.deviceLogs.clear();
        // No channel is passed: a device-log entry belongs to the device, so the row is still
        // valid. It is logged at once through the environment and leaves logStatement empty, which
        // keeps it from being logged twice.
        const auto r = row(15, 1, false, c.json);
        EXPECT_TRUE(r->valid);
        EXPECT_EQ(r->text, c.text);
        EXPECT_EQ(r->channel, nullptr);
        EXPECT_TRUE(r->logStatement.isEmpty());
        ASSERT_EQ(env.deviceLogs.size(), 1u);
        EXPECT_EQ(env.deviceLogs[0].type, c.type);
        EXPECT_EQ(env.deviceLogs[0].text, c.text);
    }
}

TEST_F(AlarmRows, KindGroupsTypeTextsAndAiKinds)
{
    for (int k = 0; k < 58; ++k) {
        // The kinds folded into group 4. Kinds 46 and 47 fold into 48, and the others are their
        // own group: 22 gives 4, 47 gives 48, 13 stays 13.
        const bool group4 = (k >= 4 && k <= 7) || (k >= 10 && k <= 12) || k == 14 || (k >= 18 && k <= 23) ||
                            (k >= 34 && k <= 39) || (k >= 43 && k <= 45);
        EXPECT_EQ(alarm_modelitem::kindGroup(k), group4 ? 4 : (k == 46 || k == 47) ? 48 : k) << k;
    }
    // The type text mostly follows the group, so kinds 4, 14 and 45 all read t110. Kinds 34 and 35
    // are exceptions: they belong to group 4 but keep texts of their own. Kinds 2 and 9 share t304
    // although their groups differ.
    const std::pair<int, int> typeTexts[] = {{0, 145},  {1, 2060}, {2, 304},   {9, 304},   {3, 102},  {8, 187},
                                             {13, 293}, {15, 60},  {16, 1314}, {17, 1720}, {34, 2222}, {35, 918},
                                             {46, 2675}, {47, 2678}, {24, 0},  {33, 0},    {40, 0},   {42, 0},
                                             {4, 110},  {5, 110},  {14, 110},  {23, 110},  {39, 110}, {45, 110},
                                             {48, 0},   {57, 0}};
    for (const auto &p : typeTexts)
        EXPECT_EQ(row(p.first, 1)->typeText(), t(p.second)) << p.first;
    // The kind text is finer than the type text: kinds 5, 23, 39 and 45 all have type text t110
    // but differ here, and kinds 2 and 9 read t305 and t306.
    const std::pair<int, int> kindTexts[] = {{0, 145},  {2, 305},  {4, 183},  {5, 183},  {9, 306},  {15, 60},
                                             {23, 1809}, {39, 2499}, {45, 2632}, {47, 2678}, {24, 0}, {41, 0}, {48, 0}};
    for (const auto &p : kindTexts)
        EXPECT_EQ(row(p.first, 1)->alarmKindText(), t(p.second)) << p.first;

    for (int k = 0; k < 58; ++k) {
        const bool ai = (k >= 24 && k <= 35) || (k >= 49 && k <= 57);
        EXPECT_EQ(isAiAlarmKind(k), ai) << k;
    }
    // The flag takes only kinds 34 and 35 out of the AI kinds; 33 stays in. The answer changes
    // without a new install, so it must not be remembered from an earlier call.
    env.aiDetails = true;
    EXPECT_FALSE(isAiAlarmKind(34));
    EXPECT_FALSE(isAiAlarmKind(35));
    EXPECT_TRUE(isAiAlarmKind(33));
}

TEST_F(AlarmRows, IdsRiseAndCopiesKeepThemWithTheirOwnRecords)
{
    auto a = row(0, 1);
    auto b = row(1, 1);
    EXPECT_GT(b->id, a->id);
    // Records are put in front, so the latest one is at index 0: after "ann" and then "bob", index
    // 0 is "bob" and index 1 holds "first".
    a->addProcessRecord({"ann", "first", when});
    a->addProcessRecord({"bob", "second", when.addSecs(1)});
    ASSERT_EQ(a->processRecords.size(), 2);
    EXPECT_EQ(a->processRecords[0]->user, "bob");
    a->capturePath = "/p/a.jpg";
    a->captureLinked = true;
    a->level = 2;
    a->checked = true;
    // A copy keeps the id, so it still stands for the same alarm, but it owns its own process
    // records. Sharing the pointers would leave the copy with dangling records once the original
    // is deleted.
    const auto copy = std::make_unique<alarm_modelitem>(*a);
    EXPECT_EQ(copy->id, a->id);
    EXPECT_EQ(copy->capturePath, a->capturePath);
    EXPECT_EQ(copy->level, 2);
    EXPECT_TRUE(copy->checked);
    EXPECT_EQ(copy->text, a->text);
    EXPECT_EQ(copy->logStatement.sql, a->logStatement.sql);
    ASSERT_EQ(copy->processRecords.size(), 2);
    EXPECT_NE(copy->processRecords[0], a->processRecords[0]) << "deep copies";
    EXPECT_EQ(copy->processRecords[1]->comment, "first");
    a.reset(); // the copy's records outlive the original
    EXPECT_EQ(copy->processRecords[0]->comment, "second");
}

TEST_F(AlarmRows, SnapshotPathFromAnotherThreadLandsOnTheGuiThread)
{
    auto r = row(0, 1);
    // A thread of the standard library: its start and join order the test's
    // own reads and writes for the sanitizer build, as Qt's queued hand-over
    // to a QThread does not.
    std::thread worker([&] { emit r->SendUpdataTab("/pics/x.jpg"); });
    worker.join();
    // The signal has been sent by now, yet the path is unset: it waits in this thread's event
    // queue until waitUntil lets events run. Setting it directly from the worker would race with
    // the table reading the row.
    EXPECT_TRUE(r->capturePath.isEmpty()) << "not before the GUI thread runs";
    EXPECT_TRUE(yd::test::waitUntil([&] { return r->capturePath == "/pics/x.jpg"; }));
    EXPECT_EQ(env.refreshes, 1);

    // A failed recording sets neither flag, while a successful one sets both along with the path.
    r->setRecordResult("/v/a.mp4", false);
    EXPECT_FALSE(r->recordLinked);
    EXPECT_FALSE(r->recordEnded);
    r->setRecordResult("/v/b.mp4", true);
    EXPECT_TRUE(r->recordLinked);
    EXPECT_TRUE(r->recordEnded);
    EXPECT_EQ(r->recordPath, "/v/b.mp4");
    // One refresh for the snapshot and one for each of the two record results, the failed one
    // included, since the list has to be redrawn either way.
    EXPECT_EQ(env.refreshes, 3);
}

// ---- the event table ---------------------------------------------------------------------

class AlarmEventTable : public AlarmRows {
protected:
    // The base set-up comes first because rows need its texts and environment. The model and the
    // proxy must know each other: the proxy filters the model's rows, and the model asks the proxy
    // which rows are visible when the header box is used.
    void SetUp() override
    {
        AlarmRows::SetUp();
        // Needed for the signal spies to store the row pointers that addAlarm carries and for
        // value() to read them back.
        qRegisterMetaType<alarm_modelitem *>();
        model = std::make_unique<YdAlarmEventModel>();
        proxy.setSourceModel(model.get());
        model->setProxy(&proxy);
    }
    void TearDown() override
    {
        // The proxy is a member and outlives the model, so it is detached before the model is
        // deleted.
        proxy.setSourceModel(nullptr);
        model.reset();
        AlarmRows::TearDown();
    }
    // Adds a started alarm and returns it. The row that addItem pushes out, or null while there is
    // room, is left in lastPushed. The model holds bare pointers and owned keeps the rows alive,
    // so a pushed-out row can still be compared afterwards.
    alarm_modelitem *add(int kind = 0)
    {
        owned.push_back(row(kind, 1));
        alarm_modelitem *pushed = model->addItem(owned.back().get());
        lastPushed = pushed;
        return owned.back().get();
    }
    QString cell(int r, int c, int role = Qt::DisplayRole) const
    {
        return model->index(r, c).data(role).toString();
    }

    std::vector<std::unique_ptr<alarm_modelitem>> owned;
    alarm_modelitem *lastPushed = nullptr;
    YdAlarmEventProxy proxy;
    std::unique_ptr<YdAlarmEventModel> model;
};

TEST_F(AlarmEventTable, NewestFirstAndThe501stRowPushesOutTheOldest)
{
    QSignalSpy added(model.get(), &YdAlarmEventModel::addAlarm);
    alarm_modelitem *first = add();
    for (int i = 1; i < YdAlarmEventModel::kMaxRows; ++i)
        add();
    // The table now holds exactly 500 rows: the first one and the 499 from the loop. Nothing has
    // been pushed out yet.
    EXPECT_EQ(lastPushed, nullptr);
    EXPECT_EQ(model->rowCount(), 500);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    alarm_modelitem *newest = add();
    EXPECT_EQ(lastPushed, first);
    EXPECT_EQ(model->rowCount(), 500);
    ASSERT_EQ(removed.size(), 1);
    // The removal is announced for row 499, not 500, so the oldest row leaves before the new one
    // is inserted and the table never holds 501 rows.
    EXPECT_EQ(removed[0][1].toInt(), 499);
    EXPECT_EQ(model->index(0, 0).internalPointer(), newest);
    ASSERT_EQ(added.size(), 501);
    // The signal carries the new row and the pushed-out one, so a listener can let go of the old
    // row in the same step.
    EXPECT_EQ(added.last()[0].value<alarm_modelitem *>(), newest);
    EXPECT_EQ(added.last()[1].value<alarm_modelitem *>(), first);
    EXPECT_EQ(model->index(0, 0, model->index(0, 0)), QModelIndex()) << "a flat table";
    EXPECT_EQ(model->index(500, 0), QModelIndex());
    EXPECT_EQ(model->index(0, 10), QModelIndex());
}

TEST_F(AlarmEventTable, ColumnsShowTheRowsFieldsAndFiles)
{
    alarm_modelitem *r = add(0);
    EXPECT_EQ(model->columnCount(), 10);
    // Text numbers of the headings by column. The leading 0 only fills the place of column 0, as
    // the loop starts at 1.
    const int headers[] = {0, 11, 10, 12, 107, 2, 6, 2779, 265};
    for (int c = 1; c < 9; ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), t(headers[c]));
    EXPECT_FALSE(model->headerData(1, Qt::Vertical).isValid());
    EXPECT_EQ(cell(0, 1), "2026-05-04 03:02:01");
    EXPECT_EQ(cell(0, 2), "Gate Door cam");
    EXPECT_EQ(cell(0, 3), t(145));
    EXPECT_EQ(cell(0, 4), t(144));
    EXPECT_FALSE(model->index(0, 0).data().isValid());
    EXPECT_FALSE(model->index(0, 9).data().isValid());
    EXPECT_EQ(model->index(0, 7).data().toInt(), 0);
    EXPECT_FALSE(model->index(0, 8).data().toBool());
    // 132 is Qt::AlignCenter, 128 for the vertical centre plus 4 for the horizontal one.
    EXPECT_EQ(model->index(0, 4).data(Qt::TextAlignmentRole).toInt(), 132);
    EXPECT_EQ(model->index(0, 0).data(YdAlarmEventModel::IdRole).toULongLong(), r->id);
    // 49 is selectable (1), user-checkable (16) and enabled (32). The next line's 33 lacks the 16,
    // because only column 0 carries a check box.
    EXPECT_EQ(int(model->flags(model->index(0, 0))), 49);
    EXPECT_EQ(int(model->flags(model->index(0, 3))), 33);
    EXPECT_EQ(int(model->flags(QModelIndex())), 0);

    // Snapshot column: not linked, being taken, taken.
    EXPECT_EQ(cell(0, 5), t(149));
    r->captureLinked = true;
    EXPECT_EQ(cell(0, 5), t(1119));
    EXPECT_TRUE(cell(0, 5, YdAlarmEventModel::CapturePathRole).isEmpty());
    r->capturePath = "/pics/2026/a.jpg";
    EXPECT_EQ(cell(0, 5), "a.jpg");
    EXPECT_EQ(model->index(0, 5).data(Qt::ForegroundRole).value<QBrush>().color(),
              QGuiApplication::palette().color(QPalette::Link)) << "a link, in the links' colour";
    EXPECT_EQ(cell(0, 5, YdAlarmEventModel::CapturePathRole), "/pics/2026/a.jpg");

    // Recording column: linked without a file shows 1157 once ended, else 150.
    EXPECT_EQ(cell(0, 6), t(150));
    // Being linked is not enough to change the text: until the recording has ended the cell still
    // reads t150. The link colour appears only once there is a file to open.
    r->recordLinked = true;
    EXPECT_EQ(cell(0, 6), t(150));
    r->recordEnded = true;
    EXPECT_EQ(cell(0, 6), t(1157));
    EXPECT_FALSE(model->index(0, 6).data(Qt::ForegroundRole).isValid());
    r->recordPath = "/v/b.mp4";
    EXPECT_EQ(cell(0, 6), "b.mp4");
    EXPECT_EQ(cell(0, 6, YdAlarmEventModel::RecordPathRole), "/v/b.mp4");

    r->level = 3;
    // Column 8 tells whether the alarm has been processed, and a single process record makes it
    // true.
    r->addProcessRecord({"ann", "seen", when});
    EXPECT_EQ(model->index(0, 7).data().toInt(), 3);
    EXPECT_TRUE(model->index(0, 8).data().toBool());

    // Disk, device-log and connection-lost rows show the device alone.
    for (int kind : {3, 17}) {
        // New rows go to the top, so row 0 is the one just added.
        add(kind);
        EXPECT_EQ(cell(0, 2), "Gate") << kind;
    }
}

// The alarm list as the dock shows it under the skin: the snapshot and
// recording links were Qt's blue on the dark table (2.2:1), the level's
// white on its grey, orange and red pill (2.6, 2.2 and 4:1), and the texts
// of the current alarm's light row the skin's light grey (1.8:1).
TEST_F(AlarmEventTable, LinksLevelsAndTheCurrentRowReadOnTheSkinsTable)
{
    yd::test::SkinStyleSheetScope skin;
    ASSERT_TRUE(skin.loaded());
    // Since the newest row is on top, the levels appear in reverse: level 3 in row 0 down to level
    // 0 in row 3. The names in the table of cells below rely on this order.
    for (int level = 0; level < 4; ++level) {
        alarm_modelitem *r = add(0);
        r->captureLinked = r->recordLinked = true;
        r->capturePath = QStringLiteral("/pics/a%1.jpg").arg(level);
        r->recordPath = QStringLiteral("/v/b%1.mp4").arg(level);
        r->level = level;
    }
    QTableView view;
    view.setModel(model.get());
    auto *delegate = new YdAlarmEventDelegate(&view);
    view.setItemDelegate(delegate);
    // With columns 140 pixels wide, column 7, the last one measured, ends at 1120, well inside the
    // view. A cell outside the viewport would be missing from the grabbed image.
    view.resize(1400, 300);
    for (int c = 0; c < model->columnCount(); ++c)
        view.setColumnWidth(c, 140);
    // The current alarm is named by its id and not by its row, so the mark stays with the alarm
    // when new rows push it down.
    delegate->setCurrentAlarm(model->index(3, 0).data(YdAlarmEventModel::IdRole).toULongLong());
    view.show();
    QCoreApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const struct {
        const char *what;
        int row, column;
        bool pill;
    } cells[] = {
        {"snapshot link", 0, 5, false},       {"recording link", 0, 6, false},
        {"level High", 0, 7, true},           {"level Medium", 1, 7, true},
        {"level Normal", 2, 7, true},         {"level Unknown", 3, 7, true},
        {"current row's link", 3, 5, false},  {"current row's device", 3, 2, false},
    };
    for (const auto &c : cells) {
        // visualRect gives viewport coordinates, which is why the viewport was grabbed and not the
        // whole view. For a plain cell 30 pixels high the band starts 30/2 - 7 = 8 pixels down and
        // ends 8 from the bottom, 14 pixels of text line. A pill is inset so that its rim and the
        // table behind it stay out of the measurement.
        const QRect cell = view.visualRect(model->index(c.row, c.column));
        // The text's band: the pill of a level, else the cell's middle line.
        const QRect band = c.pill ? YdAlarmEventDelegate::labelRect(cell).adjusted(8, 3, -8, -3)
                                  : cell.adjusted(4, cell.height() / 2 - 7, -4, -(cell.height() / 2 - 7));
        const yd::test::MeasuredText m = yd::test::measureText(shot, band);
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QLatin1String(c.what));
    }
}

TEST_F(AlarmEventTable, CheckBoxesAndTheHeaderStateFollowTheVisibleRows)
{
    // The header state is 0 for no visible row checked, 1 for some and 2 for all, as in
    // Qt::CheckState. A refused change must not send this signal.
    QSignalSpy header(model.get(), &YdAlarmEventModel::checkStateToHeaderView);
    add(0); // motion: t144
    add(1); // io: t114
    add(0);
    // Refused: another role, an invalid value, a row beyond the end.
    EXPECT_FALSE(model->setData(model->index(0, 0), Qt::Checked, Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(0, 0), QVariant(), Qt::CheckStateRole));
    EXPECT_FALSE(model->setData(model->index(5, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model->checkedItems().isEmpty());
    EXPECT_EQ(header.size(), 0);

    // Row 1 is the io row, the middle one of three, so one checked row out of three gives the
    // state "some".
    EXPECT_TRUE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model->headerCheckState(), 1);
    EXPECT_EQ(header.last()[0].toInt(), 1);
    ASSERT_EQ(model->checkedItems().size(), 1);
    EXPECT_EQ(model->checkedItems()[0]->kind, 1);

    // With the io row hidden, the header checks only the motion rows.
    proxy.setFilterRegExp(QRegExp("t144"));
    ASSERT_EQ(proxy.rowCount(), 2);
    // The hidden row is unchecked through the source model, so that a header click wrongly
    // reaching it would show as a checked box.
    model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    model->onCheckStateChange(2);
    EXPECT_TRUE(model->items()[0]->checked);
    EXPECT_FALSE(model->items()[1]->checked);
    EXPECT_TRUE(model->items()[2]->checked);
    model->updateHeaderCheckState();
    // The recount looks at the visible rows alone: both motion rows are checked, so the answer is
    // "all" although the io row is not.
    EXPECT_EQ(model->headerCheckState(), 2);
    EXPECT_EQ(model->checkedItems().size(), 2);

    // A new row is unchecked: "all" becomes "some" without a recount.
    header.clear();
    add(0);
    EXPECT_EQ(model->headerCheckState(), 1);
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][0].toInt(), 1);

    // Clearing the header clears the visible rows only.
    proxy.setFilterRegExp(QRegExp());
    // The added row moved the others down by one, so the io row is now at index 2. The checks
    // below depend on that.
    ASSERT_EQ(model->items()[2]->kind, 1);
    model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole); // the io row
    proxy.setFilterRegExp(QRegExp("t144"));
    model->onCheckStateChange(0);
    EXPECT_TRUE(model->items()[2]->checked);
    for (int i : {0, 1, 3})
        EXPECT_FALSE(model->items()[i]->checked) << i;
    model->updateHeaderCheckState();
    // None of the visible rows is checked, so the state is 0 even though the hidden io row still
    // is.
    EXPECT_EQ(model->headerCheckState(), 0);

    // setItems replaces the rows and recounts.
    proxy.setFilterRegExp(QRegExp());
    QList<alarm_modelitem *> two{owned[0].get(), owned[1].get()};
    // The fields are set directly, past setData, so the model hears nothing of it. The state of 2
    // below can come only from the recount in setItems.
    owned[0]->checked = true;
    owned[1]->checked = true;
    model->setItems(two);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerCheckState(), 2);
    model->clearItems();
    EXPECT_EQ(model->rowCount(), 0);
}

} // namespace
