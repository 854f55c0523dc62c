#include "ydwebserver.h"

#include "crafted_png.h"
#include "test_support.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class PictureServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.port(), 0);
        connect();
    }
    // Plays the window: a stream start answers every viewer request.
    void connect()
    {
        QObject::connect(&server, &ydWebServer::startStream, [this](int ch, int type) {
            requests << qMakePair(ch, type);
            server.startResponse();
        });
    }
    QByteArray request(const QString &token, int w = 300, int h = 250, int ch = 0) const
    {
        return QStringLiteral("GET /action?ch=%1,streamType=1,w=%2,h=%3,t=1,token=%4,end HTTP/1.1\r\nHost: x\r\n\r\n")
            .arg(ch).arg(w).arg(h).arg(token).toLatin1();
    }
    QString url(const QString &token) const
    {
        return QStringLiteral("http://127.0.0.1:%1/action?ch=0,streamType=1,w=300,h=250,t=1,token=%2,end")
            .arg(server.port()).arg(token);
    }
    static QImage picture(int w, int h, QRgb colour)
    {
        QImage i(w, h, QImage::Format_RGB32);
        i.fill(colour);
        return i;
    }
    // Feeds pictures every 100 ms while `run` is true.
    void feed(QTimer &t, int w = 1920, int h = 1080)
    {
        QObject::connect(&t, &QTimer::timeout, [this, w, h] {
            ++fed;
            server.onImage(picture(w, h, qRgb((fed * 40) % 256, 0, 255 - (fed * 40) % 256)));
        });
        t.start(100);
    }

    ydWebServer server;
    QList<QPair<int, int>> requests;
    int fed = 0;
};

TEST_F(PictureServer, ListensOnLoopbackWithARandomToken)
{
    ydWebServer other;
    EXPECT_EQ(server.token().size(), 32);
    EXPECT_NE(server.token(), other.token());
    QTcpSocket outside;
    // Only the loopback address answers.
    outside.connectToHost(QHostAddress::AnyIPv6, server.port());
    EXPECT_FALSE(outside.waitForConnected(500) && outside.peerAddress() != QHostAddress::LocalHost);
}

TEST_F(PictureServer, CurlReadsTheStreamOnlyWithTheToken)
{
    QTimer t;
    feed(t);
    struct Case {
        QString token;
        bool served;
    } cases[] = {{server.token(), true}, {"0123456789abcdef0123456789abcdef", false}, {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        QProcess curl;
        curl.start("curl", {"-s", "-i", "--max-time", "3", url(c.token)});
        ASSERT_TRUE(yd::test::waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 10000));
        const QByteArray out = curl.readAllStandardOutput();
        EXPECT_EQ(out.contains("multipart/x-mixed-replace; boundary=NoanNnavzbWjylyv"), c.served);
        EXPECT_EQ(out.contains("Content-Type: image/jpeg"), c.served);
        EXPECT_FALSE(out.contains("Access-Control-Allow-Origin"));
        if (!c.served) {
            EXPECT_TRUE(out.startsWith("HTTP/1.1 403")) << out.left(40).constData();
        }
    }
}

TEST_F(PictureServer, FfmpegDecodesScaledPicturesOnlyWithTheToken)
{
    yd::test::TempDir dir;
    QTimer t;
    feed(t);
    for (bool withToken : {true, false}) {
        SCOPED_TRACE(withToken);
        const QString out = dir.file(withToken ? "good_%02d.png" : "bad_%02d.png");
        QProcess ff;
        ff.start("ffmpeg", {"-v", "error", "-y", "-f", "mpjpeg", "-i", url(withToken ? server.token() : "nope"),
                            "-frames:v", "3", out});
        ASSERT_TRUE(yd::test::waitUntil([&] { return ff.state() == QProcess::NotRunning; }, 20000));
        const QImage first(dir.file(withToken ? "good_01.png" : "bad_01.png"));
        EXPECT_EQ(!first.isNull(), withToken) << ff.readAllStandardError().constData();
        if (withToken) {
            // 1920 x 1080 served at the viewer's 300 x 250.
            EXPECT_EQ(first.size(), QSize(300, 250));
            const QImage third(dir.file("good_03.png"));
            ASSERT_FALSE(third.isNull());
            EXPECT_NE(first.pixel(150, 125), third.pixel(150, 125)) << "the picture changes";
        }
    }
}

