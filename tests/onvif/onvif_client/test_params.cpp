// Parameter adapters through the exported parameter calls.

#include "callback_recorder.h"
#include "test_support.h"
#include "onvif_sim.h"
#include "param_adapters.h"
#include "yd_onvifs.h"

#include <cstring>
#include <string>
#include <vector>

using namespace onvif_test;
using yd_onvifs::param_record;

namespace {

struct Delivered {
    std::vector<std::string> texts;
    std::vector<std::vector<uint8_t>> records;
    int nulls = 0;
    size_t size = 0; // bytes to copy from each record
    static void onRecord(const void *record, void *user) {
        auto *d = static_cast<Delivered *>(user);
        if (!record) {
            ++d->nulls;
            return;
        }
        if (d->size == 0)
            d->texts.emplace_back(static_cast<const char *>(record));
        else
            d->records.emplace_back(static_cast<const uint8_t *>(record), static_cast<const uint8_t *>(record) + d->size);
    }
};

struct Online {
    OnvifSim sim;
    Recorder rec;
    session_handle *h = nullptr;
    bool start(const QJsonObject &config = {}) {
        YdOnvifInit();
        if (!sim.start(config))
            return false;
        const onvif_connect_param p = rec.param("127.0.0.1", sim.port());
        h = YdOnvifConnectionStart(&p);
        if (!rec.waitFor([&] { return rec.statuses.size() >= 2; }) || rec.statusCopy().back() != 101)
            return false;
        // The keep-alive's first pass follows the login at once; a test that
        // clears the record must not cut it in two. Its device information
        // query (a camera of one channel) comes after its GetServices.
        const auto secondServices = [&] {
            QStringList ops = sim.ops();
            ops.removeAll("PullMessages");
            return ops.indexOf("GetServices", ops.indexOf("GetServices") + 1);
        };
        if (!yd::test::waitUntilAsking([&] { return secondServices() >= 0 && secondServices() + 1 < sim.ops().size(); },
                                       50, 10000))
            return false;
        yd::test::waitUntilAsking(
            [&] {
                QStringList ops = sim.ops();
                ops.removeAll("PullMessages");
                return ops.indexOf("GetDeviceInformation", secondServices()) > secondServices();
            },
            50, 2000);
        return true;
    }
    QStringList deviceOps() {
        QStringList ops;
        QString previous;
        for (const auto &r : sim.requests()) {
            const QString op = r.toObject().value("op").toString();
            // The keep-alive asks for the device information right after
            // GetServices, both under the context lock a parameter call waits
            // for; only the event thread's pull can come between them.
            const bool keep_alive = op == "GetDeviceInformation" && previous == "GetServices";
            if (op != "PullMessages")
                previous = op;
            if (!keep_alive && op != "GetServices" && op != "PullMessages" && op != "GetServiceCapabilities" &&
                op != "GetProfiles" && op != "GetEventProperties" && op != "CreatePullPointSubscription" &&
                op != "GetCapabilities")
                ops << op;
        }
        return ops;
    }
    ~Online() {
        YdOnvifConnectionStop(&h);
        YdOnvifRelease();
    }
};

param_record record(int type) {
    param_record p{};
    p.type = type;
    return p;
}

// Writes an OSD record (the name "Lobby" at the lower right) through the
// exported set call; the device's requests so far are forgotten first.
bool setOsd(Online &o, uint8_t showName, uint8_t showTime, uint8_t modes) {
    yd_onvifs::osd_record rec{};
    rec.size = sizeof rec;
    rec.show_name = showName;
    rec.show_time = showTime;
    rec.modes = modes;
    rec.name_x = 704;
    rec.name_y = 576;
    std::strcpy(rec.name, "Lobby");
    param_record s = record(573);
    s.io = &rec;
    o.sim.clear();
    return YdOnvifSetParam(&o.h, &s);
}

// The body of the first request of `op`, empty when there is none.
QString firstBody(OnvifSim &sim, const QString &op) {
    for (const auto &r : sim.requests())
        if (r.toObject().value("op").toString() == op)
            return r.toObject().value("body").toString();
    return QString();
}

// Asks for the record of `type` through callback A or B: passes when the call
// succeeds and exactly one record arrives, which is copied to `out`.
enum class Callback { a, b };
template <typename Record>
testing::AssertionResult queryRecord(session_handle **h, int type, Callback callback, Record *out) {
    Delivered d;
    d.size = sizeof(Record);
    param_record p = record(type);
    (callback == Callback::a ? p.on_a : p.on_b) = &Delivered::onRecord;
    p.user = &d;
    if (!YdOnvifQueryParam(h, &p))
        return testing::AssertionFailure() << "query of type " << type << " failed";
    if (d.records.size() != 1)
        return testing::AssertionFailure() << d.records.size() << " records delivered for type " << type;
    std::memcpy(out, d.records[0].data(), sizeof *out);
    return testing::AssertionSuccess();
}

} // namespace

