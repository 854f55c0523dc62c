#pragma once
// The device web window: one device's configuration web pages inside the
// program. Devices of the maker's own protocol get the program's embedded
// configuration UI, talking to the program through a web channel; devices
// with a web server of their own get their page, handed the session of the
// program's HTTP API login as cookies.

#include "webreports.h"
#include "ydwindowpage.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QNetworkCookie>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <json/json.h>

#include <functional>

class DeviceIteminfo;
class Dialog_Base;
class QDevDataEvent;
class QLabel;
class QTimer;
class QWebChannel;
class QWebEngineCookieStore;
class QWebEngineProfile;
class QWebEngineDownloadItem;
class ydWebServer;
class ydWebView;
class webWriteFile;
struct ydRemoteTestContext;
struct ydUpgradeContext;
class ydDev;

class YdWebEngineView : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;
};

class YdWebEnginePageNoSslErr : public QWebEnginePage {
    Q_OBJECT
public:
    explicit YdWebEnginePageNoSslErr(QObject *parent = nullptr);
    explicit YdWebEnginePageNoSslErr(QWebEngineProfile *profile, QObject *parent = nullptr);
    // Device credentials for an authentication challenge; answered only
    // over HTTPS (whose certificate the engine verified) by the device's
    // own origin.
    void setCredentials(const QString &user, const QString &password);
    // The scheme, host and port of the device's page: the only place the
    // page navigates to and the only one its credentials answer.
    void setDeviceOrigin(const QUrl &url) { m_origin = url; }
    QUrl deviceOrigin() const { return m_origin; }
    // True when `url` has the device page's scheme, host and port.
    bool isDeviceOrigin(const QUrl &url) const;
    int basicAnswers() const { return m_answers; }
    int basicRefusals() const { return m_refusals; }

protected:
    bool certificateError(const QWebEngineCertificateError &error) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void init();
    QString m_hovered;
    QUrl m_origin;
    QString m_user, m_password;
    int m_answers = 0;
    int m_refusals = 0;
};

namespace YdWebClientDef {
int getClientType(const QString &brand);
}

class ydWebPage : public QWidget, public YdWindowPage {
    Q_OBJECT
public:
    explicit ydWebPage(QWidget *parent = nullptr);
    ~ydWebPage() override;

    void setDevice(DeviceIteminfo *dev);
    void startPage(int sdkFamily, const QString &brand, const QString &language, int clientType);
    void setStreamStopped(bool stop);
    void suspendOrResume(bool suspend) override { setStreamStopped(suspend); }
    // Stops the asynchronous JSON exchange (leaving device-login mode).
    void stopAsyncJson();

    DeviceIteminfo *device() const { return m_device; }
    bool started() const { return m_started; }
    bool reportsOn() const { return m_reportsOn; }
    int clientType() const { return m_clientType; }
    QString language() const { return m_language; }
    QWebEngineView *view() const { return m_view; }
    ydWebView *bridge() const { return m_bridge; }
    ydWebServer *pictureServer() const { return m_server; }
    webWriteFile *fileTransfer() const { return m_writeFile; }
    YdWebEnginePageNoSslErr *devicePage() const { return m_devicePage; }
    // Shown in place of the pages when the web engine cannot start or the
    // process of the window's page ended; hidden otherwise.
    QLabel *notice() const { return m_notice; }
    QList<QNetworkCookie> cookies() const { return m_cookies; }

    // What the program supplies; tests replace them.
    struct Hooks {
        // Operator choices: 1 an existing file, 2 a folder, 3 a file to save.
        std::function<QString(QWidget *parent, int mode, const QString &filter, const QString &start)> choose;
        // A yes-or-no question to the operator (replacing an existing file).
        std::function<bool(QWidget *parent, const QString &question)> confirm;
        std::function<void(QWidget *anchor, int seconds)> showBusy;
        std::function<void()> hideBusy;
        std::function<void(const QString &text, bool success)> toast;
        std::function<void(const QUrl &url)> openBrowser;
        webui::MailRelay mailRelay; // the "Auto" relay account, empty unless configured
        // Device models whose live pictures come from the main stream (the
        // customer build that has such models; empty otherwise).
        QStringList mainStreamModels;
    };
    static Hooks &hooks();

