// The scheduled recorder: which runs open sessions and files, where the
// files go, when they switch, and what stops them; the status each step
// reports and the index rows and day marks the files leave behind.
#include "localrecord_fakedevices.h"
#include "localrecord_fixture.h"

#include "databasewrap.h"
#include "devevents.h"
#include "localrecoperatmodel.h"
#include "localrecordschedulemodelmng.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydlocalrecordoperator.h"
#include "ydlocalrecordstrategy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace operator_test {

using lrtest::FakeDevices;

// Monday 11 March 2024.
const QDate kMonday(2024, 3, 11);

// One status signal as the operator emitted it. The fixture appends these in order, so a test can
// check the sequence as well as the codes.
struct Status {
    quint64 channel;
    int code;
    // QList needs this for contains() and for comparing a whole run's statuses with an expected
    // list.
    bool operator==(const Status &o) const { return channel == o.channel && code == o.code; }
};

// Joins a real operator to fake devices and a clock that is set by hand. A typical test enrols
// channels, sets the time with at(), makes one pass with run(), then compares the open file, the
// statuses from take() and the index rows. Moving the clock does nothing by itself; the operator
// acts on the new time at the next run or direct call.
class RecordOperator : public lrtest::LocalDbTest {
protected:
    // The base must be set up before root is placed under its directory. The status signal is
    // connected here, before a test body starts, so that even the first status is caught.
    void SetUp() override
    {
        LocalDbTest::SetUp();
        root = dir.file("rec");
        QObject::connect(&op, &YdLocalRecordOperator::localRecordStatusChanegeReq,
                         [this](quint64 c, int s) { statuses.append({c, s}); });
    }
    // A strategy recording `spans` on every day of the week.
    quint64 strategy(const QList<TimeSegment> &spans, int switchMinutes = 30, int recordType = 0,
                     int stream = 1)
    {
        // The name is built from the number of strategies already held, so one test can call this
        // several times without repeating a name.
        YdLocalRecordStrategy *s = schedules.addStrategy(QString("s%1").arg(schedules.strategyList().size()));
        EXPECT_NE(s, nullptr);
        // Keys run from 0 to 6, with 0 for Sunday, so the same spans apply whatever date a test
        // picks.
        for (int d = 0; d < 7; ++d)
            s->daySegments.insert(d, spans);
        s->switchFileTime = switchMinutes;
        s->RecordType = recordType;
        s->LocalRecordStreamType = stream;
        // Saved after the fields are filled in. The ID returned below is what binds a channel to
        // this strategy through its marks.
        schedules.saveStrategy(s);
        return s->ID;
    }
    // Makes a channel that the next run will consider: bound to a strategy, flagged as started
    // unless told otherwise, and with a root path to write under. It starts nothing itself. Each
    // call also sets the model's root path back to root, so enrolling after a path change would
    // undo that change.
    ydChannelData *enrol(quint64 id, const QString &name, int device, quint64 strategyId, bool started = true)
    {
        ydChannelData *c = devices.addChannel(id, name, device, int(id % 16));
        setLocalRecordMarks(c, LocalRecordMarks{strategyId, 2, started});
        model.setChannelStatus(id, LocalRecStatus::Enrolled);
        model.setRecordRootPath(root);
        return c;
    }
    // One scheduler pass. The caller takes the record lock around checkChannels(), and the tests
    // that call stopRecordFile() directly do the same.
    void run()
    {
        std::lock_guard<std::recursive_mutex> lock(model.recordLock());
        op.checkChannels();
    }
    void at(int h, int m, int s = 0, QDate day = kMonday) { clock.setWall(QDateTime(day, QTime(h, m, s))); }
    // Empties the list as it returns it, so the next check sees only what was reported since.
    // Tests also call it just to discard the statuses of their preparation.
    QList<Status> take()
    {
        QList<Status> out = statuses;
        statuses.clear();
        return out;
    }
    // Gives each row as start|end, joined by semicolons. A row whose file is still open shows as a
    // bare "|". That also proves its columns hold empty text: a NULL would make the concatenation
    // NULL, and group_concat would leave the row out.
    QString rowTimes(const QString &table)
    {
        return scalar("SELECT group_concat(StartTime || '|' || EndTime, ';') FROM " + table).toString();
    }
    int rows(const QString &table) { return scalar("SELECT count(*) FROM " + table).toInt(); }

