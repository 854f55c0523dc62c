// The switch alarm rows in TSwitchAlarmEvent, read back with the sqlite3
// program: written soon after they arrive (one batched transaction), cleared
// and removed rows leave the table, the stored rows load at start-up (rows of
// deleted devices dropped, port states rebuilt), messages from before the
// load are kept, the shut-down rewrite, and the Status column upgrade that
// keeps the kinds of older rows.
#include "switch_alarm_fixture.h"

#include "ydswitchalarmeventtable.h"

#include <QSignalSpy>

namespace {

using namespace swtest;
using yd::test::waitUntil;

// Adds nothing to AlarmDbTest but the suite name. The kinds in the rows below go with these
// events: 1 port up, 2 port down, 3 PoE on, 4 PoE off, 5 power back to normal, 6 power at its
// limit, and 0 for a text that matches none of them.
class SwitchAlarmTableTest : public AlarmDbTest {};

// Covers the way of a row from message to table twice: first through the batch timer, then through
// flushPendingWrites, which writes at once and spares the test the wait.
TEST_F(SwitchAlarmTableTest, RowsAreWrittenSoonAfterTheyArrive)
{
    DeviceIteminfo *a = addSwitch(81, "a");
    DeviceIteminfo *b = addSwitch(82, "b");
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    const QString prefix = languageText(708) + ":";
    m->AnalysisAlarmEvent(a, message({portElement(3, "poe", "offline")}));
    m->AnalysisAlarmEvent(b, message({portElement(2, "poe", "", "poe close")}));
    m->AnalysisAlarmEvent(a, powerMessage("max limit"));
    EXPECT_TRUE(m->writesPending()) << "changes gather for one write";
    // A row text reads device, port, port info, event text, kind. A power message belongs to no
    // port, so its row has port -1, an empty port info and the message's own words as event text.
    const QStringList expected{QStringLiteral("81|-1||max limit|6"),
                               rowText(81, 3, prefix + "Eth3", 3112, 2), rowText(82, 2, prefix + "Eth2", 3113, 4)};
    // Written by the batch timer on its own, without a shut-down.
    ASSERT_TRUE(waitUntil([&] {
        // Both lists are sorted before they are compared: the test asks which rows are there, not
        // in which order the batch wrote them.
        QStringList rows = storedRows();
        rows.sort();
        QStringList want = expected;
        want.sort();
        return rows == want;
    })) << storedRows().join(" / ").toStdString();
    EXPECT_FALSE(m->writesPending());

    // A recovery marks the alarm row answered in the table as well.
    m->AnalysisAlarmEvent(a, message({portElement(3, "poe", "online")}));
    m->flushPendingWrites();
    QStringList rows = storedRows();
    EXPECT_TRUE(rows.contains(rowText(81, 3, prefix + "Eth3", 3112, 2))) << rows.join(" / ").toStdString();
    EXPECT_TRUE(rows.contains(rowText(81, 3, prefix + "Eth3", 3111, 1)));
    EXPECT_TRUE(rows.contains(rowText(82, 2, prefix + "Eth2", 3113, 4)));
    QStringList answered = answeredRows();
    answered.sort();
    // Port, kind, answered mark. The up of port 3 on switch 81 sets the mark on that port's down
    // row (3|2|1) and comes in as an unanswered row of its own (3|1|0). The power alarm of 81 and
    // the PoE alarm of 82 keep 0, as the recovery concerns neither of them.
    EXPECT_EQ(answered, (QStringList{"-1|6|0", "2|4|0", "3|1|0", "3|2|1"}));

    // Clearing a switch's rows and removing a switch empty their rows.
    m->setCurrentDevice({}, a);
    // 2 is Qt::Checked and ticks the rows of the shown switch, so setCurrentDevice has to come
    // first. clearSelectData then removes the ticked rows of 81; those of 82 go only through
    // removeDevice.
    m->oncheckstatechange(2);
    m->clearSelectData();
    m->removeDevice(b);
    m->flushPendingWrites();
    EXPECT_TRUE(storedRows().isEmpty()) << storedRows().join(" / ").toStdString();
}

// A model that has not loaded yet does not know what the table holds. It must keep its rows to
// itself until loadStoredEvents has run, even when a flush is asked for.
TEST_F(SwitchAlarmTableTest, NothingIsWrittenBeforeTheStoredRowsAreRead)
{
    DeviceIteminfo *a = addSwitch(81, "a");
    // Puts a row into the table without going through a model. In the braces 4 is the port and the
    // closing 2 the kind; the answered mark is left at its default.
    ASSERT_TRUE(ydSwitchAlarmEventTable::writeSwitchRows(
        {{81, {SwitchAlarmEvent{0, 4, "old", "Switch Device:a", "Port:Eth4", "Network port disconnection alarm", 2}}}}));
    ydEventHandlingModel *m = makeModel();
    m->AnalysisAlarmEvent(a, message({portElement(5, "poe", "offline")}));
    m->flushPendingWrites();
    // The stored row of port 4 is untouched and the new alarm of port 5 is not there: the flush
    // wrote nothing.
    EXPECT_EQ(storedRows(), QStringList({"81|4|Port:Eth4|Network port disconnection alarm|2"}));
}

// One model fills the table and saves; a second one then has to rebuild the same lists and port
// states from the table alone.
TEST_F(SwitchAlarmTableTest, LoadAtStartRebuildsRowsAndPortStates)
{
    DeviceIteminfo *a = addSwitch(81, "a");
    DeviceIteminfo *b = addSwitch(82, "b");
    {
        ydEventHandlingModel *m = makeModel();
        m->loadStoredEvents();
        m->AnalysisAlarmEvent(a, message({portElement(3, "poe", "offline")}, "t1"));
        m->AnalysisAlarmEvent(a, message({portElement(4, "poe", "", "poe close")}, "t2"));
        m->AnalysisAlarmEvent(a, message({portElement(5, "poe", "online")}, "t3"));
        m->AnalysisAlarmEvent(b, powerMessage("max limit", "t4"));
        // A device deleted since: its rows are dropped at the load.
        DeviceIteminfo *gone = addSwitch(99, "gone");
        m->AnalysisAlarmEvent(gone, message({portElement(1, "poe", "offline")}));
        m->saveEvents();
    }
    // Records stand in the order they were added, so this takes out number 99. Its row stays in
    // the table for now: three rows of 81, one of 82 and one of 99 make the 5 checked next.
    switches.pop_back();
    ASSERT_EQ(storedRows().size(), 5);

    ydEventHandlingModel *m = makeModel();
    EXPECT_FALSE(m->isLoaded());
    m->loadStoredEvents();
    EXPECT_TRUE(m->isLoaded());
    QStringList times;
    for (const SwitchAlarmEvent &r : m->storedEvents(a))
        times << r.time;
    // The newest row comes first, and the table keeps that order across the restart.
    EXPECT_EQ(times, QStringList({"t3", "t2", "t1"}));
    EXPECT_EQ(m->storedEvents(a)[0].checkState, 0);
    EXPECT_EQ(m->storedEvents(b).size(), 1);
    EXPECT_EQ(m->storedEvents(b)[0].kind, 6);
    EXPECT_EQ(m->portStates(a).value(3).status, "alarm");
    EXPECT_EQ(m->portStates(a).value(3).kind, 2);
    EXPECT_EQ(m->portStates(a).value(4).kind, 4);
    EXPECT_FALSE(m->portStates(a).contains(5)) << "only alarm rows set a port state";
    // The stored power alarm has port -1 and makes no port entry. It still counts for the switch
    // as a whole, which is why the status sent below is 1.
    EXPECT_TRUE(m->portStates(b).isEmpty());
    QSignalSpy status(b, &DeviceIteminfo::sendSwitchStatus);
    m->resendSwitchStatus();
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toInt(), 1);
    // The next save drops the deleted device's rows from the table.
    m->saveEvents();
    EXPECT_EQ(storedRows().size(), 4);
    // A later device-list load only rebuilds the port states.
    m->AnalysisAlarmEvent(a, message({portElement(6, "poe", "online")}));
    m->loadStoredEvents();
    // Three loaded rows and the new one of port 6 make 4; reading the table a second time would
    // have added the stored rows again. Port 6 drops out of the port states because they are
    // rebuilt from alarm rows and an up is none.
    EXPECT_EQ(m->storedEvents(a).size(), 4);
    EXPECT_FALSE(m->portStates(a).contains(6));
}

