// WS-Discovery: address and answer parsing, de-duplication, and a real search
// inside a network namespace of its own.

#include "nvc_api.h"
#include "nvc_discovery.h"
#include "onvif_sim.h"
#include "test_support.h"
#include "yd_onvifs.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace onvif_test;

namespace {

// Builds an answer with exactly one ProbeMatch. The three texts go in without escaping, so they
// must already be valid inside XML.
std::string matches(const std::string &epr, const std::string &scopes, const std::string &xaddrs) {
    return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><e:Header>"
           "<a:Action e:mustUnderstand=\"true\">http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>"
           "<a:RelatesTo>urn:uuid:1</a:RelatesTo></e:Header><e:Body><d:ProbeMatches><d:ProbeMatch>"
           "<a:EndpointReference><a:Address>" + epr + "</a:Address></a:EndpointReference>"
           "<d:Types>dn:NetworkVideoTransmitter</d:Types><d:Scopes>" + scopes + "</d:Scopes>"
           "<d:XAddrs>" + xaddrs + "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>"
           "</d:ProbeMatch></d:ProbeMatches></e:Body></e:Envelope>";
}

// Fields that are not given stay zero, the port included; a later check relies on that.
nvc_discovery_record record(const char *mac, const char *address = "10.0.0.1") {
    nvc_discovery_record r{};
    nvc_copy(r.mac, mac);
    nvc_copy(r.address, address);
    return r;
}

} // namespace

// An https address wins over an http one and brings its own host and port. Without a port the
// scheme decides, 80 or 443. IPv4 and IPv6 are stored apart, and when both occur the port is the
// one of the IPv4 address, 8000 and not 81. A host name is refused, since only numeric addresses
// count.
TEST(Discovery, XAddrsGiveAddressPortAndScheme) {
    struct Case {
        const char *xaddrs;
        int ok;
        const char *address;
        const char *ipv6;
        int port;
        int https;
    } cases[] = {
        {"http://192.168.1.64/onvif/device_service", 0, "192.168.1.64", "", 80, 0},
        {"http://192.168.1.64:8080/onvif/device_service", 0, "192.168.1.64", "", 8080, 0},
        {"http://192.168.1.64/a https://192.168.1.65:8443/b", 0, "192.168.1.65", "", 8443, 1},
        {"https://192.168.1.64/a", 0, "192.168.1.64", "", 443, 1},
        {"http://[fe80::1]/onvif/device_service", 0, "", "fe80::1", 80, 0},
        {"http://[fe80::1]:81/x", 0, "", "fe80::1", 81, 0},
        {"http://192.168.1.64:8000/x http://[fe80::1]:81/x", 0, "192.168.1.64", "fe80::1", 8000, 0},
        {"http://camera.local/onvif", -1, "", "", 0, 0},
        {"http://", -1, "", "", 0, 0},
        {"urn:x", -1, "", "", 0, 0},
    };
    for (const Case &c : cases) {
        nvc_discovery_record r{};
        EXPECT_EQ(nvc_parse_xaddrs(&r, c.xaddrs), c.ok) << c.xaddrs;
        // For a refused text only the return value is checked, so the fields may hold anything
        // then.
        if (c.ok == 0) {
            EXPECT_STREQ(r.address, c.address) << c.xaddrs;
            EXPECT_STREQ(r.ipv6_address, c.ipv6) << c.xaddrs;
            EXPECT_EQ(r.port, c.port) << c.xaddrs;
            EXPECT_EQ(r.https, c.https) << c.xaddrs;
        }
    }
}

TEST(Discovery, ClassicIpv4Texts) {
    struct Case {
        const char *text;
        bool ok;
        const char *dotted;
    } cases[] = {{"10.1.2.3", true, "10.1.2.3"}, {"0x0a.1.2.3", true, "10.1.2.3"}, {"012.1.2.3", true, "10.1.2.3"},
                 {"10.258", true, "10.0.1.2"},   {"167772161", true, "10.0.0.1"}, {"10.1.2.300", false, ""},
                 {"x", false, ""}};
    for (const Case &c : cases) {
        uint32_t a = 0;
        EXPECT_EQ(nvc_ipv4_from_text(c.text, &a), c.ok) << c.text;
        if (c.ok) {
            char text[16];
            // inet_ntop expects network byte order, so this also checks the order in which the
            // address was stored.
            inet_ntop(AF_INET, &a, text, sizeof text);
            EXPECT_STREQ(text, c.dotted) << c.text;
        }
    }
}

