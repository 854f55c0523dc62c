// The switch alarm model: how pushed messages become rows, port states and
// the switch node's status; the table of one switch with its check boxes;
// the clear action; forgetting a switch; the notice; the bound per switch;
// and the dialog that shows the rows.
#include "switch_alarm_fixture.h"

#include "ydequipmentheadview.h"
#include "ydeventhandling.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace {

using namespace swtest;

// Feeds hand-built messages into one switch alarm model and reads the outcome back from its stored
// rows, port states, table cells and signals. Each test starts from a fresh copy of the database
// template, one logged-in switch with 8 ports and a model that has loaded its stored events.
// AnalysisAlarmEvent makes rows for the switch it is given, setCurrentDevice picks the switch the
// table shows, and clearSelectData acts on that table's ticked rows. Stored order and shown order
// part ways once a message arrives while the table is open, so an index into one is not an index
// into the other.
class SwitchAlarmModelTest : public AlarmDbTest {
protected:
    // The base set-up goes first, so that the "Alarm" connection is open by the time the model
    // loads its stored events.
    void SetUp() override
    {
        AlarmDbTest::SetUp();
        sw = addSwitch(71, "core", 8);
        m = makeModel();
        m->loadStoredEvents();
    }
    // Takes the first argument of each recorded emission, oldest first. In the expectations below
    // 0 is a normal node, 1 an alarm and 2 a switch that is logged out.
    QList<int> statuses(QSignalSpy &spy) const
    {
        QList<int> out;
        for (const QList<QVariant> &a : spy)
            out << a.at(0).toInt();
        return out;
    }
    // Both pointers are borrowed: the record belongs to the fixture's `switches`, the model to its
    // `model`. The records are held by unique_ptr, so `sw` stays valid when a test adds more
    // switches and the vector grows.
    DeviceIteminfo *sw = nullptr;
    ydEventHandlingModel *m = nullptr;
};

// Pins how one port element maps to a row's kind and texts and to the port's status. The link
// state decides the kind when it is present; the PoE state decides it otherwise.
TEST_F(SwitchAlarmModelTest, PortElementsBecomeRows)
{
    struct Case {
        QJsonObject element;
        int kind;
        int eventText;
        QString portText;
        QString status;
    };
    const QString prefix = languageText(708) + ":";
    // The uplink name depends on the port number: on these 8-port records 5, 9 and 17 all read G1
    // and 18 reads G2. Uplink 6 and the "sfp" category get an empty port text, yet their rows are
    // still made. PoE switched on leaves the status of a port without a known link state empty.
    const Case cases[] = {
        {portElement(3, "poe", "offline"), 2, 3112, prefix + "Eth3", "alarm"},
        {portElement(3, "poe", "online"), 1, 3111, prefix + "Eth3", "online"},
        {portElement(2, "poe", "", "poe close"), 4, 3113, prefix + "Eth2", "alarm"},
        {portElement(6, "poe", "", "poe open"), 3, 3114, prefix + "Eth6", ""},
        {portElement(17, "uplink", "offline"), 2, 3112, prefix + "G1", "alarm"},
        {portElement(5, "uplink", "offline"), 2, 3112, prefix + "G1", "alarm"},
        {portElement(9, "uplink", "offline"), 2, 3112, prefix + "G1", "alarm"},
        {portElement(18, "uplink", "offline"), 2, 3112, prefix + "G2", "alarm"},
        {portElement(6, "uplink", "offline"), 2, 3112, "", "alarm"},
        {portElement(4, "sfp", "offline"), 2, 3112, "", "alarm"},
        // Unknown link and PoE words count as up and on.
        {portElement(4, "poe", "flapping"), 1, 3111, prefix + "Eth4", "online"},
        {portElement(4, "poe", "", "poe weird"), 3, 3114, prefix + "Eth4", ""},
        // Both: the link's kind and text, the PoE step still ran.
        {portElement(7, "poe", "offline", "poe close"), 2, 3112, prefix + "Eth7", "alarm"},
    };
    for (const Case &c : cases) {
        // A new switch for each case keeps rows and port states of earlier cases out of the
        // result, which is why exactly one row is expected. The id follows the number of records,
        // which only grows, so it is not used twice: `sw` is already there, so the first case gets
        // 101.
        DeviceIteminfo *d = addSwitch(100 + int(switches.size()), "s");
        m->AnalysisAlarmEvent(d, message({c.element}, "2026-12-19 11:12:13"));
        const SwitchAlarmEventList rows = m->storedEvents(d);
        const int port = c.element.value("port").toInt();
        ASSERT_EQ(rows.size(), 1) << port;
        EXPECT_EQ(rows[0].kind, c.kind) << port;
        EXPECT_EQ(rows[0].eventText, languageText(c.eventText)) << port;
        EXPECT_FALSE(rows[0].eventText.isEmpty());
        EXPECT_EQ(rows[0].portText, c.portText) << port;
        EXPECT_EQ(rows[0].port, port);
        EXPECT_EQ(rows[0].time, "2026-12-19 11:12:13");
        EXPECT_EQ(rows[0].deviceText, languageText(1970) + ":s");
        EXPECT_EQ(m->portStates(d).value(port).status, c.status) << port;
        EXPECT_EQ(m->portStates(d).value(port).category, c.element.value("port_category").toString());
    }
}

