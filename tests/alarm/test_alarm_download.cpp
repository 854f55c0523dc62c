// The alarm-period download: batches of four searches and the 5 s pause, the
// overlap test with touching bounds, index and union flag of one result, the
// download statuses, removal of a channel mid-download, and the mends: no
// period start no task, a download that does not start ends its task, quiet
// tasks end on the injected clock, and a failed download writes no index row.
#include "alarmdownloadrec.h"
#include "date_text.h"

#include "alarm_modelitem.h"
#include "devevents.h"
#include "test_support.h"
#include "alarm_case_clock.h"
#include "yd_clock.h"
#include "ydchanneldata.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One recorded hook call. user is the token the recorder passed with its request; sending it back
// through answer() is how a reply finds its task. Stop calls leave json empty and user null.
struct DlCall {
    QString what;
    quint64 channel;
    QByteArray json;
    void *user;
};

class AlarmDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock goes in before the recorder is made, so that the recorder reads manual time
        // from its first call.
        yd::Clock::install(&clock);
        for (int i = 0; i < 8; ++i) {
            auto c = std::make_unique<ydChannelData>();
            // Channel i gets the id 100 + i, so the tests add by index and look up calls by id:
            // add(5, ...) shows up as channel 105.
            c->row.ID = quint64(100 + i);
            c->row.NO = i;
            channels.push_back(std::move(c));
        }
        rec = std::make_unique<alarmDownloadRec>();
        AlarmDownloadHooks &h = rec->hooks();
        // The flags are read at call time, so a test can close or open a path between two tasks.
        h.hasDeviceObject = [this](ydChannelData *) { return deviceObject; };
        h.loggedIn = [this](ydChannelData *) { return loggedIn; };
        // Channel 1 is the one with these options; the others show how a request looks without
        // them.
        h.httpApi = [](ydChannelData *c) { return c->channelIndex() == 1; };
        h.newRecordDetail = [](ydChannelData *c) { return c->channelIndex() == 1; };
        h.searchRecordByDay = [this](ydChannelData *c, const QByteArray &json, QObject *, void *user) -> void * {
            calls.push_back({"search", c->id(), json, user});
            // The handle is a made-up value that is never dereferenced. It differs by channel and
            // can be recognised later in the download request, while null means that the search
            // did not start.
            return searchOpens ? reinterpret_cast<void *>(0x1000 + c->id()) : nullptr;
        };
        h.stopRecordSearch = [this](ydChannelData *c, void *) { calls.push_back({"stop search", c->id(), {}, nullptr}); };
        h.downloadByTime = [this](ydChannelData *c, const QByteArray &json, QObject *, void *user) -> void * {
            calls.push_back({"download", c->id(), json, user});
            // Null here means the device refused the download, and the recorder then has to end
            // the task.
            return downloadOpens ? reinterpret_cast<void *>(0x2000 + c->id()) : nullptr;
        };
        h.stopDownload = [this](ydChannelData *c, void *) { calls.push_back({"stop download", c->id(), {}, nullptr}); };
        // The name is built from the time the recorder passes in, so it reveals which time that
        // was: 14:05:00 on channel 103 gives /dl/103-140500.mp4.
        h.recordFilePath = [](const QDateTime &t, ydChannelData *c) {
            return QStringLiteral("/dl/%1-%2.mp4").arg(c->id()).arg(formatDateTime(t, "hhmmss"));
        };
        h.maxRecordFileSizeMb = [] { return 512; };
        h.recordDownloaded = [this](ydChannelData *c, const QString &path, const QDateTime &start, qint64 seconds,
                                    int kind) {
            // An index row is flattened to one text, so a test can compare id, path, start,
            // seconds and kind in one go.
            indexed << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(c->id())
                           .arg(path)
                           .arg(formatDateTime(start, "yyyyMMdd hh:mm:ss"))
                           .arg(seconds)
                           .arg(kind);
        };
        // The length of 70 differs from the usual 60-second period, which shows that the index row
        // takes the length of the file and not that of the period.
        h.fileSeconds = [](ydChannelData *, const QString &) { return qint64(70); };
    }
    void TearDown() override
    {
        // The recorder has to go first. Left to member destruction it would outlive calls, which
        // is declared after it, and a stop hook run while it is torn down would write into a dead
        // vector. It also goes while its clock is still installed.
        rec.reset();
        yd::Clock::install(nullptr);
    }

    QDateTime at(int h, int m, int s = 0) const { return QDateTime(QDate(2026, 5, 6), QTime(h, m, s)); }
    bool add(int channel, const QDateTime &begin, const QDateTime &end, alarm_modelitem *row = nullptr)
    {
        // The result tells whether the task was accepted, not whether its search is running.
        return rec->addTask(channels[size_t(channel)].get(), begin, end, row);
    }
    // The device layer's answer to a request.
    void answer(int kind, void *user, const QByteArray &json)
    {
        // sendEvent runs the handler before it returns, so a test can check the outcome on the
        // next line. In these tests kind 1004 carries search rows and kind 1010 download reports.
        QDevDataEvent e(kind, json.isEmpty() ? "" : json.constData(), user);
        QCoreApplication::sendEvent(rec.get(), &e);
    }
    void *userOf(const char *what, quint64 channel) const
    {
        // The search runs from the newest call back, because a channel may have made requests for
        // earlier tasks whose tokens are no longer valid.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what && it->channel == channel)
                return it->user;
        return nullptr;
    }
    QByteArray result(const char *time, int index, int unionFlag) const
    {
        // The time field holds begin and end in one text, joined by " - ".
        return QJsonDocument(QJsonObject{{"time", time}, {"index", index}, {"union flag", unionFlag}})
            .toJson(QJsonDocument::Compact);
    }
    int count(const char *what) const
    {
        int n = 0;
        for (const DlCall &c : calls)
            n += c.what == what;
        return n;
    }
    // A repeating timer's tick.
    void tick(QTimer &t) { QMetaObject::invokeMethod(&t, "timeout", Qt::DirectConnection); }
    // A single-shot timer's end.
    void fire(QTimer &t)
    {
        // A real single-shot timer stops before it emits timeout. Emitting by hand does not do
        // that, so without this stop the timer would still count as active in the handler.
        t.stop();
        QMetaObject::invokeMethod(&t, "timeout", Qt::DirectConnection);
    }
    // Runs one task through a search that finds the given result.
    void toDownload(int channel, const QByteArray &found)
    {
        // The token is fetched first, and the search must already have started, otherwise it is
        // null. The found row is followed by an empty object, which ends the search and lets the
        // download begin.
        void *user = userOf("search", channels[size_t(channel)]->id());
        answer(1004, user, found);
        answer(1004, user, "{}");
    }

    yd::ManualClock &clock = yd::test::alarmCaseClock();
    std::vector<std::unique_ptr<ydChannelData>> channels;
    std::unique_ptr<alarmDownloadRec> rec;
    std::vector<DlCall> calls;
    QStringList indexed;
    bool deviceObject = true, loggedIn = true, searchOpens = true, downloadOpens = true;
};

