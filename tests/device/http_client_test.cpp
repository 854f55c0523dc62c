// HTTP requests carried by the network SDK, against a small HTTP server of
// the test on 127.0.0.1.

#include "device_fixture.h"

#include "http_client.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// Answers every request with a JSON body, or holds it until released.
class HttpServer : public QObject {
public:
    HttpServer()
    {
        // Port 0 lets the system choose a free port, which port() then reports. The server works
        // through the event loop of the test's thread, so it answers only while a wait processes
        // events.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        });
    }
    quint16 port() const { return server.serverPort(); }
    // hold is cleared first, so requests that arrive later are answered at once. The QPointer
    // entries turn null when their socket is destroyed, and those are skipped.
    void release()
    {
        hold = false;
        for (auto &s : held)
            if (s)
                answer(s);
        held.clear();
    }
    QList<QByteArray> requests;
    bool hold = false;

private:
    // A request may arrive in several pieces, so the bytes are gathered per socket until the blank
    // line and then as many body bytes as Content-Length names have come. A request without that
    // header is complete at the blank line.
    void onData(QTcpSocket *s)
    {
        QByteArray &buf = buffers[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        int length = 0;
        // Splitting at the line feed leaves a carriage return at the end, which trimmed() removes.
        // "content-length:" has 15 characters, so mid(15) starts at the value.
        for (const QByteArray &line : buf.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        if (buf.size() < end + 4 + length)
            return;
        // Only whole requests are listed, so a test that sees one entry knows the request has
        // fully arrived.
        requests << buf;
        if (hold)
            held << s;
        else
            answer(s);
    }
    void answer(QTcpSocket *s)
    {
        const QByteArray body = "{\"result\":\"ok\",\"v\":1}";
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the reply is not cut off.
        s->disconnectFromHost();
    }
    QTcpServer server;
    QMap<QTcpSocket *, QByteArray> buffers;
    QList<QPointer<QTcpSocket>> held;
};

// Collects replies that may come on a thread of the SDK, hence the mutex and the atomics. A test
// sets stopped once the stop has returned, and any reply after that is counted as late.
struct Replies {
    std::mutex mu;
    std::vector<std::string> texts;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    static void cb(const char *reply, void *user, int64_t, int64_t)
    {
        auto *r = static_cast<Replies *>(user);
        if (r->stopped)
            r->late++;
        std::lock_guard<std::mutex> g(r->mu);
        r->texts.push_back(reply);
    }
    size_t size()
    {
        std::lock_guard<std::mutex> g(mu);
        return texts.size();
    }
};

// The request struct lives only for the duration of this call, and the text often does too, as
// several tests pass a temporary. The Replies object has to outlive the client.
void *start(const std::string &json, Replies &r)
{
    http_client_request req{json.c_str(), &Replies::cb, &r};
    return sdk_start_http_client(&req);
}

// The last row shows that the method is compared with case: "get" sends a GET, while "GET" goes
// out as a POST with no body.
TEST(HttpClient, GetAndPostReachTheDeviceAndTheReplyComesBack)
{
    HttpServer server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    struct Case {
        std::string json;
        const char *requestLine;
        const char *body;
    } cases[] = {
        {"{\"http_method\": \"get\", \"url\": \"" + base + "/API/Info\"}", "GET /API/Info HTTP/1.1", ""},
        {"{\"http_method\": \"post\", \"url\": \"" + base + "/API/Set\", \"post_data\": \"{\\\"a\\\":2}\"}",
         "POST /API/Set HTTP/1.1", "{\"a\":2}"},
        {"{\"http_method\": \"GET\", \"url\": \"" + base + "/API/Caps\"}", "POST /API/Caps HTTP/1.1", ""},
    };
    for (const auto &c : cases) {
        Replies r;
        // Cleared per row, so the count of one below refers to this request alone.
        server.requests.clear();
        void *client = start(c.json, r);
        ASSERT_NE(client, nullptr) << c.json;
        ASSERT_TRUE(waitUntil([&] { return r.size() == 1; })) << c.json;
        const Json::Value reply = parse(r.texts[0]);
        EXPECT_EQ(reply["status"].asString(), "success");
        EXPECT_EQ(reply["http_code"].asInt(), 200);
        EXPECT_EQ(reply["body"]["v"].asInt(), 1);
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_TRUE(server.requests[0].startsWith(c.requestLine)) << server.requests[0].toStdString();
        EXPECT_TRUE(server.requests[0].endsWith(c.body));
        // A client that has delivered its reply still exists and has to be stopped; that answers
        // 0.
        EXPECT_EQ(sdk_stop_standalone_instance(client), 0);
    }
}

// Refused at the start, with no client made: broken JSON, a list, a missing URL, https, a port
// above 65535, a host name with a blank and another scheme.
TEST(HttpClient, BadRequestsStartNothing)
{
    Replies r;
    for (const char *bad : {"{\"url\": ", "[]", "{\"http_method\": \"get\"}", "{\"url\": \"https://127.0.0.1/API\"}",
                            "{\"url\": \"http://127.0.0.1:99999/API\"}", "{\"url\": \"http://host name/API\"}",
                            "{\"url\": \"ftp://127.0.0.1/x\"}"})
        EXPECT_EQ(start(bad, r), nullptr) << bad;
    EXPECT_EQ(sdk_stop_standalone_instance(nullptr), -5);
}

TEST(HttpClient, UnreachableDeviceRepliesFailed)
{
    Replies r;
    void *client = start("{\"http_method\": \"get\", \"url\": \"http://127.0.0.1:" + std::to_string(yd::test::closedTcpPort()) +
                             "/API/x\"}", r);
    // An unreachable address is not an error of the start. The client exists, and the failure
    // arrives through the callback.
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(waitUntil([&] { return r.size() == 1; }));
    EXPECT_EQ(parse(r.texts[0])["status"].asString(), "failed");
    sdk_stop_standalone_instance(client);
}

TEST(HttpClient, NoReplyAfterStopReturns)
{
    HttpServer server;
    server.hold = true;
    Replies r;
    void *client = start("{\"http_method\": \"get\", \"url\": \"http://127.0.0.1:" + std::to_string(server.port()) +
                             "/API/slow\"}", r);
    ASSERT_NE(client, nullptr);
    // The request must have reached the server before the stop, so that the client is really
    // waiting for an answer.
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
    EXPECT_EQ(sdk_stop_standalone_instance(client), 0);
    // Set between the return of the stop and the release of the answer, so a reply caused by the
    // release would count as late.
    r.stopped = true;
    server.release();
    // A second request to the same server proves the answers went out.
    Replies probe;
    void *second = start("{\"http_method\": \"get\", \"url\": \"http://127.0.0.1:" + std::to_string(server.port()) +
                             "/API/fast\"}", probe);
    ASSERT_TRUE(waitUntil([&] { return probe.size() == 1; }));
    sdk_stop_standalone_instance(second);
    EXPECT_EQ(r.late.load(), 0);
    // This is stricter than the late count: a reply given while the stop was still running would
    // show up here.
    EXPECT_EQ(r.size(), 0u);
}

} // namespace
