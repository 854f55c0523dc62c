// The HTTPS GET client and server discovery with its address cache,
// against the simulated platform.

#include <QFile>

#include "cloud_fixture.h"
#include "domain_search.h"
#include "session_https.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

// What one callback brought. On a 200 this is the status and the body; on the failures tested here
// the code is 0 and the text holds the reason.
struct reply {
    int code;
    std::string text;
};

// Runs one GET on a net-pool context and collects its callbacks.
struct https_probe {
    std::shared_ptr<session_https> client = std::make_shared<session_https>(net_pool().next());
    // Shared with the callback, which may still run on the net pool while the probe is being
    // destroyed and needs a recorder to write to.
    std::shared_ptr<Recorder<reply>> replies = std::make_shared<Recorder<reply>>();
    // Covers tests that a failed ASSERT leaves early. Where a test has stopped the client itself,
    // this is a second stop on the same client.
    ~https_probe() { client->stop(); }
    void get(const std::string &host, const std::string &target)
    {
        auto rec = replies;
        client->get(host, target, [rec](const std::shared_ptr<session_https> &, int code, std::string_view text) {
            rec->add({code, std::string(text)});
        });
    }
    bool wait(size_t n = 1) const
    {
        return yd::test::waitUntil([&] { return replies->size() >= n; });
    }
};

class HttpsTest : public CloudFixture {};

} // namespace

TEST_F(HttpsTest, AnswersByStatus)
{
    struct row {
        const char *name;
        QJsonObject region;
        int code;
        std::string text;
    } rows[] = {
        {"ok", {{"status", 200}, {"body", "{\"refresh_time\":1}"}}, 200, "{\"refresh_time\":1}"},
        {"empty ok", {{"status", 200}, {"body", ""}}, 200, ""},
        {"not found", {{"status", 404}, {"body", "nope"}}, 0, "http_res_not_200, code:404"},
    };
    // A fresh probe per row keeps the answers apart. The 404 row shows that the body "nope" is
    // dropped: the status survives in the text, while the code becomes 0.
    for (const auto &r : rows) {
        sim.command("set_region", r.region);
        https_probe p;
        p.get("info.iot.test", "/platform/app1/regions.json");
        ASSERT_TRUE(p.wait()) << r.name;
        const auto got = p.replies->all();
        EXPECT_EQ(got[0].code, r.code) << r.name;
        EXPECT_EQ(got[0].text, r.text) << r.name;
        p.client->stop();
    }
    const auto log = sim.command("http_log").value("log").toArray();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].toObject().value("host").toString(), "info.iot.test");
    EXPECT_EQ(log[0].toObject().value("agent").toString(), "Boost.Beast/266");
}

TEST_F(HttpsTest, ServerThatNeverAnswersTimesOutOnceAfterFifteenSeconds)
{
    sim.command("set_region", {{"hang", true}});
    https_probe p;
    p.get("info.iot.test", "/platform/app1/regions.json");
    // The clock may move only when the request has reached the server; otherwise the time-out
    // could hit an earlier phase, such as the connection, and not the wait for an answer.
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("http_log").value("log").toArray().size() == 1; }));
    // 14 seconds give nothing and the 15th gives the callback; the further 20 seconds below would
    // bring out a second one from a timer left armed.
    advance_seconds(*clk, 14);
    EXPECT_EQ(p.replies->size(), 0u);
    advance_seconds(*clk, 1);
    ASSERT_TRUE(p.wait());
    EXPECT_EQ(p.replies->all()[0].code, 0);
    EXPECT_EQ(p.replies->all()[0].text, "tiemout");
    advance_seconds(*clk, 20);
    EXPECT_EQ(p.replies->size(), 1u);
}

TEST_F(HttpsTest, StopRightAfterGetGivesNoCallback)
{
    sim.command("set_region", {{"status", 200}, {"body", "x"}});
    https_probe stopped;
    stopped.get("info.iot.test", "/platform/app1/regions.json");
    stopped.client->stop();
    // The second client goes through a whole exchange after the first was stopped. That gives a
    // callback left over from the first one time to show up before the count is read.
    https_probe later;
    later.get("info.iot.test", "/platform/app1/regions.json");
    ASSERT_TRUE(later.wait());
    drain_net_pool();
    EXPECT_EQ(stopped.replies->size(), 0u);
}

