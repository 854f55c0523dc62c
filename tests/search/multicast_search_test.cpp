// The LAN search across real network interfaces: the search runs in a network
// namespace of its own, joined by veth pairs to namespaces where simulated
// devices answer. Nothing leaves these namespaces.
#include "devsim_process.h"
#include "netns_lab.h"
#include "test_support.h"
#include "ydmulticastsearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QElapsedTimer>
#include <QSet>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The LAN search, running in the client namespace.
class Probe {
public:
    bool start(const QString &ns)
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start("ip", {"netns", "exec", ns, yd::test::binDir() + "/lansearch_probe"});
        const QJsonObject ready = next("ready");
        m_sockets = ready.value("sockets").toInt();
        return !ready.isEmpty();
    }
    int sockets() const { return m_sockets; }
    void send(const QByteArray &cmd)
    {
        m_proc.write(cmd + "\n");
        m_proc.waitForBytesWritten(2000);
        next("ack");
    }
    // Events until `count` of kind `event` arrived or the guard time ran out.
    QList<QJsonObject> collect(const QString &event, int count, int guardMs = 5000)
    {
        QList<QJsonObject> out;
        pump(
            [&] {
                out.clear();
                for (const QJsonObject &o : qAsConst(m_events))
                    if (o.value("event").toString() == event)
                        out << o;
                return out.size() >= count;
            },
            guardMs);
        return out;
    }
    // Everything received so far, then forgotten.
    QList<QJsonObject> take()
    {
        m_proc.waitForReadyRead(0);
        drain();
        QList<QJsonObject> out;
        out.swap(m_events);
        return out;
    }
    ~Probe()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.write("quit\n");
            if (!m_proc.waitForFinished(3000))
                m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }

private:
    void drain()
    {
        while (m_proc.canReadLine())
            m_events << QJsonDocument::fromJson(m_proc.readLine()).object();
    }
    // Reads the probe's lines until `done` holds or the guard time (against a
    // hung probe) runs out.
    void pump(const std::function<bool()> &done, int guardMs)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            drain();
            if (done() || t.elapsed() > guardMs || m_proc.state() == QProcess::NotRunning)
                return;
            m_proc.waitForReadyRead(50);
        }
    }
    QJsonObject next(const QString &event)
    {
        QJsonObject found;
        pump(
            [&] {
                for (int i = 0; i < m_events.size(); ++i)
                    if (m_events[i].value("event").toString() == event) {
                        found = m_events.takeAt(i);
                        return true;
                    }
                return false;
            },
            10000);
        return found;
    }
    QProcess m_proc;
    QList<QJsonObject> m_events;
    int m_sockets = 0;
};

QJsonObject device(const QString &name, const QString &mac, const QString &ip)
{
    return {{"dev_name", name}, {"mac", mac}, {"wired_ip", ip}, {"channel_num", 8}, {"category", 1},
            {"activated", true}, {"password_rule", QJsonObject{{"min_length", 8}, {"max_length", 32},
                                                               {"combinations", QJsonArray{0, 3, 7}}}}};
}

bool startResponder(yd::test::DevSimProcess &sim, const NetnsLab::Link &link, const QJsonArray &devices,
                    const QString &mode = "normal")
{
    sim.setLauncher({"ip", "netns", "exec", link.ns});
    return sim.start({"discovery"},
                     {{"discovery", QJsonObject{{"iface_addr", link.deviceAddr}, {"devices", devices}, {"mode", mode}}}});
}

QSet<QString> names(const QList<QJsonObject> &events)
{
    QSet<QString> out;
    for (const QJsonObject &o : events)
        out << o.value("name").toString();
    return out;
}

} // namespace

// Given two interfaces with devices behind each, one search finds them all,
// through one socket per interface sharing one local port.
TEST(MulticastSearch, FindsDevicesBehindEveryInterface)
{
    NetnsLab lab(2);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess left, right;
    ASSERT_TRUE(startResponder(left, lab.link(1),
                               {device("nvr-a", "00:11:22:33:44:01", "10.213.1.10"),
                                device("nvr-b", "00:11:22:33:44:02", "10.213.1.11"),
                                device("ipc-c", "00:11:22:33:44:03", "10.213.1.12")}))
        << left.error().toStdString();
    ASSERT_TRUE(startResponder(right, lab.link(2), {device("nvr-d", "00:11:22:33:44:04", "10.213.2.10")}));

    Probe probe;
    ASSERT_TRUE(probe.start(lab.client()));
    EXPECT_EQ(probe.sockets(), 2);
    probe.send("search");
    const auto found = probe.collect("device", 4);
    EXPECT_EQ(names(found), (QSet<QString>{"nvr-a", "nvr-b", "ipc-c", "nvr-d"}));
    for (const QJsonObject &o : found)
        EXPECT_EQ(o.value("rules").toArray(), (QJsonArray{"ALPHA", "digit"})) << "password rule travels sealed";

    // One send leaves once on each interface.
    EXPECT_EQ(left.command("discovery", "searches").value("searches").toInt(), 1);
    EXPECT_EQ(right.command("discovery", "searches").value("searches").toInt(), 1);
    EXPECT_EQ(left.command("discovery", "searches").value("keys").toArray().first().toString(), "text");
}