TEST(Discovery, AnswerBecomesRecord) {
    const std::string msg = matches(
        "urn:uuid:4d454930-0000-1000-8000-001122334455",
        "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/Front Door "
        "onvif://www.onvif.org/hardware/IPC-1 onvif://www.onvif.org/manufacturer/ZEZ",
        "http://192.168.1.64:8080/onvif/device_service");
    auto records = nvc_parse_probe_matches(msg.data(), msg.size());
    ASSERT_EQ(records.size(), 1u);
    const nvc_discovery_record &r = records[0];
    EXPECT_STREQ(r.address, "192.168.1.64");
    EXPECT_EQ(r.port, 8080);
    // The MAC is the part after the last dash of the endpoint reference, 001122334455, split into
    // pairs.
    EXPECT_STREQ(r.mac, "00-11-22-33-44-55");
    EXPECT_STREQ(r.name, "Front"); // cut at the space that separates scopes
    EXPECT_STREQ(r.hardware, "IPC-1");
    EXPECT_STREQ(r.manufacturer, "ZEZ");
    // The path is kept without its leading slash.
    EXPECT_STREQ(r.service_path, "onvif/device_service");
    EXPECT_STREQ(r.tag, "test");

    // A match without an address gives no record, because there would be nothing to connect to.
    const std::string noXaddrs = matches("urn:uuid:a-b", "", "");
    EXPECT_TRUE(nvc_parse_probe_matches(noXaddrs.data(), noXaddrs.size()).empty());
    const std::string garbage = "<not-soap>";
    EXPECT_TRUE(nvc_parse_probe_matches(garbage.data(), garbage.size()).empty());
}

TEST(Discovery, OneResultPerDeviceInDeliveryOrder) {
    const char *a = "00-11-22-33-44-55", *b = "00-11-22-33-44-66";
    auto out = yd_onvifs::search_unique({record(a), record(""), record(b), record(a, "10.0.0.9"), record(""),
                                         record("", "10.0.0.7"), record("44-55", "10.0.0.5"),
                                         record("44-55", "10.0.0.6")});
    // A whole MAC is one device wherever it answered from; without one the
    // address tells devices apart, and one address answering twice is one.
    ASSERT_EQ(out.size(), 6u);
    // Whole MACs come first, the greater one leading, then the partial ones and last those without
    // a MAC, the last two groups by rising address.
    EXPECT_STREQ(out[0].mac, b);
    EXPECT_STREQ(out[1].mac, a);
    EXPECT_STREQ(out[1].address, "10.0.0.1");
    EXPECT_STREQ(out[2].address, "10.0.0.5");
    EXPECT_STREQ(out[3].address, "10.0.0.6");
    EXPECT_STREQ(out[4].address, "10.0.0.1");
    EXPECT_STREQ(out[5].address, "10.0.0.7");

    nvc_discovery_record r = record("00-11-22-33-44-55");
    nvc_copy(r.name, std::string(30, 'n').c_str());
    nvc_copy(r.manufacturer, std::string(35, 'm').c_str());
    search_result sr;
    yd_onvifs::fill_search_result(r, &sr);
    // The 30 letters of the name are cut to 28 and the 35 of the manufacturer to 32. strnlen stops
    // at the field's size, so the comparison works even when a full field has no closing null.
    EXPECT_EQ(std::string(sr.name, strnlen(sr.name, sizeof sr.name)), std::string(28, 'n'));
    EXPECT_EQ(std::string(sr.manufacturer, strnlen(sr.manufacturer, sizeof sr.manufacturer)), std::string(32, 'm'));
    // The record had port 0, which becomes the HTTP default.
    EXPECT_EQ(sr.port, 80);
    EXPECT_EQ(sr.one, 1);
    EXPECT_STREQ(sr.mac, "00-11-22-33-44-55");
}

