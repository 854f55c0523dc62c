// Reports of a simulated device of the SDK protocol reach the logged-in
// record: binary status reports change its channel records and come out as
// the record's signals, JSON alarm lists reach the alarm distributor.
#include "record_fixture.h"

#include "devicereporthandler.h"
#include "yddevparamwrap.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {

using rectest::SimRecordTest;
using yd::test::waitUntil;

QJsonArray channelStates()
{
    // States 1 and 3 differ from the records' initial 0 and from the
    // simulator's default 2, so only a parsed report can have set them.
    return QJsonArray{QJsonObject{{"state", 1}, {"vloss", 1}, {"name", "A"}},
                      QJsonObject{{"state", 3}, {"name", "B"}},
                      QJsonObject{{"state", 1}, {"name", "C"}},
                      QJsonObject{{"state", 3}, {"name", "D"}}};
}

class SimReportTest : public SimRecordTest {
protected:
    void loginRecord(DeviceIteminfo &d)
    {
        // The login's own channel status query gets the same states as the
        // reports sent below, so the order of the two does not matter.
        ASSERT_TRUE(startSim(QJsonObject{{"kind", "nvr"}, {"channels", 4}, {"channel_status", channelStates()}}));
        setUpRecord(d);
        d.m_channelNum = 4;
        d.login(true, true, QString());
        ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
        ASSERT_EQ(d.paramWrap()->abilities.size(), 4);
        ASSERT_NE(d.reportHandler(), nullptr);
    }
    void sendReport(const QJsonObject &report)
    {
        ASSERT_EQ(sim.command("sdk", "report", {{"report", report}}).value("sent").toInt(), 1);
    }
};

TEST_F(SimReportTest, ChannelRecordReportSetsTheChannelStates)
{
    DeviceIteminfo d(true);
    loginRecord(d);
    if (HasFatalFailure())
        return;
    sendReport(QJsonObject{{"kind", 611}, {"channels", channelStates()}});
    const QList<YdDevParamWrap::ChannelAbility *> &ch = d.paramWrap()->abilities;
    // The login itself reads Online/Offline from the device information; the
    // report's own states (1, 3) can only come from the parsed report.
    const int expected[] = {1, 3, 1, 3};
    const auto statesMatch = [&] {
        for (int i = 0; i < 4; ++i)
            if (ch[i]->state != expected[i])
                return false;
        return true;
    };
    QSignalSpy announce(d.paramWrap(), &YdDevParamWrap::updateChState);
    ASSERT_TRUE(waitUntil(statesMatch)) << int(ch[0]->state) << " " << int(ch[1]->state);
    ASSERT_TRUE(waitUntil([&] {
        for (const QList<QVariant> &args : announce)
            if (args.at(0).toInt() == -1 && args.at(1).toInt() == 0)
                return true;
        return false;
    })) << "the report announces the new states to the record";
    EXPECT_EQ(ch[0]->videoLoss, 1);
    EXPECT_EQ(ch[1]->videoLoss, 0);
    d.logout(false, false, true, true);
}

TEST_F(SimReportTest, FloodLightReportBecomesTheRecordsSignal)
{
    DeviceIteminfo d(true);
    loginRecord(d);
    if (HasFatalFailure())
        return;
    QSignalSpy light(&d, &DeviceIteminfo::updateFloodLightBtnStatus);
    // 72-byte floodlight report: channel 2 at 4, mode 1 at 8, value 50 at 9,
    // audio alarm switch 1 at 10.
    QString bytes(72, QChar(0));
    bytes[4] = QChar(2);
    bytes[8] = QChar(1);
    bytes[9] = QChar(50);
    bytes[10] = QChar(1);
    sendReport(QJsonObject{{"kind", 258}, {"text", bytes}});
    ASSERT_TRUE(waitUntil([&] { return light.count() > 0; }));
    const QJsonObject o = light.at(0).at(0).toJsonObject();
    EXPECT_EQ(o.value("chn").toInt(), 2);
    EXPECT_EQ(o.value("FloodLightMode").toInt(), 1);
    EXPECT_EQ(o.value("FloodLightValue").toInt(), 50);
    EXPECT_EQ(o.value("AudioAlarmSwitch").toInt(), 1);
    d.logout(false, false, true, true);
}

TEST_F(SimReportTest, AlarmListMessageReachesTheAlarmDistributor)
{
    DeviceIteminfo d(true);
    loginRecord(d);
    if (HasFatalFailure())
        return;
    QSignalSpy states(d.paramWrap(), &YdDevParamWrap::updateChState);
    env.alarms.clear();
    // Channel 9 is beyond the device's four records and is dropped.
    d.dispatchDeviceMessage(0, QJsonObject{
        {"alarm time", "2026-03-01 10:20:30"},
        {"alarm list", QJsonArray{QJsonObject{{"channel", 1}, {"motion", 1}, {"record", 1}},
                                  QJsonObject{{"channel", 9}, {"io", 1}}}}});
    ASSERT_EQ(env.alarms.size(), 1);
    EXPECT_EQ(env.alarms[0].kind, 0);
    EXPECT_EQ(env.alarms[0].channel, 1);
    EXPECT_EQ(env.alarms[0].state, 1);
    EXPECT_EQ(d.paramWrap()->abilities[1]->recording, 1);
    EXPECT_EQ(d.paramWrap()->abilities[1]->motion, 1);
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states.at(0).at(0).toInt(), -1);
    EXPECT_EQ(states.at(0).at(1).toInt(), 1);
    d.logout(false, false, true, true);
}

} // namespace
