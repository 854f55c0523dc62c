// The device's own web page (device page mode) against nginx standing in for
// the device's web server, over HTTP and HTTPS with a test CA.
#include "ydwebpage.h"

#include "preview_fixture.h"
#include "test_support.h"
#include "web_test_env.h"

#include "deviceiteminfo.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// Free ports, all different: each is held until all are taken (ports taken
// one after another may repeat, and nginx then refuses a port that is plain
// in one server and TLS in another).
void freePorts(std::initializer_list<quint16 *> ports)
{
    std::vector<std::unique_ptr<QTcpServer>> held;
    for (quint16 *p : ports) {
        held.push_back(std::make_unique<QTcpServer>());
        held.back()->listen(QHostAddress::LocalHost, 0);
        *p = held.back()->serverPort();
    }
}

class DevicePage : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        ASSERT_FALSE(webtest::certDir().isEmpty()) << "test CA not made";
        freePorts({&httpPort, &httpsPort, &badPort, &otherPort, &portOfTheDevicesHost});
        const QString c = webtest::certDir();
        QFile::copy(c + "/htpasswd", dir.file("htpasswd"));
        const QString conf = QString(R"(user root;
daemon off;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1; uwsgi_temp_path %1; scgi_temp_path %1;
  log_format dev '$scheme|$request_uri|$http_cookie|$http_authorization';
  server { listen 127.0.0.1:%2; access_log %1/http.log dev; auth_basic "dev"; auth_basic_user_file %1/htpasswd;
           root %1/site; location / { index index.html; } }
  server { listen 127.0.0.1:%3 ssl; ssl_certificate %4/server.pem; ssl_certificate_key %4/server.key;
           access_log %1/https.log dev; auth_basic "dev"; auth_basic_user_file %1/htpasswd;
           root %1/site; location / { index index.html; expires 1h; }
           location /backup/ { add_header Content-Disposition "attachment; filename=config.bin"; } }
  server { listen 127.0.0.1:%5 ssl; ssl_certificate %4/bad.pem; ssl_certificate_key %4/bad.key;
           access_log %1/bad.log dev; location / { return 200 "bad"; } }
  server { listen 127.0.0.2:%6 ssl; ssl_certificate %4/server.pem; ssl_certificate_key %4/server.key;
           access_log %1/other.log dev; auth_basic "elsewhere"; auth_basic_user_file %1/htpasswd;
           location / { return 200 "elsewhere"; } }
  server { listen 127.0.0.1:%7 ssl; ssl_certificate %4/server.pem; ssl_certificate_key %4/server.key;
           access_log %1/port.log dev; auth_basic "elsewhere"; auth_basic_user_file %1/htpasswd;
           location / { return 200 "elsewhere"; } }
}
)")
                                 .arg(dir.path())
                                 .arg(httpPort)
                                 .arg(httpsPort)
                                 .arg(c)
                                 .arg(badPort)
                                 .arg(otherPort)
                                 .arg(portOfTheDevicesHost);
        dir.write("nginx.conf", conf.toUtf8());
        dir.write("site/index.html", "<html><body>device page</body></html>");
        dir.write("site/backup/config.bin", QByteArray(5000, '\x33'));
        // Pages of a device page that reach for other servers.
        const QString other = QString("https://127.0.0.2:%1/").arg(otherPort);
        const QString port = QString("https://127.0.0.1:%1/").arg(portOfTheDevicesHost);
        const auto page = [&](const QString &name, const QString &body) {
            dir.write("site/" + name, ("<html><body>" + body + "</body></html>").toUtf8());
        };
        page("away.html", "<script>location.href = '" + other + "away';</script>");
        page("form.html", "<form id=f method=post action='" + other + "form'></form>"
                          "<script>document.getElementById('f').submit();</script>");
        page("frame.html", "<iframe src='" + other + "frame'></iframe>");
        page("fetch.html", "<script>fetch('" + other + "fetch', {credentials: 'include'});</script>");
        page("port.html", "<script>location.href = '" + port + "port';</script>");
        page("portfetch.html", "<script>fetch('" + port + "fetch', {credentials: 'include'});</script>");
        page("opened.html", "<script>window.open('" + other + "opened');</script>");
        nginx.start("nginx", {"-p", dir.path(), "-c", dir.file("nginx.conf")});
        ASSERT_TRUE(nginx.waitForStarted(yd::test::kProcessStartGuardMs));
        ASSERT_TRUE(yd::test::waitUntil([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, badPort);
            return s.waitForConnected(200);
        })) << nginx.readAllStandardError().constData();
    }
    void TearDown() override
    {
        page.reset();
        record.reset();
        if (nginx.state() != QProcess::NotRunning) {
            nginx.terminate();
            nginx.waitForFinished(5000);
        }
        LiveSim::TearDown();
    }
    // A device whose HTTP API login reported this web server and session.
    void open(int protocol, quint16 port)
    {
        record = std::make_unique<DeviceIteminfo>(false);
        record->m_id = 9;
        record->m_name = "web";
        record->m_address = "127.0.0.1";
        record->m_realIp = "127.0.0.1";
        record->m_realPort = port;
        record->m_portType = protocol;
        record->m_cookie = "session=s3ss10n";
        record->m_token = "t0k3n";
        record->m_user = "admin";
        record->m_password = "devpass";
        page = std::make_unique<ydWebPage>();
        page->setDevice(record.get());
        page->startPage(0, "ZEZ", "VIE", -1);
        page->resize(900, 600);
        page->show();
        ASSERT_NE(page->devicePage(), nullptr);
        loaded = false;
        QObject::connect(page->devicePage(), &QWebEnginePage::loadFinished, [this](bool ok) {
            loaded = true;
            loadOk = ok;
        });
        ASSERT_TRUE(yd::test::waitUntil([&] { return loaded; }, 30000));
    }
    QString bodyText()
    {
        QString out;
        bool done = false;
        page->devicePage()->toPlainText([&](const QString &t) {
            out = t;
            done = true;
        });
        yd::test::waitUntil([&] { return done; });
        return out;
    }
    QStringList logLines(const QString &name)
    {
        QFile f(dir.file(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QProcess nginx;
    quint16 httpPort = 0, httpsPort = 0, badPort = 0;
    // A server on another host, and one on another port of the device's host.
    quint16 otherPort = 0, portOfTheDevicesHost = 0;
    std::unique_ptr<DeviceIteminfo> record;
    std::unique_ptr<ydWebPage> page;
    bool loaded = false, loadOk = false;
};

TEST_F(DevicePage, SessionCookiesOverHttpAndHttpsAndBasicOnlyOverHttps)
{
    struct Case {
        int protocol;
        const char *log;
        bool answered;
    } cases[] = {{0, "http.log", false}, {1, "https.log", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        open(c.protocol, c.protocol ? httpsPort : httpPort);
        yd::test::waitUntil([&] { return !logLines(c.log).isEmpty(); });
        const QStringList lines = logLines(c.log);
        ASSERT_FALSE(lines.isEmpty());
        const QString first = lines.first();
        EXPECT_TRUE(first.startsWith(c.protocol ? "https|/?zez=1|" : "http|/?zez=1|")) << first.toStdString();
        for (const char *cookie : {"session=s3ss10n", "token=t0k3n", "lg=VIE"})
            EXPECT_TRUE(first.contains(cookie)) << cookie << " in " << first.toStdString();
        bool basic = false;
        for (const QString &l : lines)
            basic |= l.contains("|Basic ");
        EXPECT_EQ(basic, c.answered);
        EXPECT_EQ(page->devicePage()->basicAnswers() > 0, c.answered);
        EXPECT_EQ(bodyText().contains("device page"), c.answered);
        yd::test::waitUntil([] { return false; }, 300);
        page->grab().save(webtest::shotDir() + (c.protocol ? "/web_device_https.png" : "/web_device_http.png"));
        page.reset();
    }
}

// The device's page reaches for other servers (127.0.0.2 is loopback too,
// and another port of the device's own host is another server), each asking
// for Basic over HTTPS with a certificate the engine trusts: none of them
// gets the device's credentials, and the page navigates to none of them.
TEST_F(DevicePage, NoOtherServerGetsTheDevicesCredentialsOrThePage)
{
    struct Case {
        const char *page;
        const char *log;
        bool navigation; // the page, or a frame or window of it, would go there
    } cases[] = {
        {"away.html", "other.log", true},   {"form.html", "other.log", true},     {"frame.html", "other.log", true},
        {"opened.html", "other.log", true}, {"fetch.html", "other.log", false},   {"port.html", "port.log", true},
        {"portfetch.html", "port.log", false},
    };
    open(1, httpsPort);
    ASSERT_TRUE(loadOk);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const int before = logLines(c.log).size();
        bool finished = false;
        const QMetaObject::Connection watch =
            QObject::connect(page->devicePage(), &QWebEnginePage::loadFinished, [&](bool) { finished = true; });
        page->devicePage()->load(QUrl(QString("https://127.0.0.1:%1/%2").arg(httpsPort).arg(c.page)));
        EXPECT_TRUE(yd::test::waitUntil([&] { return finished; }, 15000));
        QObject::disconnect(watch);
        // Time for the page's reach elsewhere, and for a challenge there to
        // be answered (a few milliseconds on the loopback).
        yd::test::waitUntil([] { return false; }, 1500);
        const QStringList elsewhere = logLines(c.log).mid(before);
        for (const QString &l : elsewhere)
            EXPECT_FALSE(l.contains("|Basic ")) << l.toStdString();
        if (c.navigation)
            EXPECT_TRUE(elsewhere.isEmpty()) << elsewhere.join("\n").toStdString();
        EXPECT_TRUE(page->devicePage()->url().toString().startsWith(QString("https://127.0.0.1:%1/").arg(httpsPort)))
            << page->devicePage()->url().toString().toStdString();
    }
    EXPECT_GT(page->devicePage()->basicAnswers(), 0) << "the device itself was answered";
}

TEST_F(DevicePage, BadCertificateShowsTheEnginesError)
{
    open(1, badPort);
    EXPECT_FALSE(loadOk);
    yd::test::waitUntil([&] { return bodyText().contains("ERR_CERT"); });
    EXPECT_TRUE(bodyText().contains("ERR_CERT")) << bodyText().toStdString();
    EXPECT_TRUE(logLines("bad.log").isEmpty()) << "no request went over the refused connection";
    yd::test::waitUntil([] { return false; }, 300);
    page->grab().save(webtest::shotDir() + "/web_device_badcert.png");
}

TEST_F(DevicePage, DownloadGoesIntoTheChosenFile)
{
    yd::test::TempDir target;
    QStringList toasts;
    ydWebPage::hooks().choose = [&](QWidget *, int mode, const QString &, const QString &start) {
        EXPECT_EQ(mode, 3) << "a file to save";
        EXPECT_EQ(QFileInfo(start).fileName().toStdString(), "config.bin") << "the device's name is proposed";
        return target.file("config.bin");
    };
    ydWebPage::hooks().toast = [&](const QString &t, bool ok) { toasts << (ok ? "ok " : "fail ") + t; };
    open(1, httpsPort);
    page->devicePage()->download(QUrl(QString("https://127.0.0.1:%1/backup/config.bin").arg(httpsPort)));
    const QString saved = target.file("config.bin");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !toasts.isEmpty(); }, 20000));
    EXPECT_EQ(toasts.first().toStdString(), ("ok " + saved).toStdString());
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(5000, '\x33'));
    // A cancelled chooser takes nothing.
    toasts.clear();
    ydWebPage::hooks().choose = [](QWidget *, int, const QString &, const QString &) { return QString(); };
    QFile::remove(saved);
    page->devicePage()->download(QUrl(QString("https://127.0.0.1:%1/backup/config.bin").arg(httpsPort)));
    yd::test::waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(QFile::exists(saved));
    ydWebPage::hooks() = ydWebPage::Hooks();
}

