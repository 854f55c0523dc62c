// The login JSON a record hands to the device SDK.
#include "record_fixture.h"

#include "ydequipmentmodel.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using rectest::RecordTest;

QJsonObject loginJson(DeviceIteminfo &d, const QString &id = QString())
{
    return QJsonDocument::fromJson(d.buildLoginJson(id)).object();
}

TEST_F(RecordTest, P2pLoginSendsTheGivenOrStoredId)
{
    DeviceIteminfo d(false);
    d.m_p2pType = 1;
    d.m_p2pId = "STOREDID";
    d.m_address = "192.168.1.9";
    EXPECT_EQ(loginJson(d)["ip or id"].toString(), "STOREDID");
    EXPECT_EQ(loginJson(d, "GIVENID")["ip or id"].toString(), "GIVENID");
    EXPECT_EQ(loginJson(d, QString(50, 'x'))["ip or id"].toString(), QString(40, 'x'));
    EXPECT_EQ(loginJson(d)["p2p type"].toString(), "id");
    d.m_p2pType = 99;
    EXPECT_EQ(loginJson(d)["p2p type"].toString(), "ip");
}

TEST_F(RecordTest, AddressLoginWithoutLeadingZeros)
{
    DeviceIteminfo d(false);
    d.m_address = "010.000.001.005";
    const QJsonObject j = loginJson(d);
    EXPECT_EQ(j["ip or id"].toString(), "10.0.1.5");
    EXPECT_EQ(j["p2p type"].toString(), "ip");
    EXPECT_EQ(j["remote_terminal_info"].toString(), "ZEZ");
    EXPECT_EQ(j["oem type"].toString(), "default");
    EXPECT_FALSE(j["register_uid"].toString().isEmpty());
    EXPECT_EQ(j["register_uid"].toString(), DeviceIteminfo::registerUid());
    const QJsonObject ext = QJsonDocument::fromJson(j["event_check_ext_data"].toString().toUtf8()).object();
    EXPECT_EQ(ext["ext_data"].toObject()["subscribe_type"].toArray().size(), 2);
}

TEST_F(RecordTest, PortsByPortType)
{
    struct Case {
        int loginType, portType;
        quint16 port, webPort, mediaPort;
        const char *protocol; // null: no "real_protocol"
        int mediaPortSent;
        quint16 portAfter;
    };
    const Case cases[] = {
        {0, 0, 9000, 80, 9001, "http", 80, 9000},
        {0, 1, 9000, 443, 9001, "https", 443, 9000},
        {0, 2, 9000, 80, 9001, "media", 9001, 9000},
        {0, 2, 9000, 80, 0, "media", 9000, 9000},        // port 0 takes the SDK port
        {0, 3, 9000, 0, 9001, "auto", 9000, 9000},       // web port 0: the stored SDK port
        {0, 3, 9000, 8080, 9001, "auto", 8080, 8080},    // web port kept as the SDK port
        {6, 3, 9000, 8080, 9001, "auto", 8080, 8080},
        {1, 0, 37777, 80, 9001, nullptr, 37777, 37777},
        {2, 1, 8000, 80, 9001, nullptr, 8000, 8000},
        {3, 2, 80, 8080, 9001, nullptr, 80, 80},
    };
    for (const Case &c : cases) {
        DeviceIteminfo d(false);
        d.m_address = "10.0.0.1";
        d.m_loginType = c.loginType;
        d.m_loginPortType = c.portType;
        d.m_port = c.port;
        d.m_webPort = c.webPort;
        d.m_mediaPort = c.mediaPort;
        const QJsonObject j = loginJson(d);
        EXPECT_EQ(j["media port"].toInt(), c.mediaPortSent) << c.loginType << "/" << c.portType;
        EXPECT_EQ(d.m_port, c.portAfter) << c.loginType << "/" << c.portType;
        if (c.protocol) {
            EXPECT_EQ(j["real_protocol"].toString(), c.protocol);
        } else {
            EXPECT_FALSE(j.contains("real_protocol")) << c.loginType;
        }
        const bool autoKeys = c.protocol && QLatin1String(c.protocol) == QLatin1String("auto");
        EXPECT_EQ(j.contains("disable_media_in_auto_mode"), autoKeys);
        if (autoKeys) {
            EXPECT_EQ(j["disable_media_in_auto_mode"], QJsonValue(false));
            EXPECT_EQ(j["enable_new_cgi_check"], QJsonValue(true));
        }
    }
}

TEST_F(RecordTest, CustomerSwitchesOfTheLoginJson)
{
    DeviceRecordConfig saved = DeviceRecordEnv::config();
    DeviceRecordConfig &cfg = DeviceRecordEnv::config();
    cfg.autoPortSendsHttpNames = true;
    cfg.oemFromLoginType = true;
    cfg.customerDdns = true;
    cfg.customerDdnsServer = "ddns.customer.example";

    DeviceIteminfo d(false);
    d.m_address = "10.0.0.1";
    d.m_loginType = 7;
    d.m_loginPortType = 3;
    d.m_webPort = 443;
    QJsonObject j = loginJson(d);
    EXPECT_EQ(j["real_protocol"].toString(), "https");
    EXPECT_EQ(d.m_oemType, 10);
    EXPECT_EQ(j["oem type"].toString(), DeviceIteminfo::oemTypeTable().at(10));
    EXPECT_EQ(j["ddns id server addr"].toString(), "ddns.customer.example");
    d.m_webPort = 80;
    EXPECT_EQ(loginJson(d)["real_protocol"].toString(), "http");
    cfg = saved;
}

// The ONVIF road answers Basic on plain links only with the device's leave.
TEST_F(RecordTest, LoginJsonCarriesTheLeaveForBasic)
{
    for (const bool allowed : {false, true}) {
        DeviceIteminfo d(false);
        d.m_address = "10.0.0.1";
        d.m_loginType = 3;
        d.m_basicAuthAllowed = allowed;
        const QJsonObject j = loginJson(d);
        ASSERT_TRUE(j.contains("basic_auth_allowed"));
        EXPECT_EQ(j["basic_auth_allowed"].toBool(), allowed);
    }
    // Stored and read back with the device's row.
    DeviceIteminfo d(false);
    d.m_basicAuthAllowed = true;
    const YdDeviceRecord row = YdEquipmentModel::recordOf(&d);
    EXPECT_TRUE(row.AllowBasicAuth);
    DeviceIteminfo back(false);
    back.loadFromRecord(row);
    EXPECT_TRUE(back.m_basicAuthAllowed);
}

TEST_F(RecordTest, LoginJsonCarriesTheCredentialsOnlyThere)
{
    DeviceIteminfo d(false);
    d.m_address = "10.0.0.1";
    d.m_user = "admin";
    d.m_password = "pässword";
    const QJsonObject j = loginJson(d);
    EXPECT_EQ(j["user"].toString(), "admin");
    EXPECT_EQ(j["password"].toString(), QString::fromUtf8("pässword"));
}

} // namespace