    // Declaration order matters from here on. The clock must exist before the ScopedClock that
    // refers to it, and both come before the objects that may ask for the time.
    yd::ManualClock clock{QDateTime(kMonday, QTime(10, 0))};
    yd::ScopedClock useClock{clock};
    FakeDevices devices;
    localrecordscheduleModelMng schedules;
    LocalRecOperatModel model;
    LocalRecShowModel show;
    YdLocalRecordFileInfosMng files;
    // Holds pointers to the four objects above, so it is declared after them: it is built last and
    // destroyed before they are.
    YdLocalRecordOperator op{&model, &show, &schedules, &files};
    QList<Status> statuses;
    QString root;
};

const TimeSegment kWorkHours{QTime(8, 0), QTime(18, 0)};
// An end of 23:59 counts as the end of the day: 23:59:59 still records. Other ends are exact to
// the second, so 18:00 covers 18:00:00 but not 18:00:01.
const TimeSegment kAllDay{QTime(0, 0), QTime(23, 59)};

TEST_F(RecordOperator, FileNamesCarryTheChannelTheTimeTheVendorAndTheChosenType)
{
    // Shares ID 12 with the local ch below but is a separate object. The names expected come from
    // ch, which is why "unused" appears in none of them.
    devices.addChannel(12, "unused", 0);
    ydChannelData ch;
    ch.row.ID = 12;
    const QDateTime start(QDate(2024, 3, 5), QTime(8, 9, 10));
    struct Case {
        QString name;
        int loginType;
        int fileType;
        bool lfFlag;
        QString expected; // after the root; empty: no file
    } cases[] = {
        {"Gate 1/2", 0, 0, false, "20240305/12_Gate 1_2_20240305080910.rf"},
        {"a/b:c", 6, 0, false, "20240305/12_a_b_c_20240305080910.rf"},
        {"x*y<z>|\"q\n?", 0, 1, false, "20240305/12_x_y_z___q___20240305080910.avi"},
        // A NUL would cut the name: every file of the day would be the same one.
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\x01\tc\x7f\r"), 0, 2, false,
         "20240305/12_a_b__c___20240305080910.mp4"},
        {"cam", 2, 2, false, "20240305/12_cam_20240305080910_dh.mp4"},
        {"cam", 1, 0, false, "20240305/12_cam_20240305080910_hik.rf"},
        {"cam", 0, 0, true, "20240305/12_cam_20240305080910.lf"},
        {"cam", 0, 3, false, ""},
        {"cam", 0, -1, false, ""},
    };
    // The inputs arrive by different routes: the name through the channel row, the file type
    // through the settings, the flag through the profile. Forbidden and control characters are
    // replaced one for one, not merged: in the third name the three characters > | " between z and
    // q become three underscores. Types 3 and -1 have no extension, so the result is empty.
    for (const Case &c : cases) {
        ch.row.Name = c.name;
        set(settings()->fileRecordType, c.fileType);
        setProfile(1, c.lfFlag);
        // The root is passed with a trailing slash here and without one further down. Both must
        // give a single slash before the day folder.
        const QString got = YdLocalRecordOperator::makeRecordFileName(&ch, c.loginType, start, root + "/");
        EXPECT_EQ(got, c.expected.isEmpty() ? QString() : root + "/" + c.expected) << c.name.toStdString();
    }
    // Back to the plain settings, because the check with a bare root below expects an .rf name. ch
    // still carries "cam" from the last case.
    setProfile(1, false);
    set(settings()->fileRecordType, 0);
    // The day folder is made on the first file of the day; no root, no name.
    EXPECT_TRUE(QFileInfo(root + "/20240305").isDir());
    EXPECT_EQ(YdLocalRecordOperator::makeRecordFileName(&ch, 0, start, QString()), QString());
    EXPECT_EQ(YdLocalRecordOperator::makeRecordFileName(&ch, 0, start, root),
              root + "/20240305/12_cam_20240305080910.rf");
    // A folder that cannot be made (a file in its place) gives no name.
    dir.write("blocked/20240305", "x");
    EXPECT_EQ(YdLocalRecordOperator::makeRecordFileName(&ch, 0, start, dir.file("blocked")), QString());
}

