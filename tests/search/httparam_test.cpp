// The LAN search's HTTP client against a small HTTP server on 127.0.0.1:
// results and "htt_status", the redirect to HTTPS, challenges answered with
// the context's credentials, the time limit, cancelling (which leaves other
// clients of the shared manager alone), and requests refused
// before anything is sent.
#include "test_cert.h"
#include "httparam.h"

#include "devicecertpins.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAuthenticator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslError>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// One canned answer per path; requests are kept with their headers.
struct CannedAnswer {
    int status = 200;
    QByteArray body;
    // Written as they stand, ahead of the Content-Length line that the server adds itself.
    QList<QPair<QByteArray, QByteArray>> headers;
    bool silent = false; // never answers
    int delayMs = 0;     // answers this long after the request
};

// Hands out TLS connections once given a certificate, plain ones before.
class MaybeTlsServer : public QTcpServer {
public:
    QSslCertificate cert;
    QSslKey key;

protected:
    // With no certificate set the base class makes a plain socket. The choice is made per
    // connection, so connections accepted before the certificate was set stay plain.
    void incomingConnection(qintptr fd) override
    {
        if (cert.isNull()) {
            QTcpServer::incomingConnection(fd);
            return;
        }
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        s->setLocalCertificate(cert);
        s->setPrivateKey(key);
        // The TLS socket is queued like a plain one, and the handshake goes on in the event loop.
        // Its readyRead signal stands for decrypted bytes, so the HTTP side needs no code of its
        // own for TLS.
        addPendingConnection(s);
        s->startServerEncryption();
    }
};

// Serves from the test's own thread: nothing is accepted, read or answered unless the test runs
// the event loop. A test that blocks while waiting would starve its own server.
class CannedHttpServer : public QObject {
public:
    CannedHttpServer()
    {
        // Port 0 lets the system pick a free port, so several servers can run side by side; port()
        // gives the number chosen.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path) const
    {
        // The scheme follows the certificate, so a URL has to be built after useTls() to start
        // with https.
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_server.cert.isNull() ? "http" : "https").arg(port()).arg(path);
    }
    // From now on answers over TLS with this certificate.
    void useTls(const QSslCertificate &cert, const QSslKey &key)
    {
        m_server.cert = cert;
        m_server.key = key;
    }

