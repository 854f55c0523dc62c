// The cloud library's LAN search against simulated devices behind real
// interfaces: the session's io thread enters a network namespace of its own,
// joined by veth pairs to namespaces where the discovery responder answers.
// Nothing leaves these namespaces. Skipped where namespaces are not allowed.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <set>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <json/json.h>

#include "clock.h"
#include "devsim_process.h"
#include "session_multi.h"

namespace {

using namespace yd_cloud;

bool runIp(const QStringList &cmd)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(cmd.first(), cmd.mid(1));
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A client namespace with one veth link per device namespace; the client
// side of link i is 10.214.i.1, the device side 10.214.i.2.
class netns_lab {
public:
    explicit netns_lab(int links)
    {
        const QString tag = QString::number(getpid() % 100000);
        m_client = "ydcc" + tag;
        if (!runIp({"ip", "netns", "add", m_client}))
            return;
        m_namespaces << m_client;
        for (int i = 1; i <= links; ++i) {
            const QString ns = QString("ydcd%1x%2").arg(tag).arg(i);
            const QString a = QString("yca%1x%2").arg(tag).arg(i), b = QString("ycb%1x%2").arg(tag).arg(i);
            const QString net = QString("10.214.%1.").arg(i);
            if (!runIp({"ip", "netns", "add", ns}))
                return;
            m_namespaces << ns;
            const bool ok =
                runIp({"ip", "link", "add", a, "netns", m_client, "type", "veth", "peer", "name", b, "netns", ns}) &&
                runIp({"ip", "-n", m_client, "addr", "add", net + "1/24", "dev", a}) &&
                runIp({"ip", "-n", ns, "addr", "add", net + "2/24", "dev", b}) &&
                runIp({"ip", "-n", m_client, "link", "set", a, "up"}) && runIp({"ip", "-n", ns, "link", "set", b, "up"}) &&
                runIp({"ip", "-n", ns, "link", "set", "lo", "up"}) &&
                runIp({"ip", "-n", ns, "route", "add", "224.0.0.0/4", "dev", b});
            if (!ok)
                return;
            m_device_ns << ns;
        }
        m_ok = true;
    }
    ~netns_lab()
    {
        for (const QString &ns : m_namespaces)
            runIp({"ip", "netns", "del", ns});
    }
    bool ok() const { return m_ok; }
    QString client() const { return m_client; }
    QString device_ns(int i) const { return m_device_ns.at(i - 1); }

private:
    bool m_ok = false;
    QString m_client;
    QStringList m_namespaces, m_device_ns;
};

struct search_recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Json::Value> reports;
    int ends = 0;

    static void cb(const char *json, void *user)
    {
        auto *r = static_cast<search_recorder *>(user);
        std::lock_guard<std::mutex> lock(r->m);
        if (json) {
            Json::Value v;
            Json::Reader().parse(json, v);
            r->reports.push_back(v);
        } else {
            ++r->ends;
        }
        r->cv.notify_all();
    }
    bool wait(size_t n_reports, int n_ends)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10),
                           [&] { return reports.size() >= n_reports && ends >= n_ends; });
    }
};

// The session's io context, runIp by a thread that lives in `ns`.
class netns_io {
public:
    explicit netns_io(const QString &ns)
    {
        std::promise<bool> entered;
        auto ok = entered.get_future();
        m_thread = std::thread([this, ns, &entered] {
            const int fd = open(("/var/runIp/netns/" + ns).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
            const bool in = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0)
                close(fd);
            entered.set_value(in);
            if (in)
                io.run();
        });
        m_ok = ok.get();
        if (!m_ok) {
            m_thread.join();
        }
    }
    ~netns_io()
    {
        if (m_ok) {
            m_work.reset();
            io.stop();
            m_thread.join();
        }
    }
    bool ok() const { return m_ok; }
    io_context io;

private:
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work{
        std::in_place, io.get_executor()};
    std::thread m_thread;
    bool m_ok = false;
};

QJsonObject device(const QString &name, const QString &mac, bool desktop_flag = false)
{
    QJsonObject d{{"dev_name", name}, {"mac", mac}, {"channel_num", 8}, {"category", 1}, {"activated", true},
                  {"media_port", 9000}, {"rtsp_port", 554}, {"password_rule", QJsonObject{{"min_length", 8}}}};
    if (desktop_flag)
        d["flag_34"] = true;
    return d;
}

