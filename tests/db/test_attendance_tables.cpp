// The attendance rule tables (basic rules, holidays, overtime levels, leave
// and attendance types), their upgrade, and the all-or-nothing writes of the
// make-up and personnel tables.
#include "db_fixture.h"
#include "dbupgrade.h"
#include "ydattendanceconfigtable.h"
#include "ydattentdancescenetable.h"
#include "ydpersonelfillchecktable.h"
#include "ydpersonnelmanagementtable.h"

#include <QSqlQuery>

#include <cmath>
#include <memory>

using namespace dbtest;

namespace {

// Drives the attendance tables of the database "base" through their table objects and checks the
// outcome from two sides: through the object, which keeps its own copy of the rules, and through
// raw SQL or a second object from reopen(), which show what reached the file. Tests set up odd
// states with execOn, past the object, so a new object is built before rules or levels changed
// that way are looked at. Triggers that refuse a write force the failure paths, where both the
// file and the object's copy must stay as they were.
class AttendanceTablesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        openFromTemplate("base", "base.db");
    }
    // The table as the program finds it after a restart.
    std::unique_ptr<ydAttendanceConfigTable> reopen() { return std::make_unique<ydAttendanceConfigTable>(); }
    // The table name is put into the text because SQLite cannot bind a name as a parameter. The
    // count comes from the file, so it also shows what the object's own copy would hide.
    int rows(const char *table) { return scalar("base", QString("SELECT count(*) FROM %1").arg(table)).toInt(); }
    // Makes every INSERT into `table` fail.
    void refuseInserts(const char *table)
    {
        // RAISE(ABORT) undoes just the refused statement and leaves the transaction open. Rows
        // deleted earlier in the same save therefore come back only when the code under test rolls
        // back itself. The trigger's name contains the table's name, so one test can refuse
        // inserts on two tables.
        ASSERT_TRUE(execOn("base", QString("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, "
                                           "'refused'); END").arg(table)));
    }
    QStringList columns(const QString &table)
    {
        QStringList cols;
        // The job fills a local list by reference, so this depends on sendSql returning after the
        // job has run.
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.exec(QString("PRAGMA table_info(%1)").arg(table));
            // Column 1 of table_info is the column's name, and rows come in declaration order.
            // Comparing two lists thus checks the order of the columns as well as their names.
            while (q.next())
                cols << q.value(1).toString();
        });
        return cols;
    }
};

// The defaults describe a plain holiday: type 1, bound to its own year, and grade 0, which stands
// for no grade when overtime is weighed.
YdAttendanceHoliday holiday(const char *name, const QDate &date, int days, int type = 1, bool yearly = false,
                            int grade = 0)
{
    YdAttendanceHoliday h;
    h.holiday = name;
    h.date = date;
    h.days = days;
    h.holidayType = type;
    h.annualCycle = yearly;
    h.grade = grade;
    return h;
}

// Gives all seven weekdays the same band, so the date picks no different hours and a changed
// result must come from the ratio, the switch, a holiday or the weekend level. The band is text of
// the form "from-to" in hours.
YdOvertimeLevel *level(const QString &band, double ratio, bool on = true, int weekend = 0)
{
    auto *l = new YdOvertimeLevel;
    l->levelState = on;
    l->mon = l->tue = l->wed = l->thu = l->fri = l->sat = l->sun = band;
    l->hourRatio = ratio;
    l->weekendOvertime = weekend;
    return l;
}

} // namespace

