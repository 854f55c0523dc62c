// Switches of the simulated SDK face push their alarm messages to a logged-in
// switch record; the record hands them to the switch alarm model, whose rows
// reach TSwitchAlarmEvent without a shut-down: they are there after the
// program has been killed, and a new start loads them.
#include "switch_alarm_fixture.h"

#include "../Equipmentmanagement/record_fixture.h"
#include "deviceapienv.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

using namespace swtest;
using yd::test::waitUntil;

// Where the program's device layer sends switch alarm messages.
class SwitchAlarmApiEnv : public DeviceApiEnv {
public:
    ydEventHandlingModel *model = nullptr;
    void analyseSwitchAlarm(DeviceIteminfo *d, const QJsonObject &json) override
    {
        if (model)
            model->AnalysisAlarmEvent(d, json);
    }
};

// Set by the kill test for the copy of this program it starts: the database
// folder, and the sign that the copy waits to be killed once its rows are in.
const char *const kHoldDir = "ZEZ_SWITCH_ALARM_HOLD_DIR";
const char *const kStoredMark = "SWITCH_ALARM_ROWS_STORED";

class SwitchAlarmSimTest : public rectest::SimRecordTest, public AlarmDb {
protected:
    static void SetUpTestSuite()
    {
        rectest::SimRecordTest::SetUpTestSuite();
        loadEnglish();
    }
    void SetUp() override
    {
        SimRecordTest::SetUp();
        setUpDb(qEnvironmentVariable(kHoldDir));
        DeviceApiEnv::install(&api);
    }
    void TearDown() override
    {
        DeviceApiEnv::install(nullptr);
        tearDownDb();
        SimRecordTest::TearDown();
    }
    // Logs a record in to a simulated 8-port switch.
    void loginSwitch(DeviceIteminfo &d)
    {
        ASSERT_TRUE(startSim(QJsonObject{{"kind", "switch"}, {"channels", 8}}));
        setUpRecord(d);
        d.m_id = 4711;
        d.m_name = "sim-switch";
        d.m_channelNum = 8;
        d.login(true, true, QString());
        ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
        ASSERT_EQ((d.m_loginInfo.value("dev_type").toVariant().toLongLong() >> 40) & 0xf, 7)
            << "the face logs in as a switch";
    }
    // A loaded model that hears the switch's pushes and knows its record.
    ydEventHandlingModel *modelHearing(DeviceIteminfo &d)
    {
        ydEventHandlingModel *m = makeModel();
        m->setDeviceLookup([&d](qint64 id) { return id == d.m_id ? &d : nullptr; });
        api.model = m;
        m->loadStoredEvents();
        return m;
    }
    int push(const QString &cmd, const QJsonObject &args)
    {
        return sim.command("sdk", cmd, args).value("sent").toInt();
    }

    SwitchAlarmApiEnv api;
};

