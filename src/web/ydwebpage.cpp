#include "ydwebpage.h"

#include "json_document.h"
#include "ydwebserver.h"
#include "ydwebview.h"
#include "webengine_start.h"
#include "webwritefile.h"

#include "device_login_mode.h"
#include "devevents.h"
#include "deviceapienv.h"
#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "skin_paths.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevwrap.h"

#include <QAuthenticator>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadItem>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>

#include <vector>

// Outside any namespace: Q_INIT_RESOURCE declares the resource's init function.
static void initWebResources() { Q_INIT_RESOURCE(www); }

namespace {
constexpr int kLoginTimeoutMs = 120000;
constexpr int kLoginFailedText = 898;
constexpr int kTitleText = 564;
constexpr int kAddressText = 565;
constexpr int kEngineMissingText = 3467;
constexpr int kPageProcessEndedText = 3468;
constexpr int kLoginReplyBuffer = 0x200000;
// The busy indicator of a firmware check waits at most this long for its answer.
constexpr int kUpgradeCheckWaitS = 35;
// The device backup page: its query writes the backup into the folder its
// data names.
constexpr int kBackupPage = 161121;

// The keys of a parameter page's set data that name local files the page
// reads and sends to the device: the backup import, the certificate
// installation and the HTTPS certificate and key.
QStringList fileKeysOfSet(int page)
{
    switch (page) {
    case kBackupPage:
    case 823:
        return {QStringLiteral("filePath")};
    case 827:
        return {QStringLiteral("CerFile"), QStringLiteral("KeyFile")};
    default:
        return {};
    }
}

QString &lastDownloadDir()
{
    static QString dir;
    return dir;
}

// UI texts of the download's file checks.
constexpr int kNameNotValidText = 111;
constexpr int kNameExistsText = 1183;
// Proposed when the device's name leaves nothing usable.
const char kDefaultDownloadName[] = "download.bin";

// What the save dialog proposes for the device's suggested name: only its
// last part (no folder of the device's choosing), never hidden, no control
// characters.
QString proposedDownloadName(const QString &suggested)
{
    QString name = suggested.mid(qMax(suggested.lastIndexOf('/'), suggested.lastIndexOf('\\')) + 1);
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    while (!name.isEmpty() && (name.front() == '.' || name.front().isSpace()))
        name.remove(0, 1);
    return name.trimmed().isEmpty() ? QString::fromLatin1(kDefaultDownloadName) : name.trimmed();
}
} // namespace

// ---- views and pages ----

QWebEngineView *YdWebEngineView::createWindow(QWebEnginePage::WebWindowType type)
{
    if (type != QWebEnginePage::WebBrowserTab)
        return nullptr;
    auto *view = new YdWebEngineView(parentWidget());
    view->setObjectName(QStringLiteral("NewSubWebView"));
    QWebEngineProfile *profile = this->page() ? this->page()->profile() : QWebEngineProfile::defaultProfile();
    auto *page = new YdWebEnginePageNoSslErr(profile, view);
    page->setObjectName(QStringLiteral("NewSubWebPage"));
    // A window the device's page opens is held to the same origin.
    if (auto *opener = qobject_cast<YdWebEnginePageNoSslErr *>(this->page()))
        page->setDeviceOrigin(opener->deviceOrigin());
    view->setPage(page);
    return view;
}

YdWebEnginePageNoSslErr::YdWebEnginePageNoSslErr(QObject *parent) : QWebEnginePage(parent) { init(); }

YdWebEnginePageNoSslErr::YdWebEnginePageNoSslErr(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    init();
}

void YdWebEnginePageNoSslErr::init()
{
    connect(this, &QWebEnginePage::linkHovered, this, [this](const QString &url) { m_hovered = url; });
    connect(this, &QWebEnginePage::authenticationRequired, this, [this](const QUrl &url, QAuthenticator *auth) {
        // Credentials travel only to a verified HTTPS peer, and only to the
        // device's own host and port: an HTTP page, or any other server the
        // page reaches (a frame, a fetch, a redirect), gets no answer.
        if (url.scheme() != QLatin1String("https") || !isDeviceOrigin(url) || m_user.isEmpty()) {
            ++m_refusals;
            *auth = QAuthenticator();
            return;
        }
        ++m_answers;
        auth->setUser(m_user);
        auth->setPassword(m_password);
    });
}

