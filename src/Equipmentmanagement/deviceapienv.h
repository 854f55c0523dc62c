#pragma once
// What a device record's web API, information, arming, upgrade, push-message
// and channel-name handling need of subsystems outside the record: the AI
// request hub, the alarm pop-up and alarm log, the busy indicator, the
// upgrade dialog, the recover-password set-up page, the channel table, the
// live view, the PoE switch alarms and the maker's SDK road of the device
// object. The program installs an implementation that forwards to them;
// until then (and in tests) the default does nothing but store channel names
// through the channel table, and tests install one that records the calls.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

class DeviceIteminfo;
class ydChannelData;

// Receiver of the replies that belong to an AI request hub.
class DeviceAiReplyReceiver {
public:
    virtual ~DeviceAiReplyReceiver() = default;
    // Routes an AI reply by its data.MsgId; with `reportFailures` a failed
    // result is shown and reported with `index`.
    virtual void routeReply(const QJsonObject &reply, DeviceIteminfo *device, int res, bool reportFailures,
                            int index) = 0;
    // Reply of the switch broadcast information (index 147).
    virtual void switchBroadcastReply(const QJsonObject &reply, DeviceIteminfo *device, int res) {}
    // An answer of the device's SDK session is lost: it could not be read
    // (it answers the oldest request out), or the session ended (every
    // request out is lost).
    virtual void tunnelAnswerLost(DeviceIteminfo *device, bool sessionEnded) {}
};

// Settings and customer switches these parts read: what the program's
// settings store and record say at the moment of the call, so that a choice
// the operator changes on the configuration pages counts from the next use.
struct DeviceApiSettings {
    bool synchronize = false;        // "gen/synchronize": channel names follow the devices
    bool ignoreAllHddAlarm = false;  // "gen/IgnoreAllHddAlarm": disk alarms are only logged
    bool customerFlagA = false;      // profile flag 2: automatic upgrade API; every default channel name "CH%1"
    bool customerFlagB = false;      // profile flag 5: "/API10" firmware check and its texts
    // Device-login mode hands channel lists to the live view. No customer
    // profile flag or setting carries it, so it stays off.
    bool genericBuild = false;
    QString languageCode = QStringLiteral("ENU"); // the UI language start-up loaded
};

// What the upgrade dialog shows.
struct UpgradeDialogSpec {
    int layout = 0;                  // 0 version check, 1 new file on the server
    bool progressPage = false;       // show the progress page with `progressText`
    QString progressText;
    QString model, oldVersion, newVersion, message; // version labels (empty: hidden)
    bool followsHttpUpgrade = false; // connect the HTTP upgrade replies and progress poll
};

using DeviceHttpClientCallback = void (*)(const char *reply, void *context);

// One stand-alone HTTP request carried by the SDK wrapper: the callback gets
// the reply text once, on a thread of the SDK, with `context`. The handle,
// or null when the request was refused (bad request text, no URL, no callback).
void *startSdkHttpClient(const QByteArray &request, DeviceHttpClientCallback callback, void *context);
// Ends such a request and frees its handle (null does nothing). It waits for
// a callback that is running; none follows, so the context may go afterwards.
void stopSdkHttpClient(void *handle);

class DeviceApiEnv {
public:
    virtual ~DeviceApiEnv() = default;

    static DeviceApiEnv *instance();
    static void install(DeviceApiEnv *env);
    // Read at each call from the settings record and store (a record that
    // does not exist, at exit, reads as the defaults).
    static const DeviceApiSettings settings();
    // The customer profile flags behind customerFlagA and customerFlagB.
    static constexpr int kCustomerFlagAPosition = 2;
    static constexpr int kCustomerFlagBPosition = 5;

