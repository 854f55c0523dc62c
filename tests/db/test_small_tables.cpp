// Schedules, attendance corrections, relay-box alarms and personnel.
#include "db_fixture.h"
#include "ydpersonelfillchecktable.h"
#include "ydpersonnelmanagementtable.h"
#include "ydschedules.h"
#include "ydvekalarmtable.h"

using namespace dbtest;

namespace {
// Opens all the databases, since the tables tested here live in different ones, such as Alarm and
// base.
class SmallTablesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        openAll();
    }
};

// Returns records that the caller must delete. The load is only posted, and the table object is a
// temporary that is gone before the next line, so the job must not depend on it.
QList<AlarmScheduleRecord *> loadSchedules()
{
    QList<AlarmScheduleRecord *> list;
    YdAlarmScheduleTable().loadSchedules(&list);
    // sendSql returns only after its job has run, and jobs run in order. Without this empty job
    // the list could be returned, and go out of scope, while the worker still writes to it.
    DataBaseWrap::instance("Alarm")->sendSql([](ydDataBase *) {}); // the posted load ran before this
    return list;
}
} // namespace

TEST_F(SmallTablesTest, AlarmSchedulesStartWithThreeDefaultsAndStoreHalfHoursAsBits)
{
    QList<AlarmScheduleRecord *> list = loadSchedules();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->Name, QStringLiteral("OFF"));
    EXPECT_EQ(list[1]->Name, QStringLiteral("ON"));
    EXPECT_EQ(list[2]->Name, QStringLiteral("5*24"));
    EXPECT_EQ((QList<quint64>{list[0]->ID, list[1]->ID, list[2]->ID}), (QList<quint64>{1, 2, 3}));
    // A week has 7 * 48 = 336 half hours, and "ON" sets them all.
    EXPECT_EQ(std::count(list[1]->halfHours.begin(), list[1]->halfHours.end(), 1), 336);
    // The week starts with Sunday in slots 0 to 47. Monday begins at 48 and Saturday at 6 * 48 =
    // 288, so "5*24" covers slots 48 to 287.
    EXPECT_EQ(list[2]->halfHours[47], 0);
    EXPECT_EQ(list[2]->halfHours[48], 1);
    EXPECT_EQ(list[2]->halfHours[287], 1);
    EXPECT_EQ(list[2]->halfHours[288], 0);
    qDeleteAll(list);

    AlarmScheduleRecord s;
    s.Name = "monday edges";
    s.halfHours[48] = 1;
    // Slot 95 is Monday's last half hour and becomes bit 47 of MondayPlan; slot 48 becomes bit 0.
    s.halfHours[48 + 47] = 3; // only the lowest bit counts
    YdAlarmScheduleTable t;
    ASSERT_TRUE(t.addSchedule(&s));
    EXPECT_EQ(s.ID, 4u);
    EXPECT_EQ(scalar("Alarm", "SELECT MondayPlan FROM TAlarmSchedule WHERE ID=4").toLongLong(), (1LL << 0) | (1LL << 47));
    // -1 sets all 64 bits of the column, although a day uses only 48 of them.
    ASSERT_TRUE(execOn("Alarm", "UPDATE TAlarmSchedule SET TuesdayPlan = -1 WHERE ID=4"));
    list = loadSchedules();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[3]->dayValue(2), (1LL << 48) - 1); // bits above 47 ignored
    qDeleteAll(list);
    // Removing an unknown schedule counts as success, because it is absent afterwards as wanted.
    // An update of one has to fail, since nothing was stored.
    EXPECT_TRUE(t.removeSchedule(999));
    s.ID = 999;
    EXPECT_FALSE(t.updateSchedule(&s)); // no such schedule: not a success
}

TEST_F(SmallTablesTest, RecordingPlansRoundTrip)
{
    ydAlarmAndManualSchedule t;
    // The channel id does not fit into 32 bits and would shrink to 3 if it were cut. The two flags
    // differ, so swapping them would show.
    EXPECT_TRUE(t.insertPlan({(1ULL << 40) + 3, true, false}));
    QList<YdLocalRecordPlanRecord *> plans;
    t.loadPlans(&plans);
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(plans[0]->channelId, (1ULL << 40) + 3);
    EXPECT_TRUE(plans[0]->IsChecked);
    EXPECT_FALSE(plans[0]->IsStart);
    qDeleteAll(plans);
}