TEST_F(DevicePage, ACutDownloadShowsTheEnginesReasonAndAsksForTheFileOnce)
{
    yd::test::TempDir target;
    QStringList toasts;
    int asked = 0;
    ydWebPage::hooks().choose = [&](QWidget *, int, const QString &, const QString &) {
        ++asked;
        return target.file("config.bin");
    };
    ydWebPage::hooks().toast = [&](const QString &t, bool ok) { toasts << (ok ? "ok " : "fail ") + t; };
    // A server that promises 100000 bytes and hangs up after 100, each time
    // it is asked (the engine tries again before it gives up).
    int requests = 0;
    QTcpServer cut;
    ASSERT_TRUE(cut.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&cut, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = cut.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &requests] {
            if (!s->readAll().contains("\r\n\r\n"))
                return;
            ++requests;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Disposition: attachment; filename=config.bin\r\nContent-Length: 100000\r\n\r\n");
            s->write(QByteArray(100, '\x44'));
            s->flush();
            s->disconnectFromHost();
        });
    });
    open(1, httpsPort);
    page->devicePage()->download(QUrl(QString("http://127.0.0.1:%1/config.bin").arg(cut.serverPort())));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !toasts.isEmpty(); }, 20000));
    EXPECT_TRUE(toasts.first().startsWith("fail ")) << toasts.first().toStdString();
    EXPECT_GT(toasts.first().size(), 5) << "the reason is named";
    EXPECT_EQ(toasts.size(), 1) << toasts.join("\n").toStdString();
    // However often the engine tried, the operator chose the file once.
    EXPECT_GT(requests, 1);
    EXPECT_EQ(asked, 1);
    ydWebPage::hooks() = ydWebPage::Hooks();
}