TEST_F(AlarmDownload, SearchesRunFourAtATimeAfterThePauseOfTheBatchBefore)
{
    // Six tasks need three rounds: the first alone, then four, then the last one.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(add(i, at(14, 0), at(14, 1)));
    EXPECT_EQ(count("search"), 1) << "the first task starts at once";
    EXPECT_TRUE(rec->batchTimer().isActive());
    // Task 1 finds nothing: it goes, and the pause timer holds the next batch.
    answer(1004, userOf("search", 100), "{}");
    // The finished task has left the queue, yet the next search waits for the pause timer, even
    // though nothing is running.
    EXPECT_EQ(rec->queuedTasks(), 5);
    EXPECT_EQ(rec->batchTimer().interval(), 5000);
    fire(rec->batchTimer());
    EXPECT_EQ(count("search"), 5);
    EXPECT_EQ(rec->runningSearches(), 4);
    // All four searches of the batch end here, and still the sixth task waits until the pause is
    // over.
    for (int i = 1; i <= 4; ++i)
        answer(1004, userOf("search", quint64(100 + i)), "{}");
    EXPECT_EQ(count("search"), 5);
    fire(rec->batchTimer());
    EXPECT_EQ(count("search"), 6);
    // Tasks run in the order they were added, so channel 105 comes last.
    EXPECT_EQ(calls.back().channel, 105u);
}

