// Search objects and their registry: results of the facade's searches reach
// the receiver as events on its thread while the object lives, and never
// after it was destroyed. Against the simulator's LAN search faces: the
// maker's search on 127.0.0.1, WS-Discovery across a veth pair.

#include "device_fixture.h"

#include "devevents.h"
#include "dhsim.h"
#include "hiksdk.h"
#include "hiksdk_scenario.h"
#include "yd_onvifs.h"
#include "yddevsearch.h"
#include "thread_in_namespace.h"

#include <QCoreApplication>
#include <QProcess>

#include <unistd.h>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// Collects the result events posted to it.
class ResultSink : public QObject {
public:
    struct Result {
        bool hasText = false;
        QByteArray text;
        void *user = nullptr;
    };
    QList<Result> results;
    bool ended() const { return !results.isEmpty() && !results.last().hasText; }

protected:
    void customEvent(QEvent *e) override
    {
        if (e->type() != QEvent::Type(DevEventType::LanSearchResult))
            return;
        auto *d = static_cast<QDevDataEvent *>(e);
        results.append({d->data != nullptr, d->payload(), d->user});
    }
};

QJsonObject simDevice(const QString &mac, const QString &name)
{
    return {{"ip", "127.0.0.1"}, {"mac addr", mac}, {"device name", name}, {"media port", 6036}, {"web port", 80},
            {"network mode", "static"}};
}

class DevSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start({"sdk_search"},
                              {{"sdk_search", QJsonObject{{"devices", QJsonArray{simDevice("00:11:22:33:44:01", "Lobby"),
                                                                                 simDevice("00:11:22:33:44:02", "Gate")}}}}}))
            << sim.error().toStdString();
        YdNetStandInSetSearchTarget("127.0.0.1", sim.port("sdk_search"));
        YdNetStandInSetSearchWindow(300);
    }
    void TearDown() override { YdNetStandInSetSearchTarget(nullptr, 0); }
    int searches() { return sim.command("sdk_search", "stats").value("searches").toInt(); }

    yd::test::DevSimProcess sim;
};

} // namespace

// Given the maker's search, every device arrives as one event with the user
// pointer, then the end of the search as an event without text.
TEST_F(DevSearch, MakerResultsReachTheReceiverAsEvents)
{
    ResultSink sink;
    int tag = 0;
    ydDevSearch *search = yd_dev_search_create({0, &sink, &tag, "{\"oem type\":\"default\"}"});
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(yd_dev_search_registered(search));
    ASSERT_TRUE(waitUntil([&] { return sink.ended(); }));
    ASSERT_EQ(sink.results.size(), 3);
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sink.results[i].user, &tag);
        names << QString::fromStdString(parse(sink.results[i].text.toStdString())["device name"].asString());
    }
    names.sort();
    EXPECT_EQ(names, QStringList({"Gate", "Lobby"}));
    EXPECT_EQ(sink.results.last().user, &tag);

    // The OEM variants search through the maker's SDK as well.
    ResultSink oem;
    ydDevSearch *variant = yd_dev_search_create({7, &oem, nullptr, "{}"});
    ASSERT_TRUE(waitUntil([&] { return oem.ended(); }));
    EXPECT_EQ(oem.results.size(), 3);
    yd_dev_search_destroy(&variant);
    yd_dev_search_destroy(&search);
    EXPECT_EQ(search, nullptr);
}