TEST(Params, SystemInformationAndFirmwareRecords) {
    Online o;
    ASSERT_TRUE(o.start());
    yd_onvifs::system_info_record info;
    ASSERT_TRUE(queryRecord(&o.h, 502, Callback::a, &info));
    EXPECT_EQ(info.size, 700u);
    EXPECT_STREQ(info.manufacturer, "ZEZ Sim");
    EXPECT_STREQ(info.mac, "00:11:22:33:44:55");
    EXPECT_STREQ(info.firmware, "V1.0.0");
    EXPECT_STREQ(info.address, "127.0.0.1");
    EXPECT_EQ(info.http_port, o.sim.port());
    EXPECT_STREQ(info.serial, "SN0001");

    yd_onvifs::firmware_upgrade_record fw;
    ASSERT_TRUE(queryRecord(&o.h, 331, Callback::b, &fw));
    EXPECT_EQ(fw.size, 280u);
    EXPECT_EQ(fw.upload_delay, 5000u);
    EXPECT_EQ(fw.expected_down_time, 120000);
    EXPECT_TRUE(std::string(fw.uri).find("/upload/firmware") != std::string::npos);

    // Missing callbacks, unknown types and types without work give false.
    param_record none = record(502);
    EXPECT_FALSE(YdOnvifQueryParam(&o.h, &none));
    param_record unknown = record(999);
    EXPECT_FALSE(YdOnvifQueryParam(&o.h, &unknown));
    param_record general = record(524);
    EXPECT_FALSE(YdOnvifSetParam(&o.h, &general));
    EXPECT_FALSE(YdOnvifQueryParam(&o.h, nullptr));
    expectValidBodies(o.sim);
}