// Messages may arrive before the device list does. The load then has to merge two sources: the
// early rows in memory, which are newer, and the stored ones.
TEST_F(SwitchAlarmTableTest, MessagesBeforeTheFirstLoadAreKept)
{
    DeviceIteminfo *a = addSwitch(81, "a");
    DeviceIteminfo *b = addSwitch(82, "b");
    ASSERT_TRUE(ydSwitchAlarmEventTable::writeSwitchRows(
        {{81,
          {SwitchAlarmEvent{0, 4, "old4", "Switch Device:a", "Port:Eth4", "Network port disconnection alarm", 2},
           SwitchAlarmEvent{0, 6, "old6", "Switch Device:a", "Port:Eth6", "Port POE power-off alarm", 4}}}}));
    ydEventHandlingModel *m = makeModel();
    // Port 4 comes back up and port 7 goes down before the device list is in.
    m->AnalysisAlarmEvent(a, message({portElement(4, "poe", "online"), portElement(7, "poe", "offline")}, "new"));
    // Switch 82 has an early row but nothing in the table, so the load must not drop a switch just
    // because it finds no stored rows for it.
    m->AnalysisAlarmEvent(b, message({portElement(1, "poe", "offline")}, "newb"));
    m->loadStoredEvents();
    QList<QPair<int, int>> rows;
    for (const SwitchAlarmEvent &r : m->storedEvents(a))
        rows.append({r.port, r.kind});
    // The early rows first; the stored alarm of port 4 is answered.
    EXPECT_EQ(rows, (QList<QPair<int, int>>{{4, 1}, {7, 2}, {4, 2}, {6, 4}}));
    // The early up of port 4 answers the stored down of the same port, though that row was not yet
    // in memory when the up arrived. Nothing came for port 6, so its PoE alarm stays open.
    EXPECT_TRUE(m->storedEvents(a)[2].resolved);
    EXPECT_FALSE(m->storedEvents(a)[3].resolved);
    EXPECT_EQ(m->storedEvents(b).size(), 1);
    EXPECT_EQ(m->portStates(a).value(4).status, "online") << "the newer early state wins";
    EXPECT_EQ(m->portStates(a).value(6).status, "alarm");
    EXPECT_EQ(m->portStates(a).value(7).status, "alarm");
    m->flushPendingWrites();
    // Four rows of 81 and one of 82. The load leaves the merged lists due for writing, so the
    // early rows reach the table with this flush.
    EXPECT_EQ(storedRows().size(), 5);
}