// A port that goes down and comes back: the list keeps when it went down,
// answered by the row of when it came back, and the node is normal again.
TEST_F(SwitchAlarmModelTest, APortThatComesBackKeepsItsDownRowAnswered)
{
    QSignalSpy status(sw, &DeviceIteminfo::sendSwitchStatus);
    m->setCurrentDevice({}, sw);
    m->AnalysisAlarmEvent(sw, message({portElement(3, "poe", "offline")}));
    // One link-down message emits twice: once for the element itself and once for the status
    // worked out from the stored rows. Both are 1 here because the new row is an unanswered alarm.
    EXPECT_EQ(statuses(status), QList<int>({1, 1}));
    EXPECT_EQ(m->portStates(sw).value(3).status, "alarm");
    EXPECT_EQ(m->portStates(sw).value(3).kind, 2);
    status.clear();
    m->AnalysisAlarmEvent(sw, message({portElement(3, "poe", "online")}, "2026-12-19 10:00:05"));
    const SwitchAlarmEventList rows = m->storedEvents(sw);
    // The recovery does not replace the alarm. It adds a row of its own in front, and the older
    // row stays with its `resolved` flag set.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].kind, 1);
    EXPECT_FALSE(rows[0].resolved);
    EXPECT_EQ(rows[1].kind, 2);
    EXPECT_TRUE(rows[1].resolved);
    EXPECT_EQ(m->portStates(sw).value(3).status, "online");
    EXPECT_EQ(statuses(status), QList<int>({0}));
    EXPECT_TRUE(m->linkStates(sw).value(3));
    // The dialog's table lists both.
    QStringList shown;
    for (int r = 0; r < m->rowCount(); ++r)
        shown << m->index(r, 5).data().toString();
    // Both lists are sorted because this check is about which rows are shown, not about their
    // order: the recovery came in while the table was open and stands below the alarm there.
    shown.sort();
    QStringList wanted{languageText(3111), languageText(3112)};
    wanted.sort();
    EXPECT_EQ(shown, wanted);
}

// Checks which alarms a recovery answers: those of the same port, and only of the kinds it covers.
// Link up covers link-down and PoE-off alarms, PoE on covers PoE-off alarms alone.
TEST_F(SwitchAlarmModelTest, RecoveryOnlyAnswersItsOwnPortAndKinds)
{
    m->AnalysisAlarmEvent(sw, message({portElement(2, "poe", "offline"), portElement(3, "poe", "", "poe close")}));
    m->AnalysisAlarmEvent(sw, message({portElement(4, "poe", "", "poe close")}));
    // PoE on for port 3 answers its PoE alarm only; link up on port 4
    // answers its PoE alarm too; port 2 stays down.
    m->AnalysisAlarmEvent(sw, message({portElement(3, "poe", "", "poe open"), portElement(4, "poe", "online")}));
    QList<QList<int>> left;   // port, kind, answered
    for (const SwitchAlarmEvent &r : m->storedEvents(sw))
        left.append({r.port, r.kind, int(r.resolved)});
    // The order shows how rows are stored. A switch's first message keeps its arrival order (2,
    // then 3), while every later row is put in front one by one. The second message gives 4, 2, 3;
    // the third puts port 3 in front and then port 4, which gives 4, 3, 4, 2, 3.
    EXPECT_EQ(left, (QList<QList<int>>{{4, 1, 0}, {3, 3, 0}, {4, 4, 1}, {2, 2, 0}, {3, 4, 1}}));
    // The spy is created only now, so it sees nothing but the resend. Port 2's unanswered
    // link-down row is enough to keep the node at 1 although ports 3 and 4 have recovered.
    QSignalSpy status(sw, &DeviceIteminfo::sendSwitchStatus);
    m->resendSwitchStatus();
    EXPECT_EQ(statuses(status), QList<int>({1}));
    // Port 2 back up: nothing alarms any more.
    m->AnalysisAlarmEvent(sw, message({portElement(2, "poe", "online")}));
    EXPECT_EQ(statuses(status).last(), 0);
    // Five rows plus the new recovery row: answering an alarm removes nothing from the list.
    EXPECT_EQ(m->storedEvents(sw).size(), 6);
}