    // The JSON reply sender of the bridge (MainType, SubType, value, page).
    void sendToWeb(int subType, int mainType, const QJsonValue &value, int page = 0);

signals:
    void sendSyncJson(QDevDataEvent *e);
    void webPageClose(DeviceIteminfo *dev);

public slots:
    void pageLoadStart();
    void pageLoadFinished(bool ok);
    void recvFromWeb(const QString &msg);
    void connectStatus(int type);
    void startStream(int channel, int type);
    void stopStream();
    void remoteTest(QJsonObject val);
    void faceWebReq(QJsonObject val);
    void LoginRspToWeb(bool bweb);
    void AlarmRpt(quint16 type, void *data, uint size);
    void reqOpenNewUrl(QString url);
    void faceLinkStatusRsp(QJsonObject val);
    void faceWebParamRsp(QDevDataEvent *e);
    void sendSyncJsonRsp(QDevDataEvent *e);
    void upgradeWebRsp();
    void writeFileSlot(int type, Json::Value root);
    void SendChangeSize(int width, int height);
    void handleCookieAdded(const QNetworkCookie &cookie);
    void recvCloseAllStream(qulonglong id, int channel);

protected:
    void customEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void loginTimeout();
    // False, with the reason shown in the window, when the engine cannot
    // start here: the process would end at the engine's first page.
    bool engineCanStart();
    void watchRenderProcess(QWebEnginePage *page);
    void showNotice(const QString &text);
    void startDevicePage(int protocol, const QString &language);
    QWebEngineProfile *ownProfile();
    void onDownload(QWebEngineDownloadItem *item);
    QString chooseDownloadFile(const QString &suggested);
    void releaseSessions();
    // Stops the asynchronous JSON exchange on `dev` and forgets it.
    void endAsyncJson(ydDev *dev);
    void pictureTick();
    static void pictureCallback(const void *picture, void *user);
    QString choose(int mode, const QString &filter);
    bool chosenFile(const QString &path) const;
    bool chosenFolder(const QString &path) const;
    void remember(const QString &path, bool folder);
    void remoteUpgrade(const QJsonObject &val, int sub);
    void sendParamError(int sub, int page);

    DeviceIteminfo *m_device = nullptr;
    YdWebEngineView *m_view = nullptr;
    QLabel *m_notice = nullptr;
    ydWebView *m_bridge = nullptr;
    QWebChannel *m_channel = nullptr;
    webWriteFile *m_writeFile = nullptr;
    ydWebServer *m_server = nullptr;
    QTimer *m_loginTimer = nullptr;
    QTimer *m_pictureTimer = nullptr;
    YdWebEnginePageNoSslErr *m_devicePage = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineCookieStore *m_cookieStore = nullptr;
    QList<QNetworkCookie> m_cookies;
    // The file each download of the device page goes into, by download id.
    QHash<quint32, QString> m_downloads;

    int m_sdkFamily = 0;
    int m_clientType = 23;
    QString m_language;
    bool m_started = false;
    bool m_reportsOn = false;
    int m_channelCount = 0;
    int m_kindCode = 0;
    bool m_alarmChannels = false;
    QJsonObject m_loginReply;
    int m_streamChannel = -1;
    int m_streamType = 1;
    void *m_stream = nullptr;
    ydRemoteTestContext *m_test = nullptr;
    ydUpgradeContext *m_upgrade = nullptr;
    quint32 m_async = 0;
    // What the SDK's thread holds of the running exchange, and its number:
    // each exchange has its own, so that answers of one that ended (a new
    // one, a logout, a close) land nowhere.
    struct AsyncSink;
    AsyncSink *m_asyncSink = nullptr;
    quint64 m_asyncSerial = 0;
    QByteArray m_asyncJson;
    QElapsedTimer m_asyncTime;
    QElapsedTimer m_lastPicture;
    QImage m_placeholder;
    // What the operator chose in this window's dialogs: the only files and
    // folders the page may name.
    QSet<QString> m_files;
    QSet<QString> m_folders;
    // Handed to the SDK's picture callback; cleared before the window goes.
    struct PictureSink;
    PictureSink *m_sink = nullptr;
};

// The device web window in the program's own dialog frame, over `over`: the
// frame's title bar carries the page's title and the close button and moves
// the window; it opens centred over `over`. Closing the frame closes the page
// (webPageClose) and deletes both.
Dialog_Base *frameWebWindow(ydWebPage *page, QWidget *over);

// What SDK threads hold of the window: cleared when the window goes.
struct ydWebPage::PictureSink {
    QPointer<ydWebPage> window;
};

struct ydWebPage::AsyncSink {
    QPointer<ydWebPage> window;
    quint64 serial = 0;
};