TEST_F(HttpsTest, BodyBeyondTheCapIsARead_Error)
{
    // Ten characters over the limit, each one byte in UTF-8, so the body is k_body_limit + 10
    // bytes long and the 200 ends as a read error.
    sim.command("set_region", {{"status", 200}, {"body", QString(int(session_https::k_body_limit) + 10, 'a')}});
    https_probe p;
    p.get("info.iot.test", "/platform/app1/regions.json");
    ASSERT_TRUE(p.wait());
    EXPECT_EQ(p.replies->all()[0].code, 0);
    EXPECT_NE(p.replies->all()[0].text.find("read_err"), std::string::npos) << p.replies->all()[0].text;
}

TEST_F(HttpsTest, UnknownNameFailsToResolve)
{
    https_probe p;
    p.get("no-such-host.invalid", "/");
    ASSERT_TRUE(p.wait());
    EXPECT_EQ(p.replies->all()[0].code, 0);
    EXPECT_NE(p.replies->all()[0].text.find("resolve_err"), std::string::npos) << p.replies->all()[0].text;
}

namespace {
class UntrustedTlsTest : public CloudFixture {};
} // namespace

TEST_F(UntrustedTlsTest, SelfSignedAndOldTlsServersAreRefused)
{
    struct row {
        const char *name;
        bool self_signed;
        QString max_tls;
        bool trust_ca;
    } rows[] = {{"self-signed", true, "", true},
                {"tls 1.1 only", false, "1.1", true},
                {"ca not trusted", false, "", false}};
    for (const auto &r : rows) {
        // The certificate and the highest TLS version are given at start, so a row needs a
        // simulator of its own, and the platform is pointed at its port before the client
        // connects.
        CloudSim other;
        ASSERT_TRUE(other.start({}, r.self_signed, r.max_tls)) << other.error().toStdString();
        point_platform_at(other.https_port());
        // In the first two rows the test CA is trusted, so the refusal comes from the server's
        // certificate or protocol version. The third takes away the trust instead.
        if (r.trust_ca)
            trust_test_ca();
        else
            trust_system_ca();
        https_probe p;
        p.get("info.iot.test", "/platform/app1/regions.json");
        ASSERT_TRUE(p.wait()) << r.name;
        EXPECT_EQ(p.replies->all()[0].code, 0) << r.name;
        EXPECT_NE(p.replies->all()[0].text.find("handshake_err"), std::string::npos)
            << r.name << ": " << p.replies->all()[0].text;
    }
    // The trust setting outlives the loop and the last row leaves the system CA in place; later
    // tests that talk to the simulator need the test CA back.
    trust_test_ca();
}

// ------------------------------------------------------------ route lists

TEST(CloudRouteList, RepliesThatAreRefusedOrAccepted)
{
    // One route reply, whether init_cache takes it, and the endpoints held afterwards. The port is
    // cut to 16 bits: 65536 becomes 0, which is refused, and 65537 becomes 1, which is accepted.
    struct row {
        const char *name;
        const char *body;
        bool ok;
        uint16_t port;
        size_t count;
    } rows[] = {
        {"port 65536 has low bits 0", R"({"ip_list":["10.0.0.1"],"port":65536})", false, 0, 0},
        {"port 65537 is port 1", R"({"ip_list":["10.0.0.1"],"port":65537})", true, 1, 1},
        {"port 0", R"({"ip_list":["10.0.0.1"],"port":0})", false, 0, 0},
        {"no port", R"({"ip_list":["10.0.0.1"]})", false, 0, 0},
        {"empty strings skipped", R"({"ip_list":["","10.0.0.1","::1"],"port":9})", true, 9, 2},
        {"names are not resolved", R"({"ip_list":["example.com", 5],"port":9})", false, 0, 0},
        {"not json", "{", false, 0, 0},
        {"port as text", R"({"ip_list":["10.0.0.1"],"port":"9"})", false, 0, 0},
    };
    for (const auto &r : rows) {
        auto s = std::make_shared<domain_search_second>("iot.test", "app1", "eu", "DE");
        EXPECT_EQ(s->init_cache(r.body, std::strlen(r.body), false, true), r.ok) << r.name;
        const auto eps = s->endpoints();
        EXPECT_EQ(eps.size(), r.count) << r.name;
        if (!eps.empty()) {
            EXPECT_EQ(eps[0].port(), r.port) << r.name;
        }
    }
}