void YdWebEnginePageNoSslErr::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

bool YdWebEnginePageNoSslErr::certificateError(const QWebEngineCertificateError &error)
{
    qDebug() << "web certificate refused:" << error.url().host() << error.errorDescription();
    return false;
}

bool YdWebEnginePageNoSslErr::isDeviceOrigin(const QUrl &url) const
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return m_origin.isValid() && !m_origin.host().isEmpty() && url.scheme() == m_origin.scheme() &&
           url.host().compare(m_origin.host(), Qt::CaseInsensitive) == 0 && port(url) == port(m_origin);
}

bool YdWebEnginePageNoSslErr::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    const bool subWindow = objectName() == QLatin1String("NewSubWebPage");
    // A window of the page's that ends up showing nothing goes.
    const auto closeSubWindow = [&] {
        if (auto *v = qobject_cast<QWidget *>(parent()))
            v->deleteLater();
    };
    // The page stays on the device's origin, frames included: a script, a
    // form or a redirect that leads elsewhere is refused (an empty frame
    // holds nothing of the device's). A link the operator clicked opens in
    // the desktop's browser, as below.
    const bool own = isDeviceOrigin(url) || url.toString() == QLatin1String("about:blank");
    if (type != NavigationTypeLinkClicked) {
        if (own)
            return true;
        qDebug() << "web navigation outside the device refused:" << url.scheme() << url.host();
        if (subWindow)
            closeSubWindow();
        return false;
    }
    const auto open = [&] {
        if (webui::browsableUrl(url.toString())) {
            if (ydWebPage::hooks().openBrowser)
                ydWebPage::hooks().openBrowser(url);
            else
                QDesktopServices::openUrl(url);
        }
    };
    if (subWindow) {
        open();
        closeSubWindow();
        return false;
    }
    if (url.toString() == m_hovered) {
        open();
        return false;
    }
    // A click the operator did not make (a script's) on a link elsewhere.
    return own;
}

int YdWebClientDef::getClientType(const QString &brand) { return webui::clientTypeOfBrand(brand); }

// ---- the window ----


ydWebPage::Hooks &ydWebPage::hooks()
{
    static Hooks h;
    return h;
}

ydWebPage::ydWebPage(QWidget *parent) : QWidget(parent)
{
    initWebResources();
    setObjectName(QStringLiteral("ydWebPage"));
    setWindowTitle(tr("Form"));
    // The engine's switches (no GPU, no sandbox as root) are set once at the
    // program's start, before the engine can start.
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_view = new YdWebEngineView(this);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_view, 0, 0);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("webEngineNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setMargin(40);
    m_notice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_notice->hide();
    grid->addWidget(m_notice, 0, 0);
    int w = 1024;
    if (DeviceLoginMode == 0) {
        if (QScreen *s = screen()) {
            const int avail = s->availableGeometry().width();
            if (avail - 1024 > 300)
                w = avail - 300;
        }
    }
    resize(w - 60, 768);
    m_placeholder = QImage(imagePath(QStringLiteral("file/black")));
    if (m_placeholder.isNull()) {
        m_placeholder = QImage(352, 288, QImage::Format_RGB32);
        m_placeholder.fill(Qt::black);
    }
}