TEST_F(SwitchAlarmTableTest, ShutdownRewriteKeepsEachSwitchsRowsTogether)
{
    DeviceIteminfo *a = addSwitch(81, "a");
    DeviceIteminfo *b = addSwitch(82, "b");
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    // The messages alternate between the two switches, so rows written in order of arrival would
    // read 81, 82, 81, 82. The rewrite has to group them.
    for (int p = 1; p <= 4; ++p) {
        m->AnalysisAlarmEvent(a, message({portElement(p, "poe", "offline")}));
        m->AnalysisAlarmEvent(b, message({portElement(p, "poe", "", "poe close")}));
    }
    m->saveEvents();
    // saveEvents covers what the batch still had to write, so nothing is left for the timer.
    EXPECT_FALSE(m->writesPending());
    const QStringList rows = storedRows();
    ASSERT_EQ(rows.size(), 8);
    // Each switch's rows together, in its list order.
    QStringList ids;
    for (const QString &r : rows)
        ids << r.section('|', 0, 0);
    // Either switch may come first; what counts is that the rows of one are not mixed with those
    // of the other.
    EXPECT_TRUE(ids == QStringList({"81", "81", "81", "81", "82", "82", "82", "82"}) ||
                ids == QStringList({"82", "82", "82", "82", "81", "81", "81", "81"}))
        << ids.join(",").toStdString();
}