// The device only suggests a name. The operator sees it in a save dialog
// and may change it; a hidden name is refused and an existing file is
// replaced only when the operator confirms.
TEST_F(DevicePage, TheDevicesFileNameIsOnlyAProposal)
{
    yd::test::TempDir target;
    const QByteArray body(3000, '\x66');
    QByteArray offered; // the name the device's answer gives
    QTcpServer device;
    ASSERT_TRUE(device.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&device, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = device.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &offered, &body] {
            if (!s->readAll().contains("\r\n\r\n"))
                return;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Disposition: attachment; filename=\"" + offered + "\"\r\n"
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            s->disconnectFromHost();
        });
    });
    struct Case {
        const char *offered;
        const char *proposed; // the name the save dialog shows
        const char *pick;     // the operator's name in the target folder; "" keeps the proposal
        const char *before;   // the picked file's content before, null when there is none
        bool replace;         // the operator's answer when asked
        bool saved;
    } cases[] = {
        {"config.bin", "config.bin", "renamed.bin", nullptr, false, true},
        {".bashrc", "bashrc", "", nullptr, false, true},
        {"../../.profile", "profile", "", nullptr, false, true},
        {"config.bin", "config.bin", ".profile", nullptr, false, false},
        {"config.bin", "config.bin", "mine.bin", "mine", false, false},
        {"config.bin", "config.bin", "mine.bin", "mine", true, true},
    };
    QStringList toasts;
    ydWebPage::hooks().toast = [&](const QString &t, bool ok) { toasts << (ok ? "ok " : "fail ") + t; };
    open(1, httpsPort);
    QWebEngineDownloadItem::DownloadState afterWindow = QWebEngineDownloadItem::DownloadRequested;
    bool requested = false;
    // Connected after the window's handler: sees what the window did.
    QObject::connect(page->devicePage()->profile(), &QWebEngineProfile::downloadRequested,
                     [&](QWebEngineDownloadItem *d) {
                         requested = true;
                         afterWindow = d->state();
                     });
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(QString("%1 %2").arg(c.offered, c.pick).toStdString());
        offered = c.offered;
        QString proposal, picked;
        int asked = 0;
        ydWebPage::hooks().choose = [&](QWidget *, int mode, const QString &, const QString &start) {
            EXPECT_EQ(mode, 3);
            proposal = start;
            picked = *c.pick ? target.file(c.pick) : start;
            return picked;
        };
        ydWebPage::hooks().confirm = [&](QWidget *, const QString &question) {
            ++asked;
            EXPECT_TRUE(question.contains(picked)) << question.toStdString();
            return c.replace;
        };
        if (c.before)
            target.write(c.pick, c.before);
        toasts.clear();
        requested = false;
        page->devicePage()->download(QUrl(QString("http://127.0.0.1:%1/file").arg(device.serverPort())));
        ASSERT_TRUE(yd::test::waitUntil([&] { return requested; }, 20000));
        const QFileInfo proposed(proposal);
        EXPECT_EQ(proposed.fileName().toStdString(), c.proposed);
        if (i > 0) {
            // Inside the folder of the last download, whatever the device named.
            EXPECT_EQ(proposed.absolutePath(), QFileInfo(target.path()).absoluteFilePath()) << proposal.toStdString();
        }
        EXPECT_EQ(asked, c.before ? 1 : 0);
        EXPECT_EQ(afterWindow == QWebEngineDownloadItem::DownloadInProgress, c.saved) << int(afterWindow);
        const auto content = [&] {
            QFile f(picked);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
        };
        if (c.saved) {
            EXPECT_TRUE(yd::test::waitUntil([&] { return !toasts.isEmpty(); }, 20000));
            EXPECT_EQ(toasts.value(0).toStdString(), ("ok " + picked).toStdString());
            EXPECT_TRUE(content() == body) << content().left(40).constData();
        } else if (c.before) {
            EXPECT_TRUE(toasts.isEmpty());
            EXPECT_EQ(content().toStdString(), c.before) << "the operator's file is kept";
        } else {
            EXPECT_EQ(toasts.size(), 1);
            EXPECT_TRUE(toasts.value(0).startsWith("fail ")) << "the refused name is named";
            EXPECT_FALSE(QFile::exists(picked));
        }
        // Nothing hidden appears in the folder.
        EXPECT_TRUE(QDir(target.path()).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
    ydWebPage::hooks() = ydWebPage::Hooks();
}