ydWebPage::~ydWebPage()
{
    // Its callback holds the window's sink, which goes with the window: the
    // exchange ends here in either mode.
    stopAsyncJson();
    if (m_writeFile)
        m_writeFile->stopWorker();
    ydDevWrap::instance()->removeReceiver(this);
    releaseSessions();
    // Every page of the window runs in the window's own in-memory profile,
    // so its cookies, HTTP cache and visited links go with that profile, at
    // once. Nothing is asked to clear itself here: the engine does such
    // clearing later on its own threads, and at program exit it would still
    // be running when the engine's exit routine frees the profile (a
    // corrupted heap, or an exit that never ends). Nor is the view asked for
    // its page, which would make one on the shared default profile.
    m_cookieStore = nullptr;
    // The pages go before the view and the channel they use, and before
    // their profile; so do the views the device page opened for new tabs.
    if (m_view)
        m_view->setPage(nullptr);
    delete m_bridge;
    m_bridge = nullptr;
    delete m_devicePage;
    m_devicePage = nullptr;
    qDeleteAll(findChildren<YdWebEngineView *>(QStringLiteral("NewSubWebView"), Qt::FindDirectChildrenOnly));
    if (m_profile) {
        // Its downloads too: one the engine is still resuming on its own
        // would otherwise be cancelled once more as the profile deletes it,
        // after the profile's engine side had gone.
        const auto downloads = m_profile->findChildren<QWebEngineDownloadItem *>();
        for (QWebEngineDownloadItem *d : downloads) {
            d->disconnect(this);
            delete d;
        }
    }
    delete m_profile;
    m_profile = nullptr;
    delete m_sink;
}

void ydWebPage::setDevice(DeviceIteminfo *dev)
{
    if (!dev || dev == m_device)
        return;
    if (m_device)
        m_device->disconnect(this);
    m_device = dev;
    connect(dev, &DeviceIteminfo::webConnectstatus, this, &ydWebPage::connectStatus, Qt::UniqueConnection);
    connect(dev, &DeviceIteminfo::AlarmRptSgl, this, &ydWebPage::AlarmRpt, Qt::UniqueConnection);
    connect(dev, &DeviceIteminfo::faceLinkStatus, this, &ydWebPage::faceLinkStatusRsp, Qt::UniqueConnection);
    connect(dev, &DeviceIteminfo::faceWebParam, this, &ydWebPage::faceWebParamRsp, Qt::UniqueConnection);
    connect(dev, &DeviceIteminfo::DevLogout, this, &ydWebPage::recvCloseAllStream, Qt::UniqueConnection);
    QString title = languageText(kTitleText) + ' ' + dev->m_name;
    if (!dev->isP2pLogin())
        title += "  " + languageText(kAddressText) + ' ' + dev->m_address;
    setWindowTitle(title);
}

void ydWebPage::startPage(int sdkFamily, const QString &brand, const QString &language, int clientType)
{
    if (m_started || !m_device)
        return;
    if (!engineCanStart())
        return;
    const int protocol = m_device->m_portType;
    if (protocol != 2) {
        startDevicePage(protocol, language);
        return;
    }
    if (!m_bridge) {
        m_bridge = new ydWebView(ownProfile(), this);
        watchRenderProcess(m_bridge);
        m_view->setPage(m_bridge);
        m_channel = new QWebChannel(this);
        m_channel->registerObject(QStringLiteral("ydWebConext"), m_bridge->context());
        m_bridge->setWebChannel(m_channel);
        m_writeFile = new webWriteFile(this);
        connect(m_writeFile, &webWriteFile::sendResultSig, this, &ydWebPage::writeFileSlot);
        m_server = new ydWebServer(this);
        connect(m_server, &ydWebServer::startStream, this, &ydWebPage::startStream);
        m_loginTimer = new QTimer(this);
        m_loginTimer->setInterval(kLoginTimeoutMs);
        connect(m_loginTimer, &QTimer::timeout, this, &ydWebPage::loginTimeout);
        connect(m_bridge, &ydWebView::recvMsg, this, &ydWebPage::recvFromWeb);
        connect(m_bridge, &ydWebView::pageLoadStart, this, &ydWebPage::pageLoadStart);
        connect(m_bridge, &ydWebView::pageLoadFinished, this, &ydWebPage::pageLoadFinished);
        connect(m_bridge, &ydWebView::sendLoginRsp, this, &ydWebPage::LoginRspToWeb);
        connect(m_bridge, &ydWebView::closeVideo, this, &ydWebPage::stopStream);
        connect(m_bridge, &ydWebView::remoteTestSig, this, &ydWebPage::remoteTest);
        connect(m_bridge, &ydWebView::openNewUrl, this, &ydWebPage::reqOpenNewUrl);
        connect(m_bridge, &ydWebView::faceWebSig, this, &ydWebPage::faceWebReq);
        connect(m_bridge, &ydWebView::upgradeWebReq, this, &ydWebPage::upgradeWebRsp);
        connect(this, &ydWebPage::sendSyncJson, this, &ydWebPage::sendSyncJsonRsp, Qt::QueuedConnection);
    }
    m_sdkFamily = sdkFamily;
    m_language = webui::uiLanguage(language);
    m_clientType = clientType == -1 ? YdWebClientDef::getClientType(brand) : clientType;
    m_started = true;
    int uiType = m_device->paramWrap() ? m_device->paramWrap()->uiType : 0;
    if (uiType < 4)
        uiType = 40;
    m_bridge->load(QUrl(QStringLiteral("qrc:/www/res/login.html?UiType=%1").arg(uiType)));
    if (!m_loginTimer->isActive())
        m_loginTimer->start();
    if (hooks().showBusy)
        hooks().showBusy(this, 120);
}