bool start_responder(yd::test::DevSimProcess &sim, const QString &ns, const QString &iface, const QJsonArray &devices,
                     const QString &mode = "normal")
{
    sim.setLauncher({"ip", "netns", "exec", ns});
    return sim.start({"discovery"},
                     {{"discovery", QJsonObject{{"iface_addr", iface}, {"devices", devices}, {"mode", mode}}}});
}

class SearchOverNetns : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock::set_instance(std::make_shared<manual_clock>());
        session_multi::set_address_source([](std::vector<boost::asio::ip::address> *out) {
            out->push_back(boost::asio::ip::make_address("10.214.1.1"));
            out->push_back(boost::asio::ip::make_address("10.214.2.1"));
            return true;
        });
    }
    void TearDown() override
    {
        session_multi::set_address_source(nullptr);
        clock::set_instance(nullptr);
    }
};

#define REQUIRE_NETNS(cond)                                                                                 \
    if (!(cond))                                                                                            \
    GTEST_SKIP() << "network namespaces are not permitted here"

// Once with the addresses given by the test, once with what the session
// finds on its own: the client namespace's interfaces. The host's name is no
// guide to them (it resolves to a loopback address on Debian hosts), so a
// search that went by it left on loopback alone and found nothing.
TEST_F(SearchOverNetns, FindsDevicesBehindEveryInterface)
{
    for (const bool own_interfaces : {false, true}) {
        SCOPED_TRACE(own_interfaces ? "the host's interfaces" : "addresses given");
        if (own_interfaces)
            session_multi::set_address_source(nullptr);
        netns_lab lab(2);
        REQUIRE_NETNS(lab.ok());
        yd::test::DevSimProcess left, right;
        ASSERT_TRUE(start_responder(left, lab.device_ns(1), "10.214.1.2",
                                    {device("nvr-a", "00:11:22:33:44:01", true), device("ipc-b", "00:11:22:33:44:02")},
                                    "twice"))
            << left.error().toStdString();
        ASSERT_TRUE(start_responder(right, lab.device_ns(2), "10.214.2.2", {device("nvr-c", "00:11:22:33:44:03")}))
            << right.error().toStdString();
        netns_io loop(lab.client());
        REQUIRE_NETNS(loop.ok());
        if (own_interfaces) {
            // The namespace's loopback is down and would not count anyway:
            // the two veth ends, in the order they were made.
            std::vector<std::string> seen;
            loop.io.sync_post(
                [&] {
                    for (const auto &a : session_multi::default_addresses())
                        seen.push_back(a.to_string());
                },
                __func__, __LINE__);
            EXPECT_EQ(seen, (std::vector<std::string>{"10.214.1.1", "10.214.2.1"}));
        }

        search_recorder rec;
        auto session = std::make_shared<session_multi>(loop.io, "239.255.255.250");
        multi_search_param p{R"({"delay": 3, "time": 60000})", &search_recorder::cb, &rec};
        ASSERT_EQ(session->start(&p), 0);
        EXPECT_EQ(session->local_ports().size(), 2u);
        // The first device of the left side answers twice: four reports in all.
        EXPECT_TRUE(rec.wait(4, 0));
        session->stop_search();
        ASSERT_TRUE(rec.wait(4, 1));

        std::multiset<std::string> names;
        for (const Json::Value &r : rec.reports) {
            names.insert(r["dev name"].asString());
            EXPECT_EQ(r.size(), 34u);
            EXPECT_EQ(r["dev channel num"].asUInt(), 8u);
            EXPECT_EQ(r["dev category"].asInt(), 1);
            EXPECT_TRUE(r["dev activated"].asBool());
            EXPECT_EQ(r["dev media port"].asUInt(), 9000u);
            EXPECT_EQ(r["dev rtsp port"].asUInt(), 554u);
        }
        EXPECT_EQ(names, (std::multiset<std::string>{"nvr-a", "nvr-a", "ipc-b", "nvr-c"}));
        // One request left on each interface, carrying the raw 33-byte key.
        for (yd::test::DevSimProcess *sim : {&left, &right}) {
            const QJsonObject s = sim->command("discovery", "searches");
            EXPECT_EQ(s.value("searches").toInt(), 1);
            EXPECT_EQ(s.value("keys").toArray(), (QJsonArray{"raw"}));
        }
        EXPECT_EQ(rec.ends, 1);
    }
}

} // namespace