TEST_F(RecordOperator, TheScheduleDecidesWhichRunsRecord)
{
    // The cases at the edges fix the rule for a span: both ends belong to it, yet a span whose
    // start equals its end is empty, so 08:00 to 08:00 does not record even at 08:00.
    struct Case {
        const char *what;
        QList<TimeSegment> spans;
        int recordType;
        QTime time;
        bool records;
    } cases[] = {
        {"inside", {kWorkHours}, 0, QTime(10, 0), true},
        {"start is inclusive", {kWorkHours}, 0, QTime(8, 0), true},
        {"end is inclusive", {kWorkHours}, 0, QTime(18, 0), true},
        {"after the end", {kWorkHours}, 0, QTime(18, 0, 1), false},
        {"empty span", {{QTime(8, 0), QTime(8, 0)}}, 0, QTime(8, 0), false},
        {"23:59 covers the last minute", {kAllDay}, 0, QTime(23, 59, 59), true},
        {"alarm strategies never record here", {kAllDay}, 1, QTime(10, 0), false},
    };
    quint64 id = 1;
    for (const Case &c : cases) {
        // A new strategy and channel per case, and the channel is removed at the end of the loop,
        // so a session left open by one case cannot show up in the statuses of the next.
        const quint64 s = strategy(c.spans, 30, c.recordType);
        ydChannelData *ch = enrol(id, "c", 0, s);
        at(c.time.hour(), c.time.minute(), c.time.second());
        run();
        EXPECT_EQ(op.hasSession(ch), c.records) << c.what;
        // Session and file go together in these cases: a due channel gets both in a single run,
        // and one that is not due gets neither.
        EXPECT_EQ(!op.openFilePath(ch).isEmpty(), c.records) << c.what;
        const QList<Status> got = take();
        EXPECT_TRUE(got.contains(Status{id, c.records ? LocalRecStatus::Recording : LocalRecStatus::OutsideSchedule}))
            << c.what;
        op.removeChannel(ch);
        take();
        ++id;
    }
    // A channel bound to no strategy is never due.
    ydChannelData *none = enrol(99, "none", 0, 12345);
    run();
    EXPECT_FALSE(op.hasSession(none));
    // An unknown strategy ID is reported as outside the schedule, not passed over in silence. The
    // exact comparison works because the channels of the cases above have been removed.
    EXPECT_EQ(take(), (QList<Status>{{99, LocalRecStatus::OutsideSchedule}}));
}

TEST_F(RecordOperator, SundayIsDayZeroOfTheWeek)
{
    YdLocalRecordStrategy *s = schedules.addStrategy("sunday");
    // Only key 0 gets a span. QDate::dayOfWeek() numbers Sunday 7, so using that number directly
    // as the key would find nothing here.
    s->daySegments.insert(0, {kAllDay});
    schedules.saveStrategy(s);
    ydChannelData *ch = enrol(1, "c", 0, s->ID);
    const QDate sunday(2024, 3, 10);
    // Sunday comes first so that Monday's run meets an open session and has to end it, as well as
    // not starting a new one.
    for (QDate d : {sunday, kMonday}) {
        at(12, 0, 0, d);
        run();
        EXPECT_EQ(op.hasSession(ch), d == sunday) << d.toString().toStdString();
    }
}