TEST_F(AlarmDownload, RequestsCarryThePeriodAndTheDeviceOptions)
{
    ASSERT_TRUE(add(1, at(9, 5, 7), at(9, 6)));
    ASSERT_EQ(calls.size(), 1u);
    // The whole text is compared, so key order, number format and the closing newline count as
    // well. A change in how the request is built shows up here.
    EXPECT_EQ(calls[0].json,
              "{\"begin time\":\"2026-05-06 09:05:07\",\"channel\":1,\"detail info\":true,\"end time\":\"2026-05-06 "
              "09:06:00\",\"fusion type\":1,\"record type\":4294967295,\"record type arr\":[\"all\"],\"record type "
              "ex\":[4294967295],\"stream type\":\"main stream\"}\n");
    // The found recording starts at 09:00:00, earlier than the period, so the checks below can
    // tell the two times apart.
    toDownload(1, result("2026-05-06 09:00:00 - 2026-05-06 09:30:00", 7, 2));
    ASSERT_EQ(calls.back().what, "download");
    const QJsonObject d = QJsonDocument::fromJson(calls.back().json).object();
    // The file is named after the start of the requested period, 09:05:07, and not after the start
    // of the found recording.
    EXPECT_EQ(d.value("file name").toString(), "/dl/101-090507.mp4");
    EXPECT_EQ(d.value("index").toInt(), 7);
    EXPECT_EQ(d.value("union flag").toInt(), 2);
    // The download request refers to its search by the handle that searchRecordByDay returned,
    // here 0x1000 + 101.
    EXPECT_EQ(d.value("sessionid").toVariant().toLongLong(), 0x1000 + 101);
    EXPECT_EQ(d.value("max single file size").toInt(), 512);
    EXPECT_EQ(d.value("New type").toArray(), QJsonArray{-1});
    EXPECT_TRUE(calls.back().json.contains("\n    \"")) << "indented";
    // The task is ended so that the queue is empty; the next task added then starts its search at
    // once, without the batch timer being fired.
    answer(1010, calls.back().user, "{\"status\":\"download ok\"}");

    // A device reached otherwise: no fusion type, no details.
    add(0, at(9, 5), at(9, 6));
    ASSERT_EQ(calls.back().what, "search");
    EXPECT_FALSE(calls.back().json.contains("fusion type"));
    EXPECT_FALSE(calls.back().json.contains("detail info"));
}

TEST_F(AlarmDownload, OverlapCountsTouchingBoundsAndIndexAndUnionFlagComeFromOneResult)
{
    struct Case {
        const char *name;
        std::vector<QByteArray> results;
        bool downloads;
        int index, unionFlag;
    };
    // The period asked for is 14:05:00 to 14:06:00. A recording that ends at 14:05:00 or starts at
    // 14:06:00 still counts, while one that ends at 14:04:59 does not. With several results the
    // first overlapping one wins: index 2 with union flag 1 is taken, and the later index 9 does
    // not replace it or lend it its flag. A time text with a single moment in it is passed over.
    const Case cases[] = {
        {"touching end", {result("2026-05-06 14:00:00 - 2026-05-06 14:05:00", 3, 1)}, true, 3, 1},
        {"touching start", {result("2026-05-06 14:06:00 - 2026-05-06 14:09:00", 4, 0)}, true, 4, 0},
        {"before", {result("2026-05-06 13:00:00 - 2026-05-06 14:04:59", 5, 0)}, false, 0, 0},
        {"second overlaps",
         {result("2026-05-06 10:00:00 - 2026-05-06 10:05:00", 1, 3),
          result("2026-05-06 14:04:00 - 2026-05-06 14:10:00", 2, 1),
          result("2026-05-06 14:05:30 - 2026-05-06 14:20:00", 9, 3)},
         true, 2, 1},
        {"short time text", {"{\"time\":\"2026-05-06 14:05:00\",\"index\":1}"}, false, 0, 0},
    };
    for (const Case &c : cases) {
        // Clearing the calls makes the counts and the token look-up below refer to this case
        // alone.
        calls.clear();
        ASSERT_TRUE(add(2, at(14, 5), at(14, 6)));
        void *user = userOf("search", 102);
        for (const QByteArray &r : c.results)
            answer(1004, user, r);
        answer(1004, user, "{}");
        EXPECT_EQ(count("download"), c.downloads ? 1 : 0) << c.name;
        if (c.downloads) {
            const QJsonObject d = QJsonDocument::fromJson(calls.back().json).object();
            EXPECT_EQ(d.value("index").toInt(), c.index) << c.name;
            EXPECT_EQ(d.value("union flag").toInt(), c.unionFlag) << c.name;
            // The download is ended here, so that the case leaves an empty queue to the next one.
            answer(1010, calls.back().user, "{\"status\":\"download ok\"}");
        }
        EXPECT_EQ(rec->queuedTasks(), 0) << c.name;
    }
}