bool ydWebPage::engineCanStart()
{
    const QString problem = webengine::startProblem();
    if (problem.isEmpty()) {
        // A notice of an earlier start gives way to the pages.
        m_notice->hide();
        m_view->show();
        return true;
    }
    qWarning().noquote() << "web engine cannot start:" << problem;
    showNotice(languageText(kEngineMissingText).arg(problem));
    return false;
}

// A page whose process ends (crashed, killed, out of memory) leaves a blank
// view: the window says what happened instead, and ends what waited on the
// page. The program goes on; the window can be closed and opened again.
void ydWebPage::watchRenderProcess(QWebEnginePage *page)
{
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                const char *how = status == QWebEnginePage::CrashedTerminationStatus  ? "crashed"
                                  : status == QWebEnginePage::KilledTerminationStatus ? "killed"
                                                                                       : "ended abnormally";
                const QString reason = QStringLiteral("%1, exit code %2").arg(QLatin1String(how)).arg(exitCode);
                qWarning().noquote() << "web page process ended:" << reason;
                if (m_loginTimer)
                    m_loginTimer->stop();
                stopStream();
                if (hooks().hideBusy)
                    hooks().hideBusy();
                showNotice(languageText(kPageProcessEndedText).arg(reason));
            });
}

void ydWebPage::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_view->hide();
    m_notice->show();
}

// A profile of the window's own, kept in memory: the device's session
// cookies, the pages' cache and their visited links go with the window, are
// never written to disk and no other window sees them.
QWebEngineProfile *ydWebPage::ownProfile()
{
    if (!m_profile)
        m_profile = new QWebEngineProfile(this);
    return m_profile;
}

void ydWebPage::startDevicePage(int protocol, const QString &language)
{
    const QString scheme = protocol == 1 ? QStringLiteral("https") : QStringLiteral("http");
    const QString host = m_device->m_realIp.isEmpty() ? m_device->m_address : m_device->m_realIp;
    const QUrl url(QStringLiteral("%1://%2:%3/?zez=1").arg(scheme, host).arg(m_device->m_realPort));
    qDebug() << "web device page:" << url.toString();
    const QStringList parts = m_device->m_cookie.split('=');
    if (parts.size() < 2)
        return;
    delete m_devicePage;
    m_devicePage = new YdWebEnginePageNoSslErr(ownProfile(), this);
    m_devicePage->setDeviceOrigin(url);
    m_devicePage->setCredentials(m_device->m_user, m_device->m_password);
    watchRenderProcess(m_devicePage);
    QWebEngineProfile *profile = m_devicePage->profile();
    connect(profile, &QWebEngineProfile::downloadRequested, this, &ydWebPage::onDownload, Qt::UniqueConnection);
    m_view->setPage(m_devicePage);
    m_cookieStore = profile->cookieStore();
    m_cookieStore->deleteAllCookies();
    m_cookieStore->deleteSessionCookies();
    connect(m_cookieStore, &QWebEngineCookieStore::cookieAdded, this, &ydWebPage::handleCookieAdded,
            Qt::UniqueConnection);
    const auto set = [&](const QString &name, const QString &value) {
        QNetworkCookie c(name.toUtf8(), value.toUtf8());
        c.setDomain(host);
        c.setPath(QStringLiteral("/"));
        c.setExpirationDate(QDateTime::currentDateTime().addDays(1));
        c.setSecure(scheme == QLatin1String("https"));
        c.setHttpOnly(false);
        m_cookieStore->setCookie(c);
    };
    set(QStringLiteral("session"), parts.at(1).section(';', 0, 0));
    set(QStringLiteral("token"), m_device->m_token);
    set(QStringLiteral("lg"), language);
    // A repeated start loads the page from the device again, with the
    // cookies just set (a new language), not from the profile's cache.
    QWebEngineHttpRequest request(url);
    request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=0"));
    m_devicePage->load(request);
}

