#pragma once
// What the three firmware-upgrade transports share: the task a job hands
// them, the status codes they report and their abstract base.

#include <QMetaType>
#include <QObject>
#include <QString>

// The record that starts one device's firmware upgrade (copied, never shared).
struct UpgradeTask {
    enum Protocol { RawHttp = 0, Https = 1, DeviceSdk = 2 };

    int id = -1;                  // device id, echoed by both signals
    int protocol = DeviceSdk;
    QString session;              // value of the device's web session cookie
    QString csrfToken;            // sent as "X-csrftoken"
    QString host;
    QString password;             // secondary authentication of the upgrade
    quint16 port = 0;
    bool saltedAuth = true;       // fetch a transport key and send a salted proof
    bool compress = false;        // bodies are never compressed here
    void *device = nullptr;       // SDK context of the device (SDK transport)
    int fileType = 7;             // firmware kind for the SDK
    int timeSleep = 0;            // pause value for the SDK
    bool switchPaths = false;     // PoE switch: HTTPS uses the switch paths
};

// Status codes of upgradeStatus; the device list shows each as a UI text.
enum UpgradeStatusCode {
    UpgradeTransferFailed = 0,
    UpgradeAccepted = 1,
    UpgradeFileError = 2,
    UpgradeFileInvalid = 3,
    UpgradeAlreadyRunning = 4,
    UpgradeSdkSameVersion = 5,
    UpgradeNotNeeded = 6,
    UpgradeProtocolError = 7,
    UpgradeWriteFailed = 8,
    UpgradeReplyNotJson = 9,
    UpgradePasswordRefused = 10,
    UpgradeDeviceMenuOpen = 11,
    UpgradeWritingFlash = 12,     // not final: the device keeps working
    UpgradeTokenInvalid = 13,
    UpgradeSizeError = 14,
    UpgradeLackMemory = 15,
    UpgradeSdkLanguageError = 16,
    UpgradeSdkVersionError = 17,
    UpgradeOtherDeviceError = 18,
    UpgradeWaitingForDevice = 19, // set by the device record, never by a transport
    UpgradePayloadTooLarge = 20,
};
Q_DECLARE_METATYPE(UpgradeStatusCode)

class UpgradeBase : public QObject {
    Q_OBJECT
public:
    // How long an upload may go on without the device taking a byte: a
    // device that stops reading would otherwise keep the job "upgrading"
    // for good. Every transport that streams the file keeps to it.
    static constexpr int kUploadStallMs = 60000;

    explicit UpgradeBase(QObject *parent = nullptr);

    void setTask(const UpgradeTask &task) { m_task = task; }
    const UpgradeTask &task() const { return m_task; }

public slots:
    // Stops whatever runs, then begins from the first step with the task.
    virtual void start() = 0;
    // Cancels whatever runs without reporting a status.
    virtual void stop() = 0;

signals:
    void currentProgress(int number, int value);
    void upgradeStatus(int number, int code);

protected:
    void reportStatus(int code) { emit upgradeStatus(m_task.id, code); }
    void reportProgress(int value) { emit currentProgress(m_task.id, value); }

    UpgradeTask m_task;
};
