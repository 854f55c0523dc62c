// Device-management operations against the simulated device.

#include "onvif_sim.h"
#include "test_support.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cstring>

using namespace onvif_test;

namespace {

// Texts of every element named `local` (any namespace) in `xml`.
QStringList texts(const QString &xml, const QString &local) {
    QStringList out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == local)
            out << r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return out;
}

QString lastBody(OnvifSim &sim, const QString &op) {
    QString body;
    for (const auto &r : sim.requests())
        if (r.toObject().value("op").toString() == op)
            body = r.toObject().value("body").toString();
    return body;
}

using Opened = OpenedDevice;

} // namespace

TEST(NvcDevice, CapabilitiesFillTheContext) {
    Opened o;
    ASSERT_TRUE(o.open({{"video_sources", 4}, {"relay_outputs", 2}}, false));
    const nvc_capabilities *c = o.dev->capabilities;
    EXPECT_EQ(c->device->video_source_count, 4);
    EXPECT_EQ(c->device->relay_output_count, 2);
    EXPECT_NE(c->device->current_channels, nullptr);
    EXPECT_NE(c->device->fresh_channels, nullptr);
    EXPECT_TRUE(QString(c->events->xaddr).endsWith("/onvif/event_service"));
    EXPECT_EQ(c->events->ws_pull_point_support, 1);
    EXPECT_EQ(c->media->rtp_rtsp_tcp, 1);
    EXPECT_EQ(c->ptz->present, 1);
    EXPECT_EQ(c->device->tls1_2, 1);
    EXPECT_EQ(c->device->tls1_1, 0);
    EXPECT_EQ(c->device->firmware_upgrade, 1);
    EXPECT_TRUE(QString(c->recording_search->xaddr).endsWith("/onvif/search_service"));
    EXPECT_EQ(c->device->http_firmware_upgrade, 0);
    ASSERT_EQ(NVC_Get_Service(o.dev), 0);
    EXPECT_EQ(c->device->http_firmware_upgrade, 1);
    EXPECT_EQ(o.dev->media2, 0);
    expectValidBodies(o.sim);
}

TEST(NvcDevice, ChannelCountFallsBackToInputConnectors) {
    Opened o;
    ASSERT_TRUE(o.open({{"video_sources", 4}, {"io_only", true}}, false));
    EXPECT_EQ(o.dev->capabilities->device->video_source_count, 4);
}

TEST(NvcDevice, ServiceListNamesMedia2AndIgnoresOversizedLists) {
    Opened o;
    ASSERT_TRUE(o.open({{"media2", true}}, false));
    ASSERT_EQ(NVC_Get_Service(o.dev), 0);
    EXPECT_EQ(o.dev->media2, 1);
    EXPECT_TRUE(QString(o.dev->capabilities->media2->xaddr).endsWith("/onvif/media2_service"));

    Opened big;
    ASSERT_TRUE(big.open({{"media2", true}, {"services_extra", 1021}}, false));
    ASSERT_EQ(NVC_Get_Service(big.dev), 0); // 1024 services
    EXPECT_EQ(big.dev->media2, 0);
}

TEST(NvcDevice, DeviceInformationIsCutToItsFields) {
    const QString longName = QString(70, 'M');
    Opened o;
    ASSERT_TRUE(o.open({{"manufacturer", longName}, {"video_sources", 3}}));
    nvc_device_info info{};
    ASSERT_EQ(NVC_Get_DeviceInfo(o.dev, &info), 0);
    EXPECT_EQ(QString(info.manufacturer), longName.left(63));
    EXPECT_STREQ(info.model, "SIM-CAM");
    EXPECT_STREQ(info.serial_number, "SN0001");
    EXPECT_EQ(info.channel_count, 3);

    Opened none;
    ASSERT_TRUE(none.open({{"video_sources", 0}, {"profiles", QJsonArray{QJsonObject{{"token", "p"}}}}}));
    nvc_device_info keep{};
    keep.channel_count = 77;
    ASSERT_EQ(NVC_Get_DeviceInfo(none.dev, &keep), 0);
    EXPECT_EQ(keep.channel_count, 77);
    expectValidBodies(o.sim);
}