// A window closed while a download runs ends the download with it: no
// item and no connection to the device outlive the window.
TEST_F(DevicePage, AWindowClosedDuringADownloadEndsIt)
{
    yd::test::TempDir target;
    ydWebPage::hooks().choose = [&](QWidget *, int, const QString &, const QString &) {
        return target.file("big.bin");
    };
    // A server that sends the start of a large file and then waits.
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> clients;
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = slow.nextPendingConnection();
        clients << s;
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            if (!s->readAll().contains("\r\n\r\n"))
                return;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Disposition: attachment; filename=big.bin\r\nContent-Length: 10000000\r\n\r\n");
            s->write(QByteArray(5000, '\x55'));
        });
    });
    open(1, httpsPort);
    QPointer<QWebEngineDownloadItem> item;
    QObject::connect(page->devicePage()->profile(), &QWebEngineProfile::downloadRequested,
                     [&](QWebEngineDownloadItem *d) { item = d; });
    page->devicePage()->download(QUrl(QString("http://127.0.0.1:%1/big.bin").arg(slow.serverPort())));
    ASSERT_TRUE(yd::test::waitUntil([&] { return item && item->receivedBytes() > 0; }, 20000));
    EXPECT_EQ(item->state(), QWebEngineDownloadItem::DownloadInProgress);
    page.reset();
    EXPECT_TRUE(item.isNull());
    // The engine drops the connection it no longer needs.
    EXPECT_TRUE(yd::test::waitUntil([&] {
        for (QTcpSocket *s : qAsConst(clients))
            if (s->state() == QAbstractSocket::ConnectedState)
                return false;
        return true;
    }, 10000));
    ydWebPage::hooks() = ydWebPage::Hooks();
}