TEST_F(RecordOperator, ARecordingFileHasItsSessionRowDayMarkAndHasRecordMark)
{
    // 600 minutes keeps the interval out of the way: a file begun at 10:00:05 would not be due to
    // switch until 20:00:05, after the schedule has ended. Stream type 0 is the one sent to the
    // device as "main stream".
    const quint64 s = strategy({kWorkHours}, 600, 0, 0);
    ydChannelData *ch = enrol(7, "Front door", 0, s);
    at(10, 0, 5);
    run();
    const QString path = root + "/20240311/7_Front door_20240311100005.rf";
    EXPECT_EQ(op.openFilePath(ch), path);
    // ASSERT, not EXPECT, since the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(devices.openJson.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(devices.openJson[0]).object(),
              (QJsonObject{{"channel", 7}, {"stream type", "main stream"}, {"auto connect", false}}));
    ASSERT_EQ(devices.startJson.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(devices.startJson[0]).object(),
              (QJsonObject{{"file name", path}, {"max single file size", 2048}}));
    EXPECT_TRUE(ch->row.HasRecord);
    EXPECT_EQ(devices.stored, QList<ydChannelData *>{ch});
    EXPECT_EQ(devices.marks, QStringList{"begin 20240311 7 41"});
    EXPECT_EQ(rows("TLocalRecordFileInfo_20240311"), 1);
    // The index row is inserted when the file opens, with both times blank. They are filled in
    // together when the file is closed.
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311"), "|");
    EXPECT_TRUE(op.isRecording());
    EXPECT_EQ(take(), (QList<Status>{{7, LocalRecStatus::Recording}}));

    // The next runs keep the file; leaving the schedule closes it with its times.
    at(12, 0);
    run();
    EXPECT_EQ(devices.startJson.size(), 1);
    at(18, 0, 1);
    run();
    EXPECT_FALSE(op.hasSession(ch));
    EXPECT_FALSE(op.isRecording());
    EXPECT_EQ(devices.closed, 1);
    EXPECT_EQ(devices.marks.last(), "end 7 41");
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311"), "20240311 10:00:05|20240311 18:00:01");
    EXPECT_EQ(take(), (QList<Status>{{7, LocalRecStatus::OutsideSchedule}}));
}

TEST_F(RecordOperator, FilesSwitchAfterTheIntervalAndAtMidnight)
{
    const quint64 s = strategy({kAllDay}, 5);
    ydChannelData *ch = enrol(3, "c", 0, s);
    at(10, 0, 5);
    run();
    const QString first = op.openFilePath(ch);
    // The interval counts from the start of the current file, not from round clock times. With 5
    // minutes, the file of 10:00:05 is kept at 10:05:04 and replaced at 10:05:05. The count then
    // restarts, so 10:09:00 is too early for another switch.
    struct Step {
        QTime time;
        QDate day;
        bool switches;
    } steps[] = {
        {QTime(10, 5, 4), kMonday, false},
        {QTime(10, 5, 5), kMonday, true},
        {QTime(10, 9, 0), kMonday, false},
    };
    QString current = first;
    for (const Step &st : steps) {
        clock.setWall(QDateTime(st.day, st.time));
        run();
        EXPECT_EQ(op.openFilePath(ch) != current, st.switches) << st.time.toString().toStdString();
        current = op.openFilePath(ch);
    }
    EXPECT_EQ(current, root + "/20240311/3_c_20240311100505.rf");
    EXPECT_EQ(devices.openSessions, 1) << "a switch keeps the session";

    // A later date switches at once, whatever the interval, into the new day's folder.
    const quint64 longer = strategy({kAllDay}, 600);
    setLocalRecordStrategy(ch, longer);
    at(0, 0, 10, kMonday.addDays(1));
    run();
    EXPECT_EQ(op.openFilePath(ch), root + "/20240312/3_c_20240312000010.rf");
    // A file that crosses midnight stays in the table of the day it began, and its end carries the
    // next day's date. The file that replaces it gets its row in the new day's table.
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311"),
              "20240311 10:00:05|20240311 10:05:05;20240311 10:05:05|20240312 00:00:10");
    EXPECT_EQ(rows("TLocalRecordFileInfo_20240312"), 1);
}

TEST_F(RecordOperator, ASwitchWhoseStopIsRefusedKeepsTheFileAndRetries)
{
    ydChannelData *ch = enrol(3, "c", 0, strategy({kAllDay}, 5));
    at(10, 0);
    run();
    const QString first = op.openFilePath(ch);
    // At 10:06 the switch is due, but the refused stop leaves the old file open, and no new one is
    // started beside it.
    devices.stopResult = -3;
    at(10, 6);
    run();
    EXPECT_EQ(op.openFilePath(ch), first);
    devices.stopResult = 0;
    at(10, 7);
    run();
    // The new name carries the time of the retry that worked, 10:07:00, not 10:05:00 when the
    // switch first fell due.
    EXPECT_EQ(op.openFilePath(ch), root + "/20240311/3_c_20240311100700.rf");
}