TEST_F(AttendanceTablesTest, BasicRulesSurviveARestartAndTheLastRowWins)
{
    auto table = reopen();
    EXPECT_FALSE(table->basicRules().inEffectiveStart.isValid()); // an empty table: invalid times
    EXPECT_TRUE(table->basicRules().restTime.isEmpty());

    YdAttendanceBasicRules r;
    // The setting is a set of bits, 32 for Saturday and 64 for Sunday, so the value read back
    // below is 96.
    r.weekendSettings = 32 | 64;
    r.restConfig = 5;
    r.late = 10;
    r.leaveEarly = 15;
    r.noSignIn = 1;
    r.notSignedOut = 2;
    r.onDutyTime = QTime(8, 30);
    r.offDutyTime = QTime(17, 30);
    r.inEffectiveStart = QTime(7, 0);
    r.inEffectiveEnd = QTime(9, 0);
    r.outEffectiveStart = QTime(17, 30);
    r.outEffectiveEnd = QTime(23, 0);
    r.restTime = "08:00-08:30 12:00-13:00 17:00-18:00";
    ASSERT_TRUE(table->setBasicRules(r));
    ASSERT_TRUE(table->setBasicRules(r)); // replaced, not added
    EXPECT_EQ(rows("TAttendanceBasicRules"), 1);
    // Reads the stored text itself: times are written as hours and minutes, and both ends of a
    // window share one column, joined by "-". A change of this format would make rows already
    // stored unreadable.
    EXPECT_EQ(scalar("base", "SELECT In_effective_time||'|'||Out_effective_time||'|'||On_duty_time FROM "
                             "TAttendanceBasicRules").toString(),
              QStringLiteral("07:00-09:00|17:30-23:00|08:30"));

    // The result is held by value because the object made by reopen() is gone at the end of this
    // statement.
    const YdAttendanceBasicRules back = reopen()->basicRules();
    EXPECT_EQ(back.weekendSettings, 96);
    EXPECT_EQ(back.restConfig, 5);
    EXPECT_EQ(back.late, 10);
    EXPECT_EQ(back.leaveEarly, 15);
    EXPECT_EQ(back.noSignIn, 1);
    EXPECT_EQ(back.notSignedOut, 2);
    EXPECT_EQ(back.inEffectiveEnd, QTime(9, 0));
    EXPECT_EQ(back.outEffectiveStart, QTime(17, 30));
    EXPECT_EQ(back.restTime, r.restTime);

    // A window without "-" loads its start only; of two rows the last counts.
    ASSERT_TRUE(execOn("base", "INSERT INTO TAttendanceBasicRules(Late, Out_effective_time, In_effective_time) "
                               "VALUES(3, '17:00', 'xx-08:00')"));
    // The two ends of a window are parsed separately: 'xx-08:00' yields an invalid start and still
    // a valid end of 08:00. The row saved earlier is still in the table, so late being 3 and not
    // 10 shows which row counts.
    const YdAttendanceBasicRules last = reopen()->basicRules();
    EXPECT_EQ(last.late, 3);
    EXPECT_EQ(last.outEffectiveStart, QTime(17, 0));
    EXPECT_FALSE(last.outEffectiveEnd.isValid());
    EXPECT_FALSE(last.inEffectiveStart.isValid());
    EXPECT_EQ(last.inEffectiveEnd, QTime(8, 0));
}

TEST_F(AttendanceTablesTest, AFailedRulesSaveKeepsTableAndCacheAndSaysSo)
{
    auto table = reopen();
    YdAttendanceBasicRules r;
    r.late = 5;
    ASSERT_TRUE(table->setBasicRules(r));
    refuseInserts("TAttendanceBasicRules");
    r.late = 99;
    EXPECT_FALSE(table->setBasicRules(r));
    // The cached rules may change only after the write has succeeded; otherwise the program would
    // work with 99 until a restart brought back 5.
    EXPECT_EQ(table->basicRules().late, 5);
    // The DELETE before the refused INSERT was rolled back with it.
    EXPECT_EQ(scalar("base", "SELECT Late FROM TAttendanceBasicRules").toInt(), 5);

    ASSERT_TRUE(table->setHolidays({holiday("may", QDate(2024, 5, 1), 3)}));
    refuseInserts("TAttendanceHolidaySetting");
    EXPECT_FALSE(table->setHolidays({holiday("oct", QDate(2024, 10, 1), 7), holiday("x", QDate(2024, 1, 1), 1)}));
    // Stops the test if the size is wrong, since the next line indexes the list.
    ASSERT_EQ(table->holidays().size(), 1);
    EXPECT_EQ(table->holidays()[0].holiday, QStringLiteral("may"));
    EXPECT_EQ(scalar("base", "SELECT group_concat(Holiday) FROM TAttendanceHolidaySetting").toString(),
              QStringLiteral("may"));
}