// Without a Status column the event text is the only trace of a row's kind, so the upgrade has to
// work the kind out from the text.
TEST_F(SwitchAlarmTableTest, StatusUpgradeKeepsTheKinds)
{
    // A table of an older program, without the Status column.
    const QStringList made = sqlite3Rows(
        dbFile,
        QStringLiteral(
            "DROP TABLE IF EXISTS TSwitchAlarmEvent;"
            "CREATE TABLE TSwitchAlarmEvent(ID INTEGER PRIMARY KEY AUTOINCREMENT, DeviceID INT NOT NULL, Port INT,"
            " Time TEXT, Source TEXT, PortInfo TEXT, EventContent TEXT);"
            "INSERT INTO TSwitchAlarmEvent(DeviceID,Port,Time,Source,PortInfo,EventContent) VALUES"
            " (81,3,'a','Switch Device:a','Port:Eth3','Network port disconnection alarm'),"
            " (81,2,'b','Switch Device:a','Port:Eth2','%1'),"
            " (81,-1,'c','Switch Device:a','','max limit'),"
            " (81,-1,'d','Switch Device:a','','restore normal'),"
            " (81,4,'e','Switch Device:a','Port:Eth4','Port POE power-on alarm'),"
            " (81,5,'f','Switch Device:a','Port:Eth5','Network port connection event'),"
            " (81,6,'g','Switch Device:a','Port:Eth6','it''s odd');")
            .arg(languageText(3113)));
    ASSERT_TRUE(made.isEmpty()) << made.join(" ").toStdString();
    ASSERT_TRUE(ydSwitchAlarmEventTable::upgradeTable());
    // In the order of insertion: disconnection gives 2, the text 3113 gives 4, max limit 6,
    // restore normal 5, PoE power-on 3 and connection 1. The text "it's odd" matches nothing and
    // gets 0; the row is kept all the same.
    EXPECT_EQ(sqlite3Rows(dbFile, "SELECT Status FROM TSwitchAlarmEvent ORDER BY ID"),
              QStringList({"2", "4", "6", "5", "3", "1", "0"}));
    // That program deleted the alarms its recoveries answered.
    EXPECT_EQ(sqlite3Rows(dbFile, "SELECT DISTINCT Resolved FROM TSwitchAlarmEvent"), QStringList({"0"}));
    // Once there, the column is left alone.
    ASSERT_TRUE(ydSwitchAlarmEventTable::upgradeTable());
    EXPECT_EQ(sqlite3Rows(dbFile, "SELECT count(*) FROM TSwitchAlarmEvent").value(0), "7");

    DeviceIteminfo *a = addSwitch(81, "a");
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    // The row of kind 0 is loaded as well, so all 7 are listed.
    ASSERT_EQ(m->storedEvents(a).size(), 7);
    EXPECT_EQ(m->portStates(a).value(3).status, "alarm");
    EXPECT_EQ(m->portStates(a).value(2).kind, 4);
}