TEST(NvcDevice, OperationsThatNeedProfilesRefuseWithoutThem) {
    Opened o;
    ASSERT_TRUE(o.open({}, false));
    nvc_device_info info{};
    char text[64] = {0};
    EXPECT_EQ(NVC_Get_DeviceInfo(o.dev, &info), -1);
    EXPECT_EQ(NVC_Get_DNS(o.dev, text), -1);
    EXPECT_EQ(NVC_RebootDev_Operation(o.dev, text), -1);
    EXPECT_EQ(NVC_Get_DeviceInfo(nullptr, &info), -1);
    EXPECT_EQ(NVC_Get_DeviceInfo(o.dev, nullptr), -1);
    // The interface query succeeds, then the DNS step fails for want of profiles.
    nvc_network_info net{};
    EXPECT_EQ(NVC_Get_NetworkInterfacesInfo(o.dev, &net), -1);
    EXPECT_STREQ(net.address, "192.168.1.64");
}

TEST(NvcDevice, DnsPicksDhcpManualOrSearchDomain) {
    struct Case {
        const char *name;
        QJsonObject dns;
        const char *expected;
    } cases[] = {
        {"manual", {{"from_dhcp", false}, {"manual", QJsonArray{"10.0.0.1"}}, {"dhcp", QJsonArray{}}, {"search", QJsonArray{}}}, "10.0.0.1"},
        {"from dhcp", {{"from_dhcp", true}, {"manual", QJsonArray{"10.0.0.1"}}, {"dhcp", QJsonArray{"10.0.0.2"}}, {"search", QJsonArray{}}}, "10.0.0.2"},
        {"search domain", {{"from_dhcp", false}, {"manual", QJsonArray{}}, {"dhcp", QJsonArray{}}, {"search", QJsonArray{"example.org"}}}, "example.org"},
        {"dhcp without entries", {{"from_dhcp", true}, {"manual", QJsonArray{}}, {"dhcp", QJsonArray{}}, {"search", QJsonArray{"x"}}}, ""},
    };
    Opened o;
    ASSERT_TRUE(o.open({}));
    for (const Case &c : cases) {
        o.sim.set({{"dns", c.dns}});
        char dns[64] = {0};
        EXPECT_EQ(NVC_Get_DNS(o.dev, dns), 0) << c.name;
        EXPECT_STREQ(dns, c.expected) << c.name;
    }
}

TEST(NvcDevice, NetworkInterfaceReadsAddressMaskAndNames) {
    struct Case {
        const char *name;
        QJsonObject ipv4;
        uint8_t dhcp;
        const char *address;
        uint8_t mask[4];
        const char *mac;
    } cases[] = {
        {"manual /24", {{"enabled", true}, {"dhcp", false}, {"address", "10.1.2.3"}, {"prefix", 24}}, 0, "10.1.2.3", {255, 255, 255, 0}, "00:11:22:33:44:55"},
        {"dhcp /16", {{"enabled", true}, {"dhcp", true}, {"address", "10.9.9.9"}, {"prefix", 16}}, 1, "10.9.9.9", {255, 255, 0, 0}, "00:11:22:33:44:55"},
        {"bad prefix", {{"enabled", true}, {"dhcp", false}, {"address", "10.1.2.3"}, {"prefix", 33}}, 0, "10.1.2.3", {255, 255, 0, 0}, "00:11:22:33:44:55"},
        {"disabled", {{"enabled", false}, {"dhcp", false}, {"address", "10.1.2.3"}, {"prefix", 24}}, 0, "", {0, 0, 0, 0}, ""},
    };
    Opened o;
    ASSERT_TRUE(o.open({}));
    for (const Case &c : cases) {
        o.sim.set({{"ipv4", c.ipv4}});
        nvc_network_info net{};
        EXPECT_EQ(NVC_Get_NetworkInterfacesInfo(o.dev, &net), 0) << c.name;
        EXPECT_EQ(net.dhcp, c.dhcp) << c.name;
        EXPECT_STREQ(net.address, c.address) << c.name;
        EXPECT_EQ(0, std::memcmp(net.netmask, c.mask, 4)) << c.name;
        EXPECT_STREQ(net.mac, c.mac) << c.name;
        EXPECT_STREQ(net.host_name, "simcam") << c.name;
        EXPECT_STREQ(net.gateway, "192.168.1.1") << c.name;
        EXPECT_STREQ(net.dns, "192.168.1.1") << c.name;
    }
    expectValidBodies(o.sim);
}