TEST_F(AlarmDownload, EveryFoundRowsRecordCopyIsReleasedOnce)
{
    // The download goes by time: the copy the device layer keeps for every
    // row it reports goes back, whatever becomes of the row or its task.
    std::vector<quint64> released;
    // The hook receives the number that the row carries under "rsp".
    rec->hooks().releaseRecordCopy = [&](quint64 n) { released.push_back(n); };
    auto row = [](const char *time, qint64 rsp) {
        return QJsonDocument(QJsonObject{{"time", time}, {"index", 1}, {"union flag", 1}, {"rsp", rsp}})
            .toJson(QJsonDocument::Compact);
    };
    struct Case {
        const char *name;
        std::vector<QByteArray> rows;
        bool endFirst; // the search ends (and its task goes) before the rows come
        std::vector<quint64> expected;
    };
    // Copies are released in the order the rows came, whether or not a row overlaps 14:05 to
    // 14:06. A number of 0 or a missing one names no copy, so nothing is released.
    const Case cases[] = {
        {"overlapping and not",
         {row("2026-05-06 14:04:00 - 2026-05-06 14:10:00", 71), row("2026-05-06 10:00:00 - 2026-05-06 10:01:00", 72)},
         false,
         {71, 72}},
        {"rows after the first overlapping one",
         {row("2026-05-06 14:04:00 - 2026-05-06 14:10:00", 81), row("2026-05-06 14:05:00 - 2026-05-06 14:07:00", 82)},
         false,
         {81, 82}},
        {"a short time text", {"{\"time\":\"2026-05-06 14:05:00\",\"rsp\":91}"}, false, {91}},
        {"no copy named", {row("2026-05-06 14:04:00 - 2026-05-06 14:10:00", 0), "{\"status\":\"no authority\"}"}, false, {}},
        {"late rows of a task gone", {row("2026-05-06 14:04:00 - 2026-05-06 14:10:00", 101)}, true, {101}},
    };
    for (const Case &c : cases) {
        calls.clear();
        released.clear();
        ASSERT_TRUE(add(2, at(14, 5), at(14, 6))) << c.name;
        void *user = userOf("search", 102);
        // In this case the task is already gone when its row arrives with the old token. The row
        // can no longer start a download, but its copy must still be given back or it would be
        // kept for good.
        if (c.endFirst)
            answer(1004, user, "{}");
        for (const QByteArray &r : c.rows)
            answer(1004, user, r);
        if (!c.endFirst)
            answer(1004, user, "{}");
        EXPECT_EQ(released, c.expected) << c.name;
        // Only the cases with an overlapping row in a live search have a download to finish.
        if (count("download") > 0)
            answer(1010, calls.back().user, "{\"status\":\"download ok\"}");
        EXPECT_EQ(rec->queuedTasks(), 0) << c.name;
    }
}

// A closed transfer is whole only when its progress reached 100: a
// position past 100 is the SDK's mark of a broken transfer, not progress.
TEST_F(AlarmDownload, AClosedTransferIsWholeOnlyAfterItsProgressReachedAHundred)
{
    struct Report {
        const char *status;
        int percent;
    };
    struct Case {
        const char *name;
        std::vector<Report> reports;
        bool success;
    };
    // A closing report with percent 0 does not undo the 100 reached before it. A 200 does not
    // count as having reached 100, and neither does a 50 followed by a closing report of 50.
    const Case cases[] = {
        {"progress to the end, then closed", {{"download percent", 100}, {"download close", 100}}, true},
        {"progress to the end, closed without a figure", {{"download percent", 100}, {"file net end", 0}}, true},
        {"a network error, then closed", {{"net error", 200}, {"download close", 200}}, false},
        {"halfway, a network error, then closed", {{"download percent", 50}, {"net error", 200}, {"file net end", 50}}, false},
    };
    for (const Case &c : cases) {
        calls.clear();
        indexed.clear();
        QSignalSpy done(rec.get(), &alarmDownloadRec::downloadFileSig);
        ASSERT_TRUE(add(3, at(14, 5), at(14, 6)));
        toDownload(3, result("2026-05-06 14:00:00 - 2026-05-06 15:00:00", 1, 0));
        ASSERT_EQ(count("download"), 1) << c.name;
        for (const Report &r : c.reports)
            answer(1010, calls.back().user,
                   QJsonDocument(QJsonObject{{"status", r.status}, {"percent", r.percent}}).toJson());
        // However many reports a transfer sends, its end is signalled once.
        ASSERT_EQ(done.count(), 1) << c.name;
        // The second argument of the signal is the success flag.
        EXPECT_EQ(done.at(0).at(1).toBool(), c.success) << c.name;
        EXPECT_EQ(indexed.size(), c.success ? 1 : 0) << c.name;
        EXPECT_EQ(rec->queuedTasks(), 0) << c.name;
    }
}

