#pragma once
// The session to one recorder or camera on a switch port, for its firmware
// upgrade: a check through the local P2P server process (which port the
// device answers on), a login of its own through a fresh device object, and
// the upgrade over the device's web API (token, then the raw file) or, for
// a device without web access data, through an upgrade session of the SDK.
// Progress and outcome are a status code and a percentage, announced with
// sendUpdateModel.
#include "dev_info.h"
#include "httpobj.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class Httparam;
class SubDevEventRelay;
class YdSwSubhttpObj;
class devBase;
struct ydUpgradeContext;

class YdSubDevInfo : public QObject, public HttpSessionOwner {
    Q_OBJECT
public:
    // Status codes.
    enum Status {
        Idle = 0, Connecting = 1, LoggedIn = 2, LoginFailed = 3, LoginUnknown = 4, UserLoggedIn = 5,
        BadPassword = 6, NoRight = 7, IpFiltered = 8, TooManyUsers = 9, UserDisabled = 10, ForceChange = 11,
        ForceClose = 12, IpForbidden = 13, MediaDisabled = 14, IllegalParam = 15, ConnectFailed = 16,
        NotActivated = 17, UpgradeDone = 18, Upgrading = 19, UpgradeFailed = 20, InUserInterface = 21,
        LackMemory = 22, FileError = 23, NoNeedUpgrade = 24, SizeError = 25, FileInvalid = 26,
        VersionSame = 27, UpgradeClosed = 28, VersionError = 29, LanguageError = 30, UpgradeUnknown = 31
    };
    // Request indexes of the session's web API requests.
    enum Request { TokenRequest = 0, UploadRequest = 1, TransKeyRequest = 181 };
    static constexpr int kHeadBytes = 1024;
    static constexpr int kLoginTimeoutMs = 20000;
    static constexpr int kProgressStepMs = 700;
    static constexpr int kCheckRetryMs = 20000;
    static constexpr int kRequestTimeoutSec = 20;
    static constexpr int kUploadTimeoutSec = 150;
    // The local HTTP port of the P2P server process.
    static constexpr int kDefaultCheckPort = 59528;

    explicit YdSubDevInfo(QObject *parent = nullptr);
    ~YdSubDevInfo() override;

    // Where the local check goes (the P2P server process's port on this
    // machine); tests point it at their own server.
    static void setCheckPort(int port);
    static int checkPort();

    // Sends the local check.
    void httpCheck();
    // Starts a login followed by an upgrade, or refuses with a toast while
    // an upgrade runs or a login is under way. Content shorter than the
    // firmware head is refused as a file error.
    void startUpgrade(const QString &user, const QString &password, const QString &filePath,
                      const QString &fileName, const QByteArray &content, qint64 size);
    void requestTransKey();

    HttpSessionInfo httpSessionInfo() const override;

    // The login JSON of the device object (compact).
    QByteArray loginJson() const;
    // The token request body.
    QJsonObject tokenRequest(const QJsonObject &auth, bool isProtected) const;
    // The SDK upgrade's file type by the device's "ControlBitArray".
    static QString sdkFileType(const QJsonObject &deviceInfo);
    // The status code of a login status text; -1 for a text that changes
    // nothing. Only the plain mapping: the close counting is the session's.
    static int loginStatusCode(const QString &text);
    // The status code of an upgrade refusal's "error_code".
    static int upgradeErrorCode(const QString &errorCode);

    YdSwSubhttpObj *httpClient() const { return m_http; }
    const DEV_INFO_S &checkRecord() const { return m_checkInfo; }
    bool inLoginPhase() const { return m_loginPhase; }
    bool hasDevice() const { return m_dev != nullptr; }
    const devBase *device() const { return m_dev; }
    bool hasSdkUpgrade() const { return m_sdkUpgrade != nullptr; }
    QTimer *loginTimer() { return &m_loginTimer; }
    QTimer *progressTimer() { return &m_progressTimer; }
    QTimer *checkRetryTimer() { return &m_checkRetryTimer; }

    // Identity and table fields.
    int m_checkState = 0;
    QString m_mac;
    QString m_name;
    QString m_address;
    qint64 m_kind = 0;
    QString m_version;
    int m_port = 80;
    int m_secondPort = 80;
    int m_activation = 2; // 0 not activated, 1 activated, 2 not reported
    int m_switchPort = 0;
    int m_status = Idle;
    int m_progress = 0;

    // Operator data.
    QString m_UserName;
    QString m_devpassWord;
    QString m_filePath;
    QString m_fileName;
    qint64 m_fileSize = 0;
    QByteArray m_fileContent;

    // Login data.
    QString m_token;
    QString m_cookie;
    int m_protocol = 2;
    QString m_loginAddress;
    int m_loginPort = 0;
    int m_passwordEnc = 0;
    bool m_acceptGzip = false;
    QJsonObject m_deviceInfo;

signals:
    void sendUpdateModel();

public slots:
    void AnalySubObj(int index, const QJsonObject &reply, int result);
    void HttpCheckRes(QString url, int flag, void *user, int tag, QJsonObject reply);

    // The receiver the current device object reports to; null without one.
    QObject *eventRelay() const;

protected:
    void customEvent(QEvent *e) override;

private:
    void loginSwsubDev();
    void UpdateStatus(int status, int progress);
    void AlalyseKeyObj(const QJsonObject &reply);
    void getTokenHttpObj(const QJsonObject &auth, bool isProtected);
    void UpgradeBySDk();
    void beginUpgrade();
    void onLoginReport(const QByteArray &text);
    void onUpgradeReport(const QByteArray &text);
    void destroyDevice();
    void stopSdkUpgrade();

    YdSwSubhttpObj *m_http = nullptr;
    Httparam *m_check = nullptr;
    DEV_INFO_S m_checkInfo;
    devBase *m_dev = nullptr;
    SubDevEventRelay *m_relay = nullptr; // receives m_dev's reports
    ydUpgradeContext *m_sdkUpgrade = nullptr;
    bool m_loginPhase = false;
    int m_closeCount = 0;
    int m_checkRetries = 0;
    QTimer m_loginTimer;
    QTimer m_progressTimer;
    QTimer m_checkRetryTimer;
};
