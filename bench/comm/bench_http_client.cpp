// 10,000 JSON requests spread over 500 simulated devices (each its own port
// on 127.0.0.1, served by a small keep-alive HTTP responder on its own
// thread), sent through the device client with at most 200 in flight; the
// reference is the same traffic sent by a plain QNetworkAccessManager loop in
// the same run. Prints requests per second of both and their ratio.
#include "httpobj.h"
#include "gzip_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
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

struct Device : HttpSessionOwner {
    HttpSessionInfo info;
    HttpSessionInfo httpSessionInfo() const override { return info; }
};

double runClient(const QList<quint16> &ports)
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
    QElapsedTimer t;
    t.start();
    while (done < kRequests) {
        while (sent < kRequests && sent - done < kInFlight) {
            clients[size_t(sent % kDevices)]->postJson("/API/ChannelConfig/Get", body, 1000 + sent % 7);
            ++sent;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double secs = t.nsecsElapsed() / 1e9;
    if (failed)
        std::printf("  (client: %d failed replies)\n", failed);
    return kRequests / secs;
}

double runPlain(const QList<quint16> &ports)
{
    QNetworkAccessManager nam;
    int done = 0, sent = 0;
    QObject::connect(&nam, &QNetworkAccessManager::finished, [&](QNetworkReply *r) {
        r->readAll();
        r->deleteLater();
        ++done;
    });
    const QByteArray body = R"({"version":"1.0","data":{"channel":1}})";
    QElapsedTimer t;
    t.start();
    while (done < kRequests) {
        while (sent < kRequests && sent - done < kInFlight) {
            QNetworkRequest req(QUrl(QString("http://127.0.0.1:%1/API/ChannelConfig/Get").arg(ports[sent % kDevices])));
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            nam.post(req, body);
            ++sent;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return kRequests / (t.nsecsElapsed() / 1e9);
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

    runPlain(ports); // warm-up: connections and caches
    const double plain = runPlain(ports);
    const double client = runClient(ports);
    std::printf("bench_http_client: %d requests over %d devices, %d in flight\n", kRequests, kDevices, kInFlight);
    std::printf("  device client:            %10.0f requests/s\n", client);
    std::printf("  plain QNetworkAccessManager: %7.0f requests/s\n", plain);
    std::printf("  ratio client/plain:       %10.2f\n", client / plain);

    QMetaObject::invokeMethod(&responder, [&] {
        for (QObject *o : responder.children())
            delete o;
    }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
