// What a logged-in device tells its record: base information, account
// settings, page menus, channel configuration, a switch's clock, the
// customer number and the pacing of the first firmware checks.
#include "date_text.h"
#include "deviceduetimers.h"
#include "deviceapi_test_support.h"

#include "device_login_mode.h"
#include "yd_clock.h"

#include <QTimeZone>
#include <QTimer>

using namespace apitest;

namespace {

TEST_F(DeviceApiTest, BaseInformationAndAccountSettingsFillTheRecord)
{
    QSignalSpy kind(dev, &DeviceIteminfo::updateChannelNumAndDevType);
    dev->m_name.clear();
    dev->queryHttpBaseInfo(0);
    dev->queryHttpBaseInfo(238);
    dev->queryHttpBaseInfo(5); // not a code of this query
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(), (QStringList{"/API/SystemInfo/Base/Get", "/API/SystemConfig/User/Get"}));
    EXPECT_EQ(dev->m_version, "V1.0.0");
    EXPECT_EQ(dev->m_qrcode, "QR-SIM-1");
    EXPECT_EQ(dev->m_name, "SimNVR");
    EXPECT_EQ(dev->m_p2pId, "SIMP2P0001");
    EXPECT_TRUE(dev->m_hasP2pId);
    EXPECT_TRUE(dev->m_httpInfoAnswered);
    EXPECT_EQ(kind.count(), 1);
    EXPECT_TRUE(dev->m_recover_password_show);
    EXPECT_EQ(recEnv.calls.last().what, "refresh");
    EXPECT_EQ(recEnv.calls.last().a, 12);

    // A device logged in by its P2P id keeps the id it was given; a named
    // record keeps its name.
    dev->m_p2pType = 1;
    dev->m_p2pId = "GIVEN";
    dev->m_name = "Mine";
    setDevice({{"base", QJsonObject{{"p2p_id", "OTHER"}, {"device_name", "Theirs"}, {"software_version", "V2"}}}});
    dev->queryHttpBaseInfo(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->m_p2pId, "GIVEN");
    EXPECT_EQ(dev->m_name, "Mine");
    EXPECT_EQ(dev->m_version, "V2");
}