TEST_F(AlarmDownload, StatusesEndTheDownloadAndOnlyASuccessIsIndexed)
{
    struct Case {
        const char *status;
        int percent;
        int ended; // -1 still running, 0 failure, 1 success
    };
    // A closed transfer short of 100 % is a link that dropped midway.
    const Case cases[] = {{"download percent", 40, -1}, {"", 40, -1},           {"Download OK", 40, -1},
                          {"download close", 100, 1},   {"download close", 40, 0}, {"file net end", 100, 1},
                          {"file net end", 40, 0},      {"download ok", 40, 1},   {"no file", 40, 0},
                          {"hdd format", 40, 0},        {"unknown error", 40, 0}, {"no authority", 40, 0}};
    // Fetched after midnight, the period still belongs to its own day and
    // time: the file holds the device's recording of it.
    clock.setWall(QDateTime(QDate(2026, 5, 7), QTime(0, 0, 30)));
    for (const Case &c : cases) {
        calls.clear();
        indexed.clear();
        AlarmCacheEntry e;
        // This kind comes back as the last figure of the index row, which ties the row to the
        // alarm it was fetched for.
        e.kind = 4;
        e.time = at(14, 6);
        // The row is a local of this loop, so the task must not outlive it. Both branches below
        // see to that, one by removing the channel and the other by letting the task end.
        alarm_modelitem row(nullptr, e, nullptr);
        QSignalSpy done(rec.get(), &alarmDownloadRec::downloadFileSig);
        ASSERT_TRUE(add(3, at(14, 5), at(14, 6), &row));
        toDownload(3, result("2026-05-06 14:00:00 - 2026-05-06 15:00:00", 1, 0));
        ASSERT_EQ(count("download"), 1) << c.status;
        answer(1010, calls.back().user, QJsonDocument(QJsonObject{{"status", c.status}, {"percent", c.percent}}).toJson());
        if (c.ended < 0) {
            EXPECT_EQ(done.count(), 0) << c.status;
            EXPECT_EQ(rec->runningDownloads(), 1) << c.status;
            // Removing the channel in the middle of a download has to close both device handles,
            // that of the transfer and that of the search it came from.
            rec->removeChannel(channels[3].get());
            EXPECT_EQ(count("stop download"), 1) << c.status;
            EXPECT_EQ(count("stop search"), 1) << c.status;
            EXPECT_TRUE(indexed.isEmpty()) << "an interrupted download is not indexed";
            continue;
        }
        ASSERT_EQ(done.count(), 1) << c.status;
        EXPECT_EQ(done.at(0).at(1).toBool(), c.ended == 1);
        // The alarm row is marked as having a recording on success alone; a failed fetch leaves it
        // unlinked.
        EXPECT_EQ(row.recordLinked, c.ended == 1) << c.status;
        // The date is 6 May although the clock already shows 7 May, 70 comes from fileSeconds and
        // 4 from the alarm row.
        EXPECT_EQ(indexed, c.ended == 1 ? QStringList{"103 /dl/103-140500.mp4 20260506 14:05:00 70 4"} : QStringList()) << c.status;
        EXPECT_EQ(count("stop download"), 1);
        EXPECT_EQ(rec->queuedTasks(), 0);
        // A late report of the removed task changes nothing.
        answer(1010, calls.back().user, "{\"status\":\"download ok\"}");
        EXPECT_EQ(done.count(), 1);
    }
}

