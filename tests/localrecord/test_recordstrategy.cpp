// Recording strategies and channel bindings: the text forms of the week, the
// two tables of the local database, the column upgrade of an older strategy
// table, and a binding save that fails part way.
#include "localrecord_fixture.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "ydlocalrecordstrategy.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>

namespace record_strategy_test {

// Checks how a week's recording plan turns into text and back, and how strategies and channel
// bindings survive the database. The text tests call the conversion functions directly; the table
// tests go through the "Local" connection of the fixture and compare the stored columns or the
// objects loaded from them. Loads and deletes are queued, so a test sends an empty job behind them
// and looks at the result only when that job has returned. Loaded objects belong to the test.
QTime hm(int h, int m) { return QTime(h, m); }

QString repeat(const QString &cell, int n)
{
    // Each cell gets a comma, the last one too, which is the form planDayToText() writes; 48 cells
    // therefore have 48 commas.
    QString s;
    for (int i = 0; i < n; ++i)
        s += cell + ',';
    return s;
}

TEST(StrategyTexts, NewStrategyHasTheDefaults)
{
    YdLocalRecordStrategy s;
    EXPECT_EQ(s.ID, 0u);
    EXPECT_EQ(s.LocalRecordStreamType, 1);
    EXPECT_EQ(s.RecordType, 0);
    EXPECT_EQ(s.TemplateType, 0);
    EXPECT_EQ(s.switchFileTime, 30);
    ASSERT_TRUE(s.plan);
    EXPECT_TRUE(std::all_of(s.plan->begin(), s.plan->end(), [](quint8 c) { return c == 0; }));
    EXPECT_TRUE(s.daySegments.isEmpty());
    YdLocalRecordPlan p;
    // All bits set means that no strategy is bound; the schedule table holds it as -1. 0 is no
    // substitute, since a new strategy has ID 0 until it is stored.
    EXPECT_EQ(p.StrategyID, ~quint64(0));
    EXPECT_FALSE(p.IsChecked);
    EXPECT_FALSE(p.IsStart);
}

TEST(StrategyTexts, GridRowWrittenAsFortyEightNumbersEachWithAComma)
{
    // The grid is one flat array: cell k of day d is at d * 48 + k, so day 3 fills 144 to 191.
    // Values that change from cell to cell would show a shifted row.
    PlanGrid g{};
    EXPECT_EQ(planDayToText(g, 0), repeat("0", 48));
    for (int k = 0; k < 48; ++k)
        g[size_t(3 * 48 + k)] = quint8(k % 4);
    const QString wed = planDayToText(g, 3);
    EXPECT_EQ(wed.count(','), 48);
    EXPECT_TRUE(wed.endsWith(','));
    EXPECT_TRUE(wed.startsWith("0,1,2,3,0,"));
    // Every row read back lands on its own day.
    QStringList rows;
    for (int d = 0; d < 7; ++d)
        rows << planDayToText(g, d);
    // Seven rows with only day 3 filled: a row read into the wrong day would make the grids
    // differ.
    EXPECT_EQ(*planTextsToGrid(rows), g);
}

TEST(StrategyTexts, GridRowsReadLeniently)
{
    // Bad input never rejects a row. A cell that is empty or no number reads 0 but keeps its
    // place, so "x,3,,2" gives 0, 3, 0, 2. Large numbers keep their low byte: 258 - 256 = 2, 65535
    // gives 255 and 65536 gives 0.
    struct Case {
        const char *name;
        QString text;
        QVector<int> firstCells; // the cells expected from the start of the row
        int setCells;            // cells that are not 0 in the whole row
    };
    const Case cases[] = {
        {"all zero", repeat("0", 48), {0, 0, 0}, 0},
        {"short row leaves the rest 0", "1,2,3", {1, 2, 3, 0}, 3},
        {"extra numbers are ignored", repeat("1", 60), {1, 1}, 48},
        {"not a number reads 0", "x,3,,2", {0, 3, 0, 2}, 2},
        {"truncated to a byte", "258,65535,65536", {2, 255, 0}, 2},
        {"empty text", "", {0}, 0},
    };
    for (const Case &c : cases) {
        // The text is given as day 1, so its cells start at index 48.
        const auto g = planTextsToGrid({QString(), c.text});
        for (int k = 0; k < c.firstCells.size(); ++k)
            EXPECT_EQ((*g)[size_t(48 + k)], c.firstCells[k]) << c.name << " cell " << k;
        // The count covers the whole grid, so 60 ones have to give exactly 48: the 12 extra
        // numbers must not run on into day 2.
        EXPECT_EQ(std::count_if(g->begin(), g->end(), [](quint8 v) { return v != 0; }), c.setCells) << c.name;
    }
}

TEST(StrategyTexts, SegmentTextsBothWays)
{
    // text is what is read and written is what comes back, and the two may differ: reversed, empty
    // and unreadable spans disappear, and 08:00:30 is kept in memory but written as 08:00.
    struct Case {
        const char *name;
        QString text;
        QList<TimeSegment> spans;
        QString written; // the spans written back
    };
    const Case cases[] = {
        {"two spans", "08:00~12:00,13:30~23:59", {{hm(8, 0), hm(12, 0)}, {hm(13, 30), hm(23, 59)}},
         "08:00~12:00,13:30~23:59"},
        {"reversed span dropped", "12:00~08:00,09:00~10:00", {{hm(9, 0), hm(10, 0)}}, "09:00~10:00"},
        {"empty span dropped", "10:00~10:00", {}, ""},
        {"seconds accepted", "08:00:30~09:15:00", {{QTime(8, 0, 30), hm(9, 15)}}, "08:00~09:15"},
        {"garbage parts skipped", "a~b,08:00,1~2~3,07:00~07:30,", {{hm(7, 0), hm(7, 30)}}, "07:00~07:30"},
        {"empty day", "", {}, ""},
    };
    for (const Case &c : cases) {
        const DaySegments read = segmentsFromTexts({QString(), c.text});
        // Each text gives an entry, even an empty one. The size has to be checked by itself,
        // because value(0) returns an empty list for a missing day as well.
        ASSERT_EQ(read.size(), 2) << c.name;
        EXPECT_TRUE(read.value(0).isEmpty()) << c.name;
        EXPECT_EQ(read.value(1), c.spans) << c.name;
        EXPECT_EQ(segmentsDayToText(read, 1), c.written) << c.name;
    }
    // Writing drops a reversed span too; a day that is absent writes empty.
    DaySegments m;
    // The spans are set directly and not read from text, so dropping the reversed one is up to the
    // writer alone.
    m[2] = {{hm(12, 0), hm(8, 0)}, {hm(1, 0), hm(2, 0)}};
    EXPECT_EQ(segmentsDayToText(m, 2), "01:00~02:00");
    EXPECT_EQ(segmentsDayToText(m, 5), "");
}

class StrategyTables : public lrtest::LocalDbTest {
protected:
    QList<YdLocalRecordStrategy *> load()
    {
        QList<YdLocalRecordStrategy *> list;
        YdLocalRecordStrategyTable().loadStrategies(&list);
        // The load fills the local list through a pointer, so it has to be over before the
        // function returns; the empty job comes back only after the work queued ahead of it.
        DataBaseWrap::instance("Local")->sendSql({});
        return list;
    }
    // "name type" of each column of the strategy table.
    QStringList strategyColumns()
    {
        QStringList out;
        DataBaseWrap::instance("Local")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.exec("PRAGMA table_info(TLocalRecordStrategy)");
            while (q.next())
                out << q.value(1).toString() + ' ' + q.value(2).toString();
        });
        return out;
    }
    static YdLocalRecordStrategy *sample(const QString &name)
    {
        // The numbers differ from the defaults, so a column that is not stored would show. The
        // first and last cells of the grid (0 and 6 * 48 + 47 = 335) and the first and last days
        // are set to catch a shift at either end. The caller owns the object.
        auto *s = new YdLocalRecordStrategy;
        s->Name = name;
        s->LocalRecordStreamType = 0;
        s->RecordType = 1;
        s->TemplateType = 2;
        s->switchFileTime = 45;
        (*s->plan)[0] = 1;
        (*s->plan)[6 * 48 + 47] = 3;
        s->daySegments[0] = {{hm(0, 0), hm(0, 29)}};
        s->daySegments[6] = {{hm(23, 30), hm(23, 59)}};
        return s;
    }
};