TEST_F(DeviceApiTest, HostileInformationRepliesChangeNothing)
{
    const QJsonObject bodies[] = {
        QJsonObject{{"result", "success"}, {"data", QJsonArray{1, 2}}},
        QJsonObject{{"result", "success"}, {"data", QJsonObject{{"software_version", 5}, {"p2p_id", QJsonObject()}}}},
        QJsonObject{{"result", "fail"}, {"timeout", "Timeout"}},
        QJsonObject{{"result", "success"}, {"data", QJsonObject{{"user_info", "x"}, {"main", 7}}}},
    };
    dev->m_version = "V0";
    dev->m_p2pId.clear();
    for (const QJsonObject &b : bodies) {
        for (const char *path : {"/API/SystemInfo/Base/Get", "/API/SystemConfig/User/Get", "/API/Login/DevicePage/Get"})
            mode(path, "reply", {{"body", b}});
        dev->queryHttpBaseInfo(0);
        dev->queryHttpBaseInfo(238);
        dev->postHttpRequest("/API/Login/DevicePage/Get", QJsonObject(), 189, 20);
    }
    mode("/API/SystemInfo/Base/Get", "badjson");
    dev->queryHttpBaseInfo(0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(dev->m_version.isEmpty() || dev->m_version == "V0");
    EXPECT_TRUE(dev->m_p2pId.isEmpty());
    EXPECT_FALSE(dev->m_recover_password_show);
    EXPECT_FALSE(dev->m_channelConfigPage);
}

TEST_F(DeviceApiTest, DevicePagesGiveFlagsAiMenuAndWirelessChannelNames)
{
    dev->postHttpRequest("/API/Login/DevicePage/Get", QJsonObject{{"version", "1.0"}, {"data", QJsonObject()}}, 189, 20);
    ASSERT_TRUE(yd::test::waitUntil([&] { return paths().contains("/API/ChannelConfig/ChannelConfig/Get"); }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(dev->m_channelConfigPage);
    EXPECT_TRUE(dev->m_chnIntelligentAnalysis);
    EXPECT_EQ(dev->m_aiMenu.size(), 2);
    EXPECT_EQ(dev->m_channelConfigNames, (QStringList{"WIFI_CH1", "WIFI_CH2", "IP_CH1"}));
    EXPECT_EQ(dev->m_wirelessMask, 3u);
    EXPECT_EQ(dev->m_digitalCount, 1);
    dev->m_devType = 3;
    EXPECT_EQ(dev->channelName(1), "WIFI_CH2");
    EXPECT_EQ(dev->channelName(3), "CH4"); // past the configured channels

    // A Display menu without "Channel Config": no channel configuration request.
    sim.command("http_api", "clear");
    dev->m_channelConfigPage = false;
    setDevice({{"pages", QJsonArray{QJsonObject{{"title", "Display"}, {"sub", QJsonArray{QJsonObject{{"title", "Channel"}}}}},
                                    QJsonObject{{"title", "AI"}, {"sub", QJsonArray{1}}}}}});
    dev->postHttpRequest("/API/Login/DevicePage/Get", QJsonObject(), 189, 20);
    dev->postHttpRequest("/API/Login/DevicePage/Get", QJsonObject(), 8, 20); // the AI menu alone
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(), (QStringList{"/API/Login/DevicePage/Get", "/API/Login/DevicePage/Get"}));
    EXPECT_EQ(dev->m_aiMenu, QJsonArray{1});
}

TEST_F(DeviceApiTest, SwitchClockIsSetWhenMoreThanAMinuteOff)
{
    const QDateTime device(QDate(2026, 3, 4), QTime(10, 0, 0));
    setDevice({{"switch_date", "04/03/2026"}, {"switch_time", "10:00:00"}, {"switch_date_format", "DD/MM/YYYY"}});
    const struct {
        int offsetS;
        bool set;
    } cases[] = {{60, false}, {-60, false}, {61, true}, {-61, true}};
    for (const auto &c : cases) {
        sim.command("http_api", "clear");
        yd::ManualClock clock(device.addSecs(c.offsetS));
        yd::ScopedClock guard(clock);
        dev->postHttpRequest("/API/switch/SystemConfig/DateTime/Get", QJsonObject(), 164, 20);
        ASSERT_TRUE(settle());
        EXPECT_EQ(paths().contains("/API/switch/SystemConfig/DateTime/Set"), c.set) << c.offsetS;
        if (c.set) {
            const QJsonObject data = lastBody("/API/switch/SystemConfig/DateTime/Set").value("data").toObject();
            EXPECT_EQ(data.value("date").toString(), formatDateTime(device.addSecs(c.offsetS), "dd/MM/yyyy"));
            EXPECT_EQ(data.value("time").toString(), formatDateTime(device.addSecs(c.offsetS), "hh:mm:ss"));
            EXPECT_TRUE(data.value("time_zone").toString().startsWith("GMT"));
        }
    }
    // A date that does not parse gives no difference.
    sim.command("http_api", "clear");
    setDevice({{"switch_date", "31/31/2026"}});
    dev->postHttpRequest("/API/switch/SystemConfig/DateTime/Get", QJsonObject(), 164, 20);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(paths().contains("/API/switch/SystemConfig/DateTime/Set"));
}

// The switch keeps one offset from UTC and no zone rules of its own: it is
// sent the offset in force when it is set, so that the UTC it keeps (its
// logs, its NTP) is the computer's in summer as in winter, whatever the zone.
TEST_F(DeviceApiTest, SwitchClockIsSetWithTheOffsetInForceSoItsUtcIsTheComputers)
{
    const struct {
        const char *zone;
        QDate date;
        const char *zoneText;
    } cases[] = {
        {"Europe/Berlin", QDate(2026, 7, 15), "GMT+2:00"},    {"Europe/Berlin", QDate(2026, 1, 15), "GMT+1:00"},
        {"America/St_Johns", QDate(2026, 7, 15), "GMT-2:30"}, {"America/St_Johns", QDate(2026, 1, 15), "GMT-3:30"},
        {"Asia/Tehran", QDate(2026, 7, 15), "GMT+3:30"},      {"UTC", QDate(2026, 7, 15), "GMT"},
    };
    for (const auto &c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const QDateTime now(c.date, QTime(10, 0, 0), zone);
        const std::string label = std::string(c.zone) + " " + formatDate(c.date, "yyyy-MM-dd").toStdString();
        sim.command("http_api", "clear");
        setDevice({{"switch_date", "2020-01-01"}, {"switch_time", "00:00:00"}});
        yd::ManualClock clock(now);
        yd::ScopedClock guard(clock);
        dev->postHttpRequest("/API/switch/SystemConfig/DateTime/Get", QJsonObject(), 164, 20);
        ASSERT_TRUE(settle());
        const QJsonObject data = lastBody("/API/switch/SystemConfig/DateTime/Set").value("data").toObject();
        EXPECT_EQ(data.value("date").toString(), formatDate(c.date, "yyyy-MM-dd")) << label;
        EXPECT_EQ(data.value("time").toString(), "10:00:00") << label;
        EXPECT_EQ(data.value("time_zone").toString(), QString(c.zoneText)) << label;
        // What the switch made of it.
        const QJsonObject state = sim.command("http_api", "device").value("device").toObject();
        EXPECT_EQ(qint64(state.value("switch_utc").toDouble()), now.toSecsSinceEpoch()) << label;
    }
}

TEST_F(DeviceApiTest, FirstFirmwareChecksOfManyRecordsAreSpreadTwoSecondsApart)
{
    yd::ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    yd::ScopedClock guard(clock);
    DeviceDueTimers &due = DeviceDueTimers::instance();
    QList<DeviceIteminfo *> records;
    QList<qint64> waits;
    for (int i = 0; i < 10; ++i) {
        auto *d = new DeviceIteminfo(true);
        d->m_portType = 2; // checked through the SDK road (recorded)
        d->m_needQueryInfo = true;
        bool update = false;
        const int before = apiEnv.of("sdkCheck").size();
        d->queryDevInfo(update);
        waits << (apiEnv.of("sdkCheck").size() > before ? 0 : due.dueIn(d, DeviceDueTimers::FirmwareCheckTurn));
        EXPECT_FALSE(d->m_needQueryInfo);
        records << d;
        clock.advance(100);
    }
    QList<qint64> expected;
    for (int i = 0; i < 10; ++i)
        expected << (i == 0 ? 0 : i * 2000 - i * 100);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(waits[i], expected[i]) << i;
    // The SDK queries of the first information query, page 502 outside device-login mode.
    EXPECT_EQ(apiEnv.of("simple").size(), 20);
    EXPECT_EQ(apiEnv.of("query").size(), 10);
    EXPECT_EQ(apiEnv.of("query").first().a, 502);
    // The waiting turns hold no timer of their records' own: a site of
    // thousands of records would hold thousands in the GUI thread.
    for (DeviceIteminfo *d : records)
        for (QTimer *t : d->findChildren<QTimer *>())
            EXPECT_FALSE(t->isActive()) << "a record's own timer waits";

    // Each check starts at its turn and not before; a record being deleted
    // (disabled) lets its turn pass.
    records[1]->m_enabled = false;
    const auto recordOf = [&](const Call &c) {
        for (int i = 0; i < records.size(); ++i)
            if (c.obj.value("record").toString() == QString::number(quintptr(records[i]), 16))
                return i;
        return -1;
    };
    QMap<int, qint64> startedAt; // record -> ms after the first record's query
    int seen = apiEnv.of("sdkCheck").size();
    for (qint64 elapsed = 1000; elapsed <= 20000; elapsed += 100, clock.advance(100)) {
        due.runDue();
        const QList<Call> checks = apiEnv.of("sdkCheck");
        for (; seen < checks.size(); ++seen)
            startedAt.insert(recordOf(checks[seen]), elapsed);
    }
    QMap<int, qint64> wanted;
    for (int i = 2; i < 10; ++i)
        wanted.insert(i, i * 2000);
    EXPECT_EQ(startedAt, wanted);
    for (DeviceIteminfo *d : records)
        EXPECT_FALSE(due.isPending(d, DeviceDueTimers::FirmwareCheckTurn));
    qDeleteAll(records);
}

// A status query asked for again while one waits joins it: it runs once,
// three seconds after the first request, and only with a connection.
TEST_F(DeviceApiTest, AStatusQueryRunsOnceThreeSecondsAfterItsFirstRequest)
{
    yd::ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    yd::ScopedClock guard(clock);
    DeviceDueTimers &due = DeviceDueTimers::instance();
    const struct {
        const char *what;
        bool connected;
        int queries;
    } cases[] = {
        {"connected", true, 1},
        {"no connection by then", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceIteminfo d(true);
        // The query only asks whether a connection is there; it is taken
        // away again before the record goes.
        if (c.connected)
            d.m_conn = reinterpret_cast<ydDev *>(quintptr(1));
        const int before = apiEnv.of("simple").size();
        d.queryDevStatusReq();
        clock.advance(1000);
        d.queryDevStatusReq(); // joins the waiting one
        EXPECT_EQ(due.dueIn(&d, DeviceDueTimers::StatusQuery), 2000);
        for (QTimer *t : d.findChildren<QTimer *>())
            EXPECT_FALSE(t->isActive()) << "a record's own timer waits";
        clock.advance(1999);
        due.runDue();
        EXPECT_EQ(apiEnv.of("simple").size(), before);
        clock.advance(1);
        due.runDue();
        EXPECT_EQ(apiEnv.of("simple").size(), before + c.queries);
        if (c.queries) {
            EXPECT_EQ(apiEnv.of("simple").last().a, 610);
        }
        clock.advance(10000);
        due.runDue();
        EXPECT_EQ(apiEnv.of("simple").size(), before + c.queries);
        d.m_conn = nullptr;
    }
}

TEST_F(DeviceApiTest, CustomerNumberFromTheMediaportPage)
{
    dev->m_port = 1;
    dev->getCustomerName();
    ASSERT_TRUE(yd::test::waitUntil([&] { return dev->m_customerId == 7; }));
    EXPECT_EQ(requests().last().toObject().value("path").toString(), "/new-cgi-bin/mediaport.cgi");
    // Without a "custom" element, or with a broken page, the number stays.
    setDevice({{"custom", QJsonValue()}});
    dev->getCustomerName();
    mode("/new-cgi-bin/mediaport.cgi", "raw", {{"text", "<config><custom>9"}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return !dev->m_customerReply; }));
    dev->getCustomerName();
    ASSERT_TRUE(yd::test::waitUntil([&] { return !dev->m_customerReply; }));
    EXPECT_EQ(dev->m_customerId, 7);
}

TEST_F(DeviceApiTest, OnvifAbilitiesFromTheSdkHttpClientReply)
{
    dev->m_paramWrap->init(4, QJsonObject{{"ChannelNum", 1}}, 3, false);
    const QByteArray reply = QJsonDocument(QJsonObject{
        {"status", "success"},
        {"http_body", QString(QJsonDocument(QJsonObject{{"channel_info", QJsonArray{QJsonObject{
                                                            {"ability", QJsonArray{"FloodLight", "Ptz"}}}}}})
                                  .toJson())}}).toJson();
    DeviceIteminfo::HttpCallBackOnvifAbilities(reply.constData(), dev);
    DeviceIteminfo::HttpCallBackOnvifAbilities("{\"status\": \"fail\"}", dev);
    DeviceIteminfo::HttpCallBackOnvifAbilities("not json", dev);
    DeviceIteminfo::HttpCallBackOnvifAbilities(nullptr, dev);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !dev->m_onvifAbilities.isEmpty(); }));
    EXPECT_TRUE(dev->m_paramWrap->supportFloodLight(0));
}

} // namespace