TEST_F(DevicePage, ASecondStartLoadsTheDevicePageAgain)
{
    open(1, httpsPort);
    ASSERT_TRUE(loadOk);
    EXPECT_FALSE(page->started());
    page->startPage(0, "ZEZ", "ENU", -1);
    ASSERT_NE(page->devicePage(), nullptr);
    EXPECT_EQ(page->view()->page(), page->devicePage());
    loaded = false;
    QObject::connect(page->devicePage(), &QWebEnginePage::loadFinished, [this](bool ok) {
        loaded = true;
        loadOk = ok;
    });
    ASSERT_TRUE(yd::test::waitUntil([&] { return loaded; }, 30000));
    EXPECT_TRUE(loadOk);
    EXPECT_TRUE(bodyText().contains("device page"));
    // The second load reaches the device with the new language, though the
    // device let its page be cached for an hour.
    const auto again = [&] {
        for (const QString &l : logLines("https.log"))
            if (l.startsWith("https|/?zez=1|") && l.contains("lg=ENU"))
                return true;
        return false;
    };
    EXPECT_TRUE(yd::test::waitUntil(again)) << logLines("https.log").join("\n").toStdString();
}

// Nothing of a window's session outlives it, in either mode: its pages run
// in a profile that goes with the window, and no clearing is left running
// on a profile the rest of the program shares (at exit it was still running
// as the engine freed that profile).
TEST_F(DevicePage, TheWindowsProfileGoesWithTheWindowInEitherMode)
{
    ASSERT_TRUE(startDevice(1));
    for (const bool embedded : {true, false}) {
        SCOPED_TRACE(embedded ? "embedded UI" : "device page");
        if (embedded) {
            page = std::make_unique<ydWebPage>();
            page->setDevice(device.get());
            page->startPage(0, "ZEZ", "ENU", -1);
            ASSERT_NE(page->bridge(), nullptr);
            bool done = false;
            QObject::connect(page->bridge(), &QWebEnginePage::loadFinished, [&](bool) { done = true; });
            ASSERT_TRUE(yd::test::waitUntil([&] { return done; }, 30000));
        } else {
            open(1, httpsPort);
            ASSERT_TRUE(loadOk);
        }
        const QPointer<QWebEngineProfile> profile = page->view()->page()->profile();
        EXPECT_TRUE(profile->isOffTheRecord());
        page.reset();
        EXPECT_TRUE(profile.isNull()) << "the profile outlived its window";
    }
}