TEST_F(RecordOperator, DeviceAndChannelStatesGiveTheirStatusAndNoFile)
{
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas cannot capture anything. The device state and
        // the fakes are handed in instead.
        void (*setup)(LocalRecordDeviceState &, FakeDevices &);
        // An empty list means the run reports nothing at all for that channel.
        QList<int> codes; // of one run
        bool session;
    } cases[] = {
        {"relay mode", [](LocalRecordDeviceState &d, FakeDevices &) { d.relayMode = true; },
         {LocalRecStatus::RelayMode}, false},
        {"product group", [](LocalRecordDeviceState &d, FakeDevices &) { d.productGroup = true; },
         {LocalRecStatus::ProductGroup}, false},
        {"channel offline", [](LocalRecordDeviceState &d, FakeDevices &) { d.channelState = 0; },
         {LocalRecStatus::Offline}, false},
        {"no device object", [](LocalRecordDeviceState &d, FakeDevices &) { d.hasObject = false; }, {}, false},
        {"channels offline on the device", [](LocalRecordDeviceState &d, FakeDevices &) { d.videoState = 2; }, {},
         false},
        {"no device record", [](LocalRecordDeviceState &d, FakeDevices &) { d.found = false; }, {}, false},
        {"session refused", [](LocalRecordDeviceState &, FakeDevices &f) { f.refuseSessions = true; },
         {LocalRecStatus::SessionRefused}, false},
        {"start refused: told, retried", [](LocalRecordDeviceState &, FakeDevices &f) { f.startResult = -7; },
         {LocalRecStatus::NoFileName}, true},
    };
    const quint64 s = strategy({kAllDay});
    int device = 0;
    quint64 id = 1;
    for (const Case &c : cases) {
        // Each case uses its own device number because the changes made by setup stay on that
        // device. The two switches on the fakes themselves are shared, so they are reset at the
        // end of the loop.
        ydChannelData *ch = enrol(id, "c", device, s);
        c.setup(devices.device(device), devices);
        run();
        QList<int> codes;
        for (const Status &st : take())
            codes.append(st.code);
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(op.hasSession(ch), c.session) << c.what;
        EXPECT_TRUE(op.openFilePath(ch).isEmpty()) << c.what;
        op.removeChannel(ch);
        take();
        devices.refuseSessions = false;
        devices.startResult = 0;
        ++device;
        ++id;
    }
    // A refused start is tried again on the same session at the next run.
    ydChannelData *ch = enrol(50, "c", device, s);
    devices.startResult = -7;
    run();
    devices.startResult = 0;
    run();
    EXPECT_FALSE(op.openFilePath(ch).isEmpty());
    // The total covers the whole test, so it also shows that the relay, group, offline and
    // missing-device cases asked for no session, and that the retry did not open a second one.
    EXPECT_EQ(devices.openJson.size(), 1 + 1 + 1) << "the refused session, the refused start and this one";
}

TEST_F(RecordOperator, NoFileNameGivesStatusSixOnEveryRun)
{
    ydChannelData *ch = enrol(4, "c", 0, strategy({kAllDay}));
    set(settings()->fileRecordType, 3);
    // File type 3 yields no name, so each run reports it afresh; the repeated status is not
    // suppressed. The session stays open meanwhile, ready for a run that does get a name.
    run();
    run();
    EXPECT_EQ(take(), (QList<Status>{{4, LocalRecStatus::NoFileName}, {4, LocalRecStatus::NoFileName}}));
    EXPECT_TRUE(op.hasSession(ch));
    set(settings()->fileRecordType, 0);
}

TEST_F(RecordOperator, ALogoutStopsOnlyThatDevicesFiles)
{
    const quint64 s = strategy({kAllDay});
    ydChannelData *a = enrol(1, "a", 0, s);
    ydChannelData *b = enrol(2, "b", 1, s);
    run();
    take();
    // Channel a is on device 0 and b on device 1, so only a may lose its session and report a
    // status.
    op.deviceLoggedOut(devices.device(0).device);
    EXPECT_FALSE(op.hasSession(a));
    EXPECT_TRUE(op.hasSession(b));
    EXPECT_EQ(take(), (QList<Status>{{1, LocalRecStatus::Offline}}));
    // Start and end are equal because the clock has not moved. The count is 1 because b's row is
    // still open and reads "|".
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311").count("20240311 10:00:00|20240311 10:00:00"), 1);
}