// The maker's stop does nothing: a search destroyed at once still answers on
// the SDK's thread, and none of it may reach the receiver.
TEST_F(DevSearch, ResultsAfterDestroyAreDropped)
{
    ResultSink early, later;
    ydDevSearch *first = yd_dev_search_create({0, &early, nullptr, "{}"});
    const void *firstAddress = first;
    yd_dev_search_destroy(&first);
    EXPECT_EQ(first, nullptr);
    EXPECT_FALSE(yd_dev_search_registered(firstAddress));
    // A second search, started later with the same window, ends after the first.
    ydDevSearch *second = yd_dev_search_create({0, &later, nullptr, "{}"});
    ASSERT_TRUE(waitUntil([&] { return later.ended(); }));
    ASSERT_TRUE(waitUntil([&] { return searches() >= 2; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(early.results.isEmpty());
    EXPECT_GE(later.results.size(), 3);
    yd_dev_search_destroy(&second);
}

// Edge cases of the registry, as a table of what each call must leave.
TEST_F(DevSearch, RegistryEdgeCases)
{
    // Destroy with no holder, or a holder of null, changes nothing.
    yd_dev_search_destroy(nullptr);
    ydDevSearch *none = nullptr;
    yd_dev_search_destroy(&none);
    EXPECT_EQ(none, nullptr);

    ResultSink sink;
    int tag = 0;
    // An unknown login type and a request that is not JSON start nothing and
    // report nothing; the objects still live until destroyed.
    ydDevSearch *unknown = yd_dev_search_create({9, &sink, &tag, "{}"});
    ydDevSearch *notJson = yd_dev_search_create({0, &sink, &tag, "not json"});
    EXPECT_TRUE(yd_dev_search_registered(unknown));

    // A result for a null object does nothing; a null text posts an event
    // without text; a registered object posts a copy of the text.
    yd_dev_search_callback("{\"ip\":\"1.2.3.4\"}", nullptr);
    char buffer[] = "{\"ip\":\"10.0.0.9\"}";
    yd_dev_search_callback(buffer, unknown);
    buffer[8] = 'X'; // the SDK reuses its buffer at once
    yd_dev_search_callback(nullptr, unknown);
    // A never-registered address is dropped without being touched.
    int stranger = 0;
    yd_dev_search_callback("{}", &stranger);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(sink.results.size(), 2);
    EXPECT_EQ(sink.results[0].text, QByteArray("{\"ip\":\"10.0.0.9\"}"));
    EXPECT_EQ(sink.results[0].user, &tag);
    EXPECT_FALSE(sink.results[1].hasText);
    EXPECT_EQ(searches(), 0);

    // An object without a receiver posts nothing (and does not crash).
    ydDevSearch *deaf = yd_dev_search_create({9, nullptr, &tag, "{}"});
    yd_dev_search_callback("{}", deaf);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sink.results.size(), 2);

    for (ydDevSearch **s : {&unknown, &notJson, &deaf}) {
        const void *address = *s;
        yd_dev_search_destroy(s);
        EXPECT_EQ(*s, nullptr);
        EXPECT_FALSE(yd_dev_search_registered(address));
    }
}

// The Hikvision and Dahua searches run in their SDKs (the stand-ins here):
// what they find reaches the receiver like the maker's results, with the
// search's user value, and nothing reaches it once the object is destroyed.
TEST(DevSearchVendors, FoundDevicesReachTheReceiver)
{
    hik_sadp_device nvr{};
    std::snprintf(nvr.ip, sizeof nvr.ip, "10.0.0.5");
    std::snprintf(nvr.mac, sizeof nvr.mac, "44:19:b6:00:00:05");
    std::snprintf(nvr.description, sizeof nvr.description, "DS-7608NI");
    nvr.port = 8000;
    nvr.http_port = 80;
    nvr.encoder_count = 4;
    hiksdk::set_sadp_devices({nvr});
    const QJsonObject camera{{"ip", "10.0.0.6"},
                             {"port", 37777},
                             {"lan", QJsonObject{{"mac", "00:11:22:33:44:66"}, {"name", "gate"}, {"announce", 2}}}};
    ASSERT_TRUE(dhsim_load(QJsonDocument(QJsonObject{{"devices", QJsonArray{camera}}}).toJson().constData()));

    struct Case {
        int loginType;
        const char *ip;
        const char *mac;
        const char *name;
        int mediaPort;
    } cases[] = {{1, "10.0.0.5", "44:19:b6:00:00:05", "DS-7608NI", 8000}, {2, "10.0.0.6", "00:11:22:33:44:66", "gate", 37777}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loginType);
        ResultSink sink;
        int tag = 0;
        ydDevSearch *search = yd_dev_search_create({c.loginType, &sink, &tag, nullptr});
        auto found = [&] {
            QList<Json::Value> out;
            for (const auto &r : sink.results)
                if (r.hasText)
                    out << parse(r.text.toStdString());
            return out;
        };
        ASSERT_TRUE(waitUntil([&] { return !found().isEmpty(); }));
        const Json::Value v = found().first();
        EXPECT_EQ(v["ip"].asString(), c.ip);
        EXPECT_EQ(v["mac addr"].asString(), c.mac);
        EXPECT_EQ(v["device name"].asString(), c.name);
        EXPECT_EQ(v["media port"].asInt(), c.mediaPort);
        EXPECT_EQ(sink.results.first().user, &tag);
        yd_dev_search_destroy(&search);
        EXPECT_EQ(search, nullptr);
        QCoreApplication::sendPostedEvents();
        const int seen = sink.results.size();
        hiksdk::sadp_announce(); // a stopped search hears nothing more
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(sink.results.size(), seen);
    }
    hiksdk::set_sadp_devices({});
}

namespace {

bool ip(const QStringList &args)
{
    QProcess p;
    p.start("ip", args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// ONVIF devices are found through WS-Discovery; the search object's stop
// joins the library's search threads while they may be delivering.
TEST(DevSearchOnvif, WsDiscoveryResultsReachTheReceiver)
{
    const QString client = QString("zez-dsrch-%1").arg(::getpid()), device = client + "-dev";
    auto in = [](const QString &ns, const QStringList &args) { return ip(QStringList{"netns", "exec", ns, "ip"} + args); };
    const bool ok = ip({"netns", "add", client}) && ip({"netns", "add", device}) &&
                    in(client, {"link", "add", "veth0", "type", "veth", "peer", "name", "veth1", "netns", device}) &&
                    in(client, {"addr", "add", "10.79.0.1/24", "dev", "veth0"}) &&
                    in(device, {"addr", "add", "10.79.0.2/24", "dev", "veth1"}) && in(client, {"link", "set", "veth0", "up"}) &&
                    in(device, {"link", "set", "veth1", "up"}) && in(client, {"link", "set", "lo", "up"}) &&
                    in(device, {"link", "set", "lo", "up"});
    struct Cleanup {
        QString a, b;
        ~Cleanup()
        {
            ip({"netns", "del", a});
            ip({"netns", "del", b});
        }
    } cleanup{client, device};
    if (!ok)
        GTEST_SKIP() << "network namespaces are not permitted here";

    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", device});
    const QJsonObject config{
        {"interface", "10.79.0.2"},
        {"devices", QJsonArray{QJsonObject{{"epr", "urn:uuid:11111111-2222-3333-4444-a0b1c2d3e4f6"},
                                           {"xaddrs", "http://10.79.0.2:8080/onvif/device_service"},
                                           {"scopes", "onvif://www.onvif.org/name/CamB"}}}}};
    ASSERT_TRUE(sim.start({"wsdiscovery"}, {{"wsdiscovery", config}}));

    ResultSink sink;
    ydDevSearch *search = nullptr;
    YdOnvifSetSearchTimeout(1, 1, 2);
    {
        // The library's search threads take the namespace of the thread that starts them.
        yd::test::ThreadInNamespace there(client);
        ASSERT_TRUE(there.ok());
        search = yd_dev_search_create({3, &sink, nullptr, "{}"});
    }
    const bool ended = waitUntil([&] { return sink.ended(); }, 20000);
    yd_dev_search_destroy(&search);
    YdOnvifSetSearchTimeout(5, 5, 5);
    ASSERT_TRUE(ended);
    ASSERT_EQ(sink.results.size(), 2) << "one device and the end of the search";
    const Json::Value v = parse(sink.results[0].text.toStdString());
    EXPECT_EQ(v["ip"].asString(), "10.79.0.2");
    EXPECT_EQ(v["web port"].asUInt(), 8080u);
}
