#pragma once
// What the device list and the channel tree need of the subsystems built
// after them (rights, live cells, alarms, local recording, logs, switch
// events, speakers) and of the program's configuration. The program installs
// one implementation that forwards to those subsystems; until then (and in
// tests) the default does nothing, and tests install one that records.

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>
#include <QString>

namespace ydlogin {
struct RightsChannel;
}
class DeviceIteminfo;
class ydChannelData;
class ydItemData;
class ydDataBase;
struct YdChannelRecord;

// Customer switches read by the list and the tree (all off in the standard build).
struct YdTreeSwitches {
    bool addAndOpen = false;       // add-and-open customer build
    bool lightText = false;        // item text "#FFFFFF"
    bool greyStyle = false;        // tree views get a grey background
    bool customGroups = false;     // filter mode 13 accepts custom groups
    bool onlineOnly = false;       // filter modes 13 to 15 need online devices and channels
    bool elidedFileText = false;   // filter mode 16 needs the playback right
    bool alarmForwarding = false;  // a channel coming online with video loss is pushed as an alarm
    bool portHeader = false;       // device list column 9 header
    bool perDeviceAutoLogin = false;
    // Device-management page.
    bool hideEditButton = false;   // the list's edit button is not drawn
    bool searchByAddress = false;  // the filter field matches addresses, not names
    bool subUserButton = false;    // the device-user button is shown
    bool hideGroupPage = false;    // the group tab is not added
    bool firstPasswordBlocked = false; // customer variant: first passwords are set elsewhere
    // Add-device dialog.
    bool oemVariants = false;      // the two OEM protocol entries (login types 6 and 7)
    QString oemCaption6, oemCaption7;
    bool hideOtherVendors = false; // no Hikvision and Dahua entries
    bool noOnvif = false;          // no ONVIF entry
    bool alternativeMediaPort = false; // default media port 9555 instead of 9000
};

// Operation-log codes of the device list and the tree.
namespace YdOpLog {
enum : int {
    DeviceType = 1, GroupType = 2, ChannelType = 3,
    Added = 0, Modified = 1, Deleted = 2,
    // Sub types of group and channel rows.
    ItemAdded = 0, ItemRemoved = 1, ItemRenamed = 2,
};
}

class YdTreeEnv {
public:
    virtual ~YdTreeEnv() = default;
    static YdTreeEnv *instance();
    // Installs `env` (not owned); null restores the do-nothing one.
    static void install(YdTreeEnv *env);
    static YdTreeSwitches &switches();

    // Rights of the logged-in user for a channel, from the login
    // subsystem's rights of the current account (all while nobody is
    // logged in).
    virtual bool canRemoteRecord(const ydChannelData *channel);
    virtual bool canPlayback(const ydChannelData *channel);
    // A tree channel as the rights see it.
    static ydlogin::RightsChannel rightsChannelOf(const ydChannelData *channel);
    // Number of live cells that show the channel now.
    virtual int openPreviewsOfChannel(const ydChannelData *) { return 0; }
    // The login-mode device of device-login mode.
    virtual DeviceIteminfo *deviceLoginItem() { return nullptr; }
    // The IP speaker related to a channel, by name; empty when none.
    virtual QString speakerForChannel(const ydChannelData *) { return QString(); }

    // Operation log: device rows (type 1, code 0 added, 1 modified, 2 deleted)
    // and group (2) or channel (3) rows with their sub type.
    virtual void logDevice(DeviceIteminfo *, int code) {}
    virtual void logItem(int mainType, int subType, const ydItemData *) {}

    // Subsystems that forget a channel or device being deleted.
    virtual void removeChannelAlarms(ydChannelData *) {}
    virtual void removeChannelRecording(ydChannelData *) {}
    // The local recorder: a channel to record (with its status), and the
    // rebuild of its recording models from the tree's schedules.
    virtual void addChannelRecording(ydChannelData *, int status) {}
    virtual void rebuildRecordingModels() {}
    virtual void removeDeviceEvents(DeviceIteminfo *) {}
    virtual void removeDeviceAlarmStates(quint64 deviceId) {}
    virtual void removeDeviceMessages(DeviceIteminfo *) {}
    virtual void pushAlarm(DeviceIteminfo *, int kind, int channel, int state, const QDateTime &time) {}
    // True when a parameter query or set of the device is still running.
    virtual bool parameterBusy(DeviceIteminfo *) { return false; }
    // "Zero Ch", or the analog or IP channel label with the 1-based number.
    virtual QString channelShortName(const ydChannelData *channel);
    // Failure (false) or success toast of 3000 ms.
    virtual void showToast(const QString &text, bool success);
    // Success toast of a file written: titled as an export, its path a link
    // that opens it.
    virtual void showSavedToast(const QString &path);

    // The program's busy spinner centred at a global point for at most
    // `seconds`, and its end (a database answer arrived).
    virtual void showBusy(const QPoint &, int seconds) {}
    virtual void hideBusy() {}
    // Opens a device's remote configuration window.
    virtual void openRemoteConfig(DeviceIteminfo *) {}
    // On the "Alarm" connection's worker, inside the caller's transaction:
    // the default alarm-linkage rows of new channels (and their devices).
    virtual void addDefaultAlarmConfigs(ydDataBase *, const QList<YdChannelRecord> &) {}
    // Opens the live view on the first logged-in device (or `device`).
    virtual void openLiveViewOf(DeviceIteminfo *device) {}
};
