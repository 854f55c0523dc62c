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
        ASSERT_TRUE(makeCert(dir.file("a.pem"), dir.file("a.key"), -1, 30, "device-a"));
        ASSERT_TRUE(makeCert(dir.file("b.pem"), dir.file("b.key"), -1, 30, "device-b"));
    }
    bool startSim(const QString &cert, QJsonObject extra = {})
    {
        extra.insert("cert", dir.file(cert + ".pem"));
        extra.insert("key", dir.file(cert + ".key"));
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
        httpObj client(nullptr, &session, &nam);
        client.setCertPins(&pins);
        ReplyLog log(client);
        client.postJson(path, QJsonObject{{"q", 1}}, 6);
        if (!log.waitFor(1))
            return {};
        return log.replies[0];
    }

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
    EXPECT_EQ(ask().result, httpObj::ResultOk);
}

// A device whose certificate the platform trusts raises no TLS error at all;
// its pin is still checked once the connection is up.
TEST_F(HttpsTest, TrustedCertificateIsPinnedToo)
{
    const QSslConfiguration old = QSslConfiguration::defaultConfiguration();
    QSslConfiguration conf = old;
    conf.addCaCertificates(dir.file("a.pem"));
    conf.addCaCertificates(dir.file("b.pem"));
    QSslConfiguration::setDefaultConfiguration(conf);
    ASSERT_TRUE(startSim("a"));
    EXPECT_EQ(ask().result, httpObj::ResultOk);
    EXPECT_FALSE(pins.pinned("127.0.0.1", session.info.port).isEmpty());
    sim.command("http_api", "load_cert", QJsonObject{{"cert", dir.file("b.pem")}, {"key", dir.file("b.key")}});
    const Reply changed = ask();
    QSslConfiguration::setDefaultConfiguration(old);
    EXPECT_EQ(changed.result, httpObj::ResultFailed);
    EXPECT_EQ(changed.obj.value("error").toString(), "device certificate changed");
}

TEST_F(HttpsTest, PinsSurviveInTheirFileReadableByOwnerOnly)
{
    ASSERT_TRUE(startSim("a"));
    ASSERT_TRUE(pins.load(dir.file("pins.txt")));
    ASSERT_EQ(ask().result, httpObj::ResultOk);
    EXPECT_EQ(QFile(dir.file("pins.txt")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    DeviceCertPins again;
    ASSERT_TRUE(again.load(dir.file("pins.txt")));
    EXPECT_EQ(again.pinned("127.0.0.1", session.info.port), pins.pinned("127.0.0.1", session.info.port));
}

TEST_F(HttpsTest, ExpiredCertificateIsRefusedEvenOnFirstUse)
{
    ASSERT_TRUE(makeCert(dir.file("old.pem"), dir.file("old.key"), -60, -1, "old"));
    ASSERT_TRUE(startSim("old"));
    const Reply r = ask();
    EXPECT_EQ(r.result, httpObj::ResultFailed);
    EXPECT_TRUE(r.obj.value("error").toString().startsWith("certificate not acceptable")) << r.obj.value("error").toString().toStdString();
    EXPECT_TRUE(pins.pinned("127.0.0.1", session.info.port).isEmpty());
}

TEST_F(HttpsTest, OldTlsVersionsAreRefused)
{
    ASSERT_TRUE(startSim("a", QJsonObject{{"tls_min", "TLSv1"}, {"tls_max", "TLSv1_1"}}));
    EXPECT_NE(ask().result, httpObj::ResultOk);
}

TEST_F(HttpsTest, BasicChallengeIsAnsweredOverTls)
{
    ASSERT_TRUE(startSim("a"));
    sim.command("http_api", "mode", QJsonObject{{"path", "/API/Auth"}, {"mode", "basic"}});
    const Reply r = ask("/API/Auth");
    EXPECT_EQ(r.result, httpObj::ResultOk);
    EXPECT_EQ(r.obj.value("htt_status").toInt(), 200);
}

} // namespace