void ydWebPage::handleCookieAdded(const QNetworkCookie &cookie)
{
    for (const QNetworkCookie &c : qAsConst(m_cookies))
        if (c.hasSameIdentifier(cookie))
            return;
    m_cookies << cookie;
    qDebug() << "web cookie:" << cookie.name();
}

void ydWebPage::onDownload(QWebEngineDownloadItem *item)
{
    if (!item || item->page() != m_devicePage)
        return;
    // The engine resumes a download the network cut, a few times, before it
    // reports it interrupted; each time it asks again under the same id. A
    // resumed download goes on into the file chosen the first time, without
    // asking the operator again.
    QString path = m_downloads.value(item->id());
    if (path.isEmpty()) {
        path = chooseDownloadFile(item->suggestedFileName());
        if (path.isEmpty())
            return;
        m_downloads.insert(item->id(), path);
    }
    connect(item, &QWebEngineDownloadItem::stateChanged, this, [item](QWebEngineDownloadItem::DownloadState s) {
        const QString path = item->downloadDirectory() + '/' + item->downloadFileName();
        if (s == QWebEngineDownloadItem::DownloadCompleted && hooks().toast)
            hooks().toast(path, true);
        if (s == QWebEngineDownloadItem::DownloadInterrupted) {
            if (hooks().toast)
                hooks().toast(item->interruptReasonString(), false);
            item->cancel();
        }
    });
    const QFileInfo target(path);
    item->setDownloadDirectory(target.path());
    item->setDownloadFileName(target.fileName());
    item->accept();
}

// The device only suggests a name: the operator sees it in a save dialog
// inside the last download folder and may change it. A hidden name is
// refused, and an existing file is replaced only when the operator says so.
QString ydWebPage::chooseDownloadFile(const QString &suggested)
{
    const QString folder = lastDownloadDir().isEmpty() ? QDir::homePath() : lastDownloadDir();
    const QString start = QDir(folder).filePath(proposedDownloadName(suggested));
    const QString filter = QStringLiteral("*.bin");
    const QString picked = hooks().choose
                               ? hooks().choose(this, 3, filter, start)
                               : QFileDialog::getSaveFileName(this, QString(), start, filter, nullptr,
                                                              QFileDialog::DontConfirmOverwrite);
    if (picked.isEmpty())
        return QString();
    const QFileInfo target(picked);
    const QString name = target.fileName();
    if (name.isEmpty() || name.startsWith('.') || target.isDir()) {
        qDebug() << "download name refused:" << picked;
        if (hooks().toast)
            hooks().toast(languageText(kNameNotValidText) + QLatin1Char(' ') + name, false);
        return QString();
    }
    // A link counts as existing, even one that points nowhere.
    if (target.exists() || target.isSymLink()) {
        const QString question = languageText(kNameExistsText) + QLatin1Char('\n') + target.absoluteFilePath();
        const bool replace = hooks().confirm
                                 ? hooks().confirm(this, question)
                                 : QMessageBox::question(this, QString(), question, QMessageBox::Yes | QMessageBox::No,
                                                         QMessageBox::No) == QMessageBox::Yes;
        if (!replace)
            return QString();
    }
    lastDownloadDir() = target.absolutePath();
    return target.absoluteFilePath();
}

