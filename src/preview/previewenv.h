#pragma once
// What the live preview takes from the rest of the program, behind one
// installable object: the device record of a channel, the current user's
// rights, toasts, the device worker thread, file paths of snapshots and
// recordings, the local record file table, the operation log and the shared
// channel tree. The program installs the real services; tests install their
// own. Channel fields the tree model will own are read and written through
// the helpers at the end, so that the tree can take them over in one place.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceIteminfo;
class ydChannelData;
struct LocalFileChannel;
namespace ydlogin {
struct RightsChannel;
}
class ydDevThread;
class YdCurUserRight;
class QModelIndex;

// Options of customer builds, fixed at start-up and off unless set.
enum class PreviewBuildOption {
    LayoutDrivenStream,     // layout changes switch playing cells between main and sub stream
    AutoOpenFirstDevice,    // the first logged-in device fills the wall after start-up
    ModelStreamRules,       // device-login stream rules by device model
    ChannelListMobileStream, // the device-login channel list offers the mobile stream
    ResizableFacePanel,     // the cell menu offers the display-scale entries
    ThreeStepStreamButton,  // stream button cycles main, sub, third; the cell menu offers the mobile stream
    AltTourWording,         // alternative wording; no talk entries in the cell menu
    SpeakerTalk,            // talk goes through the channel's related IP speaker when it is online
    PopupMainStream,        // pop-up live windows open the main stream instead of the sub stream
    ManualAlarmEntry,       // the device tree's menu offers the manual alarm
    MobileDevEntry,         // the device tree's menu offers the mobile-device switch
    GroupDisplayEntries,    // the device tree's menu offers the group display entries
    HideViewTour,           // no tour selector and tour button on the live page
    HideDeviceButtons,      // no manual-alarm, device-information and third-stream buttons
    RecordCoverPicture      // a manual live recording writes a cover picture beside its file
};

class PreviewVideo;
class PreviewInstantPlayback;
class YdPreview;
class QWidget;

// The cell tools of subsystems outside the live wall (channel talk, IP
// speakers, fisheye, image settings). The wall offers their menu entries and
// hands the operator's choice over; until a subsystem is in the program its
// entry reaches this default, which does nothing.
class YdPreviewCellTools {
public:
    virtual ~YdPreviewCellTools() = default;
    static YdPreviewCellTools *instance();
    static void install(YdPreviewCellTools *tools);

    // Talk state of the whole program: one talk at a time. By default the
    // count of the cells' own channel talks.
    virtual int openChannelTalkCount();
    virtual bool deviceTalkOpen() { return false; }
    // A whole-device talk of this device runs.
    virtual bool deviceTalkOn(const DeviceIteminfo *) { return false; }
    // The channel's related IP speaker is known and online.
    virtual bool speakerOnline(const ydChannelData *) { return false; }
    // The cell's IP speaker intercom or broadcast runs.
    virtual bool speakerTalkOn(const PreviewVideo *) { return false; }
    // By default the cell's own channel talk, shown in the talk bar.
    virtual void toggleChannelTalk(PreviewVideo *video);
    // The talk bar over the cell's wall shows the cell's channel talk, and
    // stops showing it; no bar until the talk bar is in the program.
    virtual void showTalkBar(PreviewVideo *) {}
    virtual void hideTalkBar(PreviewVideo *) {}
    virtual void toggleSpeakerIntercom(PreviewVideo *) {}
    virtual void startSpeakerBroadcast(PreviewVideo *) {}
    virtual void closeSpeakerTalk(PreviewVideo *) {}
    // Ends the channel talk of the cell when one runs (its live session is
    // about to close).
    virtual void closeChannelTalk(PreviewVideo *) {}
    virtual void openFisheyePanel(PreviewVideo *) {}
    virtual void openImageSettings(PreviewVideo *) {}
    // A new instant playback widget on a cell; null while remote playback
    // is not in the program (the cell then keeps playing live).
    virtual PreviewInstantPlayback *createInstantPlayback(QWidget *) { return nullptr; }
    // A device command of the device tree's menu (talk 2, mobile device 3,
    // playback 5, manual alarm 7, remote configuration 10, device
    // information 11, group display 13/14) for the subsystem that runs it.
    virtual void deviceCommand(DeviceIteminfo *, quint64 /*groupId*/, int /*code*/) {}
    // A live page was built: the tools attach their controls to it.
    virtual void attachPage(YdPreview *) {}
    // The device ended or refused its whole-device talk: stop the talk on
    // the device, clear the program's device-talk mark and hide the talk
    // bar when it shows a device.
    virtual void endDeviceTalk(DeviceIteminfo *) {}
    // The live page is the current tab again: the face subsystem reads the
    // device's face and plate group configuration anew.
    virtual void refreshFaceGroups(DeviceIteminfo *) {}
};

// The rights the live page checks before an action.
enum class PreviewRight { LiveView, Capture, Record, PtzControl, Playback };

class YdPreviewEnv {
public:
    virtual ~YdPreviewEnv() = default;
    static YdPreviewEnv *instance();
    // Installs (or with null removes) an environment; not owned.
    static void install(YdPreviewEnv *env);