TEST(NvcDevice, SettingTheInterfaceSendsDhcpOrOneManualAddress) {
    struct Case {
        const char *name;
        uint8_t dhcp;
        const char *address;
        uint8_t mask[4];
        QStringList dhcpText, addresses, prefixes;
    } cases[] = {
        {"dhcp", 1, "", {0, 0, 0, 0}, {"true"}, {}, {}},
        {"manual with a mask", 0, "10.0.0.7", {255, 255, 255, 0}, {"false"}, {"10.0.0.7"}, {"24"}},
        // No mask given: the device's current prefix stays.
        {"manual without a mask", 0, "10.0.0.8", {0, 0, 0, 0}, {"false"}, {"10.0.0.8"}, {"24"}},
    };
    Opened o;
    ASSERT_TRUE(o.open({}));
    for (const Case &c : cases) {
        nvc_network_info info{};
        info.dhcp = c.dhcp;
        std::strcpy(info.address, c.address);
        std::memcpy(info.netmask, c.mask, 4);
        ASSERT_EQ(NVC_Set_NetworkInterfacesInfo(o.dev, &info), 0) << c.name;
        const QString body = lastBody(o.sim, "SetNetworkInterfaces");
        EXPECT_EQ(texts(body, "DHCP"), c.dhcpText) << c.name;
        EXPECT_EQ(texts(body, "Manual").size(), c.addresses.size()) << c.name;
        EXPECT_EQ(texts(body, "Address"), c.addresses) << c.name;
        EXPECT_EQ(texts(body, "PrefixLength"), c.prefixes) << c.name;
        EXPECT_EQ(texts(body, "InterfaceToken"), QStringList{"eth0"}) << c.name;
        EXPECT_EQ(texts(body, "MTU"), QStringList{"1500"}) << c.name;
    }
    expectValidBodies(o.sim);

    // A manual setting without an address is refused without asking the device.
    nvc_network_info empty{};
    o.sim.clear();
    EXPECT_EQ(NVC_Set_NetworkInterfacesInfo(o.dev, &empty), -1);
    EXPECT_TRUE(o.sim.requests().isEmpty());
}

TEST(NvcDevice, GatewayAndProtocols) {
    Opened o;
    ASSERT_TRUE(o.open({{"protocols", QJsonArray{QJsonArray{"HTTP", true, QJsonArray{0, 8080}}, QJsonArray{"RTSP", false, QJsonArray{554}}}},
                        {"https_port", 443}}));
    ASSERT_EQ(NVC_Set_NetworkDefaultGateway(o.dev, "10.0.0.254"), 0);
    EXPECT_EQ(texts(lastBody(o.sim, "SetNetworkDefaultGateway"), "IPv4Address"), QStringList{"10.0.0.254"});

    nvc_network_protocols param{};
    ASSERT_EQ(NVC_GetNetworkProtocol(o.dev, &param), 0);
    EXPECT_EQ(param.http_port, 8080);
    EXPECT_EQ(param.http_flag, 1);
    EXPECT_EQ(param.rtsp_port, 554);
    EXPECT_EQ(param.rtsp_flag, 1);
    EXPECT_EQ(param.https_port, 443);

    nvc_network_protocols login{};
    ASSERT_EQ(NVC_Get_NetworkProtocolRequest(o.dev, &login), 0);
    EXPECT_EQ(login.http_port, 0);
    EXPECT_EQ(login.http_present, 1);
    EXPECT_EQ(login.http_flag, 1);
    EXPECT_EQ(login.https_present, 1);
    EXPECT_EQ(login.https_port, 443);
    EXPECT_EQ(login.rtsp_present, 1);
    EXPECT_EQ(login.rtsp_flag, 0);

    nvc_network_protocols set{};
    set.http_port = 8000;
    set.http_flag = 1;
    ASSERT_EQ(NVC_SetNetworkProtocol(o.dev, &set), 0);
    const QString body = lastBody(o.sim, "SetNetworkProtocols");
    EXPECT_EQ(texts(body, "Port"), QStringList{"8000"});
    EXPECT_EQ(texts(body, "Name"), QStringList{"HTTP"});
    EXPECT_EQ(texts(body, "Enabled"), QStringList{"true"});
    expectValidBodies(o.sim);
}