TEST(CloudRouteList, EndpointsComeInShuffledTurnAndAnEqualListChangesNothing)
{
    auto s = std::make_shared<domain_search_second>("iot.test", "app1", "eu", "DE");
    const char *body = R"({"ip_list":["10.0.0.1","10.0.0.2","10.0.0.3"],"port":7})";
    ASSERT_TRUE(s->init_cache(body, std::strlen(body), false, true));
    const auto order = s->endpoints();
    std::vector<boost::asio::ip::tcp::endpoint> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(s->get_one());
    EXPECT_EQ(got[0], order[0]);
    EXPECT_EQ(got[1], order[1]);
    EXPECT_EQ(got[2], order[2]);
    EXPECT_EQ(got[3], order[0]) << "after the last comes the first again";
    // The same three addresses and port in another order. This counts as an equal list: it is
    // accepted, yet the order in use stays.
    const char *same = R"({"ip_list":["10.0.0.3","10.0.0.1","10.0.0.2"],"port":7})";
    ASSERT_TRUE(s->init_cache(same, std::strlen(same), false, true));
    EXPECT_EQ(s->endpoints(), order);
}

TEST(CloudRegionFile, AreaCodesThatCouldLeaveTheCacheFolderAreRefused)
{
    auto first = std::make_shared<domain_search_first>("iot.test", "app1");
    // Unusable area names are dropped one at a time; here none is left, and the file as a whole is
    // refused although it has a refresh_time.
    const char *only_bad = R"({"refresh_time":1,"../../etc":["DE"],"a/b":["FR"],"x-y":["US"],"a.b":["GB"]})";
    EXPECT_FALSE(first->init_cache(only_bad, std::strlen(only_bad), 0, true));
    // Here ".." is dropped, and so is "n", whose value is not a list, while "eu" makes the file
    // acceptable. DE, listed just under "..", then has no area.
    const char *mixed = R"({"refresh_time":1,"..":["DE"],"eu":["FR"],"n":"text"})";
    ASSERT_TRUE(first->init_cache(mixed, std::strlen(mixed), 0, true));
    EXPECT_EQ(first->area_of("FR").first, "eu");
    EXPECT_EQ(first->area_of("DE").first, "");
    const char *no_refresh = R"({"eu":["FR"]})";
    EXPECT_FALSE(first->init_cache(no_refresh, std::strlen(no_refresh), 0, true));
    EXPECT_TRUE(cache_name_part_ok("iot.test", nullptr));
    for (const char *bad : {"..", "a/../b", "a\\b", "/abs", ""})
        EXPECT_FALSE(cache_name_part_ok(bad, nullptr)) << bad;
}

TEST(CloudCacheWrite, NamesFromOutsideNeverLeaveTheFolder)
{
    yd::test::TempDir dir;
    auto &cfg = global_config::instance();
    const std::string saved = cfg.cache_directory;
    // The cache is a subfolder of the temporary one, so a file written one level up would still
    // land where the last check looks.
    cfg.cache_directory = dir.path().toStdString() + "/cache";
    QDir().mkpath(dir.file("cache"));
    const char data[] = "{}";
    write_to_cache_file("iot.test", "app1", "eu", "DE", data, 2, 0);
    write_to_cache_file("../iot.test", "app1", "eu", "DE", data, 2, 0);
    write_to_cache_file("iot.test", "app1", "..", "DE", data, 2, 0);
    write_to_cache_file("iot.test", "app1", "eu", "../../x", data, 2, 0);
    write_to_cache_file("iot.test", "a/b", "", "", data, 2, 5);
    write_to_cache_file("iot.test", "app1", "eu", "", data, 2, 0); // one of two empty: nothing
    cfg.cache_directory = saved;
    EXPECT_EQ(QDir(dir.file("cache")).entryList(QDir::Files), QStringList{"+1+eu-DE.iot.test.app1"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
}

// ------------------------------------------------------------ start-up read

TEST(CloudCacheRead, KeepsTheNewestRegionFileAndDropsUnusableOnes)
{
    yd::test::TempDir dir;
    const QByteArray region = R"({"refresh_time":24,"eu":["DE"]})";
    const QByteArray route = R"({"ip_list":["10.0.0.9"],"port":5})";
    // The stamps 100, 300 and 200 are written out of order, so the newest has to be picked by
    // number. The files stamped 100 and 200 are deleted.
    dir.write("+0+100.iot.test.app1", region);
    dir.write("+0+300.iot.test.app1", region);
    dir.write("+0+200.iot.test.app1", region);
    dir.write("+0+abc.iot.test.app1", region); // not a time: left alone
    // 19 digits past 64 bits: left alone too, and the read goes on.
    dir.write("+0+9999999999999999999.iot.test.app1", region);
    dir.write("+1+eu-DE.iot.test.app1", route);
    // The file of 5000 blanks and the empty one stay on disk, while the one with broken JSON is
    // deleted, as the listing below expects.
    dir.write("+1+eu-FR.iot.test.app1", QByteArray(5000, ' '));
    dir.write("+1+eu-GB.iot.test.app1", QByteArray());
    dir.write("+1+eu-US.iot.test.app1", "{broken");
    dir.write("other.txt", "x");

    auto &cfg = global_config::instance();
    const std::string saved = cfg.cache_directory;
    cfg.cache_directory = dir.path().toStdString();
    domain_search::instance().read_from_cache_file();
    cfg.cache_directory = saved;

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"+0+300.iot.test.app1", "+0+9999999999999999999.iot.test.app1", "+0+abc.iot.test.app1", "+1+eu-DE.iot.test.app1",
                           "+1+eu-FR.iot.test.app1", "+1+eu-GB.iot.test.app1", "other.txt"}));
    auto &ds = domain_search::instance();
    EXPECT_EQ(ds.get_area_code("iot.test", "app1", "DE").first, "eu");
    auto first = ds.find("iot.test", "app1");
    ASSERT_TRUE(first);
    auto second = first->second("eu", "DE");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->from_cache());
    ASSERT_EQ(second->endpoints().size(), 1u);
    EXPECT_EQ(second->endpoints()[0].port(), 5);
    // The instance is shared by the whole process; without this, later tests would find the area
    // and the route list read here.
    ds.clear();
}