// The navigation rule of device pages, asked as the engine asks it.
struct LinkProbe : YdWebEnginePageNoSslErr {
    using YdWebEnginePageNoSslErr::YdWebEnginePageNoSslErr;
    using YdWebEnginePageNoSslErr::acceptNavigationRequest;
};

TEST(DevicePageLinks, AHoveredLinkClickedOpensInTheBrowserAndThePageStaysOnTheDevice)
{
    QList<QUrl> opened;
    ydWebPage::hooks().openBrowser = [&](const QUrl &u) { opened << u; };
    const QUrl help("https://device.example/help"), other("https://device.example/other");
    const QUrl away("https://elsewhere.example/x"), otherPort("https://device.example:8443/x"),
        plain("http://device.example/x"), blank("about:blank");
    using N = QWebEnginePage::NavigationType;
    struct Case {
        const char *pageName;
        QUrl hovered, url;
        N type;
        bool accepted, opens;
    } cases[] = {
        {"", help, help, N::NavigationTypeLinkClicked, false, true},
        {"", help, other, N::NavigationTypeLinkClicked, true, false},
        {"", help, help, N::NavigationTypeTyped, true, false},
        {"", help, help, N::NavigationTypeFormSubmitted, true, false},
        {"NewSubWebPage", QUrl(), other, N::NavigationTypeLinkClicked, false, true},
        {"NewSubWebPage", QUrl(), other, N::NavigationTypeReload, true, false},
        // Elsewhere: the operator's click opens in the browser, anything else is refused.
        {"", away, away, N::NavigationTypeLinkClicked, false, true},
        {"", help, away, N::NavigationTypeLinkClicked, false, false},
        {"", help, away, N::NavigationTypeOther, false, false},
        {"", help, away, N::NavigationTypeRedirect, false, false},
        {"", help, away, N::NavigationTypeFormSubmitted, false, false},
        {"", help, away, N::NavigationTypeTyped, false, false},
        {"", help, otherPort, N::NavigationTypeOther, false, false},
        {"", help, plain, N::NavigationTypeOther, false, false},
        {"", help, blank, N::NavigationTypeOther, true, false},
        {"NewSubWebPage", QUrl(), away, N::NavigationTypeOther, false, false},
        {"NewSubWebPage", QUrl(), away, N::NavigationTypeLinkClicked, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.pageName, c.url.toString()).arg(int(c.type)).toStdString());
        opened.clear();
        QPointer<QWebEngineView> view = new QWebEngineView;
        auto *probe = new LinkProbe(view.data());
        probe->setObjectName(c.pageName);
        probe->setDeviceOrigin(QUrl("https://device.example/?zez=1"));
        emit probe->linkHovered(c.hovered.toString());
        EXPECT_EQ(probe->acceptNavigationRequest(c.url, c.type, true), c.accepted);
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{c.url} : QList<QUrl>());
        // A new window's page goes with its view once it handed the link on
        // or was refused.
        const bool goes = QLatin1String(c.pageName) == QLatin1String("NewSubWebPage") && !c.accepted;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view.isNull(), goes);
        delete view.data();
    }
    ydWebPage::hooks() = ydWebPage::Hooks();
}