TEST_F(RecordOperator, APathChangeStopsRecordingAndClearsTheStartFlags)
{
    const quint64 s = strategy({kAllDay});
    ydChannelData *a = enrol(1, "a", 0, s);
    ydChannelData *b = enrol(2, "b", 0, s);
    run();
    take();
    // A third channel was started but could not record (offline).
    ydChannelData *c = enrol(3, "c", 1, s);
    devices.device(1).channelState = 0;
    run();
    take();
    // The channel is back online before the path changes, so the change itself can start it
    // without another run().
    devices.device(1).channelState = 2;

    // The started channels fall into two groups here. Those with an open file are stopped and lose
    // their start flag, so they do not resume on the new path. Channel c had no file open, so it
    // keeps the flag and begins there.
    op.onDiskPathChange(dir.file("other"));
    for (ydChannelData *ch : {a, b})
        EXPECT_FALSE(localRecordMarksOf(ch).isStart);
    EXPECT_TRUE(localRecordMarksOf(c).isStart);
    // The started channel that was not recording begins on the new path at once.
    EXPECT_TRUE(op.openFilePath(c).startsWith(dir.file("other") + "/20240311/"));
    EXPECT_FALSE(op.hasSession(a));
    const QList<Status> got = take();
    EXPECT_TRUE(got.contains(Status{1, LocalRecStatus::Stopped}));
    EXPECT_TRUE(got.contains(Status{2, LocalRecStatus::Stopped}));
    EXPECT_TRUE(got.contains(Status{3, LocalRecStatus::Recording}));
    // The batched times were written by the path change.
    EXPECT_EQ(files.pendingCount(), 0);
    // Counts the ends written for a and b. The row of c lies in the same table but is open, so it
    // does not match.
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311").count("|20240311 10:00:00"), 2);
    EXPECT_TRUE(devices.toasts.isEmpty());

    // No path at all: status 5 and the toast of the full disk.
    op.onDiskPathChange(QString());
    // Lets queued events be delivered before the toasts are checked.
    QCoreApplication::processEvents();
    // Only c was still recording, so it alone reports, and its start flag is cleared as well.
    EXPECT_EQ(take(), (QList<Status>{{3, LocalRecStatus::NoPath}}));
    EXPECT_FALSE(localRecordMarksOf(devices.findChannel(3)).isStart);
    EXPECT_EQ(devices.toasts, QStringList{"t1019"});
}

TEST_F(RecordOperator, FramesArrivingAgainReportRecordingOnlyWithAnOpenFile)
{
    ydChannelData *ch = enrol(5, "c", 0, strategy({kAllDay}));
    // Not started, so the run opens no file for it. The same message that makes ch report must
    // then give nothing.
    ydChannelData *idle = enrol(6, "d", 0, strategy({kAllDay}), false);
    run();
    take();
    // The text must match exactly, in its odd spelling and in case: a capital N is enough for it
    // to be ignored. An object without a status, or text that is not JSON, is ignored too.
    struct Case {
        ydChannelData *channel;
        const char *text;
        QList<Status> expected;
    } cases[] = {
        {ch, R"({"status":"network frame arrieved"})", {{5, LocalRecStatus::Recording}}},
        {ch, R"({"status":"network disconnected"})", {}},
        {ch, R"({"status":"Network frame arrieved"})", {}},
        {idle, R"({"status":"network frame arrieved"})", {}},
        {ch, "{}", {}},
        {ch, "not json", {}},
    };
    for (const Case &c : cases) {
        QDevDataEvent event(DevEventType::PreviewStatus, c.text, c.channel);
        // sendEvent() delivers before it returns, so take() can be read straight after it.
        QCoreApplication::sendEvent(&op, &event);
        EXPECT_EQ(take(), c.expected) << c.text;
    }
}

TEST_F(RecordOperator, AStopTheDeviceRefusesStillReportsAndLeavesTheRowOpen)
{
    ydChannelData *ch = enrol(8, "c", 0, strategy({kAllDay}));
    run();
    take();
    // Unlike a switch, which keeps the file when the device refuses, a direct stop goes through:
    // the status is sent and the session closed. Only the times are missing, so the row stays "|".
    devices.stopResult = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(model.recordLock());
        op.stopRecordFile(ch, LocalRecStatus::Stopped, false, false);
    }
    EXPECT_EQ(take(), (QList<Status>{{8, LocalRecStatus::Stopped}}));
    EXPECT_EQ(devices.closed, 1);
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311"), "|");
}