TEST_F(SmallTablesTest, FillChecksKeepTheirIdThroughEdits)
{
    ydPersonelFillCheckTable t;
    YdFillCheckInfo a, b;
    a.personId = b.personId = 7;
    a.remark = "late";
    ASSERT_TRUE(t.addFillCheckInfos(&a));
    ASSERT_TRUE(t.addFillCheckInfos(&b));
    // The insert writes the new id back into the record. Later edits and deletes find the row by
    // it, since both entries belong to the same person.
    EXPECT_NE(a.id, b.id);
    a.remark = "edited";
    t.modifyFillCheckInfo({&a});
    QList<YdFillCheckInfo *> out;
    t.getFillChecks(&out, 7);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0]->id, a.id);
    EXPECT_EQ(out[0]->remark, QStringLiteral("edited"));
    qDeleteAll(out);
    out.clear();
    t.getFillChecks(&out, 8);
    EXPECT_TRUE(out.isEmpty());
    YdFillCheckInfo gone;
    gone.id = 999;
    // The id 999 matches no row and must not keep the second entry from being deleted.
    t.deleteFillCheckInfos({&gone, &b});
    t.getFillChecks(&out, 7);
    EXPECT_EQ(out.size(), 1);
    qDeleteAll(out);
}

TEST_F(SmallTablesTest, RelayBoxCommandsAreReplacedAndLoadInIdOrder)
{
    YdVEKAlarmTable t;
    YdVEKAlarm a1, a2;
    a1.detail = "door";
    a2.detail = "gate";
    // Starts at -1 so that a call which never sets the count is noticed.
    int count = -1;
    ASSERT_TRUE(t.addAlarms({&a1, &a2}, &count));
    EXPECT_EQ(count, 2);
    EXPECT_NE(a1.ID, a2.ID);
    EXPECT_EQ(t.alarmDetail(a2.ID), QStringLiteral("gate"));
    EXPECT_TRUE(t.alarmDetail(4242).isEmpty());

    YdVEKAlarm c1, c2, c3;
    for (auto *c : {&c1, &c2, &c3})
        c->vekalarmid = a1.ID;
    c1.command = "on";
    c2.command = "off";
    c3.command = "pulse";
    int emitted = 0;
    QObject::connect(&t, &YdVEKAlarmTable::del_alarmList, [&] { ++emitted; });
    t.insertCommands({&c1, &c2}, &count);
    EXPECT_EQ(count, 2);
    t.insertCommands({}, &count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(yd::test::waitUntil([&] { return emitted == 1; }));
    EXPECT_TRUE(t.deleteCommands({&c1}, &count));
    // The delete given c1 cleared all commands of its entry, so just these two are stored now.
    // "pulse" goes in first and gets the lower ID, which puts it first in the loaded list.
    t.insertCommands({&c3, &c2}, &count);
    QList<YdVEKAlarm *> got;
    EventSink sink;
    t.get_kommandTable(&got, &sink, a1.ID);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(sink.got[0].type, 1057);
    EXPECT_EQ(sink.got[0].status, 3);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0]->command, QStringLiteral("pulse"));
    EXPECT_LT(got[0]->ID, got[1]->ID);
    qDeleteAll(got);
}