TEST_F(StrategyTables, StoredStrategyReadsBackWithItsNameInTheCurrentLanguage)
{
    std::unique_ptr<YdLocalRecordStrategy> s(sample("Plan-4"));
    YdLocalRecordStrategyTable table;
    ASSERT_TRUE(table.insertStrategy(s.get()));
    EXPECT_NE(s->ID, 0u);
    auto list = load();
    ASSERT_EQ(list.size(), 1);
    const YdLocalRecordStrategy *r = list.first();
    EXPECT_EQ(r->ID, s->ID);
    // Loading replaces the word before the dash and keeps the number, so the name read back is not
    // the text that was stored.
    EXPECT_EQ(r->Name, "t271-4");
    EXPECT_EQ(r->LocalRecordStreamType, 0);
    EXPECT_EQ(r->RecordType, 1);
    EXPECT_EQ(r->TemplateType, 2);
    EXPECT_EQ(r->switchFileTime, 45);
    EXPECT_EQ(*r->plan, *s->plan);
    // The sample set two days, but a loaded strategy has an entry for all seven; the other five
    // are empty.
    EXPECT_EQ(r->daySegments.size(), 7);
    EXPECT_EQ(r->daySegments.value(0), s->daySegments.value(0));
    EXPECT_EQ(r->daySegments.value(6), s->daySegments.value(6));
    // Day 6 is Saturday, so the week starts with Sunday as day 0.
    EXPECT_EQ(scalar("SELECT SaturdayPlan FROM TLocalRecordStrategy").toString(), planDayToText(*s->plan, 6));
    qDeleteAll(list);

    // Update binds the ID last; delete is posted and runs in order.
    s->switchFileTime = 5;
    // An emptied day has to overwrite the old span in its column; if it were skipped, 23:30~23:59
    // would come back on the next load.
    s->daySegments[6].clear();
    EXPECT_TRUE(table.updateStrategy(s.get()));
    list = load();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first()->switchFileTime, 5);
    EXPECT_TRUE(list.first()->daySegments.value(6).isEmpty());
    qDeleteAll(list);
    // The delete gives no result here; the load queued behind it shows that the row is gone.
    table.deleteStrategy(s->ID);
    EXPECT_TRUE(load().isEmpty());
}

