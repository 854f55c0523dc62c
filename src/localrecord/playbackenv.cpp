/*
 * Supplies playback code with rights, messages, settings, file paths and device data, mostly by
 * forwarding to the live preview's environment. Callers go through instance(), which returns an
 * installed object or a built-in default, so one installation redirects all of them. The methods
 * that need a device or a channel answer null, false or empty when it is missing, while the plain
 * forwards pass their arguments on unchanged.
 */
#include "playbackenv.h"

#include "deviceiteminfo.h"
#include "previewenv.h"
#include "ydchanneldata.h"
#include "ydcuruserright.h"
#include "ydtreeenv.h"
#include "httpobj.h"
#include "localfilechannel.h"

#include <QDialog>
#include <QJsonObject>

namespace {
// Null selects the built-in environment. The pointer is not owned, so an installed object must be
// removed with install(nullptr) before it is destroyed.
YdPlaybackEnv *g_env = nullptr;
} // namespace

// The default is created on the first call and lives until the program ends. Ask again instead of
// keeping the pointer, or a later install goes unnoticed.
YdPlaybackEnv *YdPlaybackEnv::instance()
{
    static YdPlaybackEnv standard;
    return g_env ? g_env : &standard;
}

void YdPlaybackEnv::install(YdPlaybackEnv *env) { g_env = env; }

DeviceIteminfo *YdPlaybackEnv::deviceOfChannel(const ydChannelData *channel)
{
    return channel ? YdPreviewEnv::instance()->deviceOfChannel(channel) : nullptr;
}

// Denies when there is no rights object or no channel. Otherwise the channel is translated into
// the form the rights object expects, and each right is put to its own check.
bool YdPlaybackEnv::may(PlaybackRight right, const ydChannelData *channel)
{
    YdCurUserRight *r = YdPreviewEnv::instance()->rights();
    if (!r || !channel)
        return false;
    ydlogin::RightsChannel item;
    YdPreviewEnv::fillRightsChannel(channel, item);
    switch (right) {
    case PlaybackRight::Playback: return r->canPlayback(&item);
    case PlaybackRight::LocalPlayback: return r->canLocalPlayback(&item);
    case PlaybackRight::Capture: return r->canCapture(&item);
    case PlaybackRight::Record: return r->canRecord(&item);
    case PlaybackRight::Download: return r->canDownloadRecord(&item);
    }
    // Reached only by a value outside the enumeration, which is denied.
    return false;
}

void YdPlaybackEnv::showMessage(const QString &text, bool success)
{
    YdPreviewEnv::instance()->showMessage(text, success);
}

void YdPlaybackEnv::showSavedFile(const QString &path, bool success, int titleKind)
{
    YdPreviewEnv::instance()->showSavedFile(path, success, titleKind);
}

void YdPlaybackEnv::showLongMessage(const QString &text) { YdPreviewEnv::instance()->showLongMessage(text); }

bool YdPlaybackEnv::buildOption(PlaybackBuildOption option)
{
    // Indexed by the option's value, so the order must be that of PlaybackBuildOption:
    // FisheyeEnabled is 8 and selects "build/fisheyeEnabled". The assertion below catches a wrong
    // number of keys but not two that are swapped.
    static const char *const keys[] = {"build/altDeviceProfile",  "build/customerProfileA", "build/customerProfileC",
                                       "build/customerProfileD",  "build/customerProfileE", "build/customerProfileF",
                                       "build/greySkin",          "build/darkSkin",         "build/fisheyeEnabled",
                                       "build/lightGreySkin",     "build/charcoalSkin",     "build/singleWindowMainStream",
                                       "build/customerProfileB"};
    static_assert(sizeof(keys) / sizeof(keys[0]) == int(PlaybackBuildOption::CustomerProfileB) + 1,
                  "one key per option");
    // An option that is not set counts as off.
    return YdPreviewEnv::instance()->settingBool(QLatin1String(keys[int(option)]), false);
}

int playbackTreeFilterMode()
{
    return YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::CustomerProfileB) ? 16 : 1;
}

bool YdPlaybackEnv::deviceLoginMode() { return YdPreviewEnv::instance()->deviceLoginMode(); }

QList<ydChannelData *> YdPlaybackEnv::loginDeviceChannels()
{
    // Stays empty when there is no login device.
    QList<ydChannelData *> out;
    if (DeviceIteminfo *device = YdTreeEnv::instance()->deviceLoginItem())
        device->channelRecords(out, -1);
    return out;
}

bool YdPlaybackEnv::relayConnected(const DeviceIteminfo *device) { return device && device->m_relayMode == 1; }

QString YdPlaybackEnv::p2pId(const DeviceIteminfo *device) { return device ? device->p2pIdText() : QString(); }

namespace {
// The file search sorts a file by the kind in its name: a playback window's
// snapshots and recordings are listed as playback files, not as the live
// view's.
LocalFileChannel fileChannel(YdPlaybackEnv *env, const ydChannelData *channel)
{
    // Starts from the channel's own data and replaces the device name and login type when a device
    // record is found. The lookup goes through the given environment, so an override of
    // deviceOfChannel also affects the file paths.
    LocalFileChannel c = localFileChannel(channel);
    if (DeviceIteminfo *d = env->deviceOfChannel(channel)) {
        c.deviceName = d->m_name;
        c.loginType = d->m_loginType;
    }
    return c;
}
} // namespace

QString YdPlaybackEnv::captureFilePath(const QDateTime &time, const ydChannelData *channel)
{
    return makeCaptureFilePath(time, fileChannel(this, channel), localfile::PlaybackCapture, false);
}

QString YdPlaybackEnv::recordFilePath(const QDateTime &time, const ydChannelData *channel)
{
    return makeRecordFilePath(time, fileChannel(this, channel), localfile::PlaybackRecord, false);
}

int YdPlaybackEnv::recordFileSizeMb() { return YdPreviewEnv::instance()->recordFileSizeMb(); }

// The paths are shown unless the setting turns them off.
bool YdPlaybackEnv::showSavePath() { return YdPreviewEnv::instance()->settingBool(QStringLiteral("gen/showsavepath"), true); }

void YdPlaybackEnv::snapshotSaved(const ydChannelData *channel, const QDate &day)
{
    YdPreviewEnv::instance()->snapshotSaved(channel, day);
}

void YdPlaybackEnv::recordingStarted(const ydChannelData *channel, const QString &path, const QDateTime &played)
{
    YdPreviewEnv::instance()->recordingStarted(channel, path, played);
}

void YdPlaybackEnv::recordingFinished(const ydChannelData *channel, const QDateTime &played)
{
    YdPreviewEnv::instance()->recordingFinished(channel, played);
}

// True means only that the request was handed to the client; the server's answer is not looked at
// here. Without a device or client nothing is sent.
bool YdPlaybackEnv::postTag(DeviceIteminfo *device, const QJsonObject &request)
{
    constexpr int kTagSetIndex = 139;
    httpObj *http = device ? device->httpClient() : nullptr;
    if (!http)
        return false;
    http->postJson(QStringLiteral("/API/Playback/Tag/Set"), request, kTagSetIndex);
    return true;
}

// The dialog must not be null. The call returns only when the dialog is closed, and ownership
// stays with the caller.
int YdPlaybackEnv::runDialog(QDialog *dialog) { return dialog->exec(); }