// The answered mark is stored: an answered alarm whose recovery row the
// operator cleared stays answered after a restart, and the table of a
// program that deleted answered alarms gets the mark's column.
TEST_F(SwitchAlarmTableTest, AnAnsweredAlarmStaysAnsweredAfterARestart)
{
    // A table with kinds but without the mark, as that program left it.
    ASSERT_TRUE(sqlite3Rows(dbFile,
                            "DROP TABLE IF EXISTS TSwitchAlarmEvent;"
                            "CREATE TABLE TSwitchAlarmEvent(ID INTEGER PRIMARY KEY AUTOINCREMENT, DeviceID INT NOT "
                            "NULL, Port INT, Time TEXT, Source TEXT, PortInfo TEXT, EventContent TEXT, Status INT);"
                            "INSERT INTO TSwitchAlarmEvent(DeviceID,Port,Time,Source,PortInfo,EventContent,Status) "
                            "VALUES (81,5,'old','Switch Device:a','Port:Eth5','Network port disconnection alarm',2)")
                    .isEmpty());
    DeviceIteminfo *a = addSwitch(81, "a");
    {
        ydEventHandlingModel *m = makeModel();
        m->loadStoredEvents();
        ASSERT_EQ(m->storedEvents(a).size(), 1);
        // The old row has no mark to read and counts as unanswered.
        EXPECT_FALSE(m->storedEvents(a)[0].resolved);
        m->AnalysisAlarmEvent(a, message({portElement(3, "poe", "offline")}, "t1"));
        m->AnalysisAlarmEvent(a, message({portElement(3, "poe", "online")}, "t2"));
        // The operator clears the recovery row (shown first) and keeps the rest.
        m->setCurrentDevice({}, a);
        // The up and the down of port 3 and the old down of port 5.
        ASSERT_EQ(m->rowCount(), 3);
        ASSERT_EQ(m->index(0, 5).data().toString(), languageText(3111));
        // The tick sits in column 0 and the event text in column 5. Ticking row 0 alone makes
        // clearSelectData take the recovery and leave the alarm it answered.
        m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        m->clearSelectData();
        m->saveEvents();
    }
    QStringList stored = answeredRows();
    stored.sort();
    // With the recovery row gone, the stored mark is all that tells the answered alarm of port 3
    // from the open one of port 5.
    EXPECT_EQ(stored, (QStringList{"3|2|1", "5|2|0"}));
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    QMap<int, bool> answered;   // port -> answered
    for (const SwitchAlarmEvent &r : m->storedEvents(a))
        answered.insert(r.port, r.resolved);
    EXPECT_EQ(answered, (QMap<int, bool>{{3, true}, {5, false}}));
    EXPECT_FALSE(m->portStates(a).contains(3)) << "an answered alarm sets no port state";
    EXPECT_EQ(m->portStates(a).value(5).status, "alarm");
    // Port 5 back up as well: the switch is normal.
    QSignalSpy status(a, &DeviceIteminfo::sendSwitchStatus);
    m->AnalysisAlarmEvent(a, message({portElement(5, "poe", "online")}, "t3"));
    ASSERT_FALSE(status.isEmpty());
    // Had the mark been lost, the down of port 3 would count as open again and the status would
    // stay 1 after port 5 came back.
    EXPECT_EQ(status.last().at(0).toInt(), 0);
}

// Here the Status column exists, so upgradeTable leaves it alone and cannot fill the gap. The load
// itself has to take the kind from the event text, here 2 for a disconnection.
TEST_F(SwitchAlarmTableTest, RowsWithEmptiedKindsGetThemBackAtLoad)
{
    // What an older upgrade left: Status set to ''.
    ASSERT_TRUE(ydSwitchAlarmEventTable::upgradeTable());
    ASSERT_TRUE(sqlite3Rows(dbFile,
                            "INSERT INTO TSwitchAlarmEvent(DeviceID,Port,Time,Source,PortInfo,EventContent,Status) "
                            "VALUES (81,3,'a','Switch Device:a','Port:Eth3','Network port disconnection alarm','')")
                    .isEmpty());
    DeviceIteminfo *a = addSwitch(81, "a");
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    ASSERT_EQ(m->storedEvents(a).size(), 1);
    EXPECT_EQ(m->storedEvents(a)[0].kind, 2);
}