TEST_F(RecordOperator, AStopWithoutTimesFromTheDeviceUsesTheFilesOwnStartAndStop)
{
    ydChannelData *ch = enrol(8, "c", 0, strategy({kAllDay}));
    at(9, 0);
    run();
    // With no times from the device, the row is filled from the clock as it stood when the file
    // was opened, 09:00, and when it was stopped, 09:20.
    devices.stopWithoutTimes = true;
    at(9, 20);
    {
        std::lock_guard<std::recursive_mutex> lock(model.recordLock());
        op.stopRecordFile(ch, LocalRecStatus::Stopped, true, false);
    }
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311"), "20240311 09:00:00|20240311 09:20:00");
}

TEST_F(RecordOperator, VendorFilesTakeTheirEndFromTheFileLength)
{
    // Set before the run, because the login type decides the _dh suffix of the name when the file
    // is opened.
    devices.device(0).loginType = 2;
    ydChannelData *ch = enrol(9, "c", 0, strategy({kAllDay}));
    at(9, 0);
    run();
    const QString path = op.openFilePath(ch);
    EXPECT_TRUE(path.endsWith("_dh.rf"));
    // The end value is added to the file's start as seconds, whatever its key says: 09:00:00 plus
    // 90 gives 09:01:30. The begin value of 5 is not subtracted, and the stop at 09:30 does not
    // count.
    devices.infoByPath.insert(path, R"({"begin time millisecond": 5, "end time millisecond": 90})");
    at(9, 30);
    {
        std::lock_guard<std::recursive_mutex> lock(model.recordLock());
        op.stopRecordFile(ch, LocalRecStatus::Stopped, true, false);
    }
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311"), "20240311 09:00:00|20240311 09:01:30");

    struct Case {
        // The end must be a non-negative JSON number inside an object. A number written as a
        // string, an array, broken JSON and a negative value are all refused.
        QByteArray info;
        bool ok;
    } cases[] = {{R"({"end time millisecond": 60})", true},
                 {R"({"end time millisecond": "60"})", false},
                 {"[60]", false},
                 {"{", false},
                 {R"({"end time millisecond": -5})", false}};
    for (const Case &c : cases) {
        devices.infoByPath.insert("x", c.info);
        QDateTime end;
        EXPECT_EQ(YdLocalRecordOperator::vendorFileEndTime(2, "x", clock.now(), &end), c.ok) << c.info.data();
    }
    EXPECT_FALSE(YdLocalRecordOperator::vendorFileEndTime(2, "missing", clock.now(), nullptr));
}

TEST_F(RecordOperator, AddingAChannelReportsItOnceAndRemovingItStopsItsFile)
{
    ydChannelData *c = devices.addChannel(21, "c", 0);
    QList<ydChannelData *> inserted;
    QObject::connect(&op, &YdLocalRecordOperator::InsertChannelInfo, [&](ydChannelData *x) { inserted << x; });
    // The test makes these two connections itself: the row counts of model and show below depend
    // on them.
    QObject::connect(&op, &YdLocalRecordOperator::localRecordStatusChanegeReq, &model,
                     &LocalRecOperatModel::localRecordStatusChanegeRes);
    QObject::connect(&op, &YdLocalRecordOperator::InsertChannelInfo, &show, &LocalRecShowModel::InsertRecChnInfo);
    op.addChannel(c, LocalRecStatus::Enrolled);
    op.addChannel(c, LocalRecStatus::Enrolled);
    EXPECT_EQ(take(), (QList<Status>{{21, LocalRecStatus::Enrolled}}));
    // The second add sends InsertChannelInfo again but no second status. The show model must
    // therefore cope with a repeated channel, and it still has one row.
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(show.rowCount(), 1);

    setLocalRecordMarks(c, LocalRecordMarks{strategy({kAllDay}), 2, true});
    model.setRecordRootPath(root);
    run();
    EXPECT_TRUE(op.hasSession(c));
    take();
    op.removeChannel(c);
    EXPECT_FALSE(op.hasSession(c));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(show.rowCount(), 0);
    EXPECT_TRUE(take().isEmpty()) << "removal stops quietly";
    // Quiet removal still closes the file properly: its row gets both times, equal here because
    // the clock stood still.
    EXPECT_EQ(rowTimes("TLocalRecordFileInfo_20240311"), "20240311 10:00:00|20240311 10:00:00");
}

} // namespace operator_test
