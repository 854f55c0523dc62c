/*
 * Sends HTTPS requests through httpObj to a simulated device and checks which TLS certificates
 * DeviceCertPins lets through. The fixture makes two certificates, startSim() serves one and
 * points the session at the simulator's TLS port, and ask() sends one request and returns its
 * reply. The network manager lives for a single ask(), while pins and session live for the whole
 * test, so a second ask() knows an earlier certificate through pins. Tests swap the certificate
 * with load_cert on the running simulator, which keeps host and port, the two values a pin is
 * looked up by.
 */
#include "comm_test_support.h"
#include "devicecertpins.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <gtest/gtest.h>

using namespace commtest;

namespace {

class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two numbers are days from now: valid since yesterday and for 30 days more. A fatal
        // failure in SetUp() keeps the test body from running, so no test starts without its
        // certificates.
        ASSERT_TRUE(makeCert(dir.file("a.pem"), dir.file("a.key"), -1, 30, "device-a"));
        ASSERT_TRUE(makeCert(dir.file("b.pem"), dir.file("b.key"), -1, 30, "device-b"));
    }
    bool startSim(const QString &cert, QJsonObject extra = {})
    {
        extra.insert("cert", dir.file(cert + ".pem"));
        extra.insert("key", dir.file(cert + ".key"));
        // The session is filled in after the start has succeeded, because the port is asked of the
        // running simulator.
        if (!sim.start({"http_api"}, QJsonObject{{"http_api", extra}}))
            return false;
        session.info.kind = 1;
        session.info.address = "127.0.0.1";
        session.info.port = sim.port("http_api", "tls_port");
        session.info.user = "admin";
        session.info.password = "Admin123!";
        return true;
    }
    // One request through a new manager (a new TLS handshake).
    Reply ask(const QString &path = "/API/Echo")
    {
        QNetworkAccessManager nam;
        // The client works with pointers to session, nam and pins. The log is attached before
        // postJson() so that no reply can come unseen, and the locals go in reverse order, the
        // client before the manager it uses.
        httpObj client(nullptr, &session, &nam);
        client.setCertPins(&pins);
        ReplyLog log(client);
        client.postJson(path, QJsonObject{{"q", 1}}, 6);
        // Without a reply in time the caller gets a default-built Reply, and replies[0] is not
        // read from an empty list.
        if (!log.waitFor(1))
            return {};
        return log.replies[0];
    }

    // Declared first and so destroyed last: the certificate files stay on disk until the simulator
    // object is gone.
    yd::test::TempDir dir;
    yd::test::DevSimProcess sim;
    FakeSession session;
    DeviceCertPins pins;
};

TEST_F(HttpsTest, FirstCertificateIsPinnedAndAChangedOneRefused)
{
    ASSERT_TRUE(startSim("a"));
    const Reply first = ask();
    EXPECT_EQ(first.result, httpObj::ResultOk);
    EXPECT_EQ(first.obj.value("htt_status").toInt(), 200);
    const QByteArray pin = pins.pinned("127.0.0.1", session.info.port);
    EXPECT_EQ(pin.size(), 64);
    EXPECT_EQ(ask().result, httpObj::ResultOk) << "same certificate again";

    sim.command("http_api", "load_cert", QJsonObject{{"cert", dir.file("b.pem")}, {"key", dir.file("b.key")}});
    const Reply changed = ask();
    EXPECT_EQ(changed.result, httpObj::ResultFailed);
    EXPECT_EQ(changed.obj.value("error").toString(), "device certificate changed");
    EXPECT_EQ(pins.pinned("127.0.0.1", session.info.port), pin) << "the pin is not replaced silently";

    // The operator accepts the new certificate.
    pins.forget("127.0.0.1", session.info.port);
    // With its pin forgotten the device counts as met for the first time, so the certificate
    // refused above is now pinned.
    EXPECT_EQ(ask().result, httpObj::ResultOk);
}

// A device whose certificate the platform trusts raises no TLS error at all;
// its pin is still checked once the connection is up.
TEST_F(HttpsTest, TrustedCertificateIsPinnedToo)
{
    const QSslConfiguration old = QSslConfiguration::defaultConfiguration();
    QSslConfiguration conf = old;
    conf.addCaCertificates(dir.file("a.pem"));
    // The second certificate has to be trusted as well. Otherwise the change would come with a TLS
    // error, and the check made after a clean handshake would go untested.
    conf.addCaCertificates(dir.file("b.pem"));
    QSslConfiguration::setDefaultConfiguration(conf);
    ASSERT_TRUE(startSim("a"));
    EXPECT_EQ(ask().result, httpObj::ResultOk);
    EXPECT_FALSE(pins.pinned("127.0.0.1", session.info.port).isEmpty());
    sim.command("http_api", "load_cert", QJsonObject{{"cert", dir.file("b.pem")}, {"key", dir.file("b.key")}});
    const Reply changed = ask();
    // The default configuration belongs to the whole process, so it is put back right after the
    // last request that needs it.
    QSslConfiguration::setDefaultConfiguration(old);
    EXPECT_EQ(changed.result, httpObj::ResultFailed);
    EXPECT_EQ(changed.obj.value("error").toString(), "device certificate changed");
}

