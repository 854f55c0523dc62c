#pragma once
// The device object: one per logged-in device. The device record creates it
// at login through yd_dev_create (yddevregistry.h), keeps it while the device
// is logged in and hands it to the device worker thread for yd_dev_destroy at
// logout. Every other subsystem reaches the device through it.
//
// devBase is the abstract interface; ydDev (yddev.h) is its only
// implementation and forwards each operation to one operation of the SDK
// facade, adding the session bookkeeping that keeps late SDK callbacks away
// from closed sessions.

#include "sdk_facade.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <mutex>
#include <utility>

// Login of a device (the device record fills it; the object copies what it keeps).
struct ydLoginParam {
    QObject *receiver = nullptr;   // receives the device's events (the device record)
    void *user = nullptr;          // handed back in the login result event
    QByteArray json;               // login JSON handed to the SDK unchanged
    quint64 deviceKey = 0;         // the device record's id, for the alarm handling
};

// A live view (or remote playback) session. The JSON options, window and
// drawing arguments go to the SDK unchanged.
struct ydSessionParam {
    QObject *receiver = nullptr;
    void *user = nullptr;
    QByteArray json;               // "channel", "stream type", "auto connect", ...
    void *window = nullptr;
    sdk_draw_callback draw = nullptr;
    sdk_picture_callback picture = nullptr;
    quint64 pictureValue = 0;
    qint32 pictureParam = 0;
};

// Record search, download and talk sessions.
struct ydTaskParam {
    QObject *receiver = nullptr;
    void *user = nullptr;
    QByteArray json;               // options, passed unchanged
};

// A P2P tunnel: status texts are posted with the caller's event kind.
struct ydP2pTunnelParam {
    QObject *receiver = nullptr;
    void *user = nullptr;
    int kind = 0;
    QByteArray json;               // tunnel options, passed unchanged
};

struct ydRemoteTestParam {
    int code = 0;
    QString json;
    QObject *receiver = nullptr;
};

struct ydUpgradeParam {
    QByteArray json;
    QObject *receiver = nullptr;
    void *user = nullptr;
};

// Colour of the next overlay drawing: red, green, blue (12 bytes, as the player takes it).
struct ydDrawColor {
    float rgb[3] = {0, 0, 0};
};

// A running remote test or firmware upgrade; handed back to free it.
struct ydRemoteTestContext {
    int code = 0;
    QString json;
    QObject *receiver = nullptr;
};

struct ydUpgradeContext {
    void *handle = nullptr;        // the SDK's upgrade session, null until started
    QObject *receiver = nullptr;
    void *user = nullptr;
};

class devBase : public QObject {
    Q_OBJECT
public:
    devBase(int loginType, QObject *parent = nullptr);
    ~devBase() override;

    // Device login and connection.
    virtual int login(const ydLoginParam &param) = 0;
    virtual int stopConnection() = 0;
    virtual void resetConnection(quint64 a, quint64 b) {}

    // Live view and record search. A handle that is not (or no longer) open
    // is refused without reaching the SDK.
    virtual void *openPreview(const ydSessionParam &param) = 0;
    virtual void closePreview(void *handle) = 0;
    virtual void *searchRecordByMonth(const ydTaskParam &param) = 0;
    virtual void *searchRecordByDay(const ydTaskParam &param) = 0;
    virtual void stopRecordSearch(void *handle) = 0;

    // Remote playback (kind 1006), downloads (1009 found record, 1010 by
    // time), talk (1013 device, 1014 one channel), synchronous playback of
    // up to 16 playback sessions (1006).
    virtual void *openRemotePlayback(const ydSessionParam &param) = 0;
    virtual void closeRemotePlayback(void *handle) = 0;
    virtual void *downloadRecord(const ydTaskParam &param) = 0;
    virtual void *downloadByTime(const ydTaskParam &param) = 0;
    virtual void stopDownload(void *handle) = 0;
    virtual void *startTalk(const ydTaskParam &param) = 0;
    virtual void *startChannelTalk(const ydTaskParam &param) = 0;
    virtual void stopTalk(void *handle) = 0;
    virtual void *openSyncPlayback(const QList<void *> &playbackHandles, const ydTaskParam &param) = 0;

    // P2P tunnel; the close returns the SDK's result (0 for a handle that is not open).
    virtual void *openP2pTunnel(const ydP2pTunnelParam &param) = 0;
    virtual int closeP2pTunnel(void *handle) = 0;

    // Face sessions: alarm reports (1033, events to `receiver`) and the face
    // parameter session (1034). The closes stop the SDK session first.
    virtual void *openFaceAlarmReport(QObject *receiver) = 0;
    virtual void *openFaceRemoteParam(QObject *receiver, void *user) = 0;
    virtual int closeFaceSession(void *handle) = 0;          // 0 when not open
    virtual int closeFaceSessionChecked(void *handle) = 0;   // -1 when not open

    // Record file conversion ({"source file", "target file"}), a stand-alone
    // session ended with closeStandaloneInstance.
    virtual void *convertFile(const QByteArray &json, sdk_status_callback progress, void *user) = 0;

    virtual int ptzControl(const QByteArray &json) = 0;

    // Player operations on an open session.
    virtual int startLocalRecord(void *handle, const QByteArray &json) = 0;
    virtual int stopLocalRecord(void *handle) = 0;
    // First and last frame time of the finished recording; -1 when the stop failed.
    virtual int stopLocalRecordWithInfo(void *handle, std::pair<quint64, quint64> &out) { return -1; }
    virtual int switchLocalRecordFile(void *handle, const QByteArray &json) = 0;
    virtual int captureFromDevice(const QByteArray &json) = 0;
    virtual int capturePicture(void *handle, const QByteArray &json) = 0;
    virtual int switchStreamType(void *handle, const QByteArray &json) = 0;
    virtual int setPlayMode(void *handle, const QByteArray &json) = 0;
    // on == 1 opens the sound; any other value closes it.
    virtual int enableSound(void *handle, int on) = 0;
    virtual int setVolume(void *handle, unsigned volume) = 0;
    virtual int getVolume(void *handle) = 0;
    virtual int setDisplayProportion(void *handle, const QByteArray &json) = 0;