TEST_F(SwitchAlarmSimTest, PushedAlarmsLandInTheTable)
{
    DeviceIteminfo d(true);
    loginSwitch(d);
    if (HasFatalFailure())
        return;
    ydEventHandlingModel *m = modelHearing(d);
    QSignalSpy status(&d, &DeviceIteminfo::sendSwitchStatus);

    // The state after the login: every port up, no rows.
    ASSERT_EQ(push("switch_snapshot", {}), 1);
    ASSERT_TRUE(waitUntil([&] { return m->portStates(&d).size() == 9; }));
    EXPECT_TRUE(m->storedEvents(&d).isEmpty());
    EXPECT_EQ(m->portStates(&d).value(9).category, "uplink");

    ASSERT_EQ(push("switch_port", {{"port", 3}, {"link_state", "offline"}, {"time", "2026-12-19 12:00:00"}}), 1);
    ASSERT_EQ(push("switch_port", {{"port", 9}, {"poe_state", "poe close"}, {"time", "2026-12-19 12:00:01"}}), 1);
    ASSERT_EQ(push("switch_power", {{"poe_power", "max limit"}, {"time", "2026-12-19 12:00:02"}}), 1);
    ASSERT_TRUE(waitUntil([&] { return m->storedEvents(&d).size() == 3; }));
    EXPECT_EQ(m->portStates(&d).value(3).status, "alarm");
    EXPECT_EQ(status.last().at(0).toInt(), 1) << "the node shows the alarm";
    const QString prefix = languageText(708) + ":";
    const QStringList expected{"4711|3|" + prefix + "Eth3|" + languageText(3112) + "|2",
                               "4711|9|" + prefix + "G1|" + languageText(3113) + "|4", "4711|-1||max limit|6"};
    // The batch writes them by itself.
    ASSERT_TRUE(waitUntil([&] {
        QStringList rows = storedRows(), want = expected;
        rows.sort();
        want.sort();
        return rows == want;
    })) << storedRows().join(" / ").toStdString();

    if (!qEnvironmentVariableIsEmpty(kHoldDir)) {
        // The copy the kill test started: announce, then wait to be killed.
        std::printf("%s\n", kStoredMark);
        std::fflush(stdout);
        QTest::qWait(60000);
        FAIL() << "not killed";
    }

    // Recoveries from the switch answer the alarms in the table too.
    ASSERT_EQ(push("switch_port", {{"port", 3}, {"link_state", "online"}}), 1);
    ASSERT_EQ(push("switch_power", {{"poe_power", "restore normal"}}), 1);
    ASSERT_TRUE(waitUntil([&] {
        QStringList rows = answeredRows();
        rows.sort();
        return rows == QStringList{"-1|5|0", "-1|6|1", "3|1|0", "3|2|1", "9|4|0"};
    })) << answeredRows().join(" / ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return status.last().at(0).toInt() == 1; }));
    // Only the PoE alarm of G1 is left: clearing it turns the node normal.
    m->setCurrentDevice({}, &d);
    m->oncheckstatechange(2);
    m->clearSelectData();
    EXPECT_EQ(status.last().at(0).toInt(), 0);
    ASSERT_TRUE(waitUntil([&] { return storedRows().isEmpty(); })) << storedRows().join(" / ").toStdString();
    d.logout(false, false, true, true);
}

TEST_F(SwitchAlarmSimTest, BrokenMessagesChangeNothing)
{
    DeviceIteminfo d(true);
    loginSwitch(d);
    if (HasFatalFailure())
        return;
    ydEventHandlingModel *m = modelHearing(d);
    ASSERT_EQ(push("switch_port", {{"port", 2}, {"link_state", "offline"}}), 1);
    ASSERT_TRUE(waitUntil([&] { return m->storedEvents(&d).size() == 1; }));
    const SwitchPortStateMap before = m->portStates(&d);
    // Wrong types where the lists and elements should be; then a message the
    // face sends after them, so that the broken ones have surely arrived.
    const QJsonObject broken[] = {
        {{"alarm_list", "not a list"}},
        {{"alarm_list", QJsonArray{"text", 7}}},
        {{"alarm_list", QJsonArray{QJsonObject{{"time", 5}, {"port_alarm", QJsonObject{{"port", 3}}}}}}},
    };
    for (const QJsonObject &b : broken)
        ASSERT_EQ(push("switch_alarm", {{"data", b}}), 1);
    ASSERT_EQ(sim.command("sdk", "report", {{"report", QJsonObject{{"kind", 65503}, {"text", "{not json"}}}})
                  .value("sent")
                  .toInt(),
              1);
    ASSERT_EQ(push("switch_power", {{"poe_power", "max limit"}}), 1);
    ASSERT_TRUE(waitUntil([&] { return m->storedEvents(&d).size() == 2; }));
    EXPECT_EQ(m->storedEvents(&d)[0].kind, 6);
    EXPECT_EQ(m->storedEvents(&d)[1].kind, 2);
    EXPECT_EQ(m->portStates(&d).keys(), before.keys());
    EXPECT_EQ(m->portStates(&d).value(2).status, "alarm");
    // A device that is no switch pushes no switch alarms.
    sim.command("sdk", "set", {{"config", QJsonObject{{"kind", "nvr"}}}});
    EXPECT_TRUE(sim.command("sdk", "switch_port", {{"port", 2}, {"link_state", "online"}}).contains("error"));
    d.logout(false, false, true, true);
}

TEST_F(SwitchAlarmSimTest, ABurstStaysBoundedPerSwitch)
{
    DeviceIteminfo d(true);
    loginSwitch(d);
    if (HasFatalFailure())
        return;
    ydEventHandlingModel *m = modelHearing(d);
    // Port 2 flaps; every down is resolved by the next up, so only the ups
    // and the last down stay; far more messages than the bound.
    const int count = 2 * ydEventHandlingModel::kMaxRowsPerSwitch + 301;
    ASSERT_EQ(push("switch_burst", {{"port", 2}, {"count", count}}), 1);
    ASSERT_TRUE(waitUntil([&] { return m->linkStates(&d).contains(2) && m->storedEvents(&d).size() ==
                                                                           ydEventHandlingModel::kMaxRowsPerSwitch; },
                          30000))
        << m->storedEvents(&d).size();
    // The bound is reached in the middle of the burst: the burst has ended
    // when its last message, a down, is the newest row, and the bound still
    // holds then.
    EXPECT_TRUE(waitUntil([&] { return m->storedEvents(&d).first().kind == 2; }, 30000))
        << "the last message, a down, is kept";
    EXPECT_EQ(m->storedEvents(&d).size(), ydEventHandlingModel::kMaxRowsPerSwitch);
    ASSERT_TRUE(waitUntil([&] {
        return sqlite3Rows(dbFile, "SELECT count(*) FROM TSwitchAlarmEvent").value(0) ==
               QString::number(ydEventHandlingModel::kMaxRowsPerSwitch);
    }));
    d.logout(false, false, true, true);
}

TEST_F(SwitchAlarmSimTest, RowsSurviveAKilledProgramAndLoadAtTheNextStart)
{
    // A copy of this program receives the pushes and is killed once the
    // rows are in; no shut-down runs.
    yd::test::TempDir holdDir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kHoldDir, holdDir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SwitchAlarmSimTest.PushedAlarmsLandInTheTable"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(waitUntil(
        [&] {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
            return out.contains(kStoredMark) || child.state() == QProcess::NotRunning;
        },
        90000));
    ASSERT_TRUE(out.contains(kStoredMark)) << out.right(2000).toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QString file = holdDir.file("Alarm.db");
    QStringList rows = sqlite3Rows(file, "SELECT DeviceID,Port,Status FROM TSwitchAlarmEvent");
    rows.sort();
    EXPECT_EQ(rows, QStringList({"4711|-1|6", "4711|3|2", "4711|9|4"}));

    // The next start loads them.
    tearDownDb();
    DataBaseWrap::instance(QStringLiteral("Alarm"))->open(file);
    DeviceIteminfo *sw = addSwitch(4711, "sim-switch");
    ydEventHandlingModel *m = makeModel();
    m->loadStoredEvents();
    ASSERT_EQ(m->storedEvents(sw).size(), 3);
    EXPECT_EQ(m->portStates(sw).value(3).status, "alarm");
    EXPECT_EQ(m->portStates(sw).value(9).kind, 4);
    dbFile = file;
}

} // namespace
