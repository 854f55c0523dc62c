// 10,000 JSON requests spread over 500 simulated devices (each its own port
// on 127.0.0.1, served by a small keep-alive HTTP responder on its own
// thread), sent through the device client with at most 200 in flight; the
// reference is the same traffic sent by a plain QNetworkAccessManager loop in
// the same run. The responder's thread serves both sides and caps their
// throughput, so the headline is the CPU this process spends per request
// outside the responder (client code, Qt's network threads), beside the
// requests per second. Each side runs one unmeasured round first; then the
// sides take turns and the best round of each counts.
#include "event_wait.h"
#include "gzip_codec.h"
#include "httpobj.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <memory>
#include <vector>

namespace {

constexpr int kDevices = 500;
constexpr int kRequests = 10000;
constexpr int kInFlight = 200;

const QByteArray kReplyBody = R"({"result":"success","data":{"channel":1,"name":"cam","enabled":true}})";

// Answers every request with the same JSON, keeping connections open.
class Responder : public QObject {
public:
    QList<quint16> listen(int n)
    {
        QList<quint16> ports;
        for (int i = 0; i < n; ++i) {
            auto *s = new QTcpServer(this);
            s->listen(QHostAddress::LocalHost, 0);
            connect(s, &QTcpServer::newConnection, this, [this, s] {
                while (QTcpSocket *c = s->nextPendingConnection())
                    serve(c);
            });
            ports << s->serverPort();
        }
        return ports;
    }

private:
    void serve(QTcpSocket *c)
    {
        auto buf = std::make_shared<QByteArray>();
        connect(c, &QTcpSocket::readyRead, c, [c, buf] {
            buf->append(c->readAll());
            for (;;) {
                const int end = buf->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                int len = 0;
                const QByteArray head = buf->left(end).toLower();
                const int cl = head.indexOf("content-length:");
                if (cl >= 0)
                    len = head.mid(cl + 15, head.indexOf("\r\n", cl) - cl - 15).trimmed().toInt();
                if (buf->size() < end + 4 + len)
                    return;
                buf->remove(0, end + 4 + len);
                c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: "
                         + QByteArray::number(kReplyBody.size()) + "\r\n\r\n" + kReplyBody);
            }
        });
        connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
    }
};

double processCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Requests per second and CPU seconds per request of one round.
struct Round {
    double rps = 0;
    double cpuPerRequest = 0;
};

// The responder lives on its own thread; its CPU is left out of both sides.
QObject *g_responder = nullptr;
double responderCpu()
{
    double s = 0;
    QMetaObject::invokeMethod(g_responder, [&s] { s = threadCpu(); }, Qt::BlockingQueuedConnection);
    return s;
}

// Runs `body` (which sends kRequests and returns when all are answered) and
// measures it.
template <class Body>
Round measure(Body body)
{
    const double c0 = processCpu(), r0 = responderCpu();
    QElapsedTimer t;
    t.start();
    body();
    const double secs = t.nsecsElapsed() / 1e9;
    const double cpu = (processCpu() - c0) - (responderCpu() - r0);
    return {kRequests / secs, cpu / kRequests};
}

struct Device : HttpSessionOwner {
    HttpSessionInfo info;
    HttpSessionInfo httpSessionInfo() const override { return info; }
};

Round runClient(const QList<quint16> &ports)
{
    QNetworkAccessManager nam;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<httpObj>> clients;
    int done = 0, sent = 0, failed = 0;
    for (int i = 0; i < kDevices; ++i) {
        auto d = std::make_unique<Device>();
        d->info.kind = 0;
        d->info.address = "127.0.0.1";
        d->info.port = ports[i];
        d->info.csrfToken = "t";
        d->info.cookie = "c=1";
        auto c = std::make_unique<httpObj>(nullptr, d.get(), &nam);
        QObject::connect(c.get(), &httpObj::HttpResp, [&](int, QJsonObject, int r) {
            ++done;
            failed += r != 0;
        });
        devices.push_back(std::move(d));
        clients.push_back(std::move(c));
    }
    const QJsonObject body{{"version", "1.0"}, {"data", QJsonObject{{"channel", 1}}}};
    const Round r = measure([&] {
        zez::processEventsUntil([&] {
            while (sent < kRequests && sent - done < kInFlight) {
                clients[size_t(sent % kDevices)]->postJson("/API/ChannelConfig/Get", body, 1000 + sent % 7);
                ++sent;
            }
            return done >= kRequests;
        });
    });
    if (failed)
        std::printf("  (client: %d failed replies)\n", failed);
    return r;
}

Round runPlain(const QList<quint16> &ports)
{
    QNetworkAccessManager nam;
    int done = 0, sent = 0;
    QObject::connect(&nam, &QNetworkAccessManager::finished, [&](QNetworkReply *r) {
        r->readAll();
        r->deleteLater();
        ++done;
    });
    const QByteArray body = R"({"version":"1.0","data":{"channel":1}})";
    return measure([&] {
        zez::processEventsUntil([&] {
            while (sent < kRequests && sent - done < kInFlight) {
                QNetworkRequest req(
                    QUrl(QString("http://127.0.0.1:%1/API/ChannelConfig/Get").arg(ports[sent % kDevices])));
                req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
                nam.post(req, body);
                ++sent;
            }
            return done >= kRequests;
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QThread serverThread;
    Responder responder;
    responder.moveToThread(&serverThread);
    serverThread.start();
    QList<quint16> ports;
    QMetaObject::invokeMethod(&responder, [&] { ports = responder.listen(kDevices); }, Qt::BlockingQueuedConnection);

    g_responder = &responder;

    runPlain(ports); // warm-up: connections and caches of both sides
    runClient(ports);
    Round plain, client;
    plain.cpuPerRequest = client.cpuPerRequest = 1e9;
    for (int round = 0; round < 3; ++round) {
        const Round p = runPlain(ports), c = runClient(ports);
        plain.rps = std::max(plain.rps, p.rps);
        plain.cpuPerRequest = std::min(plain.cpuPerRequest, p.cpuPerRequest);
        client.rps = std::max(client.rps, c.rps);
        client.cpuPerRequest = std::min(client.cpuPerRequest, c.cpuPerRequest);
    }
    std::printf("%d requests over %d devices, %d in flight, best of 3 rounds\n", kRequests, kDevices, kInFlight);
    std::printf("  device client:               %8.0f requests/s  %6.1f us CPU per request\n", client.rps,
                client.cpuPerRequest * 1e6);
    std::printf("  plain QNetworkAccessManager: %8.0f requests/s  %6.1f us CPU per request\n", plain.rps,
                plain.cpuPerRequest * 1e6);
    std::printf("bench_http_client: device client %.1f us CPU/request (%.0f requests/s), reference plain "
                "QNetworkAccessManager %.1f us CPU/request (%.0f requests/s); ratio CPU per request client/plain %.2f, "
                "throughput %.2f\n",
                client.cpuPerRequest * 1e6, client.rps, plain.cpuPerRequest * 1e6, plain.rps,
                client.cpuPerRequest / plain.cpuPerRequest, client.rps / plain.rps);

    QMetaObject::invokeMethod(&responder, [&] {
        for (QObject *o : responder.children())
            delete o;
    }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