// Replies sealed to another key, or not decodable, are dropped with their
// reason; nothing reaches the device list.
TEST(MulticastSearch, RepliesThatDoNotOpenAreDropped)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(startResponder(sim, lab.link(1), {device("nvr-a", "00:11:22:33:44:01", "10.213.1.10")},
                               "wrong_key"));
    Probe probe;
    ASSERT_TRUE(probe.start(lab.client()));
    probe.send("search");
    const auto drops = probe.collect("drop", 1);
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops.first().value("status").toString(), "decrypt-failed");

    sim.command("discovery", "set_mode", {{"mode", "garbage"}});
    probe.send("search");
    const auto more = probe.collect("drop", 2);
    ASSERT_EQ(more.size(), 2);
    EXPECT_EQ(more.last().value("status").toString(), "unparsable");
    EXPECT_TRUE(probe.collect("device", 1, 300).isEmpty());
}

// Between two sends, the same datagram reaches the owner once.
TEST(MulticastSearch, DuplicateDatagramsReachTheOwnerOnce)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    // The first answer is sent twice, then the second device's: once that one
    // is here, the twin has been received too.
    ASSERT_TRUE(startResponder(sim, lab.link(1),
                               {device("nvr-a", "00:11:22:33:44:01", "10.213.1.10"),
                                device("nvr-b", "00:11:22:33:44:02", "10.213.1.11")},
                               "twice"));
    Probe probe;
    ASSERT_TRUE(probe.start(lab.client()));
    probe.send("search");
    ASSERT_EQ(probe.collect("device", 2).size(), 2);
    EXPECT_EQ(probe.take().size(), 2) << "the twin datagram must not reach the owner";
    // After the next send an identical answer would count again; each new
    // answer is sealed anew, so the second search finds both devices again.
    probe.send("search");
    EXPECT_EQ(probe.collect("device", 2).size(), 2);
}

// After stop, datagrams stop reaching the owner; any send, even an empty one
// that puts nothing on the wire, opens the gate again.
TEST(MulticastSearch, StopClosesTheGateUntilTheNextSend)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    Probe probe;
    ASSERT_TRUE(probe.start(lab.client()));
    probe.send("stop");
    probe.send("inject");
    probe.send("open");
    probe.send("inject");
    const auto drops = probe.collect("drop", 1);
    ASSERT_EQ(drops.size(), 1) << "only the datagram after the send went through";
    EXPECT_EQ(drops.first().value("status").toString(), "not-a-reply");
}

// An interface that goes down between searches costs its devices, not the search.
TEST(MulticastSearch, InterfaceGoingDownMidSearch)
{
    NetnsLab lab(2);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess left, right;
    ASSERT_TRUE(startResponder(left, lab.link(1), {device("nvr-a", "00:11:22:33:44:01", "10.213.1.10")}));
    ASSERT_TRUE(startResponder(right, lab.link(2), {device("nvr-d", "00:11:22:33:44:04", "10.213.2.10")}));
    Probe probe;
    ASSERT_TRUE(probe.start(lab.client()));
    probe.send("search");
    ASSERT_EQ(probe.collect("device", 2).size(), 2);
    probe.take();

    lab.setDown(1);
    probe.send("search");
    const auto found = probe.collect("device", 1);
    EXPECT_EQ(names(found), QSet<QString>{"nvr-d"});
    EXPECT_TRUE(probe.collect("device", 2, 300).size() == 1);
}

TEST(MulticastSearchCache, AnyLanHostCannotGrowTheReceivedCacheWithoutBound)
{
    SearchReceivedCache cache;
    // Distinct datagrams are kept up to the count bound, then dropped; a
    // duplicate stays a duplicate past the bound.
    for (int i = 0; i < SearchReceivedCache::kMaxDatagrams; ++i)
        ASSERT_EQ(cache.admit(QByteArray::number(i)), SearchReceivedCache::New) << i;
    EXPECT_EQ(cache.admit(QByteArray("flood")), SearchReceivedCache::Full);
    EXPECT_EQ(cache.admit(QByteArray::number(7)), SearchReceivedCache::Duplicate);
    EXPECT_EQ(cache.size(), SearchReceivedCache::kMaxDatagrams);
    // A send empties it.
    cache.clear();
    EXPECT_EQ(cache.admit(QByteArray("flood")), SearchReceivedCache::New);

    // The byte bound holds with few, large datagrams.
    cache.clear();
    const int big = 65000;
    int kept = 0;
    for (int i = 0; i < 1000; ++i) {
        QByteArray d(big, char('a' + i % 26));
        d.prepend(QByteArray::number(i));
        if (cache.admit(d) == SearchReceivedCache::New)
            ++kept;
    }
    EXPECT_LE(qint64(kept) * big, SearchReceivedCache::kMaxBytes);
    EXPECT_GT(kept, 200) << "far above a real site";
}