TEST_F(AttendanceTablesTest, HolidaysCoverTheirDaysInListOrder)
{
    auto table = reopen();
    // The start day counts as the first of the days: 1 May with 3 days covers 1, 2 and 3 May, and
    // 4 May is free. In the same way 1 October with 7 days ends on 7 October.
    const YdAttendanceHoliday may = holiday("may", QDate(2024, 5, 1), 3, 1, false, 2);
    const YdAttendanceHoliday oct = holiday("oct", QDate(2024, 10, 1), 7, 2);
    struct Case {
        QList<YdAttendanceHoliday> list;
        QDate date;
        const char *found; // "" for none
    } cases[] = {
        {{may, oct}, QDate(2024, 5, 1), "may"},
        {{may, oct}, QDate(2024, 5, 3), "may"},
        {{may, oct}, QDate(2024, 5, 4), ""},
        {{may, oct}, QDate(2024, 4, 30), ""},
        {{may, oct}, QDate(2024, 10, 7), "oct"},
        {{may, oct}, QDate(2024, 10, 8), ""},
        {{oct, may}, QDate(2024, 5, 2), "may"}, // a later start listed first is passed over
        {{may, oct}, QDate(2025, 5, 1), ""},    // not yearly: only its own year
        {{}, QDate(2024, 5, 1), ""},
    };
    for (const Case &c : cases) {
        // Each save replaces the whole list, so one object serves all cases and no holiday of an
        // earlier case is left over.
        ASSERT_TRUE(table->setHolidays(c.list));
        const YdAttendanceHoliday h = table->findHoliday(c.date);
        EXPECT_EQ(h.holiday, QString(c.found)) << c.date.toString(Qt::ISODate).toStdString();
        // When no holiday covers the date, the result is an empty record, not an error: its name
        // is empty and its type is 0, which no holiday in these cases uses.
        if (!*c.found) {
            EXPECT_EQ(h.holidayType, 0);
        }
    }
    // Stored and read back in list order with every field.
    ASSERT_TRUE(table->setHolidays({oct, holiday("new year", QDate(2024, 12, 31), 2, 1, true, 3)}));
    const QList<YdAttendanceHoliday> back = reopen()->holidays();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].holiday, QStringLiteral("oct"));
    EXPECT_EQ(back[0].holidayType, 2);
    EXPECT_EQ(back[1].date, QDate(2024, 12, 31));
    EXPECT_EQ(back[1].days, 2);
    EXPECT_EQ(back[1].grade, 3);
    EXPECT_TRUE(back[1].annualCycle);
    EXPECT_FALSE(back[0].annualCycle);
    // The date is stored as ISO text, whose alphabetical order is also its order in time.
    EXPECT_EQ(scalar("base", "SELECT Date FROM TAttendanceHolidaySetting WHERE Holiday = 'oct'").toString(),
              QStringLiteral("2024-10-01"));
}