    // ---- AI request hub and pages ----
    virtual DeviceAiReplyReceiver *globalAiHub() { return nullptr; }
    // Device-login mode: the recover-password set-up page filled with
    // `range`, in a modal dialog titled with UI text 1759; true when the
    // operator chose the device's ways (those ticked, or with OK and none
    // ticked every way off), with their JSON in `result`; false when he
    // chose nothing (Cancel, a close, a transfer key that never came).
    virtual bool runRecoverPasswordSetup(DeviceIteminfo *, const QJsonObject &range, QJsonObject *result)
    {
        return false;
    }
    // The channel tree reloads its configuration.
    virtual void reloadTreeConfig() {}
    // The live view takes the channel list (device-login mode).
    virtual void forwardChannelList(const QList<ydChannelData *> &) {}
    // Writes the channels' names to the channel table in one blocking update.
    virtual void storeChannelNames(const QList<ydChannelData *> &channels);
    // A PoE switch alarm message.
    virtual void analyseSwitchAlarm(DeviceIteminfo *, const QJsonObject &) {}

    // ---- alarms ----
    virtual bool hasAlarmPopup() { return false; }
    // Raises the urgent-alarm signal and adds one entry to the pop-up.
    virtual void addUrgentAlarm(const QString &time, const QString &device, const QString &title,
                                const QString &content, DeviceIteminfo *) {}
    virtual void writeAlarmLog(DeviceIteminfo *, int type, const QDateTime &time, const QString &text) {}

    // ---- dialogs ----
    virtual void showWaiting(int seconds) {}
    virtual void hideWaiting() {}
    // Runs the upgrade dialog modally in a frame titled with UI text 552 and
    // returns its result (-1 closed). For its lifetime the dialog's
    // postUpgradeToDev(bool) goes to DeviceIteminfo::startUpgrade, its
    // StopGetPercent() to stopftpTimer, and the record's updateProcessBar,
    // upgradeOnline and (with followsHttpUpgrade) sendftpUpgradeInfo and the
    // capability model's updateUpgradeStatus to the dialog.
    virtual int runUpgradeDialog(DeviceIteminfo *, const UpgradeDialogSpec &) { return 0; }

    // ---- the maker's SDK road of the device object ----
    // These forward to the record's device object and the parameter worker
    // by default (nothing without a device object).
    virtual void sdkSimpleQuery(DeviceIteminfo *, int page);
    virtual void sdkQueryParam(DeviceIteminfo *, int page, const QString &json);
    virtual void sdkSetParam(DeviceIteminfo *, int page, const QString &header, const QString &data);
    // Opens the device's face (AI parameter) session; its handle or null.
    virtual void *openFaceRemoteParam(DeviceIteminfo *);
    virtual int sendSessionData(DeviceIteminfo *, void *session, const char *bytes, int length);
    // An HTTP-client session of the SDK wrapper; its handle or null.
    // Stopping waits for a running callback (startSdkHttpClient above).
    virtual void *startHttpClient(DeviceIteminfo *, const QByteArray &request, DeviceHttpClientCallback callback,
                                  void *context);
    virtual void stopHttpClient(DeviceIteminfo *, void *handle);
    virtual void resetConnection(DeviceIteminfo *);
    // Starts the SDK firmware check: simple query 615 for devices with HTTP
    // upgrade, else the device object's remote test 626 for devices with FTP
    // upgrade (its context kept in the record's ydUpgrade); true when started.
    virtual bool startSdkUpgradeCheck(DeviceIteminfo *, bool automatic);
    // Closes the remote test of that check once its answer is in.
    virtual void closeSdkUpgradeCheck(DeviceIteminfo *);
    // Device messages that the device report parsing handles on the
    // capability model (channel alarms, disk alarms, firmware-check results,
    // log entries, AI snapshots).
    virtual void reportToCapabilityModel(DeviceIteminfo *, int type, const QJsonObject &) {}
    // Upgrade file transfer of the device maintenance job; true when the
    // file could be opened and the transfer started.
    virtual bool startUpgradeJob(DeviceIteminfo *, const QString &filePath) { return false; }
    virtual void stopUpgradeJob(DeviceIteminfo *, const QString &text) {}
    // Releases the firmware file the upgrade jobs of a batch share.
    virtual void releaseUpgradeFile() {}
};