namespace {

// Two network namespaces joined by a veth pair: the client side holds
// 10.77.0.1 (veth0), the device side 10.77.0.2 (veth1).
struct NetNs {
    // The process ID in the name keeps test runs that happen at the same time from using each
    // other's namespaces.
    std::string name = "zez-onvif-" + std::to_string(::getpid());
    std::string device = name + "-dev";
    bool ok = false;
    bool run(const QStringList &args) {
        QProcess p;
        p.start("ip", args);
        // True only if the command ended by itself within ten seconds with exit code 0.
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool exec(const std::string &ns, const QStringList &args) {
        return run(QStringList{"netns", "exec", QString::fromStdString(ns)} + args);
    }
    NetNs() {
        const QString a = QString::fromStdString(name), b = QString::fromStdString(device);
        // Removes what an earlier run with the same process ID may have left. Usually there is
        // nothing, so the result is ignored.
        run({"netns", "del", a});
        run({"netns", "del", b});
        // The chain stops at the first failing command and leaves ok false, which makes the test
        // skip. The order matters: veth1 is moved to the device side before it gets its address,
        // because an interface loses its addresses when it changes namespace.
        ok = run({"netns", "add", a}) && run({"netns", "add", b}) &&
             exec(name, {"ip", "link", "add", "veth0", "type", "veth", "peer", "name", "veth1"}) &&
             exec(name, {"ip", "link", "set", "veth1", "netns", b}) &&
             exec(name, {"ip", "addr", "add", "10.77.0.1/24", "dev", "veth0"}) &&
             exec(device, {"ip", "addr", "add", "10.77.0.2/24", "dev", "veth1"}) &&
             exec(name, {"ip", "link", "set", "veth0", "up"}) && exec(device, {"ip", "link", "set", "veth1", "up"}) &&
             exec(name, {"ip", "link", "set", "lo", "up"}) && exec(device, {"ip", "link", "set", "lo", "up"});
    }
    ~NetNs() {
        // Runs even when the set-up stopped halfway; deleting a namespace that was never made just
        // fails without effect.
        run({"netns", "del", QString::fromStdString(name)});
        run({"netns", "del", QString::fromStdString(device)});
    }
};

struct SearchResults {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<search_result> results;
    bool ended = false;
    static void onResult(const search_result *r, void *user) {
        auto *self = static_cast<SearchResults *>(user);
        std::lock_guard<std::mutex> g(self->lock);
        // The result is copied, so the vector does not depend on the library's memory after the
        // callback. A null result marks the end of the search.
        if (r)
            self->results.push_back(*r);
        else
            self->ended = true;
        self->cv.notify_all();
    }
};

} // namespace

TEST(Discovery, SearchInANetworkNamespaceFindsEachDeviceOnce) {
    NetNs ns;
    if (!ns.ok)
        GTEST_SKIP() << "network namespaces are not permitted here";

    QJsonObject config{{"wsdiscovery",
                        QJsonObject{{"interface", "10.77.0.2"},
                                    {"repeat", 2},
                                    {"devices",
                                     QJsonArray{QJsonObject{{"epr", "urn:uuid:11111111-2222-3333-4444-a0b1c2d3e4f5"},
                                                            {"xaddrs", "http://10.77.0.2:8080/onvif/device_service"},
                                                            {"scopes", "onvif://www.onvif.org/name/CamA onvif://www.onvif.org/manufacturer/ZEZ"}},
                                                QJsonObject{{"epr", "urn:uuid:11111111-2222-3333-4444-a0b1c2d3e4f6"},
                                                            {"xaddrs", "http://10.77.0.9/onvif/device_service"},
                                                            {"scopes", "onvif://www.onvif.org/name/CamB"}},
                                                // Claims the prober's own address: never delivered.
                                                QJsonObject{{"epr", "urn:uuid:11111111-2222-3333-4444-ffffffffffff"},
                                                            {"xaddrs", "http://10.77.0.1/onvif/device_service"}}}}}}};
    QTemporaryFile cfg;
    ASSERT_TRUE(cfg.open());
    cfg.write(QJsonDocument(config).toJson());
    // The simulator is another process and reads the file by name, so the text must have left the
    // buffer before it starts.
    cfg.flush();
    QProcess sim;
    sim.start("ip", {"netns", "exec", QString::fromStdString(ns.device), "/usr/bin/python3",
                     yd::test::sourceDir() + "/tools/devsim/devsim.py", "--face", "wsdiscovery", "--config", cfg.fileName()});
    ASSERT_TRUE(sim.waitForStarted());
    // Also ends when the simulator has exited, so a failed start shows at once in the READY check
    // and not after 20 seconds.
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.canReadLine() || sim.state() == QProcess::NotRunning; }, 20000));
    ASSERT_TRUE(sim.readLine().startsWith("READY"));

    SearchResults got;
    // setns changes the namespace of the calling thread only. A thread of its own keeps the test's
    // main thread where it was, and threads started from it inherit the new namespace.
    std::thread searcher([&] {
        const int fd = ::open(("/var/run/netns/" + ns.name).c_str(), O_RDONLY);
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
            if (fd >= 0)
                ::close(fd);
            // Leaves got.ended false, so the assertion after the join reports that the namespace
            // could not be entered.
            return;
        }
        ::close(fd);
        YdOnvifSetSearchTimeout(1, 1, 2);
        onvif_search_param p{};
        p.on_result = &SearchResults::onResult;
        p.user_value = &got;
        search_handle *h = YdOnvifSearchDevStart(&p);
        {
            std::unique_lock<std::mutex> g(got.lock);
            // The predicate is checked before waiting, so an end that was reported earlier is not
            // missed.
            got.cv.wait_for(g, std::chrono::seconds(20), [&] { return got.ended; });
        }
        // The search holds a pointer to got, so it is stopped before this thread ends and long
        // before got goes away.
        YdOnvifSearchDevStop(&h);
        // The time-outs are not tied to the handle, so they are raised again for tests that run
        // later in this process.
        YdOnvifSetSearchTimeout(5, 5, 5);
    });
    searcher.join();
    ASSERT_TRUE(got.ended);
    // Three devices are configured, and the one with the prober's own address is left out.
    ASSERT_EQ(got.results.size(), 2u);
    // Greater MAC text first.
    EXPECT_STREQ(got.results[0].mac, "a0-b1-c2-d3-e4-f6");
    EXPECT_STREQ(got.results[0].address, "10.77.0.9");
    EXPECT_EQ(got.results[0].port, 80);
    EXPECT_STREQ(got.results[1].mac, "a0-b1-c2-d3-e4-f5");
    EXPECT_STREQ(got.results[1].address, "10.77.0.2");
    EXPECT_EQ(got.results[1].port, 8080);
    EXPECT_EQ(std::string(got.results[1].name), "CamA");
    EXPECT_EQ(std::string(got.results[1].manufacturer), "ZEZ");

    // The probes themselves are valid WS-Discovery messages.
    sim.write("{\"face\":\"wsdiscovery\",\"cmd\":\"probes\"}\n");
    // The simulator must still be running here: it answers this command with one line of JSON on
    // its standard output.
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.canReadLine(); }, 5000));
    const QJsonArray probes = QJsonDocument::fromJson(sim.readLine()).object().value("probes").toArray();
    ASSERT_FALSE(probes.isEmpty());
    const QString dir = schemaDir();
    if (!dir.isEmpty()) {
        QJsonArray bodies;
        for (const auto &p : probes)
            bodies.append(p.toObject().value("body"));
        QProcess v;
        v.start("/usr/bin/python3", {yd::test::sourceDir() + "/tools/devsim/onvif_validate.py", dir});
        ASSERT_TRUE(v.waitForStarted());
        v.write(QJsonDocument(bodies).toJson(QJsonDocument::Compact));
        v.closeWriteChannel();
        ASSERT_TRUE(v.waitForFinished(60000));
        for (const auto &r : QJsonDocument::fromJson(v.readAllStandardOutput()).array())
            EXPECT_TRUE(r.toObject().value("ok").toBool()) << r.toObject().value("error").toString().toStdString();
    }
    // The end of its input lets the simulator finish before the temporary file and the namespaces
    // are removed.
    sim.closeWriteChannel();
    sim.waitForFinished(5000);
}