TEST(CloudCacheRead, RegionFileOlderThanItsRefreshTimeIsExpired)
{
    auto clk = std::make_shared<manual_clock>(1000000);
    clock::set_instance(clk);
    auto first = std::make_shared<domain_search_first>("iot.test", "app1");
    const char *region = R"({"refresh_time":1,"eu":["DE"]})";
    // File time and clock are in seconds and refresh_time is in hours: an age of 3600 is not over
    // the hour, 3601 is.
    ASSERT_TRUE(first->init_cache(region, std::strlen(region), 1000000 - 3600, true));
    EXPECT_FALSE(first->area_of("DE").second) << "exactly one hour old is still fresh";
    ASSERT_TRUE(first->init_cache(region, std::strlen(region), 1000000 - 3601, true));
    EXPECT_TRUE(first->area_of("DE").second);
    clock::set_instance(nullptr);
}

TEST_F(HttpsTest, AfterAnAnswerTheTimerOnlyStopsTheClient)
{
    sim.command("set_region", {{"status", 200}, {"body", "{}"}});
    https_probe p;
    p.get("info.iot.test", "/platform/app1/regions.json");
    ASSERT_TRUE(p.wait());
    EXPECT_TRUE(p.client->is_running()) << "a success leaves the client to its owner or its timer";
    // The 15-second timer of the request keeps running after the answer. When it fires it stops
    // the client without a further callback, so the count stays 1.
    advance_seconds(*clk, 15);
    EXPECT_FALSE(p.client->is_running());
    EXPECT_EQ(p.replies->size(), 1u);
}

TEST_F(HttpsTest, RouteRefreshesStartAtMostOncePerSecond)
{
    auto routes_fetched = [&] {
        int n = 0;
        for (const auto &e : sim.command("http_log").value("log").toArray())
            n += e.toObject().value("host").toString() == "routeeu.iot.test";
        return n;
    };
    auto second = std::make_shared<domain_search_second>(k_host, k_app, "eu", "DE");
    // With a list of one address, get_one reaches the end of the list at each call, and that is
    // what asks for a refresh.
    const char *body = R"({"ip_list":["10.0.0.1"],"port":7})";
    ASSERT_TRUE(second->init_cache(body, std::strlen(body), false, true)); // as read from the cache
    second->get_one();
    second->get_one(); // a refresh is in flight: no second one
    ASSERT_TRUE(yd::test::waitUntil([&] { return !second->refresh_in_flight(); }));
    EXPECT_EQ(routes_fetched(), 1);
    EXPECT_FALSE(second->from_cache()) << "a good refresh replaces the cached list";
    // The clock is manual and has not moved since the first fetch, so this call gets an address
    // and starts no fetch. One second later the next call does.
    second->get_one(); // same second: too soon
    drain_net_pool();
    EXPECT_FALSE(second->refresh_in_flight());
    advance_seconds(*clk, 1);
    second->get_one();
    ASSERT_TRUE(yd::test::waitUntil([&] { return routes_fetched() == 2; }));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !second->refresh_in_flight(); }));
    EXPECT_EQ(second->endpoints()[0].port(), iot_port_hint) << "the fetched list is in use";
}