// A record that goes away is not a removed switch: removeDevice empties the rows in the table,
// while here the pending rows must still be written.
TEST_F(SwitchAlarmTableTest, ARecordThatGoesLeavesTheModelAndKeepsItsRows)
{
    DeviceIteminfo *a = addSwitch(81, "a");
    DeviceIteminfo *b = addSwitch(82, "b");
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    m->AnalysisAlarmEvent(a, message({portElement(3, "poe", "offline")}));
    m->AnalysisAlarmEvent(b, message({portElement(1, "poe", "offline")}));
    m->setCurrentDevice({}, a);
    ASSERT_TRUE(m->writesPending());
    // The record goes before the batch was written (the program's end).
    switches.erase(switches.begin());
    // From here on the pointer a serves as a key for lookups and nothing more. As 81 was the shown
    // switch, the view has to let go of it too and ends up empty.
    EXPECT_FALSE(m->hasEntry(a));
    EXPECT_EQ(m->shownDevice(), nullptr);
    EXPECT_EQ(m->rowCount(), 0);
    QSignalSpy status(b, &DeviceIteminfo::sendSwitchStatus);
    m->resendSwitchStatus();
    EXPECT_EQ(status.count(), 1) << "only the record still there";
    m->flushPendingWrites();
    QStringList rows = storedRows();
    rows.sort();
    const QString prefix = languageText(708) + ":";
    // The row of 81 was still waiting when its record went, and the flush writes it along with
    // that of 82.
    EXPECT_EQ(rows, QStringList({rowText(81, 3, prefix + "Eth3", 3112, 2), rowText(82, 1, prefix + "Eth1", 3112, 2)}));
}

TEST_F(SwitchAlarmTableTest, AnOverfullTableIsBoundedAtLoad)
{
    DeviceIteminfo *a = addSwitch(81, "a");
    SwitchAlarmEventList many;
    const int total = ydEventHandlingModel::kMaxRowsPerSwitch + 10;
    // The rows differ in their time alone, from 0 up to the bound plus 9. Repeated alarms of one
    // port are not merged, so the bound is what limits them.
    for (int i = 0; i < total; ++i)
        many.append(SwitchAlarmEvent{0, 1, QString::number(i), "Switch Device:a", "Port:Eth1",
                                     "Port POE power-off alarm", 4});
    ASSERT_TRUE(ydSwitchAlarmEventTable::writeSwitchRows({{81, many}}));
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    const SwitchAlarmEventList rows = m->storedEvents(a);
    ASSERT_EQ(rows.size(), ydEventHandlingModel::kMaxRowsPerSwitch);
    EXPECT_EQ(rows.first().time, "0") << "the newest first";
    // The list starts with the newest, so the cut takes the 10 rows at its end and the last time
    // kept is the bound minus 1.
    EXPECT_EQ(rows.last().time, QString::number(ydEventHandlingModel::kMaxRowsPerSwitch - 1));
    // Cutting the list also makes it due for writing, so the flush shrinks the table to the bound.
    m->flushPendingWrites();
    EXPECT_EQ(sqlite3Rows(dbFile, "SELECT count(*) FROM TSwitchAlarmEvent").value(0),
              QString::number(ydEventHandlingModel::kMaxRowsPerSwitch));
}

// The device name and the message time come from outside and end up in the Source and Time
// columns. Both hold a quote that would end an SQL literal if they were pasted into the statement,
// so they must come back character for character, with the table and its row still there.
TEST_F(SwitchAlarmTableTest, OutsideTextIsStoredAsText)
{
    DeviceIteminfo *a = addSwitch(81, "a'); DROP TABLE TSwitchAlarmEvent; --");
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    m->AnalysisAlarmEvent(a, message({portElement(1, "poe", "offline")}, "x'); DELETE FROM TSwitchAlarmEvent; --"));
    m->saveEvents();
    EXPECT_EQ(sqlite3Rows(dbFile, "SELECT Time, Source FROM TSwitchAlarmEvent"),
              QStringList({"x'); DELETE FROM TSwitchAlarmEvent; --|" + languageText(1970) +
                           ":a'); DROP TABLE TSwitchAlarmEvent; --"}));
}

} // namespace
