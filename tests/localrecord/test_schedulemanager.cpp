// The holder of the recording strategies and bindings: the default strategy,
// lookups, adding and deleting with their refusals, the alarm/manual
// channels, reloads, the copy the recorder reads on its own thread, and
// which moments a strategy records.
#include "date_text.h"
#include "localrecord_fixture.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "language_text.h"
#include "localrecordschedulemodelmng.h"
#include "ydlocalrecdiskmodel.h"
#include "yd_clock.h"
#include "ydlocalrecordstrategy.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <mutex>

namespace schedule_manager_test {

QTime hm(int h, int m) { return QTime(h, m); }

class ScheduleManager : public lrtest::LocalDbTest {
protected:
    void SetUp() override
    {
        LocalDbTest::SetUp();
        // The default name's text carries its "%1" like the real one.
        static yd::test::TempDir texts;
        static const QString path = [] {
            QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
            for (int i = 0; i < 4000; ++i) // past the last text number
                xml += "<string>t" + QByteArray::number(i) + (i == 491 ? "%1" : "") + "</string>\n";
            return texts.write("lang.xml", xml + "</resources>\n");
        }();
        loadLanguageTable(path);
    }
    int rows(const char *table) { return scalar(QString("SELECT count(*) FROM ") + table).toInt(); }
    void sync() { DataBaseWrap::instance("Local")->sendSql({}); }
};

TEST_F(ScheduleManager, FirstFillStoresTheDefaultStrategyOnce)
{
    localrecordscheduleModelMng mng;
    QListWidget list;
    mng.fillStrategyList(&list);
    ASSERT_EQ(mng.strategyList().size(), 1);
    const YdLocalRecordStrategy *s = mng.strategyAt(0);
    EXPECT_EQ(s->Name, "t491-1");
    EXPECT_NE(s->ID, 0u);
    EXPECT_EQ(s->LocalRecordStreamType, 1);
    EXPECT_EQ(s->switchFileTime, 30);
    EXPECT_TRUE(s->daySegments.isEmpty());
    EXPECT_EQ(rows("TLocalRecordStrategy"), 1);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), "t491-1");
    EXPECT_EQ(list.item(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(list.item(0)->sizeHint().height(), 25);

    // A second page does not add another.
    QListWidget again;
    mng.fillStrategyList(&again);
    EXPECT_EQ(again.count(), 1);
    EXPECT_EQ(rows("TLocalRecordStrategy"), 1);
}

TEST_F(ScheduleManager, LookupsOutsideTheListFindNothing)
{
    localrecordscheduleModelMng mng;
    YdLocalRecordStrategy *a = mng.addStrategy("Plan-1");
    YdLocalRecordStrategy *b = mng.addStrategy("Plan-2");
    ASSERT_TRUE(a && b);
    struct Case {
        const char *name;
        YdLocalRecordStrategy *got;
        YdLocalRecordStrategy *want;
    };
    const Case cases[] = {
        {"find first", mng.findStrategy(a->ID), a},
        {"find second", mng.findStrategy(b->ID), b},
        {"find unknown", mng.findStrategy(b->ID + 100), nullptr},
        {"find none", mng.findStrategy(~quint64(0)), nullptr},
        {"row 1", mng.strategyAt(1), b},
        {"row -1", mng.strategyAt(-1), nullptr},
        {"row past the end", mng.strategyAt(2), nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(ScheduleManager, RefusalsToastAndChangeNothing)
{
    localrecordscheduleModelMng mng;
    ASSERT_TRUE(mng.addStrategy("Plan-1"));
    EXPECT_FALSE(mng.deleteStrategy(-1));
    EXPECT_EQ(lastToast(), "t112");
    EXPECT_FALSE(mng.deleteStrategy(1));
    EXPECT_EQ(lastToast(), "t112");
    EXPECT_EQ(mng.strategyList().size(), 1);

    ASSERT_TRUE(execLocal("DROP TABLE TLocalRecordStrategy"));
    EXPECT_EQ(mng.addStrategy("Plan-2"), nullptr);
    EXPECT_EQ(lastToast(), "t974");
    EXPECT_EQ(mng.strategyList().size(), 1);
    EXPECT_EQ(mng.snapshot()->size(), 1);
}

TEST_F(ScheduleManager, DeletingTheOnlyStrategyLeavesRoomForANewDefault)
{
    localrecordscheduleModelMng mng;
    mng.fillStrategyList(nullptr);
    const quint64 first = mng.strategyAt(0)->ID;
    ASSERT_TRUE(mng.deleteStrategy(0));
    EXPECT_TRUE(mng.strategyList().isEmpty());
    EXPECT_TRUE(mng.snapshot()->isEmpty());
    sync();
    EXPECT_EQ(rows("TLocalRecordStrategy"), 0);
    QListWidget list;
    mng.fillStrategyList(&list);
    ASSERT_EQ(list.count(), 1);
    EXPECT_NE(mng.strategyAt(0)->ID, first);
}

TEST_F(ScheduleManager, AlarmOrManualChannelRegisteredOnce)
{
    localrecordscheduleModelMng mng;
    mng.addAlarmOrManualChannel(12, true);
    mng.addAlarmOrManualChannel(12, true);
    mng.addAlarmOrManualChannel(13, false);
    ASSERT_EQ(mng.alarmManualPlanList().size(), 2);
    EXPECT_EQ(mng.alarmManualPlanList()[0]->StrategyID, ~quint64(0));
    EXPECT_FALSE(mng.alarmManualPlanList()[1]->IsChecked);
    EXPECT_EQ(rows("TAlarmAndManualSchedule"), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM TAlarmAndManualSchedule WHERE ChannelID = 12").toInt(), 1);
}

TEST_F(ScheduleManager, LoadWithoutTheDatabaseRunningLeavesEmptyLists)
{
    localrecordscheduleModelMng mng;
    ASSERT_TRUE(mng.addStrategy("Plan-1"));
    mng.addAlarmOrManualChannel(3, true);
    DataBaseWrap::release("Local");
    mng.load(nullptr);
    EXPECT_TRUE(mng.strategyList().isEmpty());
    EXPECT_TRUE(mng.schedulePlanList().isEmpty());
    EXPECT_TRUE(mng.alarmManualPlanList().isEmpty());
    EXPECT_TRUE(mng.snapshot()->isEmpty());
    // Opened again, the database answers the next load.
    DataBaseWrap *w = DataBaseWrap::instance("Local");
    w->setCreateKey(false);
    w->open(dbPath);
    mng.load(nullptr);
    EXPECT_EQ(mng.strategyList().size(), 1);
    EXPECT_EQ(mng.alarmManualPlanList().size(), 1);
}

class LoadedSink : public QObject {
public:
    int loaded = 0;

protected:
    void customEvent(QEvent *e) override
    {
        if (e->type() == QEvent::Type(DbEventType::LocalRecordSchedule))
            ++loaded;
    }
};

TEST_F(ScheduleManager, ReloadRebuildsTheListsAndFreesTheOldOnes)
{
    localrecordscheduleModelMng mng;
    YdLocalRecordStrategy *added = mng.addStrategy("Plan-1");
    ASSERT_TRUE(added);
    added->daySegments[1] = {{hm(8, 0), hm(9, 0)}};
    ASSERT_TRUE(mng.saveStrategy(added));
    mng.addAlarmOrManualChannel(4, true);
    const auto before = mng.snapshot();

    ASSERT_TRUE(execLocal("INSERT INTO TLocalRecordSchedule VALUES(4, " + QString::number(added->ID) + ", 1, 1)"));
    ASSERT_TRUE(execLocal("INSERT INTO TAlarmAndManualSchedule VALUES(5, 0, 0)"));
    QPointer<YdLocalRecordStrategy> oldStrategy(added);
    QPointer<YdLocalRecordPlan> oldAlarm(mng.alarmManualPlanList().first());
    // Read now: the load frees the strategy it replaces.
    const auto addedId = added->ID;

    LoadedSink sink;
    for (int round = 0; round < 2; ++round) {
        mng.load(&sink);
        EXPECT_EQ(mng.strategyList().size(), 1);
        ASSERT_EQ(mng.schedulePlanList().size(), 1);
        EXPECT_EQ(mng.schedulePlanList()[0]->StrategyID, addedId);
        EXPECT_EQ(mng.strategyAt(0)->ID, addedId);
        EXPECT_EQ(mng.alarmManualPlanList().size(), 2);
        if (round == 0) {
            EXPECT_TRUE(oldStrategy.isNull());
            EXPECT_TRUE(oldAlarm.isNull());
        }
    }
    QCoreApplication::sendPostedEvents(&sink);
    EXPECT_EQ(sink.loaded, 2);
    // A reader that took the copy before the reloads still holds a whole one.
    ASSERT_EQ(before->size(), 1);
    EXPECT_EQ(before->first().daySegments.value(1).size(), 1);
    const auto after = mng.snapshot();
    ASSERT_EQ(after->size(), 1);
    EXPECT_EQ(after->first().daySegments.value(1), before->first().daySegments.value(1));
}

// The recorder's thread reads copies while the page adds, saves, deletes
// and reloads: every copy it sees is one the GUI side published whole.
TEST_F(ScheduleManager, RecorderReadsWholeCopiesWhileThePageEdits)
{
    localrecordscheduleModelMng mng;
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0}, torn{0};
    QThread *reader = QThread::create([&] {
        while (!stop) {
            const auto snap = mng.snapshot();
            for (const StrategySchedule &s : *snap) {
                // Each published strategy has its switch interval equal to
                // 30 plus 5 for each of its spans on Monday.
                if (s.switchFileTime != 30 + 5 * s.daySegments.value(1).size())
                    ++torn;
                s.recordsAt(QDateTime(QDate(2024, 1, 1), QTime(8, 30)));
            }
            ++seen;
        }
    });
    reader->start();
    for (int i = 0; i < 20; ++i) {
        YdLocalRecordStrategy *s = mng.addStrategy(QString("Plan-%1").arg(i));
        ASSERT_TRUE(s);
        s->daySegments[1].clear();
        s->switchFileTime = 30;
        ASSERT_TRUE(mng.saveStrategy(s));
        for (int k = 1; k <= 3; ++k) {
            s->daySegments[1].append({QTime(k, 0), QTime(k, 30)});
            s->switchFileTime = 30 + 5 * k;
            ASSERT_TRUE(mng.saveStrategy(s));
        }
        if (i % 3 == 0) {
            ASSERT_TRUE(mng.deleteStrategy(0));
        }
        if (i % 10 == 9)
            mng.load(nullptr);
    }
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

// The disk job holds the disk lock while it reads the strategies, and the
// page holds the manager mutex around its changes (taken again inside); the
// manager never takes the disk lock, so its changes cannot wait on the job
// the other way round.
TEST_F(ScheduleManager, ChangesUnderThePageLockDoNotDeadlockWithTheDiskJob)
{
    localrecordscheduleModelMng mng;
    ASSERT_TRUE(mng.addStrategy("Plan-1"));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    QThread *job = QThread::create([&] {
        while (!stop) {
            QMutexLocker disk(&diskListMutex);
            const auto snap = mng.snapshot();
            if (localrecordscheduleModelMng::find(*snap, snap->isEmpty() ? 0 : snap->first().id))
                ++reads;
        }
    });
    job->start();
    for (int i = 0; i < 10; ++i) {
        std::lock_guard<std::recursive_timed_mutex> pageLock(mng.mutex); // the page holds it around a deletion
        YdLocalRecordStrategy *s = mng.addStrategy(QString("Plan-%1").arg(i + 2));
        ASSERT_TRUE(s);
        ASSERT_TRUE(mng.saveStrategy(s));
        ASSERT_TRUE(mng.deleteStrategy(0));
    }
    mng.load(nullptr);
    stop = true;
    EXPECT_TRUE(job->wait(10000));
    delete job;
    EXPECT_GT(reads.load(), 0);
}

TEST(StrategyScheduleTimes, RecordsInsideItsDaysSpans)
{
    StrategySchedule s;
    s.daySegments[0] = {{hm(0, 0), hm(23, 59)}};           // Sunday, all day
    s.daySegments[1] = {{hm(8, 0), hm(9, 0)}};             // Monday
    s.daySegments[2] = {{hm(10, 0), hm(10, 0)}};           // Tuesday, empty span
    const QDate sunday(2024, 1, 7), monday(2024, 1, 8), tuesday(2024, 1, 9), saturday(2024, 1, 13);
    struct Case {
        QDate day;
        QTime at;
        bool records;
    };
    const Case cases[] = {
        {sunday, QTime(0, 0), true},
        {sunday, QTime(23, 59, 0), true},
        {sunday, QTime(23, 59, 30), true},
        {sunday, QTime(23, 59, 59, 999), true},
        {monday, QTime(7, 59, 59), false},
        {monday, QTime(8, 0), true},
        {monday, QTime(9, 0, 0), true},
        {monday, QTime(9, 0, 1), false},
        {monday, QTime(23, 59, 30), false},
        {tuesday, QTime(10, 0), false},
        {saturday, QTime(12, 0), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.recordsAt(QDateTime(c.day, c.at)), c.records) << c.day.toString().toStdString() << " "
                                                                    << formatTime(c.at, "hh:mm:ss.zzz").toStdString();
}

// A span ending 23:59 records through the day's last minute, up to midnight,
// and the next day follows its own spans.
TEST(StrategyScheduleTimes, SpanEndingAtTheLastMinuteRecordsToMidnight)
{
    StrategySchedule s;
    s.daySegments[6] = {{hm(20, 0), hm(23, 59)}}; // Saturday
    yd::ManualClock clock(QDateTime(QDate(2024, 1, 13), QTime(23, 58, 30)));
    yd::Clock::install(&clock);
    QList<bool> seen;
    for (int i = 0; i < 4; ++i) {
        seen << s.recordsNow();
        clock.advance(30 * 1000);
    }
    yd::Clock::install(nullptr);
    EXPECT_EQ(seen, QList<bool>({true, true, true, false}));
}

} // namespace schedule_manager_test
