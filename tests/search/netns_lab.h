#pragma once
// Network namespaces for the LAN search tests: a client namespace joined by
// one veth pair to each device namespace (10.213.N.1 and 10.213.N.2), removed
// at the end. Nothing leaves these namespaces.

#include <QProcess>
#include <QStringList>

#include "thread_in_namespace.h"

#include <unistd.h>

namespace {

using yd::test::ThreadInNamespace;

bool run(const QStringList &cmd)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(cmd.first(), cmd.mid(1));
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A client namespace with one veth link per device namespace.
class NetnsLab {
public:
    explicit NetnsLab(int links)
    {
        const QString tag = QString::number(getpid() % 100000);
        m_client = "zezc" + tag;
        if (!run({"ip", "netns", "add", m_client}))
            return;
        m_namespaces << m_client;
        run({"ip", "-n", m_client, "link", "set", "lo", "up"});
        for (int i = 1; i <= links; ++i) {
            const QString ns = QString("zezd%1x%2").arg(tag).arg(i);
            const QString a = QString("za%1x%2").arg(tag).arg(i), b = QString("zb%1x%2").arg(tag).arg(i);
            const QString net = QString("10.213.%1.").arg(i);
            if (!run({"ip", "netns", "add", ns}))
                return;
            m_namespaces << ns;
            bool ok = run({"ip", "link", "add", a, "netns", m_client, "type", "veth", "peer", "name", b, "netns", ns}) &&
                      run({"ip", "-n", m_client, "addr", "add", net + "1/24", "dev", a}) &&
                      run({"ip", "-n", ns, "addr", "add", net + "2/24", "dev", b}) &&
                      run({"ip", "-n", m_client, "link", "set", a, "up"}) &&
                      run({"ip", "-n", ns, "link", "set", b, "up"}) &&
                      run({"ip", "-n", ns, "link", "set", "lo", "up"}) &&
                      run({"ip", "-n", ns, "route", "add", "224.0.0.0/4", "dev", b});
            if (!ok)
                return;
            m_links << Link{ns, a, net + "2"};
        }
        m_ok = true;
    }
    ~NetnsLab()
    {
        for (const QString &ns : m_namespaces)
            run({"ip", "netns", "del", ns});
    }
    bool ok() const { return m_ok; }
    QString client() const { return m_client; }
    struct Link {
        QString ns, clientIface, deviceAddr;
    };
    Link link(int i) const { return m_links.at(i - 1); }
    void setDown(int i) { run({"ip", "-n", m_client, "link", "set", m_links.at(i - 1).clientIface, "down"}); }

private:
    bool m_ok = false;
    QString m_client;
    QStringList m_namespaces;
    QList<Link> m_links;
};

} // namespace

#define REQUIRE_LAB(lab)                                                                                   \
    if (!(lab).ok())                                                                                       \
    GTEST_SKIP() << "network namespaces are not permitted here"