    // Device information.
    virtual bool getChannelCounts(int *first, int *second) = 0;
    virtual int getDeviceType() = 0;
    virtual bool getDeviceInfo(QJsonObject &out) = 0;
    virtual bool getDeviceInfoText(char *buffer, int size) { return false; }

    virtual quint64 getPlayedTimeMs(void *handle) = 0;
    virtual int seek(void *handle, const QByteArray &json) = 0;
    virtual int getPlayedTimeText(void *handle, char *buffer, int size) = 0;

    // Overlays: the colour is set before every shape.
    virtual int drawRect(void *handle, const ydDrawColor &colour, const float *rect4, int width) = 0;
    virtual int drawLine(void *handle, const ydDrawColor &colour, const float *line4, int width) = 0;
    virtual int drawSolidRect(void *handle, const ydDrawColor &colour, const float *rect4, float alpha) = 0;
    virtual int drawHollowCircle(void *handle, const ydDrawColor &colour, const float *circle3, int width) = 0;
    virtual int drawText(void *handle, const ydDrawColor &colour, const char *text, const float *position2) = 0;

    virtual int setFisheyeMode(void *handle, unsigned mode) = 0;
    virtual int fishMouseControl(void *handle, const QByteArray &json) = 0;
    virtual int fishPtzControl(void *handle, const QByteArray &json) = 0;
    virtual int simpleCommand(int command, int value, void *text, int length) = 0;
    virtual int adjustViewArea(void *handle, const float *area4) = 0;

    virtual int sendSessionData(void *handle, const void *bytes, unsigned length) = 0;
    virtual int closeStandaloneInstance(void *handle) = 0;
    virtual QList<int> uploadPictures(void *handle, const QList<QImage> &images) = 0;
    virtual int deletePicture(void *handle, int pictureId) = 0;
    virtual int registerDrawCallback(void *handle, sdk_draw_callback callback, void *userData) = 0;
    virtual int drawPicture(void *handle, int pictureId, const float *rect4, float alpha) = 0;

    // Remote tests and firmware upgrades (results as events 1038 and 1008).
    virtual ydRemoteTestContext *startRemoteTest(const ydRemoteTestParam &param) { return nullptr; }
    virtual void freeRemoteTest(ydRemoteTestContext *test) {}
    virtual ydUpgradeContext *startUpgrade(const ydUpgradeParam &param) { return nullptr; }
    virtual void freeUpgrade(ydUpgradeContext *upgrade) {}

    // Parameter pages through the parameter worker: the reply arrives at
    // `receiver` as event 1028 (set) or 1027 (query).
    virtual void setParam(const QString &header, const QString &data, int messageId, QObject *receiver) {}
    virtual void queryParam(const QString &json, int messageId, QObject *receiver) {}
    // A query beside the parameter worker into a reply buffer of
    // `replySize` bytes; the reply arrives as event 1027 all the same.
    virtual void queryParamDirect(const QString &json, int messageId, QObject *receiver, int replySize) {}

    // Asynchronous JSON parameter requests (message id 429).
    virtual quint32 startQueryParamJson(async_param_record &record) = 0;
    virtual quint32 startSetParamJson(async_param_record &record) = 0;
    virtual int stopQueryParamJson(quint32 request) = 0;
    virtual int queryVendorParam(const void *request, char *buffer, int size) = 0;
    virtual int setVendorParam(const char *json, void *record) = 0;

    virtual int lostPlay(void *handle) = 0;
    virtual int resetPlay(void *handle) = 0;

    // Posts a raw device report to the device's receiver as event 1007.
    void postAlarmEvent(int alarmType, const char *bytes, int length);
    // One login status text of the SDK, read and prepared for posting.
    struct LoginResult {
        QByteArray posted;       // the text as event 1000 carries it (no token or cookie)
        bool success = false;
        int channels = 0, analog = 0, alarmChannels = 0, magicChannels = 0, deviceType = 0;
    };
    // Reads the status text and, for a successful login, the device's
    // information and channel counts. Runs inside the login callback without
    // the device lock (the device information is large): the registry keeps
    // the device object alive meanwhile.
    LoginResult readLoginResult(const char *text);
    // Registers a successful login with the alarm handling and posts the text
    // as event 1000. Runs with the device lock held, while registered.
    void postLoginResult(const LoginResult &result);

    // The HTTP API session token and cookie of the last successful login of a
    // device that speaks the HTTP API. They are taken out of the login result
    // event (events and logs never carry them); the device record reads them
    // here when the event reports "success". False when there are none.
    bool httpCredentials(QString *token, QString *cookie) const;

    void *user() const { return m_user; }
    QObject *receiver() const { return m_receiver; }
    void *context() const { return m_context; }
    int loginType() const { return m_loginType; }
    quint64 deviceKey() const { return m_deviceKey; }

protected:
    void *m_user = nullptr;
    QObject *m_receiver = nullptr;
    void *m_context = nullptr;
    int m_loginType;
    quint64 m_deviceKey = 0;

private:
    // Innermost lock: the login callback takes it under the device lock; readers take it alone.
    mutable std::mutex m_credentialLock;
    QString m_token;
    QString m_cookie;
};