// Cameras whose endpoint reference has no "-" (a uuid written without
// dashes, another address form) give no MAC; each is still one result.
TEST(Discovery, DevicesWithoutAMacInTheirReferenceAreEachOneResult) {
    std::vector<std::string> delivered;
    // The lambda captures nothing and gets the vector through the user pointer. The null result
    // that ends a search carries no address and must be skipped.
    auto take = [](const search_result *r, void *user) {
        if (r)
            static_cast<std::vector<std::string> *>(user)->push_back(r->address);
    };
    {
        // The inner block gives up this reference to the search before delivered is read, so the
        // results have been handed over by then.
        auto search = std::make_shared<yd_onvifs::search_done>(take, &delivered);
        const struct {
            const char *epr, *xaddrs;
        } answers[] = {
            {"urn:uuid:4d454930000010008000001122334455", "http://192.168.1.64/onvif/device_service"},
            {"urn:uuid:4d454930000010008000001122334466", "http://192.168.1.65/onvif/device_service"},
            {"uuid:camera7", "http://192.168.1.66:8000/onvif/device_service"},
            // The first camera answering again (a second interface).
            {"urn:uuid:4d454930000010008000001122334455", "http://192.168.1.64/onvif/device_service"},
        };
        for (const auto &a : answers) {
            const std::string msg = matches(a.epr, "onvif://www.onvif.org/name/cam", a.xaddrs);
            // Each answer goes through the real parser first, so the test covers the empty MAC it
            // yields as well as the de-duplication by address that follows from it.
            for (const auto &r : nvc_parse_probe_matches(msg.data(), msg.size()))
                yd_onvifs::search_done::add_result(&r, &search);
        }
    }
    // Sorted because only the set matters here. Four answers come from three addresses, so three
    // results are expected.
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, (std::vector<std::string>{"192.168.1.64", "192.168.1.65", "192.168.1.66"}));
}

