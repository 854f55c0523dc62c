#pragma once
// The device object of every SDK family: forwards each operation to the SDK
// facade with the device's login type and backend context, and keeps the
// bookkeeping of the sessions it opens (yddevregistry.h).

#include "devbase.h"

class ydDev : public devBase {
    Q_OBJECT
public:
    // Creates the backend context of the login type's SDK family. Use
    // yd_dev_create, which also registers the object.
    explicit ydDev(int loginType, QObject *parent = nullptr);
    // Destroys the backend context. Use yd_dev_destroy, which unregisters
    // the object and stops its connection first.
    ~ydDev() override;

    int login(const ydLoginParam &param) override;
    int stopConnection() override;
    void resetConnection(quint64 a, quint64 b) override;

    void *openPreview(const ydSessionParam &param) override;
    void closePreview(void *handle) override;
    void *searchRecordByMonth(const ydTaskParam &param) override;
    void *searchRecordByDay(const ydTaskParam &param) override;
    void stopRecordSearch(void *handle) override;

    void *openRemotePlayback(const ydSessionParam &param) override;
    void closeRemotePlayback(void *handle) override;
    void *downloadRecord(const ydTaskParam &param) override;
    void *downloadByTime(const ydTaskParam &param) override;
    void stopDownload(void *handle) override;
    void *startTalk(const ydTaskParam &param) override;
    void *startChannelTalk(const ydTaskParam &param) override;
    void stopTalk(void *handle) override;
    void *openSyncPlayback(const QList<void *> &playbackHandles, const ydTaskParam &param) override;

    void *openP2pTunnel(const ydP2pTunnelParam &param) override;
    int closeP2pTunnel(void *handle) override;

    void *openFaceAlarmReport(QObject *receiver) override;
    void *openFaceRemoteParam(QObject *receiver, void *user) override;
    int closeFaceSession(void *handle) override;
    int closeFaceSessionChecked(void *handle) override;

    void *convertFile(const QByteArray &json, sdk_status_callback progress, void *user) override;

    int ptzControl(const QByteArray &json) override;

    int startLocalRecord(void *handle, const QByteArray &json) override;
    int stopLocalRecord(void *handle) override;
    int stopLocalRecordWithInfo(void *handle, std::pair<quint64, quint64> &out) override;
    int switchLocalRecordFile(void *handle, const QByteArray &json) override;
    int captureFromDevice(const QByteArray &json) override;
    int capturePicture(void *handle, const QByteArray &json) override;
    int switchStreamType(void *handle, const QByteArray &json) override;
    int setPlayMode(void *handle, const QByteArray &json) override;
    int enableSound(void *handle, int on) override;
    int setVolume(void *handle, unsigned volume) override;
    int getVolume(void *handle) override;
    int setDisplayProportion(void *handle, const QByteArray &json) override;

    bool getChannelCounts(int *first, int *second) override;
    int getDeviceType() override;
    bool getDeviceInfo(QJsonObject &out) override;
    bool getDeviceInfoText(char *buffer, int size) override;

    quint64 getPlayedTimeMs(void *handle) override;
    int seek(void *handle, const QByteArray &json) override;
    int getPlayedTimeText(void *handle, char *buffer, int size) override;

    int drawRect(void *handle, const ydDrawColor &colour, const float *rect4, int width) override;
    int drawLine(void *handle, const ydDrawColor &colour, const float *line4, int width) override;
    int drawSolidRect(void *handle, const ydDrawColor &colour, const float *rect4, float alpha) override;
    int drawHollowCircle(void *handle, const ydDrawColor &colour, const float *circle3, int width) override;
    int drawText(void *handle, const ydDrawColor &colour, const char *text, const float *position2) override;

    int setFisheyeMode(void *handle, unsigned mode) override;
    int fishMouseControl(void *handle, const QByteArray &json) override;
    int fishPtzControl(void *handle, const QByteArray &json) override;
    int simpleCommand(int command, int value, void *text, int length) override;
    int adjustViewArea(void *handle, const float *area4) override;

    int sendSessionData(void *handle, const void *bytes, unsigned length) override;
    int closeStandaloneInstance(void *handle) override;
    QList<int> uploadPictures(void *handle, const QList<QImage> &images) override;
    int deletePicture(void *handle, int pictureId) override;
    int registerDrawCallback(void *handle, sdk_draw_callback callback, void *userData) override;
    int drawPicture(void *handle, int pictureId, const float *rect4, float alpha) override;

    ydRemoteTestContext *startRemoteTest(const ydRemoteTestParam &param) override;
    void freeRemoteTest(ydRemoteTestContext *test) override;
    // The same without the device object, which may be gone by then: once
    // it returns, no answer of the test reaches its receiver.
    static void dropRemoteTest(ydRemoteTestContext *test);
    ydUpgradeContext *startUpgrade(const ydUpgradeParam &param) override;
    void freeUpgrade(ydUpgradeContext *upgrade) override;

    void setParam(const QString &header, const QString &data, int messageId, QObject *receiver) override;
    void queryParam(const QString &json, int messageId, QObject *receiver) override;
    void queryParamDirect(const QString &json, int messageId, QObject *receiver, int replySize) override;

    quint32 startQueryParamJson(async_param_record &record) override;
    quint32 startSetParamJson(async_param_record &record) override;
    int stopQueryParamJson(quint32 request) override;
    int queryVendorParam(const void *request, char *buffer, int size) override;
    int setVendorParam(const char *json, void *record) override;

    // JSON parameter exchange of ONVIF devices: a {"type", "flag"} read into
    // `buffer` (NUL-terminated), a {"type", ...} write, and the device's
    // service capabilities as JSON. 0 on success.
    int queryJsonParam(const QByteArray &request, char *buffer, int size);
    int setJsonParam(const QByteArray &request);
    int queryServices(char *buffer, int size);

    int lostPlay(void *handle) override;
    int resetPlay(void *handle) override;
};