void ydWebPage::loginTimeout()
{
    m_started = false;
    m_loginTimer->stop();
    if (hooks().hideBusy)
        hooks().hideBusy();
    if (hooks().toast)
        hooks().toast(languageText(kLoginFailedText), false);
}

void ydWebPage::pageLoadStart() { qDebug() << "web page load start"; }

void ydWebPage::recvCloseAllStream(qulonglong id, int channel)
{
    if (!m_device || qint64(id) != m_device->m_id || channel != -1)
        return;
    // The device object goes after this signal: nothing may keep using it,
    // and what waited for its answers ends now.
    if (m_writeFile)
        m_writeFile->dropDevice(m_device->connection());
    releaseSessions();
}

void ydWebPage::releaseSessions()
{
    ydDev *dev = m_device ? m_device->connection() : nullptr;
    if (m_stream) {
        if (dev)
            dev->closePreview(m_stream);
        m_stream = nullptr;
    }
    if (m_server)
        m_server->stopResponse();
    if (m_pictureTimer)
        m_pictureTimer->stop();
    if (m_test) {
        if (dev)
            dev->freeRemoteTest(m_test);
        else
            ydDev::dropRemoteTest(m_test);
        m_test = nullptr;
    }
    if (m_upgrade) {
        if (dev)
            dev->freeUpgrade(m_upgrade);
        m_upgrade = nullptr;
    }
    endAsyncJson(dev);
    m_streamChannel = -1;
}

void ydWebPage::reqOpenNewUrl(QString url)
{
    // Only web addresses leave for the browser: the page cannot start
    // programs or open local files this way.
    const QString text = QString::fromLatin1(url.toLatin1());
    if (!webui::browsableUrl(text))
        return;
    if (hooks().openBrowser)
        hooks().openBrowser(QUrl(text));
    else
        QDesktopServices::openUrl(QUrl(text));
}

void ydWebPage::upgradeWebRsp()
{
    // The page's check is the operator's: its answer opens the upgrade
    // prompt (or tells the failure), as a check from the device list does.
    if (m_device && m_device->startOperatorUpgradeCheck())
        DeviceApiEnv::instance()->showWaiting(kUpgradeCheckWaitS);
}

void ydWebPage::closeEvent(QCloseEvent *e)
{
    // What the closed page asked of the device is of no use any more.
    stopAsyncJson();
    emit webPageClose(m_device);
    e->accept();
}

Dialog_Base *frameWebWindow(ydWebPage *page, QWidget *over)
{
    auto *frame = new Dialog_Base(page, page->windowTitle(), over);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // Shown, it opens centred over `over` on its screen, as every frame does.
    // A device named after the frame was made still titles it.
    QObject::connect(page, &QWidget::windowTitleChanged, frame, [frame](const QString &title) {
        frame->setTitle(title);
        frame->setWindowTitle(title);
    });
    // The close button (or the window system's close) closes the page first,
    // which tells the program the window is done.
    QObject::connect(frame, &Dialog_Base::sendCloseReq, page, &QWidget::close);
    return frame;
}

void ydWebPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    SendChangeSize(width(), height());
}

void ydWebPage::SendChangeSize(int width, int height)
{
    sendToWeb(0, 57, QJsonObject{{"width", width}, {"height", height}, {"Code", 0}});
}

void ydWebPage::setStreamStopped(bool stop)
{
    if (stop)
        stopStream();
    else if (m_streamChannel >= 0)
        startStream(m_streamChannel, m_streamType);
}

// ---- the bridge's messages ----