TEST_F(PictureServer, OthersCannotEvictTheViewer)
{
    QTcpSocket viewer;
    viewer.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(viewer.waitForConnected(2000));
    viewer.write(request(server.token()));
    ASSERT_TRUE(yd::test::waitUntil([&] { return viewer.bytesAvailable() > 0; }));
    EXPECT_TRUE(viewer.readAll().startsWith("HTTP/1.1 200 OK"));
    // Intruders: no request, a wrong token, an endless request line.
    QTcpSocket silent, wrong, flood;
    for (QTcpSocket *s : {&silent, &wrong, &flood}) {
        s->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(s->waitForConnected(2000));
    }
    wrong.write(request("bad"));
    flood.write(QByteArray("GET /action?") + QByteArray(ydWebServer::kMaxRequestLine * 2, 'a'));
    ASSERT_TRUE(yd::test::waitUntil([&] { return flood.state() != QAbstractSocket::ConnectedState; }));
    ASSERT_TRUE(yd::test::waitUntil([&] { return wrong.state() != QAbstractSocket::ConnectedState; }));
    server.onImage(picture(64, 64, qRgb(0, 255, 0)));
    ASSERT_TRUE(yd::test::waitUntil([&] { return viewer.bytesAvailable() > 0; }));
    EXPECT_TRUE(viewer.readAll().startsWith("--NoanNnavzbWjylyv\r\nContent-Type: image/jpeg"));
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(viewer.state(), QAbstractSocket::ConnectedState);
}

TEST_F(PictureServer, AReconnectingViewerGetsItsHeaderAtOnce)
{
    // The stream runs already (the window ignores a request for the same
    // channel): the new viewer is served without waiting for a restart.
    QObject::disconnect(&server, &ydWebServer::startStream, nullptr, nullptr);
    server.startResponse();
    for (int round = 0; round < 2; ++round) {
        QTcpSocket viewer;
        viewer.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(viewer.waitForConnected(2000));
        viewer.write(request(server.token(), 0, 0, 3));
        ASSERT_TRUE(yd::test::waitUntil([&] { return viewer.bytesAvailable() > 0; }));
        EXPECT_TRUE(viewer.readAll().startsWith("HTTP/1.1 200 OK"));
        // w=0 and h=0 keep the limits.
        EXPECT_EQ(server.maxWidth(), 352);
        EXPECT_EQ(server.maxHeight(), 288);
        viewer.close();
    }
}