TEST_F(SmallTablesTest, RelayBoxEntriesUpdateOnlyTheirRowsAndCommandsGoPerEntry)
{
    YdVEKAlarmTable t;
    YdVEKAlarm a, b;
    a.detail = "door";
    b.detail = "gate";
    int count = -1;
    ASSERT_TRUE(t.insertAlarms({&a, &b}, &count));
    ASSERT_EQ(count, 2);
    // insertAlarms also fills in the new IDs, which the rest of the test uses as keys.
    ASSERT_GT(a.ID, 0);

    // An entry without commands still answers, with an empty list.
    QList<YdVEKAlarm *> got;
    EventSink sink;
    t.get_kommandTable(&got, &sink, a.ID);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(sink.got[0].type, 1057);
    EXPECT_TRUE(sink.got[0].ok);
    EXPECT_TRUE(got.isEmpty());

    // Updates are taken when asked: the records may go before the job runs.
    auto *edited = new YdVEKAlarm;
    edited->ID = a.ID;
    edited->detail = "door 2";
    edited->num = 3;
    auto *ghost = new YdVEKAlarm;
    // An ID that no row has: the update must skip it and not create a new entry.
    ghost->ID = b.ID + 100;
    ghost->detail = "ghost";
    t.updateAlarm({edited, ghost});
    delete edited;
    delete ghost;
    EXPECT_EQ(t.alarmDetail(a.ID), QStringLiteral("door 2"));
    EXPECT_EQ(t.alarmDetail(b.ID), QStringLiteral("gate"));
    EXPECT_TRUE(t.alarmDetail(b.ID + 100).isEmpty());

    // Two commands of one entry: the delete of the entry's commands runs
    // twice, the second finds nothing and still counts; the other entry's
    // commands stay.
    YdVEKAlarm c1, c2, c3;
    c1.vekalarmid = c2.vekalarmid = a.ID;
    c3.vekalarmid = b.ID;
    c1.command = "on";
    c2.command = "off";
    c3.command = "pulse";
    t.insertCommands({&c1, &c2, &c3}, &count);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(t.deleteCommands({&c1, &c2}, &count));
    EXPECT_EQ(count, 2);
    t.get_kommandTable(&got, &sink, a.ID);
    t.get_kommandTable(&got, &sink, b.ID);
    // The sink still holds the event of the first query, so two more make three. Both queries
    // append to the same list; the first entry's commands are gone, so only "pulse" is in it.
    ASSERT_TRUE(waitEvents(sink, 3));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]->command, QStringLiteral("pulse"));
    EXPECT_EQ(got[0]->vekalarmid, b.ID);
    qDeleteAll(got);

    // Deleted entries leave the table.
    t.deleteAlarms({&a});
    EXPECT_TRUE(t.alarmDetail(a.ID).isEmpty());
    EXPECT_EQ(t.alarmDetail(b.ID), QStringLiteral("gate"));
}

TEST_F(SmallTablesTest, PersonnelBatchAppliesRemovalsModificationsInsertions)
{
    YdPersonnelManagementTable t;
    YdPersonData p1, p2;
    p1.faceName = "ann";
    p1.faceId = 1;
    p1.deviceId = 3;
    p2.faceName = "bob";
    p2.faceId = 1; // same face id: the later row wins in the map
    p2.deviceId = 3;
    // The lists are insertions, modifications and removals, in that order, but the work is done
    // from the last to the first.
    ASSERT_TRUE(t.updataPerSonnelInfo({&p1, &p2}, {}, {}));
    const int oldId = p1.id;
    // Removing and inserting the same person again gives it a new ID.
    ASSERT_TRUE(t.updataPerSonnelInfo({&p1}, {&p2}, {&p1}));
    // Had the insertion run before the removal, the person would have been deleted again or kept
    // the old ID.
    EXPECT_NE(p1.id, oldId);
    YdPersonnelManagementTable::PersonMap map;
    EventSink sink;
    t.loadPersonnel(&map, &sink, 3);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(sink.got[0].type, 1032);
    // Two rows share face id 1, and the map is keyed by it, so one entry is left. Reinserting p1
    // gave it the higher ID, so it is read last and wins over p2.
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.value(1)->id, p1.id);
    qDeleteAll(map);

    YdPersonData ghost;
    ghost.id = 1;
    ghost.faceName = "x";
    // The trigger makes the database reject one particular name, which forces a failure in the
    // middle of a batch; the call has to report it by returning false.
    ASSERT_TRUE(execOn("base", "CREATE TRIGGER nope BEFORE INSERT ON TPersonnelManagement WHEN NEW.FACENAME = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    YdPersonData bad;
    bad.faceName = "bad";
    EXPECT_FALSE(t.updataPerSonnelInfo({&bad}, {}, {}));
}