void ydWebPage::sendToWeb(int subType, int mainType, const QJsonValue &value, int page)
{
    if (!m_bridge)
        return;
    QJsonObject msg{{"MainType", mainType}, {"SubType", subType}};
    switch (mainType) {
    case 0:
        // The page gets the login reply without any secret of the device.
        if (subType == 101)
            msg["Data"] = QJsonObject{{"LoginRsp", value}};
        break;
    case 3: case 6: case 7: case 54: case 55: case 56: case 57:
        msg["Data"] = value;
        break;
    case 5:
        msg["Data"] = QJsonObject{{"ParamData", value}, {"Page", page}};
        break;
    case 17: case 18: case 19:
        msg["Data"] = value;
        break;
    default:
        return;
    }
    qDebug() << "sendmsgtoweb m:" << mainType << "s:" << subType << "page:" << page;
    m_bridge->sendData(msg);
}

void ydWebPage::sendParamError(int sub, int page) { sendToWeb(sub, 5, QStringLiteral("err"), page); }

void ydWebPage::pageLoadFinished(bool)
{
    if (!m_bridge)
        return;
    QJsonObject d{{"defaultLg", m_language}, {"ip", "127.0.0.1"}, {"port", m_server ? m_server->port() : 0},
                  {"token", m_server ? m_server->token() : QString()}, {"version", m_clientType},
                  {"logo", m_clientType}, {"qtversion", "5.15"}};
    // A tab of the main window lays out over the window's size; a window of
    // its own (alone or in its dialog frame) over its own.
    QWidget *main = parentWidget() && !qobject_cast<QDialog *>(window()) ? window() : nullptr;
    d["width"] = main ? main->width() - 2 : 0;
    d["height"] = main ? main->height() - 88 : 0;
    if (m_device) {
        // The device's password stays in the program.
        d["user"] = m_device->m_user;
        d["logintype"] = m_device->isP2pLogin();
        if (m_device->paramWrap())
            d["UiType"] = m_device->paramWrap()->uiType;
    }
    m_bridge->sendJson(QJsonObject{
        {"msgID", 0}, {"data", QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Indented))}});
    if (m_device && !m_device->m_faceLinkStatus.isEmpty())
        faceLinkStatusRsp(m_device->m_faceLinkStatus);
}

void ydWebPage::recvFromWeb(const QString &msg)
{
    webui::PageRequest request;
    if (!webui::readPageRequest(msg, &request))
        return;
    QJsonObject req = request.req;
    const int page = request.page;
    const int opt = request.opt;
    if (!m_device || !m_device->isOnline() || !m_device->connection()) {
        // The device cannot be asked: the page hears so at once, instead of
        // waiting on its "saving" for a reply that never comes.
        if (opt == 0)
            sendParamError(0, page);
        else if (opt == 1)
            sendToWeb(1, 5, QJsonObject{{"result", 0}}, page);
        return;
    }
    void *ctx = m_device->connection()->context();
    if (opt == 0) {
        QString text = msg;
        if (page == kBackupPage) {
            QJsonObject data = yd::json::parse(req.value("data").toString().toUtf8()).object();
            const QString file = choose(3, data.value("filePath").toString());
            if (file.isEmpty()) {
                sendParamError(0, kBackupPage);
                return;
            }
            // The backup goes where the operator chose, not where the page
            // proposed: the chosen file's own folder and name.
            const QFileInfo chosen(file);
            data["fileName"] = chosen.fileName();
            data["filePath"] = QFileInfo(chosen.absolutePath()).canonicalFilePath();
            req["data"] = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
            text = QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact));
        }
        ydDevWrap::instance()->queryParam(0, ctx, page, text, this);
    } else if (opt == 1) {
        QString text = msg;
        QString dataText = req.value("data").toString();
        const QStringList keys = fileKeysOfSet(page);
        const QJsonDocument parsed = yd::json::parse(dataText.toUtf8());
        if (!keys.isEmpty()) {
            // The files these pages read are ones the operator chose in this
            // window (an empty path names none: the backup page then sends
            // its last backup again). The page gets the data as checked, and
            // data that cannot be checked does not reach it.
            if (!parsed.isObject()) {
                sendToWeb(1, 5, QJsonObject{{"result", 0}}, page);
                return;
            }
            QJsonObject data = parsed.object();
            if (!webui::checkPageFiles(data, keys, [this](const QString &file) { return chosenFile(file); })) {
                sendToWeb(1, 5, QJsonObject{{"result", 0}}, page);
                return;
            }
            dataText = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
            req["data"] = dataText;
            text = QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact));
        }
        ydDevWrap::instance()->setParam(0, ctx, page, text, dataText, this);
    }
}