// An alarm must also be answered when its recovery comes in the same message, before either row
// was stored by an earlier one. As this is the switch's first message, its rows keep arrival
// order, so the alarm is row 0 and the recovery row 1.
TEST_F(SwitchAlarmModelTest, AnAlarmAndItsRecoveryInOneMessageBothStayAnswered)
{
    QSignalSpy status(sw, &DeviceIteminfo::sendSwitchStatus);
    m->AnalysisAlarmEvent(sw, message({portElement(2, "poe", "", "poe close"), portElement(2, "poe", "", "poe open")}));
    const SwitchAlarmEventList rows = m->storedEvents(sw);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].kind, 4);
    EXPECT_TRUE(rows[0].resolved);
    EXPECT_EQ(rows[1].kind, 3);
    EXPECT_EQ(statuses(status).last(), 0);
}

// Power alarms belong to the whole switch, so their rows carry port -1, no port text and the
// device's own word as event text. A repeated "max limit" makes a second row instead of being
// merged, and one "restore normal" answers both.
TEST_F(SwitchAlarmModelTest, PowerLimitAndRestore)
{
    QSignalSpy status(sw, &DeviceIteminfo::sendSwitchStatus);
    m->AnalysisAlarmEvent(sw, powerMessage("max limit"));
    m->AnalysisAlarmEvent(sw, powerMessage("max limit", "2026-12-19 10:01:00"));
    EXPECT_EQ(statuses(status).last(), 1);
    ASSERT_EQ(m->storedEvents(sw).size(), 2);
    EXPECT_EQ(m->storedEvents(sw)[0].port, -1);
    EXPECT_TRUE(m->storedEvents(sw)[0].portText.isEmpty());
    EXPECT_EQ(m->storedEvents(sw)[0].eventText, "max limit");
    m->AnalysisAlarmEvent(sw, powerMessage("restore normal", "2026-12-19 10:02:00"));
    const SwitchAlarmEventList rows = m->storedEvents(sw);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].kind, 5);
    EXPECT_EQ(rows[0].eventText, "restore normal");
    for (int r : {1, 2})
        EXPECT_TRUE(rows[r].kind == 6 && rows[r].resolved) << r;
    EXPECT_EQ(statuses(status).last(), 0);
    // An unknown power word still makes a row, of no known kind.
    m->AnalysisAlarmEvent(sw, powerMessage("brown out"));
    EXPECT_EQ(m->storedEvents(sw)[0].kind, int(SwitchKindNone));
    EXPECT_EQ(m->storedEvents(sw)[0].eventText, "brown out");
}

