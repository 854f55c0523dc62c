#pragma once
// A cloud fixture whose library runs in the client namespace of a test
// internet (tools/netlab/netlab.sh): the simulated platform, its punch and
// relay servers listen at 198.18.0.1 in the internet namespace, the device's
// peers live in the device namespace, and client and device each reach the
// internet only through a NAT of their own. Each test gets a fresh network,
// named after the process and a counter so that parallel runs never meet;
// it is removed when the test ends, also when it fails. Skipped where the
// host refuses network namespaces.

#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <memory>
#include <optional>

#include <unistd.h>

#include "cloud_test_env.h"
#include "thread_in_namespace.h"

namespace ydc_test {

constexpr const char *k_internet_ip = "198.18.0.1";

inline int netlab(const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("/bin/sh", QStringList{yd::test::sourceDir() + "/tools/netlab/netlab.sh"} + args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(3000);
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// One test network: made by the constructor, removed by the destructor.
class netlab_net {
public:
    netlab_net()
    {
        const QString prefix = "zn";
        // Networks left by a run that was killed before it could clean up.
        netlab({"sweep", prefix});
        static std::atomic<int> counter{0};
        m_tag = QString("%1%2x%3").arg(prefix).arg(getpid()).arg(++counter);
        m_status = netlab({"up", m_tag}, &m_output);
    }
    ~netlab_net() { netlab({"down", m_tag}); }
    netlab_net(const netlab_net &) = delete;
    netlab_net &operator=(const netlab_net &) = delete;

    bool refused() const { return m_status == 2; }
    bool ok() const { return m_status == 0; }
    QString output() const { return m_output; }
    QString ns(const char *side) const { return m_tag + "-" + side; }
    // side: "client" or "device"; mode: "fullcone", "symmetric", "noudp".
    bool set_nat(const QString &side, const QString &mode) const
    {
        return netlab({"nat", m_tag, side, mode}) == 0;
    }

private:
    QString m_tag, m_output;
    int m_status = -1;
};

// The punch servers' settings for a site the simulator lays out, and the
// device's only candidate, its LAN address, on that site.
inline QString netns_punch_settings(const QJsonObject &site, const char *uuid)
{
    const QJsonArray servers = site.value("servers").toArray();
    return QStringLiteral(R"({"server_list":[{"ip":"%1","port":%2},{"ip":"%1","port":%3}],)"
                          R"("retransmit":[50],"create_time":5000,"pair_timeout":3000,"heartbeat_time":1000,)"
                          R"("client_heartbeat_timeout":20000,"work_heartbeat_timeout":30000,"uuid":"%4",)"
                          R"("random":99,"report_log":true,"socket_number":2,"times_per_ip":4})")
        .arg(k_internet_ip)
        .arg(servers[0].toInt())
        .arg(servers[1].toInt())
        .arg(QString::fromLatin1(uuid));
}

inline QString netns_lan_candidate(const QJsonObject &site)
{
    return QStringLiteral(R"({"candidate":[{"ip":"198.19.2.2","port":%1}]})").arg(site.value("device").toInt());
}

template <class Base> class NetnsCloud : public Base {
protected:
    // The NATs a test starts with; a test may change them later.
    virtual const char *client_nat() const { return "fullcone"; }
    virtual const char *device_nat() const { return "fullcone"; }

    const char *platform_address() const override { return k_internet_ip; }

    QJsonObject sim_config() const override
    {
        QJsonObject routes{{"eu-DE", QJsonObject{{"status", 200}, {"body", this->route_body({k_internet_ip})}}}};
        return QJsonObject{{"host", k_host}, {"app", k_app}, {"routes", routes}};
    }

    void SetUp() override
    {
        net = std::make_unique<netlab_net>();
        if (net->refused())
            GTEST_SKIP() << "this host does not permit network namespaces; the NAT tests need them";
        ASSERT_TRUE(net->ok()) << net->output().toStdString();
        ASSERT_TRUE(net->set_nat("client", client_nat()));
        ASSERT_TRUE(net->set_nat("device", device_nat()));
        this->sim.set_launcher({"ip", "netns", "exec", net->ns("in"), "env",
                                QString("CLOUDSIM_BIND=") + k_internet_ip,
                                "CLOUDSIM_DEVICE_NETNS=" + net->ns("dv")});
        // The library's threads start in the fixture's SetUp and inherit
        // this thread's namespace: everything the library opens is the
        // client's.
        in_client.emplace(net->ns("cl"));
        ASSERT_TRUE(in_client->ok()) << "cannot enter " << net->ns("cl").toStdString();
        started = true;
        Base::SetUp();
    }

    void TearDown() override
    {
        if (started)
            Base::TearDown();
        // The simulator ends before its namespaces go.
        this->sim.stop();
        in_client.reset();
        net.reset();
    }

    QJsonArray heads_of(const QString &url)
    {
        QJsonArray out;
        for (const auto &h : this->sim.command("heads").value("heads").toArray())
            if (h.toObject().value("msg").toString() == url)
                out.append(h);
        return out;
    }

    std::unique_ptr<netlab_net> net;
    std::optional<yd::test::ThreadInNamespace> in_client;
    bool started = false;
};

} // namespace ydc_test
