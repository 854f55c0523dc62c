#pragma once
// What a device record needs of the rest of the program: the device list and
// the channel tree, the alarm distributor and alarm list, the AI request hub,
// toasts and the build's customer configuration. The program installs one
// implementation that forwards to its models; until then (and in tests) the
// default does nothing, and tests install one that records the calls.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class DeviceIteminfo;
class FaceOperateObj;
class QDevDataEvent;
class QObject;
class ydChannelData;
class ydDataBase;
class ydDevThread;
struct YdChannelRecord;

// Build configuration of the customer profile: which switches are on and the
// values that the device login sends. Nothing here is a secret; the factory
// default password that device-login mode refuses is a setting (empty: the
// check is off).
struct DeviceRecordConfig {
    // Default OEM type switches, tested in this order (OEM types 6, 7, 8, 2, 11).
    bool oemDefault[5] = {false, false, false, false, false};
    bool oemFromLoginType = false;       // "oem type" follows the login type (6 -> 4, 7 -> 10)
    bool autoPortSendsHttpNames = false; // automatic port type sends "http"/"https" instead of "auto"
    bool customerDdns = false;           // the customer's own DDNS server replaces the record's
    QString customerDdnsServer;
    bool relayMode = false;              // relay streams, customer number, default-password check
    bool emptyPasswordCancelA = false;   // device-login mode: an empty password asks for a new one
    bool emptyPasswordCancelB = false;
    bool aiAlarmPush = false;            // pushed AI reports go to the AI request hub
    QString defaultDdnsServer;           // "ddns id server addr" when the record names none
    QString factoryDefaultPassword;      // device-login mode refuses it for administrators
    // Device models (capability model's model name) whose live stream relay
    // mode does not switch; the last one is not exempt in device-login mode.
    QStringList relayExemptModels;
    // P2P kinds sent as "p2p type" (13 entries) and OEM types sent as
    // "oem type" (12 entries), by index.
    QStringList p2pTypeNames;
    QStringList oemTypeNames;

    DeviceRecordConfig();
};

// Application-wide: set once a logged-in device has reported face alarm
// support (the live page offers its AI alarm button from then on).
bool &faceAlarmDeviceSeen();

class DeviceRecordEnv {
public:
    virtual ~DeviceRecordEnv() = default;

    // The installed environment (a do-nothing one when none is installed).
    static DeviceRecordEnv *instance();
    // Installs `env` (not owned); null restores the do-nothing one.
    static void install(DeviceRecordEnv *env);

    static DeviceRecordConfig &config();

    // Process-wide: set once when the program starts to close, never cleared.
    static bool quitting();
    static void setQuitting(bool on);
    // The flag itself, for the device worker thread.
    static const std::atomic<bool> *quittingFlag() { return &s_quitting; }

    // ---- device list (YdEquipmentModel) ----
    virtual bool hasDeviceList() { return false; }
    // Connects the record's updateChannelNumAndDevType to the list; false
    // when the list does not exist.
    virtual bool connectDeviceList(DeviceIteminfo *) { return false; }
    virtual void refreshDevice(DeviceIteminfo *, int column) {}
    virtual void emitDevConnectStatusChange(qint64 id) {}

    // ---- channel tree (ydTreeModel) ----
    enum ServedBy { ServedByNone = 0, ServedByHttpApi = 1, ServedBySdk = 2 };
    // Marks the tree's channel record under `groupId` (ServedByNone clears both marks).
    virtual void markChannelServedBy(qint64 groupId, int servedBy) {}
    virtual void updateDeviceChannelState(DeviceIteminfo *, int chNo, bool online, int state) {}
    virtual void updateDeviceOffline(DeviceIteminfo *, int chNo, int state) {}
    virtual void updateDeviceChannels(DeviceIteminfo *) {}
    virtual void scheduleTreeRefresh() {}
    virtual void reopenDeviceVideos(DeviceIteminfo *) {}
    virtual QSet<int> existingChannelIndexes(qint64 deviceId, int count) { return {}; }
    // The device's channel records in the tree (for renaming them).
    virtual QList<ydChannelData *> channelsOfDevice(qint64 deviceId) { return {}; }
    virtual void insertChannel(ydChannelData *) {}
    virtual QString channelShortName(const ydChannelData *channel, bool zeroChannel);

    // ---- alarms ----
    virtual void startAlarmWorker() {}
    virtual void pushAlarm(QObject *device, int kind, int channel, int state, const QDateTime &time) {}
    virtual void pushLogInfo(QObject *device, const QJsonObject &msg) {}
    virtual void setVideoLost(QObject *device, int channel, bool lost) {}
    // Releases the alarm sessions of the device's channels and waits until
    // its alarm recordings are closed.
    virtual void alarmListRemoveDevice(DeviceIteminfo *, bool resetLoginInfo) {}
    // Runs on the "Alarm" connection's thread inside the caller's transaction.
    virtual bool addDefaultAlarmConfigs(ydDataBase *, const QList<YdChannelRecord> &channels) { return true; }

    // ---- pages and services ----
    virtual void remotePlaybackDropDevice(DeviceIteminfo *) {}
    // Toasts of the program's toast service (none while it is not installed).
    virtual void showToast(const QString &text, bool success);
    // Success toast of a written file: "Export" over its path as a link;
    // a name the toast does not take as a document is shown as plain text.
    virtual void showSavedToast(const QString &path);
    virtual void supportFaceAlarm();
    // The device's own AI request hub; null when the program has none.
    virtual FaceOperateObj *createFaceOperate(DeviceIteminfo *) { return nullptr; }
    // AI snapshots of the device for its AI request hub: the whole message for
    // the scene picture (1 faces, 0 objects) and the entries (1, 0, 7 plates).
    virtual void aiScenePicture(DeviceIteminfo *, int kind, const QJsonObject &json) {}
    virtual void aiSnapshot(DeviceIteminfo *, int kind, const QJsonArray &items) {}
    virtual void requestFaceGroupConfig(DeviceIteminfo *, const QString &msgId, int index) {}
    virtual void requestPlateGroupConfig(DeviceIteminfo *, const QString &msgId, int index) {}
    virtual void faceAlarmPush(const QByteArray &payload, const QString &name, void *user) {}
    // An SDK HTTP-client reply whose "MsgId" names the AI hub: to the
    // device's own hub, or to the program-wide one when `device` is null.
    virtual void faceHttpClientReply(DeviceIteminfo *device, QDevDataEvent *event) {}
    // An SDK HTTP-client reply of picture playback.
    virtual void picPlaybackReply(QDevDataEvent *event) {}
    // (Re)connects the P2P server watchdog's restart signal to the record's
    // ResetLoginDev, once.
    virtual void connectP2pWatchdog(DeviceIteminfo *device);
    // Runs `work` on the device worker thread (the destruction of a device
    // object after logout). While the program quits the work is dropped, as
    // the worker does.
    virtual void postDeviceWork(std::function<void()> work);
    // The AI alarm subscription of a logged-in device (event kind 1033 to
    // the record), and the close of it or of the record's SDK HTTP-client
    // session: the SDK instance is stopped first, then the session is
    // unregistered and freed (`checked`: only while it is registered).
    virtual void *openFaceAlarmReport(DeviceIteminfo *device);
    virtual void closeFaceSession(DeviceIteminfo *device, void *session, bool checked);
    // The single device worker thread, made on first use as a child of the
    // application object (it stops with the program).
    virtual ydDevThread *devThread();

private:
    static std::atomic<bool> s_quitting;
};

// The process-wide flag some builds set when a device reports AI alarm push.
extern std::atomic<bool> g_faceAlarmSupported;