TEST_F(HttpsTest, PinsSurviveInTheirFileReadableByOwnerOnly)
{
    ASSERT_TRUE(startSim("a"));
    // The file does not exist yet, and load() must still succeed. No save call follows, so the pin
    // made by ask() has to reach this path by itself.
    ASSERT_TRUE(pins.load(dir.file("pins.txt")));
    ASSERT_EQ(ask().result, httpObj::ResultOk);
    EXPECT_EQ(QFile(dir.file("pins.txt")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    DeviceCertPins again;
    ASSERT_TRUE(again.load(dir.file("pins.txt")));
    EXPECT_EQ(again.pinned("127.0.0.1", session.info.port), pins.pinned("127.0.0.1", session.info.port));
}

// Recorders often carry a certificate made long ago, or run with a clock
// reset to 1970: odd dates are no reason to refuse a device on first use.
// The pin is what protects it from then on.
TEST_F(HttpsTest, ExpiredOrNotYetValidCertificateIsPinnedOnFirstUse)
{
    struct Case {
        const char *name;
        // The first case ended yesterday, the second begins in ten days.
        int fromDays, toDays;
    } cases[] = {{"expired", -60, -1}, {"not yet valid", 10, 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeCert(dir.file("odd.pem"), dir.file("odd.key"), c.fromDays, c.toDays, "odd"));
        ASSERT_TRUE(startSim("odd"));
        const Reply r = ask();
        EXPECT_EQ(r.result, httpObj::ResultOk) << r.obj.value("error").toString().toStdString();
        EXPECT_EQ(r.obj.value("htt_status").toInt(), 200);
        EXPECT_FALSE(pins.pinned("127.0.0.1", session.info.port).isEmpty());
        EXPECT_EQ(ask().result, httpObj::ResultOk) << "the pinned certificate again";
        // Another certificate with odd dates at the same place is still a
        // changed certificate.
        ASSERT_TRUE(makeCert(dir.file("odd2.pem"), dir.file("odd2.key"), c.fromDays, c.toDays, "odd2"));
        sim.command("http_api", "load_cert", QJsonObject{{"cert", dir.file("odd2.pem")}, {"key", dir.file("odd2.key")}});
        EXPECT_EQ(ask().obj.value("error").toString(), "device certificate changed");
        sim.stop();
    }
}

// A changed certificate is told once, naming the device's address and port,
// and stays refused until the operator accepts it for that device; accepting
// pins the certificate that was refused, nothing else.
TEST_F(HttpsTest, AChangedCertificateIsToldOnceAndAcceptedForItsDevice)
{
    QStringList told;
    // The lambda refers to a local of this test while pins outlives it, so no request may run
    // after the body ends.
    pins.setChangeNotifier([&](const QString &host, int port) { told << QString("%1:%2").arg(host).arg(port); });
    ASSERT_TRUE(startSim("a"));
    ASSERT_EQ(ask().result, httpObj::ResultOk);
    const QString at = QString("127.0.0.1:%1").arg(session.info.port);
    EXPECT_FALSE(pins.hasRefused("127.0.0.1"));
    sim.command("http_api", "load_cert", QJsonObject{{"cert", dir.file("b.pem")}, {"key", dir.file("b.key")}});
    EXPECT_EQ(ask().result, httpObj::ResultFailed);
    EXPECT_EQ(ask().result, httpObj::ResultFailed);
    EXPECT_EQ(told, QStringList{at}) << "told once per changed certificate";
    EXPECT_TRUE(pins.hasRefused("127.0.0.1"));
    EXPECT_EQ(pins.acceptRefused("127.0.0.2"), 0) << "another device's acceptance changes nothing";
    EXPECT_EQ(ask().result, httpObj::ResultFailed);

    // The return value counts accepted refusals: 1 for the single refused port of this host, 0
    // above for a host with none.
    EXPECT_EQ(pins.acceptRefused("127.0.0.1"), 1);
    EXPECT_FALSE(pins.hasRefused("127.0.0.1"));
    const Reply accepted = ask();
    EXPECT_EQ(accepted.result, httpObj::ResultOk);
    EXPECT_EQ(accepted.obj.value("htt_status").toInt(), 200);
    EXPECT_EQ(told.size(), 1);
}

TEST_F(HttpsTest, OldTlsVersionsAreRefused)
{
    ASSERT_TRUE(startSim("a", QJsonObject{{"tls_min", "TLSv1"}, {"tls_max", "TLSv1_1"}}));
    // The simulator offers nothing newer than TLS 1.1, so the handshake must fail. How the failure
    // is reported is left open.
    EXPECT_NE(ask().result, httpObj::ResultOk);
}

TEST_F(HttpsTest, BasicChallengeIsAnsweredOverTls)
{
    ASSERT_TRUE(startSim("a"));
    sim.command("http_api", "mode", QJsonObject{{"path", "/API/Auth"}, {"mode", "basic"}});
    // ask() returns the first reply the client reports, so a 200 here means the challenge was
    // answered inside the client and not handed on as a reply.
    const Reply r = ask("/API/Auth");
    EXPECT_EQ(r.result, httpObj::ResultOk);
    EXPECT_EQ(r.obj.value("htt_status").toInt(), 200);
}

} // namespace