TEST(NvcDevice, DateAndTimeInUtcWithSecondBeforeMinute) {
    Opened o;
    ASSERT_TRUE(o.open({{"fixed_time", 1741854537}, {"date_marker", true}}, false));
    nvc_date_time t{};
    ASSERT_EQ(NVC_Get_SystemDateAndTime(o.dev, &t), 0);
    EXPECT_EQ(t.year, 25);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 13);
    EXPECT_EQ(t.hour, 8);
    EXPECT_EQ(t.minute, 28);
    EXPECT_EQ(t.second, 57);
    EXPECT_EQ(t.date_time_type, 1);
    EXPECT_EQ(t.daylight_savings, 1);
    EXPECT_EQ(t.marker, 1);
    EXPECT_STREQ(t.time_zone, "CST-8");
    EXPECT_EQ(offsetof(nvc_date_time, second) + 4, offsetof(nvc_date_time, minute));

    // A failed query is reported as such, with the record untouched.
    o.sim.set({{"fail", QJsonObject{{"GetSystemDateAndTime", QJsonArray{500}}}}});
    nvc_date_time untouched{};
    EXPECT_EQ(NVC_Get_SystemDateAndTime(o.dev, &untouched), 500);
    EXPECT_EQ(untouched.month, 0);
    EXPECT_EQ(NVC_Get_SystemDateAndTime(nullptr, &untouched), -1);
    expectValidBodies(o.sim);
}

TEST(NvcDevice, RebootFactoryDefaultAndFirmwareUpgrade) {
    Opened o;
    ASSERT_TRUE(o.open({}));
    char area[64];
    EXPECT_EQ(NVC_RebootDev_Operation(o.dev, area), 0);
    EXPECT_EQ(NVC_RebootDev_Operation(o.dev, nullptr), -1);
    EXPECT_EQ(NVC_SetFactoryDefault_Operation(o.dev), 0);
    EXPECT_EQ(texts(lastBody(o.sim, "SetSystemFactoryDefault"), "FactoryDefault"), QStringList{"Soft"});

    nvc_firmware_upgrade up{};
    ASSERT_EQ(NVC_StartFirmwareUpgrade_Operation(o.dev, &up), 0);
    EXPECT_TRUE(QString(up.path).endsWith("/upload/firmware"));
    EXPECT_EQ(up.timeout, 5000);
    EXPECT_STREQ(up.answer, "120000");
    EXPECT_TRUE(o.sim.command("uploads").value("uploads").toArray().isEmpty());

    // With a file named, the file goes to the upload URI first.
    yd::test::TempDir dir;
    const QString fw = dir.write("fw.bin", QByteArray(3000, 'x'));
    nvc_firmware_upgrade withFile{};
    nvc_copy(withFile.path, fw.toUtf8().constData());
    withFile.timeout = 5;
    ASSERT_EQ(NVC_StartFirmwareUpgrade_Operation(o.dev, &withFile), 0);
    const QJsonArray uploads = o.sim.command("uploads").value("uploads").toArray();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].toObject().value("size").toInt(), 3000);
    EXPECT_EQ(uploads[0].toObject().value("type").toString(), "application/octet-stream");
    expectValidBodies(o.sim);
}

