#pragma once
// What the playback windows, local and remote, take from the rest of the
// program, behind one installable object: the device record of a channel,
// the current user's rights, toasts, operation log entries, the shared
// tree's playback marks and the build options. By default it asks the live
// preview's environment (which the program installs); tests install their
// own.

#include <QDateTime>
#include <QString>

class QDialog;
class QJsonObject;

class DeviceIteminfo;
class ydChannelData;

enum class PlaybackRight { Playback, LocalPlayback, Capture, Record, Download };

enum class PlaybackBuildOption {
    AltDeviceProfile,   // other segment colours and the red of alarm inputs
    CustomerProfileA,   // the single-frame label is a text of the table
    CustomerProfileC,   // play strategy 1
    CustomerProfileD,   // idle picture (6, 8, 10)
    CustomerProfileE,   // idle picture stays black
    CustomerProfileF,   // play strategy 2
    GreySkin,           // play strategy 2
    DarkSkin,           // idle picture (77, 77, 77)
    FisheyeEnabled,     // the grid menu offers the fisheye entry
    LightGreySkin,      // page background (185, 185, 185)
    CharcoalSkin,       // page background (73, 73, 73)
    SingleWindowMainStream,   // the one-window layout plays the main stream
    CustomerProfileB,   // the tabs' channel trees leave out channels the user may not play back
};

// The filter mode of the playback tabs' channel trees: 16 (channels the
// user may play back) under customer profile B, else 1 (every channel).
int playbackTreeFilterMode();

class YdPlaybackEnv {
public:
    virtual ~YdPlaybackEnv() = default;
    static YdPlaybackEnv *instance();
    // Installs (or with null removes) an environment; not owned.
    static void install(YdPlaybackEnv *env);

    virtual DeviceIteminfo *deviceOfChannel(const ydChannelData *channel);
    virtual bool may(PlaybackRight right, const ydChannelData *channel);
    // Toasts: 3000 ms, and the long one 6000 ms.
    virtual void showMessage(const QString &text, bool success);
    // A snapshot's, a clip's or a download's path (`titleKind` 1 picture,
    // 2 video), linked to its folder.
    virtual void showSavedFile(const QString &path, bool success, int titleKind);
    virtual void showLongMessage(const QString &text);
    // Operation log: remote (event) playback or local playback, start or stop.
    virtual void logPlayback(const ydChannelData *channel, bool remote, bool start) {}
    // The channel's playback mark in the shared tree (role 373, or 385 for
    // the smart tab): 0 none, 2 playing.
    virtual void setTreePlaybackMark(const ydChannelData *channel, int role, int value) {}
    // The tree forgets the playback marks of a device's channel (every
    // channel for -1) after its device logged out.
    virtual void playbackStopped(qint64 deviceId, int channelNumber) {}
    virtual bool buildOption(PlaybackBuildOption option);
    virtual bool deviceLoginMode();
    // Device-login mode: the login device's channels, in channel order.
    virtual QList<ydChannelData *> loginDeviceChannels();
    // The device is connected through the relay of the P2P service.
    virtual bool relayConnected(const DeviceIteminfo *device);
    virtual QString p2pId(const DeviceIteminfo *device);

    // Files of snapshots (kind 8) and local recordings (kind 17) of a channel.
    virtual QString captureFilePath(const QDateTime &time, const ydChannelData *channel);
    virtual QString recordFilePath(const QDateTime &time, const ydChannelData *channel);
    virtual int recordFileSizeMb();
    // "gen/showsavepath": the saved paths are shown as toasts.
    virtual bool showSavePath();
    // The local tables: a snapshot's day mark, a recording's row and marks.
    virtual void snapshotSaved(const ydChannelData *channel, const QDate &day);
    virtual void recordingStarted(const ydChannelData *channel, const QString &path, const QDateTime &played);
    virtual void recordingFinished(const ydChannelData *channel, const QDateTime &played);
    // Posts a tag request body ("/API/Playback/Tag/Set") through the
    // device's HTTP client; false without one.
    virtual bool postTag(DeviceIteminfo *device, const QJsonObject &request);
    // Runs a modal dialog frame and returns its result (tests answer it).
    virtual int runDialog(QDialog *dialog);
};
