// The tests' self-signed certificates: what they say (names, address,
// validity window, key), and that a TLS server with them is accepted by a
// client that dials 127.0.0.1 and trusts the certificate, or refused for
// the one reason the window gives.
#include "test_cert.h"
#include "test_support.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSet>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Serves TLS with one certificate and key on a free loopback port.
class TlsServer : public QTcpServer {
public:
    TlsServer(const QSslCertificate &cert, const QSslKey &key) : m_cert(cert), m_key(key)
    {
        listen(QHostAddress::LocalHost, 0);
    }

protected:
    void incomingConnection(qintptr fd) override
    {
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        s->setLocalCertificate(m_cert);
        s->setPrivateKey(m_key);
        addPendingConnection(s);
        s->startServerEncryption();
    }

private:
    QSslCertificate m_cert;
    QSslKey m_key;
};

// What a client that trusts `cert` alone sees of a handshake with a server
// using `cert` and `key`, dialling 127.0.0.1: the errors of the peer's
// verification (none: accepted), and whether the session came up.
struct Handshake {
    QList<QSslError::SslError> errors;
    bool encrypted = false;
};

Handshake handshake(const QSslCertificate &cert, const QSslKey &key)
{
    TlsServer server(cert, key);
    Handshake seen;
    QSslSocket client;
    QSslConfiguration conf = client.sslConfiguration();
    conf.setCaCertificates({cert});
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    client.setSslConfiguration(conf);
    bool failed = false;
    QObject::connect(&client, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors),
                     [&](const QList<QSslError> &errors) {
                         for (const QSslError &e : errors)
                             seen.errors << e.error();
                     });
    QObject::connect(&client, &QSslSocket::encrypted, [&] { seen.encrypted = true; });
    QObject::connect(&client, &QAbstractSocket::disconnected, [&] { failed = true; });
    QObject::connect(&client, &QAbstractSocket::errorOccurred, [&] { failed = true; });
    client.connectToHostEncrypted("127.0.0.1", server.serverPort());
    yd::test::waitUntil([&] { return seen.encrypted || failed; }, 20000);
    return seen;
}

// Within a few minutes of `days` days from `now` (the certificate was made
// a moment after `now` was read, and is stored to the second).
void expectNear(const QDateTime &when, const QDateTime &now, int days, const char *which)
{
    const qint64 off = now.addDays(days).secsTo(when);
    EXPECT_TRUE(off >= -120 && off <= 120) << which << " is " << off << " s away from " << days << " days from now";
}

} // namespace

TEST(TestCert, CertificateSaysWhatWasAskedAndServesTls)
{
    struct Case {
        const char *what;
        int from;
        int to;
        QString cn;
        QList<QSslError::SslError> errors; // what the client's verification must name
    };
    const Case cases[] = {
        {"the usual window", -1, 30, "device", {}},
        {"a name beyond ASCII", -1, 30, QString::fromUtf8("\xd8\xb3\xd9\x88\xdb\x8c\xdb\x8c\xda\x86"), {}},
        {"expired", -10, -1, "switch", {QSslError::CertificateExpired}},
        {"not yet valid", 2, 5, "device", {QSslError::CertificateNotYetValid}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        yd::test::TempDir dir;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QString error;
        ASSERT_TRUE(yd::test::writeSelfSignedCert(dir.file("c.pem"), dir.file("c.key"), c.from, c.to, c.cn, &error))
            << error.toStdString();
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(dir.file("c.pem"));
        ASSERT_EQ(certs.size(), 1);
        const QSslCertificate &cert = certs.first();
        EXPECT_EQ(cert.version(), QByteArray("3"));
        EXPECT_EQ(cert.subjectInfo(QSslCertificate::CommonName), QStringList{c.cn});
        EXPECT_EQ(cert.issuerInfo(QSslCertificate::CommonName), QStringList{c.cn});
        const auto names = cert.subjectAlternativeNames();
        EXPECT_EQ(names.size(), 1);
        EXPECT_EQ(names.values(QSsl::IpAddressEntry), QStringList{"127.0.0.1"});
        expectNear(cert.effectiveDate().toUTC(), now, c.from, "the start");
        expectNear(cert.expiryDate().toUTC(), now, c.to, "the end");
        // The key: PKCS#8, not encrypted, P-256.
        const QByteArray keyPem = readAll(dir.file("c.key"));
        EXPECT_TRUE(keyPem.startsWith("-----BEGIN PRIVATE KEY-----\n")) << keyPem.left(40).toStdString();
        const QSslKey key(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
        ASSERT_FALSE(key.isNull());
        EXPECT_EQ(key.length(), 256);
        // The pair serves: the handshake proves the key is the certificate's,
        // and the client's check of 127.0.0.1 meets the address it names.
        // (An expired root is also named untrusted, by the same check.)
        const Handshake seen = handshake(cert, key);
        for (const QSslError::SslError e : c.errors)
            EXPECT_TRUE(seen.errors.contains(e)) << "not refused for " << e;
        EXPECT_FALSE(seen.errors.contains(QSslError::HostNameMismatch));
        EXPECT_EQ(seen.errors.isEmpty(), c.errors.isEmpty()) << seen.errors.size() << " errors";
        EXPECT_EQ(seen.encrypted, c.errors.isEmpty());
    }
}

// Each certificate its own serial, as every newly made one has: a client
// that met an earlier one must not take the next for it.
TEST(TestCert, SerialsDiffer)
{
    yd::test::TempDir dir;
    QSet<QByteArray> serials;
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::number(i);
        ASSERT_TRUE(yd::test::writeSelfSignedCert(dir.file(name + ".pem"), dir.file(name + ".key")));
        const QByteArray serial = QSslCertificate::fromPath(dir.file(name + ".pem")).value(0).serialNumber();
        EXPECT_FALSE(serial.isEmpty());
        serials.insert(serial);
    }
    EXPECT_EQ(serials.size(), 4);
}

// A file that cannot be written is a failure with its reason, not a
// certificate half made.
TEST(TestCert, UnwritableFileFails)
{
    yd::test::TempDir dir;
    QString error;
    EXPECT_FALSE(yd::test::writeSelfSignedCert(dir.file("none/c.pem"), dir.file("c.key"), -1, 30, "device", &error));
    EXPECT_TRUE(error.contains("none/c.pem")) << error.toStdString();
    EXPECT_FALSE(yd::test::writeSelfSignedCert(dir.file("c.pem"), dir.file("none/c.key"), -1, 30, "device", &error));
    EXPECT_TRUE(error.contains("none/c.key")) << error.toStdString();
}