    // Keyed by the path as it stands in the request line. The key with "#authorized" appended
    // holds the answer to a request that brings credentials; a client does not send a fragment, so
    // it cannot clash with a real path.
    std::map<QString, CannedAnswer> answers;
    QList<QByteArray> requests; // head and body of each request

private:
    // Gathers bytes per connection until one whole request is there, because a head or body may
    // arrive in pieces. With a 100-byte head and the 17-byte body {"version":"1.0"}, it waits for
    // 100 + 4 + 17 = 121 bytes.
    void onData(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const int blank = buf.indexOf("\r\n\r\n");
        if (blank < 0)
            return;
        const QByteArray head = buf.left(blank);
        int length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        if (buf.size() < blank + 4 + length)
            return;
        const QByteArray request = buf.left(blank + 4 + length);
        buf.remove(0, request.size());
        requests << request;
        // The second word of "POST /API/x HTTP/1.1" is the path. A request line without one gives
        // an empty path, which gets the 404 unless an answer is stored under it.
        const QString path = QString::fromLatin1(head.split(' ').value(1));
        const auto it = answers.find(path);
        CannedAnswer a = it == answers.end() ? CannedAnswer{404, "{}", {}, false} : it->second;
        // A stored 401 is the challenge. The repeat with an Authorization header gets the
        // "#authorized" answer, or the same 401 again if none is stored.
        if (a.status == 401 && head.toLower().contains("authorization:"))
            a = answers.count(path + "#authorized") ? answers.at(path + "#authorized") : a;
        // The request is already in the list here, so a test can see that it arrived although the
        // connection stays open without an answer.
        if (a.silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
        for (const auto &h : a.headers)
            out += h.first + ": " + h.second + "\r\n";
        // The length tells the client where the answer ends, since the connection is not closed
        // after it.
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n" + a.body;
        // The socket is the timer's context object: if it is deleted before the delay is over, the
        // write is dropped instead of reaching a dead pointer.
        if (a.delayMs > 0)
            QTimer::singleShot(a.delayMs, s, [s, out] { s->write(out); });
        else
            s->write(out);
    }

    MaybeTlsServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Filled by brace initialisation in the order of the HttpResp arguments, so the fields have to
// keep that order.
struct Reply {
    QString url;
    int result = -1;
    void *context = nullptr;
    int index = 0;
    QJsonObject obj;
};

class HttparamTest : public ::testing::Test {
protected:
    HttparamTest() : client(nullptr, &manager)
    {
        QObject::connect(&client, &Httparam::HttpResp, [this](QString url, int result, void *ctx, int index,
                                                               QJsonObject obj) {
            replies.append({url, result, ctx, index, obj});
        });
    }
    // Client and server share this thread, so waiting means running events. It returns as soon as
    // n replies are there, and also accepts more than n; a test that needs an exact count calls
    // settle() afterwards and looks again.
    bool waitFor(int n, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (replies.size() < n && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return replies.size() >= n;
    }
    // Runs events for the full time, whatever happens. It is meant for proving an absence: a reply
    // or request that should not come gets the chance to show up.
    void settle(int ms = 200)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Declared ahead of the client, which is constructed with its address: members are built in
    // this order and destroyed in reverse, so the manager outlives the client.
    QNetworkAccessManager manager;
    Httparam client;
    CannedHttpServer server;
    QList<Reply> replies;
    // Its address alone matters, as the pointer handed to postJson and expected back in the reply.
    // The value is not read.
    int context = 0;
};

TEST_F(HttparamTest, RepliesCarryTheirResultAndHttpStatus)
{
    struct Case {
        const char *what;
        int status;
        QByteArray body;
        int result;
        // False where the body cannot be read as JSON: the reply object then holds nothing but
        // "htt_status".
        bool jsonKept;
    };
    const Case cases[] = {
        {"success", 200, R"({"result":"success","data":{"a":1}})", Httparam::kResultSuccess, true},
        {"another result with 401", 401, R"({"result":"failed","error_code":"unauthorized"})",
         Httparam::kResultRefused, true},
        {"no result at all", 200, R"({"data":{}})", Httparam::kResultRefused, true},
        {"not JSON", 500, "oops", Httparam::kResultRefused, false},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QStringLiteral("/API/case%1").arg(index);
        server.answers[path] = CannedAnswer{c.status, c.body, {}, false};
        // The list is shared by all rows; without clearing it, waitFor(1) would be satisfied at
        // once by the row before.
        replies.clear();
        ASSERT_TRUE(client.postJson(server.url(path), QJsonObject{{"version", "1.0"}}, &context, 100 + index));
        ASSERT_TRUE(waitFor(1));
        const Reply &r = replies.first();
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.url, server.url(path));
        EXPECT_EQ(r.context, &context);
        EXPECT_EQ(r.index, 100 + index);
        // The fallback -1 sets a missing key apart from a status of 0, which is what a connection
        // that failed reports.
        EXPECT_EQ(r.obj.value("htt_status").toInt(-1), c.status);
        // Comparing the whole object shows that the status is added and nothing else changed. For
        // the first row that is result, data and "htt_status" 200.
        QJsonObject expected = c.jsonKept ? QJsonDocument::fromJson(c.body).object() : QJsonObject();
        expected.insert("htt_status", c.status);
        EXPECT_EQ(r.obj, expected);
        ++index;
    }
    // The body went as compact JSON with the JSON content type.
    const QByteArray first = server.requests.first();
    EXPECT_TRUE(first.toLower().contains("content-type: application/json"));
    EXPECT_TRUE(first.endsWith(R"({"version":"1.0"})"));
}

TEST_F(HttparamTest, AnEmptyBodyIsSentEmptyAndARefusedConnectionIsACompletedFailure)
{
    server.answers["/API/empty"] = CannedAnswer{200, R"({"result":"success"})", {}, false};
    ASSERT_TRUE(client.postJson(server.url("/API/empty"), QJsonObject(), &context, 1));
    ASSERT_TRUE(waitFor(1));
    // The request ends with the blank line after the head, so an empty object goes out as no body
    // at all and not as "{}".
    EXPECT_TRUE(server.requests.first().endsWith("\r\n\r\n"));

    // A port nobody listens on.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    // Listening and then closing yields a port number that was free a moment ago, so the
    // connection below is refused at once and does not run into a time limit.
    closed.close();
    replies.clear();
    ASSERT_TRUE(client.postJson(QStringLiteral("http://127.0.0.1:%1/API/x").arg(port), QJsonObject(), &context, 2));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(replies.first().result, Httparam::kResultRefused);
    // A refused connection is a finished request, not a missing reply: it reports kResultRefused
    // with status 0, where a request over its time limit gives kResultNoReply and an empty object.
    EXPECT_EQ(replies.first().obj, (QJsonObject{{"htt_status", 0}}));
}

TEST_F(HttparamTest, NothingIsSentForAnEmptyUrlANullContextOrAnotherScheme)
{
    EXPECT_FALSE(client.postJson(QString(), QJsonObject(), &context, 1));
    EXPECT_FALSE(client.postJson(server.url("/API/x"), QJsonObject(), nullptr, 1));
    EXPECT_FALSE(client.postJson(QStringLiteral("file:///etc/passwd"), QJsonObject(), &context, 1));
    EXPECT_EQ(client.outstanding(), 0);
    // A request sent in spite of the false return would reach the server during event processing,
    // so the empty lists below prove something only after this wait.
    settle();
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(replies.isEmpty());
}

TEST_F(HttparamTest, ARedirectToHttpsOfTheSameDeviceIsFollowedSilently)
{
    // The device's HTTPS port is closed here: the followed request fails
    // to connect, and that failure is the one report, under the new URL.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString target = QStringLiteral("https://127.0.0.1:%1/API/Login/Range").arg(closed.serverPort());
    closed.close();
    // The redirect is announced by the error_code in the body of a 200 answer, not by a 3xx
    // status. The network manager therefore does not follow it by itself, and the client has to
    // recognise it and read Location.
    server.answers["/API/Login/Range"] =
        CannedAnswer{200, R"({"result":"failed","error_code":"http_redirect_https"})", {{"Location", target.toLatin1()}}, false};
    ASSERT_TRUE(client.postJson(server.url("/API/Login/Range"), QJsonObject{{"a", 1}}, &context, 177));
    ASSERT_TRUE(waitFor(1));
    // The first reply ends waitFor(); this wait would bring out a second one, such as a report of
    // the plain HTTP answer that led here.
    settle();
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().url, target);
    EXPECT_EQ(replies.first().index, 177);
    EXPECT_EQ(replies.first().context, &context);
    EXPECT_EQ(replies.first().result, Httparam::kResultRefused);
    EXPECT_EQ(replies.first().obj, (QJsonObject{{"htt_status", 0}}));
    EXPECT_EQ(client.outstanding(), 0);
}

TEST_F(HttparamTest, RedirectsWithoutLocationOrToAnotherPlaceAreReported)
{
    struct Case {
        const char *what;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    // In all three rows the client keeps the device's answer and reports it under the URL first
    // asked for, with the error_code intact, so the caller can tell a redirect that was not
    // followed. The second row has the right host but the wrong scheme, the third the reverse.
    const Case cases[] = {
        {"no Location", {}},
        {"plain http", {{"Location", "http://127.0.0.1:1/API/x"}}},
        {"another host", {{"Location", "https://192.0.2.7/API/x"}}},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QStringLiteral("/API/r%1").arg(i++);
        server.answers[path] = CannedAnswer{200, R"({"result":"failed","error_code":"http_redirect_https"})", c.headers, false};
        replies.clear();
        ASSERT_TRUE(client.postJson(server.url(path), QJsonObject(), &context, 5));
        ASSERT_TRUE(waitFor(1));
        EXPECT_EQ(replies.first().url, server.url(path));
        EXPECT_EQ(replies.first().result, Httparam::kResultRefused);
        EXPECT_EQ(replies.first().obj.value("error_code").toString(), "http_redirect_https");
        EXPECT_EQ(replies.first().obj.value("htt_status").toInt(), 200);
    }
    EXPECT_EQ(client.outstanding(), 0);
}

TEST_F(HttparamTest, ChallengesAreAnsweredWithTheCredentialsOfTheContext)
{
    server.answers["/API/auth"] = CannedAnswer{401, R"({"result":"failed"})", {{"WWW-Authenticate", R"(Digest realm="dev", nonce="abc", qop="auth")"}}, false};
    server.answers["/API/auth#authorized"] = CannedAnswer{200, R"({"result":"success"})", {}, false};
    int other = 0;
    // Looked up by the context of the request, so clients with many devices do not mix accounts.
    // Returning false means there are no credentials for this context.
    client.setCredentialsOf([&](void *ctx, QString *user, QString *password) {
        if (ctx != &context)
            return false;
        *user = "admin";
        *password = "Secret#1";
        return true;
    });
    ASSERT_TRUE(client.postJson(server.url("/API/auth"), QJsonObject(), &context, 1));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(replies.first().result, Httparam::kResultSuccess);
    // Two requests for one postJson: the first draws the 401, the second repeats it with the
    // Digest header. The caller sees a single reply, the one to the second.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests.at(1).contains("username=\"admin\""));

    // A context without credentials leaves the challenge unanswered (another
    // device: the manager keeps what the first one accepted).
    CannedHttpServer second;
    second.answers = server.answers;
    replies.clear();
    ASSERT_TRUE(client.postJson(second.url("/API/auth"), QJsonObject(), &other, 2));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(replies.first().result, Httparam::kResultRefused);
    EXPECT_EQ(replies.first().obj.value("htt_status").toInt(), 401);
    // One request shows that the challenge was not answered with an empty account either.
    EXPECT_EQ(second.requests.size(), 1);
}

// Basic sends the password as it stands: over plain HTTP the challenge stays
// unanswered and the device's 401 is what the caller gets; Digest (above)
// sends only a hash and is answered.
TEST_F(HttparamTest, ABasicChallengeOverPlainHttpGetsNoPassword)
{
    server.answers["/API/basic"] = CannedAnswer{401, R"({"result":"failed"})", {{"WWW-Authenticate", R"(Basic realm="dev")"}}, false};
    // Present so that a password sent by mistake would turn the result into a success and fail the
    // checks below.
    server.answers["/API/basic#authorized"] = CannedAnswer{200, R"({"result":"success"})", {}, false};
    client.setCredentialsOf([&](void *, QString *user, QString *password) {
        *user = "admin";
        *password = "Secret#1";
        return true;
    });
    ASSERT_TRUE(client.postJson(server.url("/API/basic"), QJsonObject(), &context, 3));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(replies.first().result, Httparam::kResultRefused);
    EXPECT_EQ(replies.first().obj.value("htt_status").toInt(), 401);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(server.requests.first().toLower().contains("authorization:"));
}

TEST_F(HttparamTest, RequestsOverTheirTimeLimitEndWithoutReplyAndAbortAllEndsThemSilently)
{
    qint64 now = 1000;
    // The limit is measured against this clock, so the test passes it by changing a variable. The
    // real time spent in settle() does not count.
    client.setClock([&] { return now; });
    server.answers["/API/slow"] = CannedAnswer{200, {}, {}, true};
    ASSERT_TRUE(client.postJson(server.url("/API/slow"), QJsonObject(), &context, 7));
    // Same URL, context and index as the line above: one onTimeOut() call has to end both requests
    // and report each of them.
    ASSERT_TRUE(client.postJson(server.url("/API/slow"), QJsonObject(), &context, 7));
    settle();
    now += Httparam::kTimeoutMs; // exactly the limit: still waiting
    client.onTimeOut();
    EXPECT_TRUE(replies.isEmpty());
    // Sent at 1000, the requests are now kTimeoutMs + 1 old. The comparison is strict: at
    // kTimeoutMs exactly they were kept.
    now += 1;
    client.onTimeOut();
    ASSERT_EQ(replies.size(), 2);
    for (const Reply &r : qAsConst(replies)) {
        EXPECT_EQ(r.result, Httparam::kResultNoReply);
        EXPECT_TRUE(r.obj.isEmpty());
        EXPECT_EQ(r.index, 7);
    }
    EXPECT_EQ(client.outstanding(), 0);

    replies.clear();
    ASSERT_TRUE(client.postJson(server.url("/API/slow"), QJsonObject(), &context, 8));
    ASSERT_TRUE(client.postJson(server.url("/API/slow"), QJsonObject(), &context, 9));
    settle();
    client.abortAll();
    // Aborting a network reply can still bring signals; this wait would show any that got through
    // as a report.
    settle();
    EXPECT_EQ(client.outstanding(), 0);
    EXPECT_TRUE(replies.isEmpty());
}

TEST_F(HttparamTest, TwoRequestsWithTheSameIndexBothReportUnderTheirOwnUrl)
{
    server.answers["/API/a"] = CannedAnswer{200, R"({"result":"success"})", {}, false};
    server.answers["/API/b"] = CannedAnswer{200, R"({"result":"success"})", {}, false};
    // The largest int, used twice: the index goes back to the caller unchanged and does not
    // identify a request, so the second must not replace the first.
    ASSERT_TRUE(client.postJson(server.url("/API/a"), QJsonObject(), &context, 2147483647));
    ASSERT_TRUE(client.postJson(server.url("/API/b"), QJsonObject(), &context, 2147483647));
    ASSERT_TRUE(waitFor(2));
    QStringList urls{replies.at(0).url, replies.at(1).url};
    // The two connections may finish in either order, so the URLs are sorted before comparing.
    urls.sort();
    EXPECT_EQ(urls, (QStringList{server.url("/API/a"), server.url("/API/b")}));
}

TEST_F(HttparamTest, RepliesOfAnotherClientOfTheSharedManagerAreNotReported)
{
    server.answers["/API/other"] = CannedAnswer{200, R"({"result":"success"})", {}, false};
    QNetworkRequest request(QUrl(server.url("/API/other")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Posted straight on the manager, past the client, as another user of it would. The caller
    // owns this reply, hence the deleteLater() at the end.
    QNetworkReply *foreign = manager.post(request, QByteArray("{}"));
    QElapsedTimer t;
    t.start();
    while (!foreign->isFinished() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    EXPECT_TRUE(foreign->isFinished());
    EXPECT_TRUE(replies.isEmpty());
    foreign->deleteLater();
}

// Cancelling this client's requests leaves the other clients of the shared
// manager alone: a request of theirs in flight still gets its answer.
TEST_F(HttparamTest, AbortAllLeavesAnotherClientsRequestInFlightAlone)
{
    server.answers["/API/slow"] = CannedAnswer{200, {}, {}, true};
    // The answer comes 600 ms after the request and the abort about 200 ms after it, so this
    // request is in flight when the other client cancels its own.
    server.answers["/API/theirs"] = CannedAnswer{200, R"({"result":"success"})", {}, false, 600};
    ASSERT_TRUE(client.postJson(server.url("/API/slow"), QJsonObject(), &context, 1));
    QNetworkRequest request(QUrl(server.url("/API/theirs")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *theirs = manager.post(request, QByteArray("{}"));
    settle(200);
    // Guards the premise: had the answer come already, the rest would pass without testing
    // anything.
    ASSERT_FALSE(theirs->isFinished());
    client.abortAll();
    QElapsedTimer t;
    t.start();
    while (!theirs->isFinished() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(theirs->isFinished());
    EXPECT_EQ(theirs->error(), QNetworkReply::NoError) << theirs->errorString().toStdString();
    EXPECT_EQ(theirs->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(theirs->readAll(), QByteArray(R"({"result":"success"})"));
    EXPECT_TRUE(replies.isEmpty());
    theirs->deleteLater();
}

// A self-signed certificate and key for 127.0.0.1 under `dir`.
bool makeCertificate(const yd::test::TempDir &dir, const QString &name, QSslCertificate *cert, QSslKey *key)
{
    if (!yd::test::writeSelfSignedCert(dir.file(name + ".pem"), dir.file(name + ".key"), -1, 30, name))
        return false;
    *cert = QSslCertificate::fromPath(dir.file(name + ".pem")).value(0);
    QFile k(dir.file(name + ".key"));
    if (!k.open(QIODevice::ReadOnly))
        return false;
    *key = QSslKey(&k, QSsl::Ec);
    // Catches unreadable files too: value(0) on an empty list gives a null certificate, and a file
    // that holds no EC key gives a null key.
    return !cert->isNull() && !key->isNull();
}

// A device over HTTPS shows its own self-signed certificate: the first one
// seen at its address and port is pinned and the request goes on; with
// another certificate pinned there the request is refused before anything
// reaches the device.
TEST_F(HttparamTest, DeviceCertificatesArePinnedOnFirstUseAndAChangedOneRefused)
{
    yd::test::TempDir dir;
    QSslCertificate device, other;
    QSslKey deviceKey, otherKey;
    ASSERT_TRUE(makeCertificate(dir, "device", &device, &deviceKey));
    ASSERT_TRUE(makeCertificate(dir, "other", &other, &otherKey));
    CannedHttpServer tls;
    tls.useTls(device, deviceKey);
    tls.answers["/API/tls"] = CannedAnswer{200, R"({"result":"success"})", {}, false};
    DeviceCertPins pins;
    client.setCertPins(&pins);
    const struct {
        const char *what;
        const QSslCertificate *pinnedBefore; // null: none yet
        int result;
        bool reached;
    } cases[] = {
        {"first use", nullptr, Httparam::kResultSuccess, true},
        {"the pinned one", &device, Httparam::kResultSuccess, true},
        {"another one pinned", &other, Httparam::kResultCertificateRefused, false},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case shakes hands anew, as with a device replaced at the
        // address (which breaks a kept connection).
        manager.clearConnectionCache();
        // Each row starts without a pin for this address and port. Otherwise the certificate
        // accepted in one row would decide the next.
        pins.forget("127.0.0.1", tls.port());
        if (c.pinnedBefore)
            pins.accept("127.0.0.1", tls.port(), *c.pinnedBefore);
        replies.clear();
        // The server keeps its requests across rows, so the row compares the count before and
        // after instead of expecting an empty list.
        const int before = tls.requests.size();
        ASSERT_TRUE(client.postJson(tls.url("/API/tls"), QJsonObject{{"a", 1}}, &context, ++index));
        ASSERT_TRUE(waitFor(1, 20000));
        EXPECT_EQ(replies.first().result, c.result);
        EXPECT_EQ(replies.first().index, index);
        EXPECT_EQ(tls.requests.size() > before, c.reached);
        // On first use the device's certificate has become the pin. After the refusal the earlier
        // pin still stands: a changed certificate does not replace it.
        EXPECT_EQ(pins.pinned("127.0.0.1", tls.port()),
                  DeviceCertPins::fingerprint(c.pinnedBefore ? *c.pinnedBefore : device));
        EXPECT_EQ(client.outstanding(), 0);
    }
}

// A manager that counts who listens for the replies it carries.
class ListenedManager : public QNetworkAccessManager {
public:
    // receivers() is protected in QObject, which is why counting takes a subclass. Both signals
    // are emitted by the manager for replies of any client, so a handler connected there would run
    // for foreign replies too.
    int replyListeners() const
    {
        return receivers(SIGNAL(finished(QNetworkReply *)))
            + receivers(SIGNAL(sslErrors(QNetworkReply *, QList<QSslError>)));
    }
};

// The LAN search keeps clients on the program's one manager beside every
// device client: a reply runs the handlers of the client that sent it and of
// no other, and each client still gets exactly its own answer.
TEST(HttparamSharedManager, AReplyRunsOnlyTheHandlersOfTheClientThatSentIt)
{
    CannedHttpServer server;
    ListenedManager shared;
    std::vector<std::unique_ptr<Httparam>> clients;
    // Sized before the handlers are connected: each one refers to its own element by number, and
    // the vector does not grow afterwards.
    std::vector<QList<Reply>> answers(3);
    int context = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        clients.push_back(std::make_unique<Httparam>(nullptr, &shared));
        QObject::connect(clients.back().get(), &Httparam::HttpResp,
                         [&answers, i](QString url, int result, void *ctx, int index, QJsonObject obj) {
                             answers[i].append({url, result, ctx, index, obj});
                         });
        server.answers[QStringLiteral("/API/c%1").arg(i)] = CannedAnswer{200, R"({"result":"success"})", {}, false};
    }
    // Three clients exist and none listens on the manager, so the cost of a reply does not grow
    // with the number of clients. The check after the answers shows that sending did not add a
    // listener either.
    EXPECT_EQ(shared.replyListeners(), 0);
    for (size_t i = 0; i < clients.size(); ++i)
        ASSERT_TRUE(clients[i]->postJson(server.url(QStringLiteral("/API/c%1").arg(i)), {}, &context, int(i)));
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return std::all_of(answers.begin(), answers.end(), [](const auto &a) { return !a.isEmpty(); });
    }));
    EXPECT_EQ(shared.replyListeners(), 0);
    for (size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(answers[i].size(), 1);
        EXPECT_EQ(answers[i].first().url, server.url(QStringLiteral("/API/c%1").arg(i)));
        EXPECT_EQ(answers[i].first().index, int(i));
        EXPECT_EQ(answers[i].first().result, Httparam::kResultSuccess);
    }
}

TEST(HttparamRedirect, OnlyFromHttpToHttpsOfTheSameDevice)
{
    // The host has to match and the scheme has to go from http to https. The port may differ, as
    // 80 to 443 in the first row, and the case of the host name does not count.
    const struct {
        const char *from, *to;
        bool follows;
    } cases[] = {
        {"http://10.0.0.5:80/API/a", "https://10.0.0.5:443/API/a", true},
        {"http://cam.local/API/a", "https://CAM.local/API/a", true},
        {"http://10.0.0.5/API/a", "http://10.0.0.5:8080/API/a", false},
        {"http://10.0.0.5/API/a", "https://10.0.0.6/API/a", false},
        {"https://10.0.0.5/API/a", "https://10.0.0.5/API/a", false}, // a loop
        {"http://10.0.0.5/API/a", "ftp://10.0.0.5/API/a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Httparam::followsRedirect(QUrl(c.from), QUrl(c.to)), c.follows) << c.from << " -> " << c.to;
}

TEST(HttparamManager, AManagerDeletedWithRequestsInFlightLeavesNothingBehind)
{
    CannedHttpServer server;
    server.answers["/API/slow"] = CannedAnswer{200, {}, {}, true};
    // A bare pointer, because the test deletes the manager itself while the client still refers to
    // it.
    auto *manager = new QNetworkAccessManager;
    int context = 0;
    int reports = 0;
    {
        Httparam client(nullptr, manager);
        QObject::connect(&client, &Httparam::HttpResp, [&] { ++reports; });
        ASSERT_TRUE(client.postJson(server.url("/API/slow"), QJsonObject(), &context, 1));
        QElapsedTimer t;
        t.start();
        // Waits until the server has the request; deleting the manager earlier might hit a request
        // that had not left yet.
        while (server.requests.isEmpty() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        delete manager; // its replies with it
        // The client has to notice by itself that its replies are gone. If it kept their pointers,
        // onTimeOut() below and its destructor would touch deleted objects.
        EXPECT_EQ(client.outstanding(), 0);
        client.onTimeOut();
    } // the client's end aborts nothing that is gone
    // Checked after the client's scope, so a report made from its destructor would count as well.
    EXPECT_EQ(reports, 0);
}

} // namespace