    // The device record of a channel; null when the device is not configured.
    virtual DeviceIteminfo *deviceOfChannel(const ydChannelData *channel);
    // The channel with this group-channel id, null when absent.
    virtual ydChannelData *findChannelById(quint64 id);
    // Devices and channels the default lookups know (the program's device
    // list registers them; tests register their own).
    void addDevice(DeviceIteminfo *device);
    void removeDevice(DeviceIteminfo *device);
    void addChannel(ydChannelData *channel);
    void removeChannel(ydChannelData *channel);
    // The devices the live page knows; in device-login mode the login device
    // comes first.
    virtual QList<DeviceIteminfo *> devices() const { return m_devices; }
    // The shared tree's groups: the channels under a group (in tree order)
    // and the groups under the default group. The defaults group the known
    // channels by their group id.
    virtual QList<ydChannelData *> channelsOfGroup(quint64 groupId);
    virtual QList<quint64> rootGroups();
    // The shown name of a group of the shared tree (its id when unknown).
    virtual QString groupName(quint64 groupId);
    // The channels of a device, by channel number.
    virtual QList<ydChannelData *> channelsOfDevice(const DeviceIteminfo *device);

    // Whether a logged-in device has answered its information queries.
    virtual bool deviceInfoLoaded(const DeviceIteminfo *device);
    // The tree group that stands for a device (its channels' group).
    virtual quint64 groupOfDevice(const DeviceIteminfo *device);
    // The view tour plans (id, name) in list order; none until the tours
    // are in the program.
    virtual QList<QPair<qint64, QString>> tourPlans() { return {}; }
    // The device a tree group stands for, null for other groups.
    virtual DeviceIteminfo *deviceOfGroup(quint64 groupId);
    // Writes a channel's stream choice to its channel row; false on failure.
    virtual bool storeChannelStreamType(ydChannelData *channel);
    // Writes the whole channel row (its local-record flag ...); false on failure.
    virtual bool storeChannelRow(ydChannelData *channel);

    // The current user's rights; null before a login, and then every
    // channel action is refused.
    virtual YdCurUserRight *rights();
    bool may(PreviewRight right, const ydChannelData *channel);
    // The channel as the rights table names it, for the user-right checks of
    // the live and playback pages.
    static void fillRightsChannel(const ydChannelData *channel, ydlogin::RightsChannel &item);

    // Toasts (3000 ms) and long toasts (6000 ms).
    virtual void showMessage(const QString &text, bool success);
    // A snapshot's or a recording's path (`titleKind` 1 picture, 2 video):
    // the toast links it to its folder.
    virtual void showSavedFile(const QString &path, bool success, int titleKind);
    virtual void showLongMessage(const QString &text);

    // The single device worker thread.
    virtual ydDevThread *devThread();

    // Setting readers and writer ("gen/liveDefaultStream" ...).
    virtual int settingInt(const QString &key, int defaultValue);
    virtual void setSettingInt(const QString &key, int value);
    virtual bool settingBool(const QString &key, bool defaultValue);
    virtual QString settingText(const QString &key, const QString &defaultValue);
    // A customer build option; until the settings record carries them they
    // are read from the "build/" keys of the settings.
    bool buildOption(PreviewBuildOption option);
    // The device models that serve one stream only (customer data of the
    // model stream rules; "build/singleStreamModels", comma separated).
    QStringList singleStreamModelCodes();
    // Model codes whose relay streams end after the shorter limit besides
    // the "YDV" models ("build/timedModels", comma separated).
    QStringList timedModelCodes();
    // CPU and GPU load in percent, as last measured.
    virtual int cpuLoad();
    virtual int gpuLoad();
    // Device-login mode (the operator logged in to one device).
    virtual bool deviceLoginMode();

    // Full paths of a manual snapshot and of a manual live recording.
    virtual QString captureFilePath(const QDateTime &time, const ydChannelData *channel);
    virtual QString recordFilePath(const QDateTime &time, const ydChannelData *channel);
    // What the file names need of the channel and its device.
    LocalFileChannel fileChannel(const ydChannelData *channel);
    // The size (MiB) at which a manual recording goes on in a new file.
    virtual int recordFileSizeMb();
    // A snapshot of the channel was saved on this day: the day gets its mark.
    virtual void snapshotSaved(const ydChannelData *channel, const QDate &day);
    // The local record file table: a recording that really started, and its end.
    virtual void recordingStarted(const ydChannelData *channel, const QString &path, const QDateTime &begin);
    virtual void recordingFinished(const ydChannelData *channel, const QDateTime &end);
    // Operation log entries of live view started and stopped.
    virtual void logPreviewStart(const ydChannelData *channel);
    virtual void logPreviewStop(const ydChannelData *channel);
    // After "create decoder failed" on a device of the maker's family the
    // player library's flag is cleared, so that the next open can make a
    // decoder again.
    virtual void clearPlayerFlag();

    // Now, as the cells read it.
    virtual QDateTime now() { return QDateTime::currentDateTime(); }

private:
    QList<DeviceIteminfo *> m_devices;
    QList<ydChannelData *> m_channels;
};

// Tour plan id -> number of its running tours (the tour pages refuse changes
// to a running plan).
QMap<qint64, int> &cruisePlanRunCounts();

// Channel fields of the shared tree (see the file comment).
namespace ydpreview {
// 0 and 3 offline or unusable, 2 online with video, 1/4/6 other live states.
int channelState(const ydChannelData *ch);
void setChannelState(ydChannelData *ch, int state);
// 0 idle, 1, 2 playing, 3 paused, 6.
int previewStatus(const ydChannelData *ch);
void setPreviewStatus(ydChannelData *ch, int status);
// 0 main, 1 sub, 2 mobile.
int streamType(const ydChannelData *ch);
void setStreamType(ydChannelData *ch, int type);
// -1 when the channel is not locked to a stream.
int lockedStream(const ydChannelData *ch);
quint64 channelId(const ydChannelData *ch);
int channelNumber(const ydChannelData *ch);
QString channelName(const ydChannelData *ch);
// The channel has manual recordings on this computer.
bool hasLocalRecord(const ydChannelData *ch);
void setHasLocalRecord(ydChannelData *ch, bool has);
} // namespace ydpreview