TEST_F(StrategyTables, FailedStoreLeavesTheIdZero)
{
    // With the table gone each statement fails. The ID stays 0, so the object still counts as not
    // stored, and loading gives an empty list.
    ASSERT_TRUE(execLocal("DROP TABLE TLocalRecordStrategy"));
    std::unique_ptr<YdLocalRecordStrategy> s(sample("Plan-1"));
    YdLocalRecordStrategyTable table;
    EXPECT_FALSE(table.insertStrategy(s.get()));
    EXPECT_EQ(s->ID, 0u);
    EXPECT_FALSE(table.updateStrategy(s.get()));
    EXPECT_TRUE(load().isEmpty());
}

TEST_F(StrategyTables, UpgradeOfTheTemplateChangesNothing)
{
    const QStringList before = strategyColumns();
    // The upgrade can run on a table that already has the columns: it reports success and adds
    // nothing twice. The 20 columns are the 13 of the older form and one span column for each of
    // the seven days.
    ASSERT_TRUE(upgradeLocalRecordStrategyTable());
    EXPECT_EQ(strategyColumns(), before);
    EXPECT_EQ(before.size(), 20);
}

// An older strategy table without the day-span columns, as the command-line
// tool leaves it, gains them and keeps every row.
TEST_F(StrategyTables, OldStrategyTableMadeBySqliteUpgradesWithoutLoss)
{
    // The connection is shared under its name, so it is released before another file is opened as
    // "Local".
    DataBaseWrap::release("Local");
    const QString old = dir.file("old.db");
    // INSERT without a column list needs a value for each of the 13 columns in table order. Only
    // Sunday and Saturday of row 7 are filled, with different cells, so a plan that slips to
    // another day shows. The IDs 7 and 9 leave a gap to show that rows are not renumbered.
    const QString sql = "CREATE TABLE TLocalRecordStrategy(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
                        "LocalRecordStreamType INTEGER, RecordType INTEGER, TemplateType INTEGER, SundayPlan TEXT, "
                        "MondayPlan TEXT, TuesdayPlan TEXT, WednesdayPlan TEXT, ThursdayPlan TEXT, FridayPlan TEXT, "
                        "SaturdayPlan TEXT, switchFileTime INTEGER);"
                        "INSERT INTO TLocalRecordStrategy VALUES(7,'Plan-1',0,0,0,'" +
                        repeat("1", 48) + "','','','','','','" + repeat("2", 48) +
                        "',20);"
                        "INSERT INTO TLocalRecordStrategy VALUES(9,'Plan-3',1,1,0,'','','','','','','',60);";
    QProcess p;
    p.start("sqlite3", yd::test::sqliteArgs(old, sql));
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    DataBaseWrap *w = DataBaseWrap::instance("Local");
    w->setCreateKey(false);
    w->open(old);
    ASSERT_TRUE(upgradeLocalRecordStrategyTable());
    const QStringList columns = strategyColumns();
    ASSERT_EQ(columns.size(), 20);
    // SQLite adds new columns at the end, so the spans follow the 13 old columns, Sunday first.
    EXPECT_EQ(columns.mid(13), QStringList({"SunStr TEXT", "MonStr TEXT", "TuesStr TEXT", "WedStr TEXT",
                                            "ThurStr TEXT", "FriStr TEXT", "SatStr TEXT"}));
    auto list = load();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->ID, 7u);
    EXPECT_EQ(list[0]->Name, "t271-1");
    EXPECT_EQ(list[0]->switchFileTime, 20);
    EXPECT_EQ(planDayToText(*list[0]->plan, 0), repeat("1", 48));
    EXPECT_EQ(planDayToText(*list[0]->plan, 6), repeat("2", 48));
    EXPECT_EQ(list[1]->ID, 9u);
    EXPECT_EQ(list[1]->RecordType, 1);
    EXPECT_EQ(list[1]->switchFileTime, 60);
    // The added columns hold nothing for the old rows, which has to read as seven empty days and
    // not as missing ones.
    for (const auto *s : list) {
        EXPECT_EQ(s->daySegments.size(), 7);
        for (const auto &day : s->daySegments)
            EXPECT_TRUE(day.isEmpty());
    }
    qDeleteAll(list);
    // The upgraded table takes strategies with spans.
    std::unique_ptr<YdLocalRecordStrategy> s(sample("Plan-4"));
    EXPECT_TRUE(YdLocalRecordStrategyTable().insertStrategy(s.get()));
    // AUTOINCREMENT goes on from the highest ID used, 9, and does not fill the gap at 8.
    EXPECT_EQ(s->ID, 10u);
}