TEST_F(PictureServer, ANewViewerGetsOneHeaderWhetherOrNotTheChannelChanges)
{
    // Plays the window: a request for the running channel opens nothing, one
    // for another channel stops the stream and starts it again.
    QObject::disconnect(&server, &ydWebServer::startStream, nullptr, nullptr);
    int running = -1;
    QObject::connect(&server, &ydWebServer::startStream, [&](int ch, int) {
        if (ch == running)
            return;
        if (running >= 0)
            server.stopResponse();
        running = ch;
        server.startResponse();
    });
    struct Case {
        int first, second;
    } cases[] = {{0, 0}, {0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 then %2").arg(c.first).arg(c.second).toStdString());
        running = -1;
        server.stopResponse();
        for (int ch : {c.first, c.second}) {
            QTcpSocket viewer;
            viewer.connectToHost(QHostAddress::LocalHost, server.port());
            ASSERT_TRUE(viewer.waitForConnected(2000));
            viewer.write(request(server.token(), 300, 250, ch));
            ASSERT_TRUE(yd::test::waitUntil([&] { return viewer.bytesAvailable() > 0; }));
            server.onImage(picture(32, 32, qRgb(0, 0, 255)));
            QByteArray got;
            ASSERT_TRUE(yd::test::waitUntil([&] {
                got += viewer.readAll();
                return got.contains("image/jpeg");
            }));
            EXPECT_EQ(got.count("HTTP/1.1 200 OK"), 1) << got.left(300).constData();
            EXPECT_TRUE(got.contains("\r\n\r\n--NoanNnavzbWjylyv\r\n")) << "the first part follows the header";
            viewer.close();
            yd::test::waitUntil([&] { return !server.hasClient(); }, 1000);
        }
    }
}

TEST_F(PictureServer, StopKeepsTheConnectionAndTheNextStartWritesAHeader)
{
    QTcpSocket viewer;
    viewer.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(viewer.waitForConnected(2000));
    viewer.write(request(server.token()));
    ASSERT_TRUE(yd::test::waitUntil([&] { return viewer.bytesAvailable() > 0; }));
    viewer.readAll();
    server.stopResponse();
    server.onImage(picture(10, 10, qRgb(1, 2, 3)));
    server.sendLastPicture(picture(10, 10, qRgb(1, 2, 3)));
    yd::test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(viewer.bytesAvailable(), 0) << "nothing while stopped";
    server.startResponse();
    ASSERT_TRUE(yd::test::waitUntil([&] { return viewer.bytesAvailable() > 0; }));
    EXPECT_TRUE(viewer.readAll().startsWith("HTTP/1.1 200 OK"));
    // Without a last picture the placeholder is sent.
    server.clearLastPicture();
    server.sendLastPicture(picture(400, 400, qRgb(9, 9, 9)));
    ASSERT_TRUE(yd::test::waitUntil([&] { return viewer.bytesAvailable() > 0; }));
    EXPECT_TRUE(viewer.readAll().startsWith("--NoanNnavzbWjylyv"));
    // Undecodable bytes are skipped, and so is a picture past the outside
    // picture bound, which would decode.
    const QByteArray huge = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    ASSERT_FALSE(QImage::fromData(huge).isNull());
    for (const QByteArray &skipped : {QByteArray("not a picture"), huge}) {
        server.onPictur(skipped);
        yd::test::waitUntil([] { return false; }, 100);
        EXPECT_EQ(viewer.bytesAvailable(), 0) << skipped.size();
    }
}

// Local programs that connect and say nothing, or start a request line and
// never end it: they are closed after the request time-out, and however
// many there are, a viewer that connects meanwhile is served at once.
TEST_F(PictureServer, IdleConnectionsAreClosedAndNeverKeepTheViewerOut)
{
    constexpr int kTimeoutMs = 500;
    struct Case {
        int idle;
        QByteArray says;
    } cases[] = {
        {ydWebServer::kMaxPending, ""},
        {ydWebServer::kMaxPending * 3, ""},
        {1, ""},
        {ydWebServer::kMaxPending, "GET /action?ch=0,stream"},
    };
    server.setRequestTimeout(kTimeoutMs);
    int viewers = 0;
    for (const Case &c : cases) {
        const int idle = c.idle;
        SCOPED_TRACE(QString("%1 saying '%2'").arg(idle).arg(QString::fromLatin1(c.says)).toStdString());
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < idle; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            silent.back()->connectToHost(QHostAddress::LocalHost, server.port());
            ASSERT_TRUE(silent.back()->waitForConnected(2000));
            silent.back()->write(c.says);
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return server.candidates() == qMin(idle, ydWebServer::kMaxPending); }));
        QTcpSocket viewer;
        viewer.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(viewer.waitForConnected(2000));
        viewer.write(request(server.token()));
        QByteArray got;
        ASSERT_TRUE(yd::test::waitUntil([&] {
            got += viewer.readAll();
            return !got.isEmpty() || viewer.state() != QAbstractSocket::ConnectedState;
        }));
        EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK")) << got.left(40).constData();
        EXPECT_GT(server.candidates(), 0) << "served while idle ones are still open";
        EXPECT_TRUE(server.hasClient());
        // Every idle connection ends; the viewer's goes on.
        for (auto &s : silent)
            EXPECT_TRUE(yd::test::waitUntil([&] { return s->state() != QAbstractSocket::ConnectedState; }, 5000));
        EXPECT_EQ(server.candidates(), 0);
        server.onImage(picture(16, 16, qRgb(0, 255, 0)));
        ASSERT_TRUE(yd::test::waitUntil([&] { return viewer.bytesAvailable() > 0; }));
        EXPECT_TRUE(viewer.readAll().startsWith("--NoanNnavzbWjylyv"));
        EXPECT_EQ(viewer.state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(requests.size(), ++viewers) << "only the viewers' requests start the stream";
    }
}

} // namespace