// A message with `first_flag` set reports the current state, not an event: it updates link and
// port states but adds no row and raises no notice.
TEST_F(SwitchAlarmModelTest, FirstFlagMessagesSetStatesWithoutRows)
{
    struct Case {
        QString before; // the port's status before; "-" no state of the switch at all
        QString after;
    };
    // An existing "alarm" must survive, since its row is still unanswered; a port that was online
    // or not yet known turns "offline". With "-" the switch has no state at all before the
    // message, and the status stays empty. With "none" the switch is known, but only through port
    // 5.
    const Case cases[] = {{"-", ""}, {"alarm", "alarm"}, {"online", "offline"}, {"none", "offline"}};
    for (const Case &c : cases) {
        DeviceIteminfo *d = addSwitch(200 + int(switches.size()), "f");
        if (c.before == "alarm")
            m->AnalysisAlarmEvent(d, message({portElement(3, "poe", "offline")}));
        else if (c.before == "online")
            m->AnalysisAlarmEvent(d, message({portElement(3, "poe", "online")}));
        else if (c.before == "none")
            m->AnalysisAlarmEvent(d, message({portElement(5, "poe", "online")}));
        const int rowsBefore = m->storedEvents(d).size();
        QSignalSpy status(d, &DeviceIteminfo::sendSwitchStatus);
        // The topology counts as open so that a missing notice can only come from the first flag.
        // The list is emptied afterwards because, from the second case on, the preparing message
        // above may already have raised a notice.
        topologyOpen = true;
        notices.clear();
        m->AnalysisAlarmEvent(d, message({portElement(3, "poe", "offline")}, "t", true));
        EXPECT_EQ(m->storedEvents(d).size(), rowsBefore) << c.before.toStdString();
        EXPECT_TRUE(m->hasEntry(d));
        EXPECT_TRUE(notices.isEmpty());
        EXPECT_EQ(m->portStates(d).value(3).status, c.after) << c.before.toStdString();
        EXPECT_TRUE(m->portStates(d).value(3).firstFlag);
        // The node turns to alarm for a moment, then follows the stored rows.
        const QList<int> s = statuses(status);
        ASSERT_GE(s.size(), 2);
        EXPECT_EQ(s.first(), 1);
        // Only the "alarm" case has an unanswered row, the one stored by the preparing message. In
        // the other cases no alarm row exists, so the node falls back to 0 although the port was
        // just reported offline.
        EXPECT_EQ(s.last(), c.before == "alarm" ? 1 : 0) << c.before.toStdString();
        // The default of true makes the check strict: a port with no entry would read as up and
        // fail here, so the message must really have recorded the link as down.
        EXPECT_FALSE(m->linkStates(d).value(3, true));
    }
}

// A message with missing or mistyped parts must neither fail nor invent rows. It still gives the
// switch an entry, and its node status is sent once, as normal.
TEST_F(SwitchAlarmModelTest, MessagesWithoutAlarmListStillEnterTheSwitch)
{
    QSignalSpy status(sw, &DeviceIteminfo::sendSwitchStatus);
    m->AnalysisAlarmEvent(sw, QJsonObject{{"nodata", 1}});
    EXPECT_TRUE(m->hasEntry(sw));
    EXPECT_TRUE(m->storedEvents(sw).isEmpty());
    EXPECT_EQ(statuses(status), QList<int>({0}));
    // Wrong types read as missing: no row.
    m->AnalysisAlarmEvent(sw, QJsonObject{{"data", QJsonObject{{"alarm_list", "x"}}}});
    EXPECT_TRUE(m->storedEvents(sw).isEmpty());
    // A missing port reads as 0.
    m->AnalysisAlarmEvent(sw, message({QJsonObject{{"link_state", "offline"}, {"port_category", "poe"}}}));
    ASSERT_EQ(m->storedEvents(sw).size(), 1);
    EXPECT_EQ(m->storedEvents(sw)[0].port, 0);
}

// The notice needs three things together: a link state in the message, no first flag and an open
// topology. Each case after the first takes one of them away; PoE and power alarms make rows but
// stay quiet.
TEST_F(SwitchAlarmModelTest, NoticeNeedsANewLinkEventAndTheTopology)
{
    struct Case {
        QJsonObject msg;
        bool topology;
        bool notice;
    };
    const Case cases[] = {
        {message({portElement(3, "poe", "offline")}), true, true},
        {message({portElement(3, "poe", "offline")}), false, false},
        {message({portElement(3, "poe", "", "poe close")}), true, false},
        {powerMessage("max limit"), true, false},
        {message({portElement(3, "poe", "online")}, "t", true), true, false},
    };
    for (const Case &c : cases) {
        topologyOpen = c.topology;
        notices.clear();
        m->AnalysisAlarmEvent(sw, c.msg);
        EXPECT_EQ(notices.size(), c.notice ? 1 : 0);
        if (c.notice) {
            EXPECT_EQ(notices[0], languageText(1851));
            EXPECT_FALSE(notices[0].isEmpty());
        }
    }
}

