// The switch broadcast reply read field by field, and whole replies that are
// broken in the ways devices break them.
#include "ydtoporecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QJsonObject el(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(TopologyRecords, KindComesFromTheTypeNibble)
{
    const struct {
        quint64 type;
        int kind;
    } cases[] = {
        {0, SwitchNodeUnknown},
        {quint64(7) << 40, SwitchNodeSwitch},
        {(quint64(7) << 40) | 0x0108, SwitchNodeSwitch},
        {quint64(4) << 40, SwitchNodeCamera},
        {quint64(3) << 40, SwitchNodeNvr},
        {quint64(6) << 40, SwitchNodeDvr},
        {1, SwitchNodeDvr},                                   // nibble 0, but a type
        {(quint64(0xF) << 44) | (quint64(4) << 40), SwitchNodeCamera}, // higher bits ignored
    };
    for (const auto &c : cases)
        EXPECT_EQ(topoKindOfType(c.type), c.kind) << c.type;
}

TEST(TopologyRecords, FieldsOfOneElement)
{
    const QString name = QString::fromLatin1(QByteArray("Front gate \xc3\xa9").toBase64());
    const QJsonObject full{{"index", 3},          {"port_name", "Eth3"},   {"dev_ip", "10.0.0.5"},
                           {"dev_mac", "aa:bb:cc:00:11:22"}, {"dev_name", name}, {"dev_ver", "V2"},
                           {"dev_type", double(quint64(4) << 40)}, {"media_port", 9000}, {"web_port", 80},
                           {"is_activated", true}};
    const YdTopoPortDevice p = topoPortDevice(full);
    EXPECT_EQ(p.index, 3);
    EXPECT_EQ(p.portName, "Eth3");
    EXPECT_EQ(p.ip, "10.0.0.5");
    EXPECT_EQ(p.mac, "aa-bb-cc-00-11-22");
    EXPECT_EQ(p.name, QString::fromUtf8("Front gate \xc3\xa9"));
    EXPECT_EQ(p.version, "V2");
    EXPECT_EQ(p.kind, SwitchNodeCamera);
    EXPECT_EQ(p.port, 80);         // the web port wins on a port element
    EXPECT_EQ(p.activation, 1);
    const YdTopoOtherDevice o = topoOtherDevice(full);
    EXPECT_EQ(o.port, 9000);       // the media port wins on an other element
    EXPECT_EQ(o.mac, p.mac);
    EXPECT_EQ(o.name, p.name);
}

TEST(TopologyRecords, MissingAndMistypedFieldsTakeDefaults)
{
    const struct {
        const char *json;
        int index, port, kind, activation;
        const char *ip;
    } cases[] = {
        {"{}", 0, 0, SwitchNodeUnknown, kActivationUnknown, ""},
        {R"({"index":"3","dev_ip":7,"is_activated":null})", 0, 0, SwitchNodeUnknown, kActivationUnknown, ""},
        {R"({"index":2.5,"is_activated":false})", 0, 0, SwitchNodeUnknown, 0, ""},
        {R"({"index":4,"dev_type":"7696581394432","web_port":"8080"})", 4, 8080, SwitchNodeSwitch, 2, ""},
        {R"({"dev_type":-5,"media_port":554})", 0, 554, SwitchNodeUnknown, 2, ""},
        {R"({"dev_type":"abc","web_port":null,"media_port":1})", 0, 1, SwitchNodeUnknown, 2, ""},
        {R"({"dev_type":{"x":1},"dev_ip":"1.2.3.4"})", 0, 0, SwitchNodeUnknown, 2, "1.2.3.4"},
    };
    for (const auto &c : cases) {
        const YdTopoPortDevice p = topoPortDevice(el(c.json));
        EXPECT_EQ(p.index, c.index) << c.json;
        EXPECT_EQ(p.port, c.port) << c.json;
        EXPECT_EQ(p.kind, c.kind) << c.json;
        EXPECT_EQ(p.activation, c.activation) << c.json;
        EXPECT_EQ(p.ip, QString::fromLatin1(c.ip)) << c.json;
    }
}

// A port past 32 bits, a fraction or a flag is no port (one past 32 bits was
// cut to its low bits: 4294967297 read as port 1).
TEST(TopologyRecords, PortsThatAreNoneReadZero)
{
    const struct {
        const char *json;
        int port;
    } cases[] = {
        {R"({"media_port":4294967297})", 0},
        {R"({"media_port":-4294967295})", 0},
        {R"({"web_port":1e30})", 0},
        {R"({"web_port":2.5})", 0},
        {R"({"web_port":true})", 0},
        {R"({"web_port":"4294967297"})", 0},
        {R"({"web_port":"8080"})", 8080},
        {R"({"media_port":2147483647})", 2147483647},
        {R"({"media_port":554})", 554},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(topoPortDevice(el(c.json)).port, c.port) << c.json;
        EXPECT_EQ(topoOtherDevice(el(c.json)).port, c.port) << c.json;
    }
}

TEST(TopologyRecords, BrokenRepliesGiveNoDevices)
{
    const struct {
        const char *json;
        int others, ports, dropped;
    } cases[] = {
        {"{}", 0, 0, 0},                                         // not JSON: the client's bare object
        {R"({"htt_status":200,"currentIndex":147})", 0, 0, 0},
        {R"({"data":[1,2]})", 0, 0, 0},
        {R"({"data":{"port_dev":{"index":1},"other_dev":"x"}})", 0, 0, 0},
        {R"({"data":{"port_dev":[1,"a",null,[]]}})", 0, 0, 4},
        {R"({"data":{"port_dev":[{"index":1,"dev_mac":"m1"},7],"other_dev":[{"dev_mac":"o1"}]}})", 1, 1, 1},
    };
    for (const auto &c : cases) {
        const YdTopoBroadcastReport r = topoParseBroadcast(el(c.json));
        EXPECT_EQ(r.others.size(), c.others) << c.json;
        EXPECT_EQ(r.ports.size(), c.ports) << c.json;
        EXPECT_EQ(r.dropped, c.dropped) << c.json;
    }
}

} // namespace
