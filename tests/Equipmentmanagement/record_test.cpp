// The device record on its own: defaults, wiring and accessors.
#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "devicereporthandler.h"
#include "yddevparamwrap.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The stored login-port choice "auto" (3) shows as the media port type (2);
// the others show as stored. A P2P id marks the record as reachable by id.
TEST(DeviceRecord, LoadFromRecordDerivesPortTypeAndP2pFlag)
{
    struct Case {
        int loginPortType;
        QString p2pId;
        int portType;
        bool hasP2pId;
    };
    const Case cases[] = {{3, QString(), 2, false}, {0, QString(), 0, false}, {1, "ABCD1234", 1, true},
                          {2, "ABCD1234", 2, true}};
    for (const Case &c : cases) {
        YdDeviceRecord row;
        row.LoginPortType = c.loginPortType;
        row.P2PID = c.p2pId;
        DeviceIteminfo d(false);
        d.m_hasP2pId = !c.hasP2pId;
        d.loadFromRecord(row);
        EXPECT_EQ(d.m_loginPortType, c.loginPortType);
        EXPECT_EQ(d.m_portType, c.portType) << "login port type " << c.loginPortType;
        EXPECT_EQ(d.m_hasP2pId, c.hasP2pId) << c.p2pId.toStdString();
    }
}

TEST(DeviceRecord, DefaultsOfANewRecord)
{
    DeviceIteminfo d(false);
    EXPECT_EQ(d.m_connStatus, -1);
    EXPECT_EQ(d.m_onlineState, 2);
    EXPECT_EQ(d.m_devType, 10);
    EXPECT_EQ(d.m_portType, 2);
    EXPECT_EQ(d.m_loginPortType, 3);
    EXPECT_EQ(d.m_loginLimitCount, "5");
    EXPECT_EQ(d.m_lockSeconds, "30");
    EXPECT_TRUE(d.m_offlineAnnounced);
    EXPECT_FALSE(d.m_connectionsCreated);
    EXPECT_EQ(d.paramWrap(), nullptr);
}

TEST(DeviceRecord, SecondCreateConnectionChangesNothing)
{
    DeviceIteminfo d(true);
    YdDevParamWrap *wrap = d.paramWrap();
    ASSERT_NE(wrap, nullptr);
    const int children = d.children().size();
    d.CreateConnection();
    EXPECT_EQ(d.paramWrap(), wrap);
    EXPECT_EQ(d.children().size(), children);
}

// A site's records are all wired at start-up, most never upgraded and many
// never logged in: the upgrade's timers and the report parser (with its
// forwarding) are made when first needed, and a report that comes first is
// parsed and forwarded as before. Both report entries make the parser.
TEST(DeviceRecord, UpgradeTimersAndReportParserAreMadeWhenFirstNeeded)
{
    DeviceIteminfo d(true);
    EXPECT_TRUE(d.findChildren<QTimer *>().isEmpty());
    EXPECT_EQ(d.findChild<DeviceReportHandler *>(), nullptr);

    // A log entry from the device reaches the capability model's signal,
    // which the record's log wiring listens to, only through the parser.
    QSignalSpy logged(d.paramWrap(), &YdDevParamWrap::updateJsonAlarmData);
    const QJsonObject entry{{"log", "disk full"}};
    d.passMessageToReportHandler(7, entry);
    ASSERT_EQ(logged.count(), 1);
    EXPECT_EQ(logged.at(0).at(0).toJsonObject(), entry);
    DeviceReportHandler *parser = d.findChild<DeviceReportHandler *>();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(d.reportHandler(), parser);
    d.passMessageToReportHandler(7, entry);
    EXPECT_EQ(logged.count(), 2); // wired once
    EXPECT_EQ(d.findChildren<DeviceReportHandler *>().size(), 1);

    DeviceIteminfo binary(true);
    binary.passReportToParamWrap(-1, QByteArray());
    EXPECT_NE(binary.findChild<DeviceReportHandler *>(), nullptr);

    // Without wiring there is nothing to make them with.
    DeviceIteminfo bare(false);
    EXPECT_EQ(bare.reportHandler(), nullptr);
    EXPECT_EQ(bare.upgradeRefreshTimer(), nullptr);

    // The timers, once made, keep their periods and kinds.
    const struct {
        QTimer *(DeviceIteminfo::*get)();
        int interval;
        bool singleShot;
    } timers[] = {{&DeviceIteminfo::ftpProgressTimer, 1000, false},
                  {&DeviceIteminfo::upgradeTimeoutTimer, 360000, true},
                  {&DeviceIteminfo::upgradeRefreshTimer, 10000, true}};
    for (const auto &t : timers) {
        QTimer *timer = (d.*t.get)();
        ASSERT_NE(timer, nullptr) << t.interval;
        EXPECT_EQ(timer->interval(), t.interval);
        EXPECT_EQ(timer->isSingleShot(), t.singleShot) << t.interval;
        EXPECT_FALSE(timer->isActive());
        EXPECT_EQ((d.*t.get)(), timer) << t.interval;
    }
    EXPECT_EQ(d.findChildren<QTimer *>().size(), 3);
}