TEST_F(SwitchAlarmModelTest, TableShowsTheSwitchAndAppendsNewRows)
{
    // The tester checks the model's index and signal rules on each change and aborts the test on a
    // breach. It is attached before the first message so that it also watches the reset and the
    // appended row below.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int titles[] = {154, 1375, 1848, 1849, 1850};
    ASSERT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), " ");
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(languageText(titles[i]).isEmpty()) << titles[i];
        EXPECT_EQ(m->headerData(i + 1, Qt::Horizontal).toString(), languageText(titles[i]));
    }
    m->AnalysisAlarmEvent(sw, message({portElement(1, "poe", "offline")}, "2026-12-19 09:00:00"));
    m->AnalysisAlarmEvent(sw, message({portElement(2, "poe", "offline")}, "2026-12-19 09:00:01"));
    m->setCurrentDevice({}, sw);
    ASSERT_EQ(m->rowCount(), 2);
    // Stored newest first.
    EXPECT_EQ(m->data(m->index(0, 4)).toString(), languageText(708) + ":Eth2");
    // Column 1 is the row's number in the table, counted from 1, so the second row shows 2
    // whatever its port or time.
    EXPECT_EQ(m->data(m->index(1, 1)).toInt(), 2);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "2026-12-19 09:00:01");
    EXPECT_EQ(m->data(m->index(0, 3)).toString(), languageText(1970) + ":core");
    EXPECT_EQ(m->data(m->index(0, 5)).toString(), languageText(3112));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), 0);
    EXPECT_FALSE(m->data(m->index(0, 1), Qt::CheckStateRole).isValid());
    EXPECT_EQ(m->data(m->index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_TRUE(m->flags(m->index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(m->flags(m->index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
    // A new message of the shown switch is appended to the table.
    m->AnalysisAlarmEvent(sw, message({portElement(4, "poe", "offline")}, "2026-12-19 09:00:02"));
    // Stored rows get new entries at the front, the open table at the end. The row of port 4 is
    // therefore at index 2 here, and rows the operator is looking at do not move.
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(m->index(2, 4)).toString(), languageText(708) + ":Eth4");
    // Another switch's message leaves the table alone.
    DeviceIteminfo *other = addSwitch(72, "edge");
    m->AnalysisAlarmEvent(other, message({portElement(1, "poe", "offline")}));
    EXPECT_EQ(m->rowCount(), 3);
    // A switch without events shows an empty table.
    DeviceIteminfo *quiet = addSwitch(73, "quiet");
    m->setCurrentDevice({}, quiet);
    EXPECT_EQ(m->rowCount(), 0);
}

// A recovery that arrives while the table is open answers its alarms where
// they stand: the rows keep their order, texts and ticks, the recovery's own
// row is added, and a Clear then removes the rows the operator ticked.
TEST_F(SwitchAlarmModelTest, ARecoveryLeavesTheOpenTableAsTheOperatorSeesIt)
{
    for (int p = 1; p <= 3; ++p)
        m->AnalysisAlarmEvent(sw, message({portElement(p, "poe", "offline")},
                                          QStringLiteral("2026-12-19 09:00:0%1").arg(p)));
    m->setCurrentDevice({}, sw);
    ASSERT_EQ(m->rowCount(), 3);
    // Joins the text of each row without column 0, which has only the check box. Column 1 is
    // included, so a changed row number would show up as a difference as well.
    const auto rowTexts = [this] {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            out << cells.join('|');
        }
        return out;
    };
    const QStringList before = rowTexts();
    // Ticked: ports 3 and 2 (shown newest first).
    m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    struct Step {
        const char *what;
        int port;
        const char *state;
    };
    // The first step answers an alarm that is in the table; the second has nothing to answer. Both
    // must add exactly one row at the end and leave the first three as they were.
    const Step steps[] = {{"port 1 back", 1, "online"}, {"a port without alarm back", 7, "online"}};
    int added = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        m->AnalysisAlarmEvent(sw, message({portElement(s.port, "poe", s.state)}, "2026-12-19 09:00:09"));
        ++added;
        ASSERT_EQ(m->rowCount(), 3 + added);
        EXPECT_EQ(rowTexts().mid(0, 3), before);
        EXPECT_EQ(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        EXPECT_EQ(m->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        EXPECT_EQ(m->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }
    bool port1Answered = false;
    // Port 1 has two rows by now, the alarm and its recovery. The kind is compared too, because
    // only the link-down row is expected to be answered.
    for (const SwitchAlarmEvent &r : m->storedEvents(sw))
        if (r.port == 1 && r.kind == SwitchLinkDown)
            port1Answered = r.resolved;
    EXPECT_TRUE(port1Answered);
    m->clearSelectData();
    QList<int> ports;
    for (const SwitchAlarmEvent &r : m->storedEvents(sw))
        ports << r.port;
    std::sort(ports.begin(), ports.end());
    // Five rows were stored: the alarms of ports 1, 2 and 3 and the recoveries of 1 and 7. Without
    // the two ticked ones, port 1 remains twice and port 7 once. A Clear that mixed up shown and
    // stored positions would leave other ports.
    EXPECT_EQ(ports, QList<int>({1, 1, 7})) << "the ticked rows of ports 2 and 3 went";
}

// The header's state follows the ticks: 0 for none, 1 for some and 2 for every row.
TEST_F(SwitchAlarmModelTest, HeaderCheckStateFollowsTheRows)
{
    for (int p = 1; p <= 3; ++p)
        m->AnalysisAlarmEvent(sw, message({portElement(p, "poe", "offline")}));
    QSignalSpy head(m, &ydEventHandlingModel::checkstatetoheadview);
    m->setCurrentDevice({}, sw);
    // takeLast removes just the newest emission, so older ones may stay in the spy. That is why
    // the later checks compare against a remembered count and not against zero.
    EXPECT_EQ(head.takeLast().at(0).toInt(), 0);
    EXPECT_TRUE(m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(head.takeLast().at(0).toInt(), 1);
    m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(head.takeLast().at(0).toInt(), 2);
    // Other roles and rows change nothing but still answer true.
    const int before = head.count();
    EXPECT_TRUE(m->setData(m->index(0, 0), Qt::Unchecked, Qt::DisplayRole));
    EXPECT_TRUE(m->setData(m->index(0, 0), QVariant(), Qt::CheckStateRole));
    EXPECT_EQ(head.count(), before);
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // This is the way from the header to the rows. The model unticks them without emitting the
    // state again, since the header already has it.
    m->oncheckstatechange(0);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(m->data(m->index(r, 0), Qt::CheckStateRole).toInt(), 0);
    EXPECT_EQ(head.count(), before) << "the header set the state itself";
}

// Clearing removes the ticked rows from table and store, then works out port states and node
// status from what is left.
TEST_F(SwitchAlarmModelTest, ClearRemovesCheckedRowsAndRestoresPorts)
{
    struct Case {
        bool checkAll;
        int loginState;
        int nodeStatus; // -1: nothing emitted
    };
    // With every row gone the node becomes 0 when the switch is logged in and 2 when it is not.
    // With only one row ticked, port 2's alarm remains, and no node status is emitted.
    const Case cases[] = {{true, 0, 0}, {true, 1, 2}, {false, 0, -1}};
    for (const Case &c : cases) {
        DeviceIteminfo *d = addSwitch(300 + int(switches.size()), "c", 8);
        m->AnalysisAlarmEvent(d, message({portElement(1, "poe", "online")}));
        m->AnalysisAlarmEvent(d, message({portElement(2, "poe", "offline")}));
        m->AnalysisAlarmEvent(d, message({portElement(3, "poe", "offline")}));
        m->setCurrentDevice({}, d);
        // The shown order is the stored order: port 3 first.
        if (c.checkAll)
            m->oncheckstatechange(2);
        else
            m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        // The login state is changed and the spies are attached only after the messages are in, so
        // what they record comes from the clear alone.
        d->m_onlineState = c.loginState;
        QSignalSpy status(d, &DeviceIteminfo::sendSwitchStatus);
        QSignalSpy ports(d, &DeviceIteminfo::updateSwitchPortStatus);
        m->clearSelectData();
        // The port update is sent once per clear, also when the node's own status is not.
        EXPECT_EQ(ports.count(), 1);
        if (c.nodeStatus < 0)
            EXPECT_EQ(status.count(), 0);
        else
            EXPECT_EQ(statuses(status), QList<int>({c.nodeStatus}));
        if (c.checkAll) {
            EXPECT_EQ(m->rowCount(), 0);
            EXPECT_TRUE(m->storedEvents(d).isEmpty());
            // A port whose alarm row was cleared is not taken for recovered: it drops from "alarm"
            // to "offline", because no message has reported its link as up.
            EXPECT_EQ(m->portStates(d).value(2).status, "offline");
            EXPECT_EQ(m->portStates(d).value(3).status, "offline");
        } else {
            ASSERT_EQ(m->rowCount(), 2);
            QList<int> stored;
            for (const SwitchAlarmEvent &r : m->storedEvents(d))
                stored << r.port;
            // The table showed 3, 2, 1 and loses row 0, so it now shows 2, 1. The store is rebuilt
            // from the table back to front, which gives 1, 2 where it had 2 before 1.
            EXPECT_EQ(stored, QList<int>({1, 2})) << "stored in reverse shown order";
            EXPECT_EQ(m->portStates(d).value(2).status, "alarm") << "a port with an alarm row keeps it";
            EXPECT_EQ(m->portStates(d).value(3).status, "offline");
        }
        EXPECT_EQ(m->portStates(d).value(1).status, "online");
    }
}

// setCurrentDevice was not called, so the model has no shown switch and no ticked rows. The clear
// must then leave the stored rows of other switches alone.
TEST_F(SwitchAlarmModelTest, ClearWithoutAShownSwitchDoesNothing)
{
    m->AnalysisAlarmEvent(sw, message({portElement(2, "poe", "offline")}));
    m->clearSelectData();
    EXPECT_EQ(m->storedEvents(sw).size(), 1);
}

// Removing the shown switch must also drop it from the table, or a later message would be handled
// against a switch that is gone. The message of `other` checks this: its row is stored, and the
// empty table stays empty.
TEST_F(SwitchAlarmModelTest, RemovingTheShownSwitchLeavesNone)
{
    DeviceIteminfo *other = addSwitch(72, "edge");
    m->AnalysisAlarmEvent(sw, message({portElement(2, "poe", "offline")}));
    m->setCurrentDevice({}, sw);
    m->removeDevice(sw);
    EXPECT_EQ(m->shownDevice(), nullptr);
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_FALSE(m->hasEntry(sw));
    EXPECT_EQ(m->portStates(sw).value(2).status, "alarm") << "port states stay";
    m->AnalysisAlarmEvent(other, message({portElement(1, "poe", "offline")}));
    EXPECT_EQ(m->storedEvents(other).size(), 1);
    EXPECT_EQ(m->rowCount(), 0);
}

// Being logged out outranks an alarm: port 2's row is unanswered, yet both login states other than
// 0 give 2. The resend reads the login state anew, so changing the record is enough.
TEST_F(SwitchAlarmModelTest, NodeIsOfflineWhileTheSwitchIsLoggedOut)
{
    m->AnalysisAlarmEvent(sw, message({portElement(2, "poe", "offline")}));
    for (int login : {1, 2}) {
        sw->m_onlineState = login;
        QSignalSpy status(sw, &DeviceIteminfo::sendSwitchStatus);
        m->resendSwitchStatus();
        EXPECT_EQ(statuses(status), QList<int>({2}));
    }
}

TEST_F(SwitchAlarmModelTest, RowsPerSwitchAreBounded)
{
    const int extra = 25;
    // Going 25 rows over the bound must push out exactly the 25 oldest. The zero-padded loop
    // counter in the time tells the rows apart: 0000 to 0024 go, and 0025 is the oldest that
    // stays.
    const int total = ydEventHandlingModel::kMaxRowsPerSwitch + extra;
    // The switch is shown from the start, so the open table has to drop rows together with the
    // store; the row count at the end checks that.
    m->setCurrentDevice({}, sw);
    for (int i = 0; i < total; ++i)
        m->AnalysisAlarmEvent(sw, message({portElement(1 + i % 8, "poe", "", "poe close")},
                                          QStringLiteral("2026-12-19 10:%1").arg(i, 4, 10, QLatin1Char('0'))));
    const SwitchAlarmEventList rows = m->storedEvents(sw);
    ASSERT_EQ(rows.size(), ydEventHandlingModel::kMaxRowsPerSwitch);
    EXPECT_EQ(rows.first().time, QStringLiteral("2026-12-19 10:%1").arg(total - 1, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(rows.last().time, QStringLiteral("2026-12-19 10:%1").arg(extra, 4, 10, QLatin1Char('0')))
        << "the oldest rows went first";
    EXPECT_EQ(m->rowCount(), ydEventHandlingModel::kMaxRowsPerSwitch);

    // A switch's first message alone beyond the bound: its rows keep their
    // arrival order and the oldest of them go, not the newest.
    DeviceIteminfo *fresh = addSwitch(72, "fresh", 8);
    m->setCurrentDevice({}, fresh);
    QJsonArray alarms;
    for (int i = 0; i < total; ++i)
        alarms.append(QJsonObject{{"time", QStringLiteral("2026-12-19 11:%1").arg(i, 4, 10, QLatin1Char('0'))},
                                  {"port_alarm", QJsonArray{portElement(1 + i % 8, "poe", "offline")}}});
    m->AnalysisAlarmEvent(fresh, QJsonObject{{"data", QJsonObject{{"alarm_list", alarms}}}});
    // Here the newest row is at the back, because a first message is stored in arrival order. The
    // surplus must be cut from the front this time: trimming the back, as is right for later
    // messages, would lose the newest rows.
    const SwitchAlarmEventList first = m->storedEvents(fresh);
    ASSERT_EQ(first.size(), ydEventHandlingModel::kMaxRowsPerSwitch);
    EXPECT_EQ(first.first().time, QStringLiteral("2026-12-19 11:%1").arg(extra, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(first.last().time, QStringLiteral("2026-12-19 11:%1").arg(total - 1, 4, 10, QLatin1Char('0')))
        << "the newest row of the message is kept";
    EXPECT_EQ(m->rowCount(), ydEventHandlingModel::kMaxRowsPerSwitch) << "the table shows the kept rows only";
}

TEST_F(SwitchAlarmModelTest, EnglishRowsShowInTheCurrentLanguage)
{
    // A language whose switch texts differ from the English keys.
    QString xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n";
    // Writes an entry for every number from 0 to 3114, empty except for the three texts this test
    // needs.
    for (int n = 0; n <= 3114; ++n) {
        QString t;
        if (n == 1970)
            t = "Schalter";
        else if (n == 708)
            t = "Anschluss";
        else if (n == 3112)
            t = "Verbindung getrennt";
        xml += t.isEmpty() ? QStringLiteral("<string n=\"%1\"/>\n").arg(n)
                           : QStringLiteral("<string n=\"%1\">%2</string>\n").arg(n).arg(t);
    }
    loadLanguageTable(dir.write("de.xml", (xml + "</resources>\n").toUtf8()));
    // The model is constructed while the German table is loaded, and the English one is put back
    // right after. The German results below show that it keeps the texts it found at construction.
    // The language table is shared and the suite loads English only once, so leaving German in
    // place would upset later tests.
    ydEventHandlingModel translatedModel;
    loadEnglish();
    SwitchAlarmEvent english;
    english.deviceText = "Switch Device:core";
    english.portText = "Port:Eth3";
    english.eventText = "Network port disconnection alarm";
    english.kind = 2;
    const SwitchAlarmEvent shown = translatedModel.translated(english);
    // Only the part before the colon is looked up and replaced; the switch name and the port label
    // behind it are kept as stored.
    EXPECT_EQ(shown.deviceText, "Schalter:core");
    EXPECT_EQ(shown.portText, "Anschluss:Eth3");
    EXPECT_EQ(shown.eventText, "Verbindung getrennt");
    // Texts of another language stay as they are.
    SwitchAlarmEvent other = english;
    other.deviceText = "Commutateur:core";
    other.eventText = "Port coupé";
    EXPECT_EQ(translatedModel.translated(other).deviceText, "Commutateur:core");
    EXPECT_EQ(translatedModel.translated(other).eventText, "Port coupé");
}

TEST_F(SwitchAlarmModelTest, DialogShowsAndClearsTheRows)
{
    m->AnalysisAlarmEvent(sw, message({portElement(2, "poe", "offline")}, "2026-12-19 08:00:00"));
    m->AnalysisAlarmEvent(sw, message({portElement(17, "uplink", "", "poe close")}, "2026-12-19 08:00:01"));
    // The test does not call setCurrentDevice itself: the dialog makes its switch the shown one,
    // which is why the table has both rows right away.
    ydEventHandling dialog(sw, "core", m);
    dialog.show();
    // The click below needs real geometry, so the window must be on screen before the check box's
    // rectangle is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.objectName(), "ydEventHandling");
    EXPECT_EQ(dialog.clearButton()->objectName(), "tablebtn");
    EXPECT_EQ(dialog.clearButton()->text(), languageText(969));
    EXPECT_FALSE(dialog.clearButton()->text().isEmpty());
    QTableView *table = dialog.table();
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->columnWidth(0), 20);
    EXPECT_EQ(table->columnWidth(2), 170);
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    // The picture is for people to look at. The result of saving is not checked, so a folder that
    // cannot be written does not fail the test.
    dialog.grab().save(yd::test::binDir() + "/../screenshots/switch_alarm_dialog.png");

    // The header's check box checks every row; the button clears them.
    YdEquipmentHeadView *header = dialog.header();
    const QRect box = header->checkBoxRect();
    // The click goes to the viewport, since a header view is a scroll area and receives its mouse
    // events there; the rectangle is used in the same coordinates.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(m->data(m->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(header->checkState(), 2);
    QTest::mouseClick(dialog.clearButton(), Qt::LeftButton);
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_TRUE(m->storedEvents(sw).isEmpty());
    // The header has to return to unticked once the rows are gone, or its next click would start
    // from a stale "all" state.
    EXPECT_EQ(header->checkState(), 0);
}

} // namespace