TEST(Params, NetworkReadAndWrite) {
    Online o;
    ASSERT_TRUE(o.start({{"dns", QJsonObject{{"from_dhcp", false}, {"manual", QJsonArray{"192.168.1.2"}},
                                             {"dhcp", QJsonArray{}}, {"search", QJsonArray{}}}},
                         {"protocols", QJsonArray{QJsonArray{"HTTP", true, QJsonArray{8000}}, QJsonArray{"RTSP", true, QJsonArray{1554}}}}}));
    yd_onvifs::network_record net;
    std::memset(&net, 0xEE, sizeof net);
    param_record q = record(511);
    q.io = &net;
    ASSERT_TRUE(YdOnvifQueryParamEx(&o.h, &q));
    EXPECT_EQ(net.address[0], 192);
    EXPECT_EQ(net.address[3], 64);
    EXPECT_EQ(net.prefix, 24u);
    EXPECT_EQ(net.gateway[3], 1);
    EXPECT_EQ(net.dns[3], 2);
    EXPECT_EQ(net.http_port, 8000u);
    EXPECT_EQ(net.protocol_rtsp_port, 1554);
    EXPECT_EQ(net.rtsp_port, 554u); // from the stream URIs the session fetched
    EXPECT_EQ(net.static_address, 1);
    EXPECT_EQ(net.dhcp, 0);
    EXPECT_EQ(net.pad2[0], 0); // the record was cleared first

    struct Case {
        const char *name;
        uint8_t staticAddress;
        QString dhcp;
        bool manual;
    } cases[] = {{"static", 1, "false", true}, {"dhcp", 0, "true", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        yd_onvifs::network_record in{};
        in.size = sizeof in;
        const uint8_t addr[4] = {10, 0, 0, 9}, gw[4] = {10, 0, 0, 1};
        std::memcpy(in.address, addr, 4);
        std::memcpy(in.gateway, gw, 4);
        in.prefix = 16;
        in.http_port = 8080;
        in.static_address = c.staticAddress;
        param_record s = record(511);
        s.input = &in;
        o.sim.clear();
        ASSERT_TRUE(YdOnvifSetParam(&o.h, &s));
        EXPECT_EQ(o.deviceOps(), (QStringList{"SetNetworkProtocols", "SetNetworkDefaultGateway", "GetNetworkInterfaces",
                                              "SetNetworkInterfaces"}));
        QString body;
        for (const auto &r : o.sim.requests())
            if (r.toObject().value("op").toString() == "SetNetworkInterfaces")
                body = r.toObject().value("body").toString();
        EXPECT_TRUE(body.contains("DHCP>" + c.dhcp + "<")) << body.toStdString();
        EXPECT_EQ(body.contains("10.0.0.9"), c.manual);
    }
    expectValidBodies(o.sim);
}

// A device that refuses its DNS, host name or gateway: the network page
// still gets the address, mask and ports that were read, and every field the
// device did tell; only a device that names no address fails the query.
TEST(Params, NetworkQueryShowsWhatWasRead) {
    Online o;
    ASSERT_TRUE(o.start({{"protocols", QJsonArray{QJsonArray{"HTTP", true, QJsonArray{8000}},
                                                  QJsonArray{"RTSP", true, QJsonArray{1554}}}}}));
    struct Case {
        const char *name;
        QString failed_op;
        bool result;
        uint8_t gateway, dns; // last byte read, 0 for none
    } cases[] = {
        {"DNS refused", "GetDNS", true, 1, 0},
        {"host name refused", "GetHostname", true, 1, 1},
        {"gateway refused", "GetNetworkDefaultGateway", true, 0, 1},
        {"interfaces refused", "GetNetworkInterfaces", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        o.sim.set({{"fail", QJsonObject{{c.failed_op, QJsonArray{500, 500, 500}}}}});
        yd_onvifs::network_record net{};
        param_record q = record(511);
        q.io = &net;
        EXPECT_EQ(YdOnvifQueryParamEx(&o.h, &q), c.result);
        EXPECT_EQ(net.address[0], c.result ? 192 : 0);
        EXPECT_EQ(net.prefix, c.result ? 24u : 0u);
        EXPECT_EQ(net.gateway[3], c.gateway);
        EXPECT_EQ(net.dns[3], c.dns);
        EXPECT_EQ(net.http_port, 8000u);
        EXPECT_EQ(net.protocol_rtsp_port, 1554);
    }
    o.sim.set({{"fail", QJsonObject{}}, {"ipv4", QJsonObject{{"enabled", true}, {"dhcp", false}}}});
    yd_onvifs::network_record net{};
    param_record q = record(511);
    q.io = &net;
    EXPECT_FALSE(YdOnvifQueryParamEx(&o.h, &q)) << "no address named";
}

TEST(Params, PresetsAsRecordsOrJson) {
    Online o;
    ASSERT_TRUE(o.start({{"profiles", QJsonArray{QJsonObject{{"token", "P1"}, {"source", "VS1"}, {"ptz", "Node1"}}}},
                         {"presets", QJsonArray{QJsonArray{"1", "Home"}, QJsonArray{"2", "Ga\"te"}}}}));
    Delivered json;
    param_record q = record(510);
    q.on_b = &Delivered::onRecord;
    q.user = &json;
    ASSERT_TRUE(YdOnvifQueryParam(&o.h, &q));
    ASSERT_EQ(json.texts.size(), 1u);
    EXPECT_EQ(json.texts[0], "{\"presets\":[{\"name\":\"Home\",\"token\":\"1\"},{\"name\":\"Ga\\\"te\",\"token\":\"2\"}],\"max presets\":255}");
    EXPECT_EQ(json.nulls, 1);

    Delivered recs;
    recs.size = sizeof(yd_onvifs::preset_record);
    q.mode = 136;
    q.user = &recs;
    ASSERT_TRUE(YdOnvifQueryParam(&o.h, &q));
    ASSERT_EQ(recs.records.size(), 2u);
    yd_onvifs::preset_record pr;
    std::memcpy(&pr, recs.records[0].data(), sizeof pr);
    EXPECT_STREQ(pr.name, "Home");
    EXPECT_STREQ(pr.token, "1");
    EXPECT_EQ(pr.size, 136u);
    EXPECT_EQ(recs.nulls, 1);

    o.sim.set({{"presets", QJsonArray{}}, {"max_presets", 16}});
    Delivered empty;
    q.mode = 0;
    q.user = &empty;
    ASSERT_TRUE(YdOnvifQueryParam(&o.h, &q));
    EXPECT_EQ(empty.texts, std::vector<std::string>{"{\"presets\":[],\"max presets\":16}"});

    param_record set = record(510);
    EXPECT_TRUE(YdOnvifSetParam(&o.h, &set)); // nothing to change
}

TEST(Params, RebootAndFactoryDefault) {
    Online o;
    ASSERT_TRUE(o.start());
    o.sim.clear();
    param_record reboot = record(303);
    ASSERT_TRUE(YdOnvifSetParam(&o.h, &reboot));
    param_record restore = record(521);
    ASSERT_TRUE(YdOnvifSetParam(&o.h, &restore));
    EXPECT_EQ(o.deviceOps(), (QStringList{"SystemReboot", "SetSystemFactoryDefault"}));
    EXPECT_FALSE(YdOnvifQueryParam(&o.h, &reboot)); // reboot has no query
}

TEST(Params, RefusedWhileNotOnline) {
    Recorder rec;
    const onvif_connect_param p = rec.param("127.0.0.1", yd::test::closedTcpPort());
    session_handle *h = YdOnvifConnectionStart(&p);
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    param_record reboot = record(303);
    EXPECT_FALSE(YdOnvifSetParam(&h, &reboot));
    YdOnvifConnectionStop(&h);
}

TEST(Params, OsdPositionsConvertBothWays) {
    uint16_t x, y;
    yd_onvifs::osd_to_record(0, 0, &x, &y);
    EXPECT_EQ(x, 352);
    EXPECT_EQ(y, 288);
    float fx, fy;
    yd_onvifs::osd_from_record(0, 0, &fx, &fy);
    EXPECT_EQ(fx, -1.0f);
    EXPECT_EQ(fy, 1.0f);
    yd_onvifs::osd_from_record(704, 576, &fx, &fy);
    EXPECT_EQ(fx, 1.0f);
    EXPECT_EQ(fy, -1.0f);
}

TEST(Params, OsdReadAndWrite) {
    struct Case {
        const char *name;
        QJsonArray osds;
        uint8_t showName, showTime;
        std::string text;
        uint8_t modes;
    } cases[] = {
        {"plain, image and date",
         QJsonArray{QJsonObject{{"token", "O1"}, {"text_type", "Plain"}, {"plain", "Gate"}, {"x", 0}, {"y", 0}},
                    QJsonObject{{"token", "O2"}, {"text_type", "Image"}},
                    QJsonObject{{"token", "O3"}, {"text_type", "DateAndTime"}, {"date_format", "dd/MM/yyyy"},
                                {"time_format", "hh:mm:ss tt"}, {"x", 1}, {"y", -1}}},
         1, 1, "Gate", 0x21},
        {"two plain texts",
         QJsonArray{QJsonObject{{"token", "O1"}, {"text_type", "Plain"}, {"plain", "First"}},
                    QJsonObject{{"token", "O2"}, {"text_type", "Plain"}, {"plain", "Second"}},
                    QJsonObject{{"token", "O3"}, {"text_type", "DateAndTime"}, {"date_format", "yyyy-MM-dd"}}},
         1, 0, "Second", 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Online o;
        ASSERT_TRUE(o.start({{"osds", c.osds}}));
        yd_onvifs::osd_record rec;
        ASSERT_TRUE(queryRecord(&o.h, 573, Callback::b, &rec));
        EXPECT_EQ(rec.size, 1696u);
        EXPECT_EQ(rec.show_name, c.showName);
        EXPECT_EQ(rec.show_time, c.showTime);
        EXPECT_EQ(std::string(rec.name), c.text);
        EXPECT_EQ(rec.modes, c.modes);
        if (c.showTime) {
            EXPECT_EQ(rec.name_x, 352);
            EXPECT_EQ(rec.name_y, 288);
            EXPECT_EQ(rec.time_x, 704);
            EXPECT_EQ(rec.time_y, 576);
        }
    }
}

TEST(Params, OsdSetChangesCreatesAndDeletes) {
    Online o;
    ASSERT_TRUE(o.start({{"osds", QJsonArray{QJsonObject{{"token", "O3"}, {"text_type", "DateAndTime"},
                                                        {"date_format", "dd/MM/yyyy"}, {"time_format", "HH:mm:ss"}}}}}));
    ASSERT_TRUE(setOsd(o, 1, 1, 0x30));
    EXPECT_EQ(o.deviceOps(), (QStringList{"GetOSDs", "SetOSD", "CreateOSD"}));
    const QString set = firstBody(o.sim, "SetOSD");
    EXPECT_TRUE(set.contains("DateFormat>yyyy-MM-dd<")) << set.toStdString();
    EXPECT_TRUE(set.contains("TimeFormat>HH:mm:ss<"));
    EXPECT_FALSE(set.contains("PlainText"));
    const QString created = firstBody(o.sim, "CreateOSD");
    EXPECT_TRUE(created.contains("PlainText>Lobby<")) << created.toStdString();
    EXPECT_TRUE(created.contains("token=\"osdtoken_"));
    EXPECT_TRUE(created.contains("x=\"1\"") && created.contains("y=\"-1\""));
    EXPECT_FALSE(created.contains("DateFormat"));

    // The device keeps the name text created above: hiding both deletes both.
    ASSERT_TRUE(setOsd(o, 0, 0, 0));
    EXPECT_EQ(o.deviceOps(), (QStringList{"GetOSDs", "DeleteOSD", "DeleteOSD"}));
    EXPECT_TRUE(o.sim.command("osds").value("osds").toArray().isEmpty());
    expectValidBodies(o.sim);
}

// The other half of the same rules: a name text the device has is rewritten
// under its own token, a date text it lacks is created, and a name text no
// longer shown is deleted.
TEST(Params, OsdSetRewritesTheNameTextAndCreatesTheDateText) {
    Online o;
    ASSERT_TRUE(o.start({{"osds", QJsonArray{QJsonObject{{"token", "O1"}, {"text_type", "Plain"}, {"plain", "Old"},
                                                        {"date_format", "dd/MM/yyyy"}}}}}));
    ASSERT_TRUE(setOsd(o, 1, 1, 0x31));
    EXPECT_EQ(o.deviceOps(), (QStringList{"GetOSDs", "CreateOSD", "SetOSD"}));
    const QString set = firstBody(o.sim, "SetOSD"), created = firstBody(o.sim, "CreateOSD");
    EXPECT_TRUE(set.contains("token=\"O1\"")) << set.toStdString();
    EXPECT_TRUE(set.contains("PlainText>Lobby<"));
    EXPECT_FALSE(set.contains("DateFormat"));
    EXPECT_TRUE(created.contains("token=\"osdtoken_")) << created.toStdString();
    EXPECT_TRUE(created.contains("DateFormat>yyyy-MM-dd<"));
    EXPECT_TRUE(created.contains("TimeFormat>hh:mm:ss tt<"));
    EXPECT_FALSE(created.contains("PlainText"));

    // The device keeps the date text created above: hiding both deletes both.
    ASSERT_TRUE(setOsd(o, 0, 0, 0x31));
    EXPECT_EQ(o.deviceOps(), (QStringList{"GetOSDs", "DeleteOSD", "DeleteOSD"}));
    EXPECT_TRUE(o.sim.command("osds").value("osds").toArray().isEmpty());
    expectValidBodies(o.sim);
}

// A set while the device cannot list its OSDs must not create texts it may
// already show: the set fails and sends no change. A change the device
// refuses fails the set too, while the other text is still written.
TEST(Params, OsdSetOnADeviceThatFailsChangesNothingItCannotSee) {
    struct Case {
        const char *name;
        QJsonObject fail;
        bool result;
        QStringList ops;
    } cases[] = {
        {"list fails", {{"GetOSDs", QJsonArray{500}}}, false, {"GetOSDs"}},
        {"list refused as a fault", {{"GetOSDs", QJsonArray{400}}}, false, {"GetOSDs"}},
        {"date text change fails", {{"SetOSD", QJsonArray{500}}}, false, {"GetOSDs", "SetOSD", "CreateOSD"}},
        {"name text creation fails", {{"CreateOSD", QJsonArray{500}}}, false, {"GetOSDs", "SetOSD", "CreateOSD"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Online o;
        const QJsonArray before{QJsonObject{{"token", "O3"}, {"text_type", "DateAndTime"},
                                            {"date_format", "dd/MM/yyyy"}, {"time_format", "HH:mm:ss"}}};
        ASSERT_TRUE(o.start({{"osds", before}}));
        o.sim.set({{"fail", c.fail}});
        EXPECT_EQ(setOsd(o, 1, 1, 0x30), c.result);
        EXPECT_EQ(o.deviceOps(), c.ops);
        const QJsonArray after = o.sim.command("osds").value("osds").toArray();
        if (c.ops == QStringList{"GetOSDs"}) {
            EXPECT_EQ(after, before);
        }
        // Never a second text of a kind the device has.
        int dates = 0;
        for (const auto &x : after)
            dates += x.toObject().value("text_type").toString() == "DateAndTime";
        EXPECT_EQ(dates, 1);
    }
}

// Each request of the parameter queries and sets, failed by the device: the
// call reports failure; a query never hands over a record made of what did
// not arrive as if it had.
TEST(Params, QueriesAndSetsOnAFailingDevice) {
    Online o;
    ASSERT_TRUE(o.start({{"profiles", QJsonArray{QJsonObject{{"token", "P1"}, {"source", "VS1"}, {"ptz", "Node1"}}}}}));
    enum Call { query, query_ex, set };
    struct Case {
        const char *name;
        int type;
        Call call;
        QString failed_op;
        QStringList not_sent; // requests that must not follow the failure
    };
    const Case cases[] = {
        {"system information, device", 502, query, "GetDeviceInformation", {}},
        {"system information, interfaces", 502, query, "GetNetworkInterfaces", {}},
        {"firmware upgrade address", 331, query, "StartFirmwareUpgrade", {}},
        {"network, interfaces", 511, query_ex, "GetNetworkInterfaces", {}},
        {"network, protocols", 511, query_ex, "GetNetworkProtocols", {}},
        {"network set, protocols", 511, set, "SetNetworkProtocols",
         {"SetNetworkDefaultGateway", "SetNetworkInterfaces"}},
        {"network set, gateway", 511, set, "SetNetworkDefaultGateway", {"SetNetworkInterfaces"}},
        {"network set, interfaces unread", 511, set, "GetNetworkInterfaces", {"SetNetworkInterfaces"}},
        {"network set, interfaces", 511, set, "SetNetworkInterfaces", {}},
        {"presets", 510, query, "GetPresets", {}},
        {"reboot", 303, set, "SystemReboot", {}},
        {"factory default", 521, set, "SetSystemFactoryDefault", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        o.sim.set({{"fail", QJsonObject{{c.failed_op, QJsonArray{500, 500, 500}}}}});
        o.sim.clear();
        Delivered d;
        d.size = 16;
        yd_onvifs::network_record net{};
        net.size = sizeof net;
        net.static_address = 1;
        net.prefix = 24;
        param_record p = record(c.type);
        p.on_a = p.on_b = &Delivered::onRecord;
        p.user = &d;
        p.io = &net;
        p.input = &net;
        const bool r = c.call == query ? YdOnvifQueryParam(&o.h, &p)
                       : c.call == query_ex ? YdOnvifQueryParamEx(&o.h, &p)
                                            : YdOnvifSetParam(&o.h, &p);
        EXPECT_FALSE(r);
        const QStringList ops = o.deviceOps();
        EXPECT_TRUE(ops.contains(c.failed_op)) << ops.join(",").toStdString();
        for (const QString &op : c.not_sent)
            EXPECT_FALSE(ops.contains(op)) << op.toStdString() << " in " << ops.join(",").toStdString();
    }
    o.sim.set({{"fail", QJsonObject{}}});
}

namespace {
const char *kYCbCr = "http://www.onvif.org/ver10/colorspace/YCbCr";

// A camera's name and date texts with colours of their own, placed by the
// camera (not at a custom place), and a date format the page has no mode for.
QJsonArray ownOsds() {
    return QJsonArray{
        QJsonObject{{"token", "N1"}, {"text_type", "Plain"}, {"plain", "Gate"}, {"position", "UpperLeft"},
                    {"x", -0.9}, {"y", 0.9}, {"font_color", QJsonArray{235, 128, 128}}, {"font_space", kYCbCr},
                    {"background_color", QJsonArray{16, 128, 128}}, {"background_transparent", 1}},
        QJsonObject{{"token", "D1"}, {"text_type", "DateAndTime"}, {"date_format", "dd-MM-yyyy"},
                    {"time_format", "HH:mm:ss"}, {"position", "LowerRight"}, {"x", 0.5}, {"y", -0.8},
                    {"font_color", QJsonArray{81, 90, 240}}}};
}

QJsonObject stored(Online &o, const QString &token) {
    for (const auto &x : o.sim.command("osds").value("osds").toArray())
        if (x.toObject().value("token").toString() == token)
            return x.toObject();
    return {};
}
} // namespace

// What the operator did not change on the live page stays as the camera has
// it: a rename rewrites the name and nothing else (colours, the camera's
// placement, a date format the page cannot show); a text dragged on the page
// moves to a custom place, which the camera then follows; a date mode chosen
// on the page is written.
TEST(Params, OsdSetKeepsWhatThePageDidNotChange) {
    struct Case {
        const char *name;
        std::function<void(yd_onvifs::osd_record &)> edit;
        QString namePosition, datePosition, dateFormat, timeFormat;
    } cases[] = {
        {"rename only", [](yd_onvifs::osd_record &) {}, "UpperLeft", "LowerRight", "dd-MM-yyyy", "HH:mm:ss"},
        {"rename, positions back from the page a few units off",
         [](yd_onvifs::osd_record &r) {
             r.name_x += 3;
             r.time_y -= 4;
         },
         "UpperLeft", "LowerRight", "dd-MM-yyyy", "HH:mm:ss"},
        {"name dragged", [](yd_onvifs::osd_record &r) { r.name_x = 400; r.name_y = 300; }, "Custom", "LowerRight",
         "dd-MM-yyyy", "HH:mm:ss"},
        {"date dragged", [](yd_onvifs::osd_record &r) { r.time_x = 100; }, "UpperLeft", "Custom", "dd-MM-yyyy",
         "HH:mm:ss"},
        {"date mode chosen", [](yd_onvifs::osd_record &r) { r.modes = 0x30; }, "UpperLeft", "LowerRight", "yyyy-MM-dd",
         "HH:mm:ss"},
        {"time mode chosen", [](yd_onvifs::osd_record &r) { r.modes = 0x01; }, "UpperLeft", "LowerRight", "dd-MM-yyyy",
         "hh:mm:ss tt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Online o;
        ASSERT_TRUE(o.start({{"osds", ownOsds()}}));
        yd_onvifs::osd_record rec;
        ASSERT_TRUE(queryRecord(&o.h, 573, Callback::b, &rec));
        EXPECT_EQ(rec.modes, 0x00); // the page shows a format it has no mode for as mode 0
        std::strcpy(rec.name, "Lobby");
        c.edit(rec);
        param_record s = record(573);
        s.io = &rec;
        ASSERT_TRUE(YdOnvifSetParam(&o.h, &s));
        const QJsonObject name = stored(o, "N1"), date = stored(o, "D1");
        EXPECT_EQ(name.value("plain").toString(), "Lobby");
        EXPECT_EQ(name.value("position").toString(), c.namePosition);
        EXPECT_EQ(name.value("font_color").toArray(), (QJsonArray{235, 128, 128}));
        EXPECT_EQ(name.value("font_space").toString(), kYCbCr);
        EXPECT_EQ(name.value("background_color").toArray(), (QJsonArray{16, 128, 128}));
        EXPECT_EQ(name.value("background_transparent").toInt(), 1);
        EXPECT_EQ(date.value("position").toString(), c.datePosition);
        EXPECT_EQ(date.value("date_format").toString(), c.dateFormat);
        EXPECT_EQ(date.value("time_format").toString(), c.timeFormat);
        EXPECT_EQ(date.value("font_color").toArray(), (QJsonArray{81, 90, 240}));
        EXPECT_FALSE(date.contains("background_color")) << "a colour the camera did not name is not sent";
        if (c.namePosition == "Custom") {
            float x, y;
            yd_onvifs::osd_from_record(400, 300, &x, &y);
            EXPECT_FLOAT_EQ(float(name.value("x").toDouble()), x);
            EXPECT_FLOAT_EQ(float(name.value("y").toDouble()), y);
        } else {
            EXPECT_FLOAT_EQ(float(name.value("x").toDouble()), -0.9f);
        }
        expectValidBodies(o.sim);
    }
}

// A camera that keeps the tokens the client proposes: the two texts one save
// creates get two tokens, and both are made.
TEST(Params, OsdTextsCreatedTogetherGetTheirOwnTokens) {
    Online o;
    ASSERT_TRUE(o.start({{"osds", QJsonArray{}}, {"osd_keep_token", true}}));
    ASSERT_TRUE(setOsd(o, 1, 1, 0x30));
    EXPECT_EQ(o.deviceOps(), (QStringList{"GetOSDs", "CreateOSD", "CreateOSD"}));
    const QJsonArray made = o.sim.command("osds").value("osds").toArray();
    ASSERT_EQ(made.size(), 2);
    const QString first = made[0].toObject().value("token").toString(), second = made[1].toObject().value("token").toString();
    EXPECT_TRUE(first.startsWith("osdtoken_")) << first.toStdString();
    EXPECT_TRUE(second.startsWith("osdtoken_")) << second.toStdString();
    EXPECT_NE(first, second);
}