TEST(NvcHttp, FirmwarePostReportsTransferNotStatus) {
    Opened o;
    ASSERT_TRUE(o.open({{"upload_status", 500}}, false));
    const QString url = QString("http://127.0.0.1:%1/upload/firmware").arg(o.sim.port());
    yd::test::TempDir dir;
    struct Case {
        const char *name;
        QString path;
        int expected;
        int uploads;
    } cases[] = {
        {"missing file", dir.file("none.bin"), -1, 0},
        {"empty file", dir.write("empty.bin", QByteArray()), 0, 1},
        {"answered 500", dir.write("fw.bin", QByteArray(10, 'y')), 0, 2},
    };
    for (const Case &c : cases) {
        nvc_firmware_upgrade up{};
        nvc_copy(up.path, c.path.toUtf8().constData());
        up.timeout = 5;
        EXPECT_EQ(nvc_http_post_file(o.dev, &up, url.toUtf8().constData()), c.expected) << c.name;
        EXPECT_EQ(o.sim.command("uploads").value("uploads").toArray().size(), c.uploads) << c.name;
        if (c.expected == 0) {
            EXPECT_STREQ(up.answer, "upload done") << c.name;
        }
    }
}

// The upload address comes from the device's answer too: only over http or
// https, and the credentials only to the device's own host.
TEST(NvcHttp, FirmwareGoesOverTheWebAndCredentialsStayWithTheDevice) {
    Opened o;
    ASSERT_TRUE(o.open({}, false));
    yd::test::TempDir dir;
    const QString fw = dir.write("fw.bin", QByteArray(100, 'f'));
    RecordingListener ftp("127.0.0.1", RecordingListener::Ftp);
    RecordingListener elsewhere("127.0.0.2", RecordingListener::Http);
    struct Case {
        QString url;
        int expected;
    } cases[] = {
        {QString("ftp://127.0.0.1:%1/fw.bin?http://127.0.0.1/").arg(ftp.port()), -1},
        {QString("http://127.0.0.2:%1/upload/firmware").arg(elsewhere.port()), 0},
    };
    for (const Case &c : cases) {
        nvc_firmware_upgrade up{};
        nvc_copy(up.path, fw.toUtf8().constData());
        up.timeout = 5;
        EXPECT_EQ(nvc_http_post_file(o.dev, &up, c.url.toUtf8().constData()), c.expected) << c.url.toStdString();
    }
    EXPECT_EQ(ftp.connections(), 0) << ftp.received();
    EXPECT_GE(elsewhere.connections(), 1);
    EXPECT_EQ(elsewhere.received().find("Authorization"), std::string::npos) << elsewhere.received();
}

// A device that asks for its credentials on the upload gets the file after
// its challenge: the file is sent again from its start.
TEST(NvcHttp, AFirmwareUploadAnswersTheDevicesChallenge) {
    Opened o;
    ASSERT_TRUE(o.open({{"auth", QJsonArray{"digest"}}, {"upload_auth", true}}, false));
    yd::test::TempDir dir;
    const QString fw = dir.write("fw.bin", QByteArray(5000, 'u'));
    nvc_firmware_upgrade up{};
    nvc_copy(up.path, fw.toUtf8().constData());
    up.timeout = 5;
    const QString url = QString("http://127.0.0.1:%1/upload/firmware").arg(o.sim.port());
    EXPECT_EQ(nvc_http_post_file(o.dev, &up, url.toUtf8().constData()), 0);
    EXPECT_STREQ(up.answer, "upload done");
    const QJsonArray uploads = o.sim.command("uploads").value("uploads").toArray();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].toObject().value("size").toInt(), 5000);
}