TEST(DeviceRecord, OnlineOnlyForTheOnlineCodes)
{
    DeviceIteminfo d(false);
    for (int code = -1; code <= 19; ++code) {
        d.m_connStatus = code;
        const bool online = code == 1 || code == 13 || code == 14 || code == 18;
        EXPECT_EQ(d.isOnline(), online) << code;
    }
}

TEST(DeviceRecord, P2pLoginByIndex)
{
    DeviceIteminfo d(false);
    const struct { int type; bool p2p; } cases[] = {{0, false}, {1, true}, {12, true}, {13, false}, {-1, false}};
    for (const auto &c : cases) {
        d.m_p2pType = c.type;
        EXPECT_EQ(d.isP2pLogin(), c.p2p) << c.type;
    }
}

TEST(DeviceRecord, NormalizedAddress)
{
    DeviceIteminfo d(false);
    d.m_address = "192.168.001.010";
    EXPECT_EQ(d.normalizedAddress(), "192.168.1.10");
    EXPECT_EQ(d.normalizedAddress("010.000.001.005"), "10.0.1.5");
    EXPECT_EQ(d.normalizedAddress("cam.example.org"), "cam.example.org");
    EXPECT_EQ(d.normalizedAddress("x192.168.1.1"), "x192.168.1.1");
}

TEST(DeviceRecord, FailureTextOnlyForFailures)
{
    DeviceIteminfo d(false);
    for (int code : {-1, 0, 1, 2, 3, 4, 13, 14, 18}) {
        d.m_connStatus = code;
        EXPECT_TRUE(d.failureText().isEmpty()) << code;
    }
}

TEST(DeviceRecord, KindAndSdkType)
{
    DeviceIteminfo d(false);
    const struct { int kind; const char *text; } kinds[] = {{0, "DVR"}, {2, "DVR"}, {6, "DVR"}, {3, "NVR"},
                                                           {4, "IPC"}, {7, "SWITCH"}};
    for (const auto &k : kinds) {
        d.m_devType = k.kind;
        EXPECT_EQ(d.kindText(), k.text);
    }
    for (int t : {0, 1, 2, 3, 6, 7}) {
        d.m_loginType = t;
        EXPECT_EQ(d.sdkType(), t == 6 || t == 7 ? 0 : t);
        EXPECT_EQ(d.usesOwnPlayer(), t == 0 || t == 3 || t == 6 || t == 7);
    }
}

TEST(DeviceRecord, SpecialIdentityTriple)
{
    DeviceIteminfo d(false);
    d.m_vpg = "AA46_3333_3333";
    EXPECT_TRUE(d.isSpecialVpg());
    d.m_vpg = "aa46_a119_a119";
    EXPECT_TRUE(d.isSpecialVpg());
    d.m_vpg = "aa46_1234_1234";
    EXPECT_FALSE(d.isSpecialVpg());
}

} // namespace