class LoadedSink : public QObject {
public:
    QList<QPair<int, bool>> got;

protected:
    void customEvent(QEvent *e) override
    {
        // Type and status are packed into one number, type * 10 + status, so one comparison checks
        // both; this works while the status is a single digit. Other events are ignored.
        if (auto *ev = dynamic_cast<QDataBaseEvent *>(e))
            got.append({int(e->type()) * 10 + ev->status(), ev->ok()});
    }
};

TEST_F(StrategyTables, SchedulesLoadAndTellTheReceiver)
{
    // The values are channel, strategy, checked and started. Channel 6 has -1, which loads as the
    // unbound ID with all bits set.
    ASSERT_TRUE(execLocal("INSERT INTO TLocalRecordSchedule VALUES(5, 2, 1, 0)"));
    ASSERT_TRUE(execLocal("INSERT INTO TLocalRecordSchedule VALUES(6, -1, 0, 1)"));
    struct Case {
        const char *name;
        const char *before; // statement run first, or null
        int rows;
        bool ok;
    };
    const Case cases[] = {
        {"table present", nullptr, 2, true},
        {"table missing", "DROP TABLE TLocalRecordSchedule", 0, false},
    };
    // The order matters: the second case drops the table that the first one reads.
    for (const Case &c : cases) {
        if (c.before) {
            ASSERT_TRUE(execLocal(c.before));
        }
        LoadedSink sink;
        QList<YdLocalRecordPlan *> plans;
        YdLocalRecordScheduleTable().loadSchedules(&plans, &sink);
        // First the load has to finish and post its event, then sendPostedEvents() delivers it, as
        // no event loop runs here. Without both steps the sink would still be empty.
        DataBaseWrap::instance("Local")->sendSql({});
        QCoreApplication::sendPostedEvents(&sink);
        ASSERT_EQ(sink.got.size(), 1) << c.name;
        // 1046 * 10 + 3: type 1046 with status 3. The event comes in both cases, and only ok()
        // tells a failed load from an empty table.
        EXPECT_EQ(sink.got[0].first, 10463) << c.name;
        EXPECT_EQ(sink.got[0].second, c.ok) << c.name;
        ASSERT_EQ(plans.size(), c.rows) << c.name;
        if (c.rows) {
            EXPECT_EQ(plans[0]->ChannelID, 5u);
            EXPECT_EQ(plans[0]->StrategyID, 2u);
            EXPECT_TRUE(plans[0]->IsChecked);
            EXPECT_FALSE(plans[0]->IsStart);
            EXPECT_EQ(plans[1]->StrategyID, ~quint64(0));
            EXPECT_TRUE(plans[1]->IsStart);
        }
        qDeleteAll(plans);
    }
}