// A yearly holiday comes back on its month and day, or its n-th weekday of
// the month, as the holiday page marks it, in every year from its own on.
TEST_F(AttendanceTablesTest, YearlyHolidaysRecurEveryYear)
{
    // A January date can belong to a span begun the year before: 2 January 2026 is the third day
    // of the one from 31 December 2025, so looking at the date's own year is not enough. 1 January
    // 2024 would need a span from December 2023, before the holiday's first year. The three days
    // from 28 February 2024 include the 29th, and in 2025 that span does not come back, not even
    // on the 28th.
    auto table = reopen();
    struct Case {
        YdAttendanceHoliday h;
        QDate date;
        bool covered;
    } cases[] = {
        {holiday("labour", QDate(2024, 5, 1), 3, 1, true), QDate(2027, 5, 2), true},
        {holiday("labour", QDate(2024, 5, 1), 3, 1, true), QDate(2027, 5, 3), true},
        {holiday("labour", QDate(2024, 5, 1), 3, 1, true), QDate(2027, 5, 4), false},
        {holiday("labour", QDate(2024, 5, 1), 3, 1, true), QDate(2023, 5, 1), false}, // before its first year
        {holiday("labour", QDate(2024, 5, 1), 3, 1, false), QDate(2025, 5, 1), false}, // not yearly
        // A span from late December runs on into January, every year.
        {holiday("turn", QDate(2024, 12, 31), 3, 1, true), QDate(2026, 12, 31), true},
        {holiday("turn", QDate(2024, 12, 31), 3, 1, true), QDate(2026, 1, 2), true},
        {holiday("turn", QDate(2024, 12, 31), 3, 1, true), QDate(2026, 1, 3), false},
        {holiday("turn", QDate(2024, 12, 31), 3, 1, true), QDate(2025, 1, 1), true},
        {holiday("turn", QDate(2024, 12, 31), 3, 1, true), QDate(2024, 1, 1), false}, // before its first year
        // 29 February comes back only in leap years.
        {holiday("leap", QDate(2024, 2, 29), 1, 1, true), QDate(2025, 2, 28), false},
        {holiday("leap", QDate(2024, 2, 29), 1, 1, true), QDate(2025, 3, 1), false},
        {holiday("leap", QDate(2024, 2, 29), 1, 1, true), QDate(2028, 2, 29), true},
        {holiday("span", QDate(2024, 2, 28), 3, 1, true), QDate(2025, 2, 28), false}, // one day cannot move
        // A weekday holiday (the 2nd Monday of May) is worked out again in
        // each year.
        {holiday("mother", QDate(2024, 5, 13), 1, 2, true), QDate(2025, 5, 12), true},
        {holiday("mother", QDate(2024, 5, 13), 1, 2, true), QDate(2025, 5, 13), false},
        {holiday("mother", QDate(2024, 5, 13), 1, 2, true), QDate(2026, 5, 11), true},
        {holiday("nowruz", QDate(2024, 3, 20), 4, 1, true), QDate(2025, 3, 20), true},
        {holiday("nowruz", QDate(2024, 3, 20), 4, 1, true), QDate(2025, 3, 24), false},
    };
    // The type decides how a yearly holiday returns. 13 May 2024, of type 2, is the second Monday
    // of its month, which gives 12 May in 2025 and 11 May in 2026. The type 1 holiday of 20 March
    // keeps its date and with 4 days ends on the 23rd.
    for (const Case &c : cases) {
        ASSERT_TRUE(table->setHolidays({c.h}));
        // An empty name is the sign of no match, so every case here needs a named holiday.
        EXPECT_EQ(table->findHoliday(c.date).holiday.isEmpty(), !c.covered)
            << c.h.holiday.toStdString() << " " << c.date.toString(Qt::ISODate).toStdString();
        // The static check needs no table and must agree with the lookup, or a page using it would
        // mark other days than the ones found by date.
        EXPECT_EQ(ydAttendanceConfigTable::holidayCovers(c.h, c.date), c.covered)
            << c.h.holiday.toStdString() << " " << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(AttendanceTablesTest, OvertimeHoursWeighEachBandByItsLevel)
{
    struct Band {
        QString band;
        double ratio;
        bool on;
    };
    // Each band weighs just the hours that fall into it. Five hours over 0-2 at 1.5, 2-4 at 2 and
    // 4-24 at 3 give 2*1.5 + 2*2 + 1*3 = 10. With the last band ending at 8, ten hours give 3 + 4
    // + 12, plus the 2 hours beyond it at their plain value, 21 in all. One band without "-" makes
    // the whole result 0, even though the first band is valid.
    struct Case {
        const char *what;
        QList<Band> levels;
        float hours;
        float expect;
    } cases[] = {
        {"inside the first band", {{"0-2", 1.5, true}, {"2-4", 2, true}, {"4-24", 3, true}}, 1, 1.5f},
        {"into the second band", {{"0-2", 1.5, true}, {"2-4", 2, true}, {"4-24", 3, true}}, 3, 3 + 2},
        {"into the third band", {{"0-2", 1.5, true}, {"2-4", 2, true}, {"4-24", 3, true}}, 5, 3 + 4 + 3},
        {"above the last band counts once", {{"0-2", 1.5, true}, {"2-4", 2, true}, {"4-8", 3, true}}, 10, 3 + 4 + 12 + 2},
        {"below the first band unweighted", {{"1-2", 2, true}}, 0.5f, 0.5f},
        {"below then inside the first band", {{"1-2", 2, true}}, 1.5f, 1 + 0.5f * 2},
        {"a switched-off level counts once", {{"0-2", 1.5, true}, {"2-4", 2, false}, {"4-24", 3, true}}, 5, 3 + 2 + 3},
        {"switched-off first level", {{"0-2", 1.5, false}}, 1, 1},
        {"a band without '-'", {{"0-2", 1.5, true}, {"", 2, true}}, 3, 0},
        {"no hours", {{"0-2", 1.5, true}}, 0, 0},
        {"no levels", {}, 3, 0},
    };
    // A plain Monday, with no holidays or weekend days stored by this test, so the hours go
    // through the bands.
    const QDate monday(2024, 5, 6);
    for (const Case &c : cases) {
        // Empties the file through one object and loads a second one afterwards. The object that
        // saved the empty map would keep its old levels, and the "no levels" case would then count
        // with those of the case before.
        ASSERT_TRUE(reopen()->setOvertimeLevels({})); // empties the table
        auto table = reopen();
        ydAttendanceConfigTable::LevelMap map;
        int n = 1;
        for (const Band &b : c.levels)
            map.insert(n++, level(b.band, b.ratio, b.on));
        if (!map.isEmpty()) {
            ASSERT_TRUE(table->setOvertimeLevels(map));
        }
        // The sums are made in floating point, so they are compared with a small tolerance.
        EXPECT_NEAR(table->overtimeHours(monday, c.hours), c.expect, 1e-4) << c.what;
        // An invalid date yields exactly 0, whatever the hours and levels are.
        EXPECT_EQ(table->overtimeHours(QDate(), c.hours), 0.0f) << c.what;
    }
}

// A holiday's grade and the weekend level both weigh the whole day's hours
// by one level; the grade goes first, and a weekday holiday is no weekend.
TEST_F(AttendanceTablesTest, HolidayGradeAndWeekendLevelWeighTheWholeDay)
{
    auto table = reopen();
    YdAttendanceBasicRules r;
    r.weekendSettings = 32 | 64; // Saturday, Sunday
    ASSERT_TRUE(table->setBasicRules(r));
    ydAttendanceConfigTable::LevelMap map;
    // The first band starts at 1, so the first hour lies below every band and counts plainly.
    // Three hours then come to 1 + 1*1.5 + 1*2 = 4.5, which differs from a whole day weighed by
    // level 2 (6) or by level 3 (9).
    map.insert(1, level("1-2", 1.5, true, 3));
    map.insert(2, level("2-4", 2, true, 3));
    map.insert(3, level("4-24", 3, true, 3)); // the page names level 3 in every record
    ASSERT_TRUE(table->setOvertimeLevels(map));
    EXPECT_EQ(table->weekendLevel(), 3);
    // The three days differ in grade: 2 names a stored level, 0 means no grade, and 5 names a
    // level that does not exist. 4 May is a Saturday, so it also tests a holiday that falls on a
    // weekend day.
    ASSERT_TRUE(table->setHolidays({holiday("graded", QDate(2024, 5, 1), 1, 1, false, 2),
                                    holiday("ungraded", QDate(2024, 5, 4), 1, 1, false, 0),
                                    holiday("missing level", QDate(2024, 5, 8), 1, 1, false, 5)}));
    struct Case {
        QDate date;
        float hours;
        float expect;
    } cases[] = {
        {QDate(2024, 5, 1), 3, 3 * 2},            // Wednesday holiday of grade 2
        {QDate(2024, 5, 5), 3, 3 * 3},            // Sunday: the weekend level
        {QDate(2024, 5, 4), 3, 1 + 1.5f + 1 * 2}, // Saturday holiday without grade: the bands
        {QDate(2024, 5, 6), 3, 1 + 1.5f + 1 * 2}, // Monday: the bands
        {QDate(2024, 5, 8), 3, 1},                // grade of no level: the first band's lower bound
        {QDate(2024, 5, 8), 0.5f, 0},
    };
    // The Saturday holiday without a grade gets 4.5 and not 9: being a holiday keeps the weekend
    // level away even when it brings no level itself. For grade 5 the result is the bound 1, or 0
    // when the hours do not reach it.
    for (const Case &c : cases)
        EXPECT_NEAR(table->overtimeHours(c.date, c.hours), c.expect, 1e-4) << c.date.toString().toStdString();

    // Stored as 1 on the chosen level only, and read back as the same choice.
    EXPECT_EQ(scalar("base", "SELECT group_concat(Overtime_level||':'||Weekend_overtime) FROM "
                             "TAttendanceOvertimeSetting").toString(),
              QStringLiteral("1:0,2:0,3:1"));
    auto again = reopen();
    EXPECT_EQ(again->weekendLevel(), 3);
    // Level 2 was handed in with the value 3, but after loading, the choice is marked on the
    // chosen level alone and reads 0 here.
    EXPECT_EQ(again->overtimeLevels().value(2)->weekendOvertime, 0);
    // Sunday again with a freshly loaded object: the weekend days and the level both come from the
    // file, 3 hours * 3 = 9.
    EXPECT_NEAR(again->overtimeHours(QDate(2024, 5, 5), 3), 9, 1e-4);
}

TEST_F(AttendanceTablesTest, LevelSavesReplaceTheTableOrNothing)
{
    auto table = reopen();
    ydAttendanceConfigTable::LevelMap map;
    map.insert(1, level("0-2", 1.5));
    map.insert(2, level("2-4", 2));
    ASSERT_TRUE(table->setOvertimeLevels(map));
    // Copies the map before the later saves, to compare with afterwards.
    ydAttendanceConfigTable::LevelMap held = table->overtimeLevels();

    // An empty map empties the table and keeps the cached levels.
    ASSERT_TRUE(table->setOvertimeLevels({}));
    // The file is empty while the object still has two levels, so the two differ until the next
    // save or restart.
    EXPECT_EQ(rows("TAttendanceOvertimeSetting"), 0);
    EXPECT_EQ(table->overtimeLevels().size(), 2);
    ASSERT_TRUE(table->setOvertimeLevels(map));

    refuseInserts("TAttendanceOvertimeSetting");
    ydAttendanceConfigTable::LevelMap other;
    other.insert(1, level("0-9", 9));
    // The save deletes the old rows before it inserts, so the two rows counted next are there
    // because the deletion was rolled back.
    EXPECT_FALSE(table->setOvertimeLevels(other));
    EXPECT_EQ(rows("TAttendanceOvertimeSetting"), 2);
    EXPECT_EQ(table->overtimeLevels(), held);
    // Records of a copy taken earlier stay readable.
    EXPECT_EQ(held.value(2)->mon, QStringLiteral("2-4"));
    // 2*1.5 + 1*2 = 5 shows that the old levels are still the ones in use; the refused level would
    // have given 3*9 = 27.
    EXPECT_NEAR(table->overtimeHours(QDate(2024, 5, 6), 3), 5, 1e-4);
}

TEST_F(AttendanceTablesTest, LeaveAndAttendanceTypes)
{
    auto table = reopen();
    // Key A appears in two rows with B between them. Loading must gather both under one key and
    // keep their row order, x before z.
    ASSERT_TRUE(execOn("base", "INSERT INTO TAttendanceType(L_Type, Type) VALUES('A','x'),('B','y'),('A','z')"));
    QMap<QString, QStringList> types;
    table->loadAttendanceTypes(&types);
    EXPECT_EQ(types, (QMap<QString, QStringList>{{"A", {"x", "z"}}, {"B", {"y"}}}));

    // Delete, then queued inserts: a later blocking read sees them.
    EXPECT_TRUE(table->deleteAttendanceTypes());
    EXPECT_TRUE(table->deleteLeaveTypes());
    table->insertLeaveTypes({"sick", "annual"});
    table->insertAttendanceTypes({{"leave", {"sick", "annual"}}, {"away", {"trip"}}}, {});
    QStringList leave;
    table->loadLeaveTypes(&leave);
    EXPECT_EQ(leave, (QStringList{"sick", "annual"}));
    // Cleared before the next load, so that what the map holds afterwards can come from that load
    // alone.
    types.clear();
    table->loadAttendanceTypes(&types);
    EXPECT_EQ(types, (QMap<QString, QStringList>{{"away", {"trip"}}, {"leave", {"sick", "annual"}}}));
    // Written grouped, keys in ascending order.
    EXPECT_EQ(scalar("base", "SELECT group_concat(L_Type||'/'||Type) FROM (SELECT * FROM TAttendanceType ORDER BY ID)")
                  .toString(),
              QStringLiteral("away/trip,leave/sick,leave/annual"));

    // The one-transaction replace keeps everything when one insert fails.
    ASSERT_TRUE(table->replaceTypes({"maternity"}, {{"leave", {"maternity"}}}));
    // Only the attendance types refuse inserts; the leave types could still be written. That the
    // old leave type survives below shows that both tables are replaced in one transaction.
    refuseInserts("TAttendanceType");
    EXPECT_FALSE(table->replaceTypes({"x"}, {{"y", {"z"}}}));
    leave.clear();
    table->loadLeaveTypes(&leave);
    EXPECT_EQ(leave, QStringList{"maternity"});
    EXPECT_EQ(rows("TAttendanceType"), 1);
}

TEST_F(AttendanceTablesTest, OldRulesTableGainsTheRestColumnsOnce)
{
    // The columns of the template's table are the target that the upgraded table must match, so
    // they are read before the table is dropped.
    const QStringList current = columns("TAttendanceBasicRules");
    ASSERT_TRUE(current.contains("Rest_config"));
    ASSERT_TRUE(execOn("base", "DROP TABLE TAttendanceBasicRules"));
    // The older layout: the same table without Rest_time and Rest_config.
    ASSERT_TRUE(execOn("base", "CREATE TABLE TAttendanceBasicRules(ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "Weekend_settings INTEGER, Late INTEGER, Leave_early INTEGER, No_sign_in INTEGER, "
                               "Not_signed_out INTEGER, On_duty_time TEXT, Off_duty_time TEXT, "
                               "Out_effective_time TEXT, In_effective_time TEXT)"));
    // A row must exist before the upgrade, since adding the columns also has to give existing rows
    // usable values and leave the others as they are.
    ASSERT_TRUE(execOn("base", "INSERT INTO TAttendanceBasicRules(Late, In_effective_time) VALUES(7, '07:00-09:00')"));
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    EXPECT_EQ(columns("TAttendanceBasicRules"), current);
    const YdAttendanceBasicRules r = reopen()->basicRules();
    EXPECT_EQ(r.late, 7);
    EXPECT_EQ(r.restTime, QStringLiteral("08:00-08:30 12:00-13:00 17:00-18:00"));
    EXPECT_EQ(r.restConfig, 0);
    // A NULL would also be read as 0 by the number conversion, so the stored type is asked for to
    // prove that a real 0 was written.
    EXPECT_EQ(scalar("base", "SELECT typeof(Rest_config) FROM TAttendanceBasicRules").toString(), QStringLiteral("integer"));

    // A second run changes nothing, not even values written since.
    ASSERT_TRUE(execOn("base", "UPDATE TAttendanceBasicRules SET Rest_time = '12:00-13:00', Rest_config = 2"));
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    EXPECT_EQ(columns("TAttendanceBasicRules"), current);
    EXPECT_EQ(scalar("base", "SELECT Rest_time||'|'||Rest_config FROM TAttendanceBasicRules").toString(),
              QStringLiteral("12:00-13:00|2"));
}

TEST_F(AttendanceTablesTest, AFileWithoutAttendanceTablesGetsThemAll)
{
    const char *tables[] = {"TAttendanceBasicRules", "TAttendanceHolidaySetting", "TAttendanceOvertimeSetting",
                            "TAttendanceLeaveSetting", "TAttendanceType", "TAttendanceFillCheck",
                            "TPersonnelManagement"};
    // Collected while the template's file is still open; afterwards the name "base" refers to the
    // older file.
    QMap<QString, QStringList> expected;
    for (const char *t : tables)
        expected.insert(t, columns(t));
    // The connection has to be given up before another file is opened under the same name.
    DataBaseWrap::release("base");
    opened.removeAll("base");

    const QString path = dir.file("old.db");
    buildFixture(fixtureSql("old_base.sql"), path);
    openFile("base", path, true);
    // Makes sure the older file really lacks all these tables; otherwise the comparison after the
    // upgrade would prove nothing.
    for (const char *t : tables)
        ASSERT_TRUE(columns(t).isEmpty()) << t;
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    for (const char *t : tables)
        EXPECT_EQ(columns(t), expected.value(t)) << t;
    // The upgrade must be repeatable: a second run on a file that is already current succeeds and
    // leaves the columns unchanged.
    ASSERT_TRUE(yddb::upgradeBaseDatabase());
    for (const char *t : tables)
        EXPECT_EQ(columns(t), expected.value(t)) << t;
    // The rule table works on the upgraded file.
    auto table = reopen();
    YdAttendanceBasicRules r;
    r.late = 4;
    EXPECT_TRUE(table->setBasicRules(r));
    EXPECT_EQ(reopen()->basicRules().late, 4);
}

TEST_F(AttendanceTablesTest, AFailedPersonnelSyncLeavesTheTableAsItWas)
{
    YdPersonnelManagementTable t;
    YdPersonData keep, gone;
    keep.faceName = "keep";
    keep.faceId = 1;
    keep.deviceId = 3;
    gone.faceName = "gone";
    gone.faceId = 2;
    gone.deviceId = 3;
    // The three lists are the persons to add, to change and to delete. A successful add writes the
    // new row's id into the caller's record, and the later change and deletion find their rows by
    // it.
    ASSERT_TRUE(t.updataPerSonnelInfo({&keep, &gone}, {}, {}));
    ASSERT_GT(gone.id, 0);

    // Delete one, rename the other, add two: the second insert fails.
    ASSERT_TRUE(execOn("base", "CREATE TRIGGER nope BEFORE INSERT ON TPersonnelManagement WHEN NEW.FACENAME = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    keep.faceName = "renamed";
    YdPersonData fresh, bad;
    fresh.faceName = "fresh";
    fresh.deviceId = 3;
    bad.faceName = "bad";
    bad.deviceId = 3;
    EXPECT_FALSE(t.updataPerSonnelInfo({&fresh, &bad}, {&keep}, {&gone}));
    // "fresh" comes before "bad" and its insert succeeded, so an id handed out at once would now
    // point to a row that does not exist. Ids may reach the records only when the whole
    // transaction has been kept.
    EXPECT_EQ(fresh.id, 0); // its row was rolled back with the rest
    EXPECT_EQ(bad.id, 0);
    // One query covers all three kinds of change: the deleted row is back, the rename is undone
    // and no new name has stayed. The record in memory still says "renamed", as a rollback touches
    // only the file.
    EXPECT_EQ(scalar("base", "SELECT group_concat(FACENAME) FROM (SELECT FACENAME FROM TPersonnelManagement ORDER BY ID)")
                  .toString(),
              QStringLiteral("keep,gone"));

    // Empty lists commit an empty transaction.
    EXPECT_TRUE(t.updataPerSonnelInfo({}, {}, {}));
}

TEST_F(AttendanceTablesTest, MakeUpEditsRunOnCopiesAndAllOrNothing)
{
    ydPersonelFillCheckTable t;
    auto *a = new YdFillCheckInfo;
    auto *b = new YdFillCheckInfo;
    // Both entries belong to one person, so the lookup by person further down returns the two
    // together.
    a->personId = b->personId = 4;
    a->remark = "a";
    b->remark = "b";
    ASSERT_TRUE(t.addFillCheckInfos(a));
    ASSERT_TRUE(t.addFillCheckInfos(b));
    // Kept apart because the entry is deleted before its row is looked up.
    const int idA = a->id;
    // A person without a stored row gets no entries.
    YdFillCheckInfo orphan;
    EXPECT_FALSE(t.addFillCheckInfos(&orphan));
    EXPECT_EQ(orphan.id, 0);
    EXPECT_EQ(rows("TAttendanceFillCheck"), 2);

    // The entries may be gone before the queued job runs.
    a->remark = "a2";
    a->subType = "sick";
    // The update is queued, so the values have to be copied before this call returns; a job that
    // kept the pointers would read freed memory after the next line.
    t.modifyFillCheckInfo({a});
    delete a;
    // This blocking read runs after the queued job and so also serves as the wait for it.
    EXPECT_EQ(scalar("base", QString("SELECT Remark||'|'||SubType FROM TAttendanceFillCheck WHERE ID = %1").arg(idA))
                  .toString(),
              QStringLiteral("a2|sick"));

    // One refused update: none of the batch is kept.
    ASSERT_TRUE(execOn("base", "CREATE TRIGGER nope BEFORE UPDATE ON TAttendanceFillCheck WHEN NEW.Remark = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QList<YdFillCheckInfo *> list;
    // Fills the list with new records that belong to the caller, apart from the entry still held
    // in b; both are freed at the end of the test.
    t.getFillChecks(&list, 4);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->checked, 0);
    list[0]->remark = "changed";
    list[1]->remark = "bad";
    // The first entry could be updated without trouble, so "changed" would stay in the table if
    // each update were kept on its own. As the outcome is not returned here, the table is read to
    // see it.
    t.modifyFillCheckInfo(list);
    EXPECT_EQ(scalar("base", "SELECT group_concat(Remark) FROM (SELECT Remark FROM TAttendanceFillCheck ORDER BY ID)")
                  .toString(),
              QStringLiteral("a2,b"));
    EXPECT_TRUE(t.deleteFillCheckInfos({list[0]}));
    EXPECT_EQ(rows("TAttendanceFillCheck"), 1);
    qDeleteAll(list);
    delete b;
}

TEST_F(AttendanceTablesTest, ScenesAreFoundByDeviceAndTypeTheLastRowWinning)
{
    ydAttentdanceSceneTable t;
    // These ids are above 4294967295, the largest 32-bit value, so an id cut to 32 bits anywhere
    // on the way would no longer match.
    ASSERT_TRUE(execOn("base", "INSERT INTO TAttendanceScene(ID, DeviceID, ThemeName, Type) VALUES(5000000000, 7, 'one', 1)"));
    ASSERT_TRUE(execOn("base", "INSERT INTO TAttendanceScene(ID, DeviceID, ThemeName, Type) VALUES(5000000001, 7, 'two', 2)"));
    ASSERT_TRUE(execOn("base", "INSERT INTO TAttendanceScene(ID, DeviceID, ThemeName, Type) VALUES(5000000002, 7, 'three', 2)"));
    // The caller owns the returned record. Two rows fit device 7 and type 2, and the later one,
    // "three", is the one expected.
    std::unique_ptr<YdAttendanceScene> two(t.getScene(7, 2));
    EXPECT_EQ(two->themeName, QStringLiteral("three"));
    EXPECT_EQ(two->id, 5000000002LL);
    // A search without a match still returns a record, with id 0 and empty fields, so callers test
    // the id and not the pointer.
    std::unique_ptr<YdAttendanceScene> none(t.getScene(7, 3));
    EXPECT_EQ(none->id, 0);
    EXPECT_EQ(none->type, 0);
    EXPECT_TRUE(none->themeName.isEmpty());

    YdAttendanceScene row;
    row.deviceId = 8;
    row.themeName = "new";
    row.type = 1;
    // The insert writes the new id back into the row. SQLite picks one above the largest in the
    // table, which is already beyond 32 bits here.
    ASSERT_TRUE(t.insertScene(&row));
    EXPECT_GT(row.id, 5000000002LL); // 64-bit row ids survive
}