TEST_F(AlarmDownload, APeriodWithoutStartOrADownloadThatDoesNotStartQueuesNothing)
{
    // Refused are a missing start, a missing end, an end before the start and a null channel. None
    // of them may reach the device, so no call is recorded.
    EXPECT_FALSE(add(0, QDateTime(), at(14, 0)));
    EXPECT_FALSE(add(0, at(14, 0), QDateTime()));
    EXPECT_FALSE(add(0, at(14, 1), at(14, 0)));
    EXPECT_FALSE(rec->addTask(nullptr, at(14, 0), at(14, 1), nullptr));
    EXPECT_EQ(rec->queuedTasks(), 0);
    EXPECT_TRUE(calls.empty());

    // A search that does not start: the task goes and the next is tried.
    searchOpens = false;
    // The task is accepted and addTask returns true, but since the search gives no handle the task
    // is gone again by the time the call returns.
    ASSERT_TRUE(add(0, at(14, 0), at(14, 1)));
    EXPECT_EQ(rec->queuedTasks(), 0);
    searchOpens = true;

    // Download refused: logged out, no device object, or no handle. The
    // task ends, nothing is indexed and the queue moves on.
    struct Case {
        bool loggedIn, opens;
    };
    // The first case fails because the channel is logged out although a download would open, the
    // second because no handle comes back although it is logged in.
    for (const Case &c : {Case{false, true}, Case{true, false}}) {
        loggedIn = c.loggedIn;
        downloadOpens = c.opens;
        ASSERT_TRUE(add(4, at(14, 0), at(14, 1)));
        toDownload(4, result("2026-05-06 14:00:00 - 2026-05-06 15:00:00", 1, 0));
        EXPECT_EQ(rec->queuedTasks(), 0);
        EXPECT_EQ(rec->runningSearches(), 0);
        EXPECT_TRUE(indexed.isEmpty());
    }
}

TEST_F(AlarmDownload, QuietTasksEndOnTheInjectedClock)
{
    // Task 5 starts at once and task 6 waits behind it, so ending the first one can be seen to
    // free the queue.
    ASSERT_TRUE(add(5, at(14, 0), at(14, 1)));
    ASSERT_TRUE(add(6, at(14, 0), at(14, 1)));
    fire(rec->batchTimer()); // nothing: task 5 still searches
    EXPECT_EQ(rec->runningSearches(), 1);
    EXPECT_TRUE(rec->idleTimer().isActive());
    // This tests the exact limit: one millisecond short of kTaskIdleMs the task stays, and at
    // kTaskIdleMs it ends. Advancing the manual clock does not drive the Qt timer, so the tick is
    // sent by hand.
    clock.advance(alarmDownloadRec::kTaskIdleMs - 1);
    tick(rec->idleTimer());
    EXPECT_EQ(rec->runningSearches(), 1);
    clock.advance(1);
    tick(rec->idleTimer());
    EXPECT_EQ(rec->queuedTasks(), 1) << "a search without answer ends";
    // Ending a quiet search does not start the next task by itself; that is still left to the
    // batch timer.
    fire(rec->batchTimer());
    ASSERT_EQ(rec->runningSearches(), 1);

    // A download whose reports stop ends as a failure; reports keep it.
    QSignalSpy done(rec.get(), &alarmDownloadRec::downloadFileSig);
    toDownload(6, result("2026-05-06 14:00:00 - 2026-05-06 15:00:00", 1, 0));
    void *user = calls.back().user;
    // Idle time counts from the last report. After two steps of the limit less 10 ms the download
    // is almost twice the limit old, yet the report in between keeps it alive. Ten more
    // milliseconds without a report make the silence exactly kTaskIdleMs, and it ends as a
    // failure.
    clock.advance(alarmDownloadRec::kTaskIdleMs - 10);
    answer(1010, user, "{\"status\":\"download percent\",\"percent\":50}");
    clock.advance(alarmDownloadRec::kTaskIdleMs - 10);
    tick(rec->idleTimer());
    EXPECT_EQ(done.count(), 0);
    clock.advance(10);
    tick(rec->idleTimer());
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(1).toBool());
    EXPECT_TRUE(indexed.isEmpty());
    EXPECT_EQ(rec->queuedTasks(), 0);
    // With no task left to watch, the idle timer is stopped as well.
    EXPECT_FALSE(rec->idleTimer().isActive());
}

} // namespace