TEST_F(StrategyTables, FlagsAndBindingsAreStored)
{
    YdLocalRecordScheduleTable table;
    QSignalSpy saved(&table, &YdLocalRecordScheduleTable::dbSaveNotify);
    LocalRecordBindings b;
    // The fields are strategy, check state and started. The check state has more than two values,
    // and 2 is stored as 1. The binding below has no strategy, and its all-ones ID is stored as
    // -1.
    b[1] = {3, 2, false};
    b[2] = {~quint64(0), 0, true};
    ASSERT_TRUE(table.storeSchedules({1, 2}, b));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][1].toBool(), true);
    EXPECT_EQ(scalar("SELECT StrategyID FROM TLocalRecordSchedule WHERE ChannelID = 2").toInt(), -1);
    EXPECT_EQ(scalar("SELECT IsChecked FROM TLocalRecordSchedule WHERE ChannelID = 1").toInt(), 1);

    b[1].checkState = 0;
    b[1].started = true;
    table.updateFlags(b);
    // The two flags are joined as text: unchecked and started gives "01". The strategy and the
    // number of rows have to stay as they were.
    EXPECT_EQ(scalar("SELECT IsChecked || IsStart FROM TLocalRecordSchedule WHERE ChannelID = 1").toString(), "01");
    EXPECT_EQ(scalar("SELECT StrategyID FROM TLocalRecordSchedule WHERE ChannelID = 1").toInt(), 3);
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordSchedule").toInt(), 2);
}

TEST_F(StrategyTables, FailedBindingStoreLeavesNoUnsavedBindingsBehind)
{
    YdLocalRecordScheduleTable table;
    LocalRecordBindings old;
    old[1] = {3, 2, true};
    old[2] = {3, 2, true};
    ASSERT_TRUE(table.storeSchedules({1, 2}, old));
    // The database refuses one of the new rows.
    ASSERT_TRUE(execLocal("CREATE TRIGGER refuse BEFORE INSERT ON TLocalRecordSchedule WHEN NEW.ChannelID = 99 "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QSignalSpy saved(&table, &YdLocalRecordScheduleTable::dbSaveNotify);
    LocalRecordBindings next;
    next[1] = {8, 0, false};
    // Channel 99 is the one refused. Channel 1 gets a valid new binding and channel 2 none, so a
    // half-finished store would change or remove their old rows.
    next[99] = {8, 2, false};
    EXPECT_FALSE(table.storeSchedules({1, 2, 99}, next));
    // A failed save is announced too, once, with false as the second argument.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(saved[0][1].toBool());
    // Each part reads channel:strategy, checked, started, so "1:311" is channel 1 with strategy 3
    // and both flags set: the old binding, not strategy 8. The inner SELECT fixes the order of the
    // parts.
    EXPECT_EQ(scalar("SELECT group_concat(ChannelID || ':' || StrategyID || IsChecked || IsStart, ' ') FROM "
                     "(SELECT * FROM TLocalRecordSchedule ORDER BY ChannelID)")
                  .toString(),
              "1:311 2:311");
    // The connection is not left inside a transaction.
    EXPECT_TRUE(execLocal("BEGIN"));
    EXPECT_TRUE(execLocal("COMMIT"));
}

} // namespace record_strategy_test