// A flood of answers within the search window: one result per MAC, and no
// more devices than the search keeps, however many made-up MACs arrive.
TEST(Discovery, AFloodOfAnswersDeliversAtMostTheSearchBound) {
    size_t got = 0;
    // The search ends with a null result, which is not a device.
    auto take = [](const search_result *r, void *user) { *static_cast<size_t *>(user) += r != nullptr; };
    {
        auto search = std::make_shared<yd_onvifs::search_done>(take, &got);
        // The loop produces this MAC again at i = 1 with another address, and it still has to
        // count as one device.
        nvc_discovery_record first = record("00-00-00-00-00-01", "10.0.0.1");
        yd_onvifs::search_done::add_result(&first, &search);
        // Goes 500 past the limit, so the bound is really reached and exceeded.
        for (size_t i = 0; i < yd_onvifs::k_max_search_devices + 500; ++i) {
            char mac[32];
            // The four low bytes of i become the last four pairs, so each i has its own MAC: 258
            // gives 00-00-00-00-01-02.
            std::snprintf(mac, sizeof mac, "00-00-%02zx-%02zx-%02zx-%02zx", (i >> 24) & 0xff, (i >> 16) & 0xff,
                          (i >> 8) & 0xff, i & 0xff);
            nvc_discovery_record r = record(mac, "10.0.0.2");
            yd_onvifs::search_done::add_result(&r, &search);
            // The same answer once more; a repeat must not take up another place.
            yd_onvifs::search_done::add_result(&r, &search);
        }
    }
    // Exactly the bound: fewer would mean that repeats used up places, more that the limit did not
    // hold.
    EXPECT_EQ(got, yd_onvifs::k_max_search_devices);
}