// An authentication request is answered only over HTTPS and only for the
// device page's own host and port.
TEST(DevicePageLinks, OnlyTheDevicesOwnOriginGetsItsCredentials)
{
    struct Case {
        const char *url;
        bool answered;
    } cases[] = {
        {"https://10.0.0.9:8443/cgi", true},
        {"https://10.0.0.9:8443/", true},
        {"https://10.0.0.10:8443/cgi", false},
        {"https://10.0.0.9:443/cgi", false},
        {"https://10.0.0.9/cgi", false},
        {"http://10.0.0.9:8443/cgi", false},
    };
    QWebEngineView view;
    auto *page = new YdWebEnginePageNoSslErr(&view);
    page->setDeviceOrigin(QUrl("https://10.0.0.9:8443/?zez=1"));
    page->setCredentials("admin", "devpass");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        QAuthenticator auth;
        const int answers = page->basicAnswers();
        emit page->authenticationRequired(QUrl(c.url), &auth);
        EXPECT_EQ(auth.user() == "admin" && auth.password() == "devpass", c.answered);
        EXPECT_EQ(page->basicAnswers() - answers, c.answered ? 1 : 0);
        if (!c.answered)
            EXPECT_TRUE(auth.password().isEmpty());
    }
}

TEST_F(DevicePage, NoSessionCookieTextLoadsNothing)
{
    record = std::make_unique<DeviceIteminfo>(false);
    record->m_portType = 0;
    record->m_realIp = "127.0.0.1";
    record->m_realPort = httpPort;
    record->m_cookie = "nocookie";
    page = std::make_unique<ydWebPage>();
    page->setDevice(record.get());
    page->startPage(0, "ZEZ", "ENU", -1);
    EXPECT_EQ(page->devicePage(), nullptr);
    EXPECT_FALSE(page->started());
    // A cookie of the same name, domain and path is kept once.
    QNetworkCookie a("sid", "1"), b("sid", "2"), other("sid", "3");
    a.setDomain("10.0.0.1");
    b.setDomain("10.0.0.1");
    other.setDomain("10.0.0.2");
    for (const QNetworkCookie &c : {a, b, other})
        page->handleCookieAdded(c);
    ASSERT_EQ(page->cookies().size(), 2);
    EXPECT_EQ(page->cookies().first().value(), "1");
}

} // namespace