void ydWebPage::writeFileSlot(int type, Json::Value root)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    const QJsonDocument d = yd::json::parse(QByteArray::fromStdString(Json::writeString(b, root)));
    sendToWeb(type, 55, d.isObject() ? QJsonValue(d.object()) : QJsonValue(QJsonValue::Null));
}

// ---- login replies, states and reports ----

void ydWebPage::LoginRspToWeb(bool bweb)
{
    if (!m_device || !m_device->isOnline() || !m_device->connection())
        return;
    ydDev *dev = m_device->connection();
    int second = 0;
    dev->getChannelCounts(&m_channelCount, &second);
    m_kindCode = dev->getDeviceType() & 0xf;
    std::vector<char> buffer(kLoginReplyBuffer, '\0');
    if (!dev->getDeviceInfoText(buffer.data(), int(buffer.size()) - 1))
        return;
    const QJsonDocument d = yd::json::parse(QByteArray(buffer.data()));
    if (!d.isObject())
        return;
    m_loginReply = d.object();
    m_alarmChannels = m_loginReply.value("GetAlarmChns").toVariant().toBool();
    sendToWeb(101, 0, webui::pageLoginReply(m_loginReply));
    if (!bweb)
        return;
    m_reportsOn = true;
    if (!m_device->isIpc())
        ydDevWrap::instance()->querySimpleParam(m_sdkFamily, dev->context(), 0, 611, this);
    ydDevWrap::instance()->querySimpleParam(m_sdkFamily, dev->context(), 0, 610, this);
    if (m_loginTimer)
        m_loginTimer->stop();
    if (hooks().hideBusy)
        hooks().hideBusy();
}

void ydWebPage::connectStatus(int type)
{
    static const QHash<int, int> subTypes{{2, 2},    {3, 3},    {5, 104},  {6, 106},  {7, 107},
                                          {8, 108},  {9, 110},  {10, 111}, {11, 112}, {12, 113}};
    if (type == 1) {
        LoginRspToWeb(true);
        return;
    }
    if (!subTypes.contains(type)) {
        qDebug() << "web unprocess link state:" << type;
        return;
    }
    if (m_reportsOn)
        sendToWeb(subTypes.value(type), 0, QJsonValue());
}

void ydWebPage::AlarmRpt(quint16 type, void *data, uint size)
{
    const QByteArray bytes = data ? QByteArray(static_cast<const char *>(data), int(qMin<uint>(size, 1u << 22)))
                                  : QByteArray();
    QJsonValue report;
    if (type == 190)
        report = webui::report190(bytes, m_alarmChannels, m_kindCode);
    else if (type == 610)
        report = webui::report610(bytes, m_kindCode);
    else if (type == 611)
        report = webui::report611(bytes, m_channelCount);
    else
        return;
    if (m_reportsOn)
        sendToWeb(type, 3, report);
}

void ydWebPage::faceLinkStatusRsp(QJsonObject val)
{
    sendToWeb(0, 17, QJsonObject{{"ConStatus", val.value("status").toString() == QLatin1String("success")}});
}

void ydWebPage::faceWebParamRsp(QDevDataEvent *e)
{
    if (!e)
        return;
    const QJsonDocument d = yd::json::parse(e->payload());
    if (d.isNull())
        return;
    sendToWeb(0, 18, d.isObject() ? QJsonValue(d.object()) : QJsonValue(d.array()));
}

void ydWebPage::faceWebReq(QJsonObject val)
{
    if (!m_device || !m_device->connection() || !m_device->m_httpClientSession)
        return;
    const QByteArray text = webui::faceRequest(val);
    if (text.isEmpty())
        return;
    m_device->connection()->sendSessionData(m_device->m_httpClientSession, text.constData(), unsigned(text.size()));
}
