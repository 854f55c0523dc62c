#pragma once
// Local playback tests: a playback environment that records toasts, log
// lines and day marks; a logged-out device record and its channels; real
// record files made by ffmpeg (a test picture and a sine tone) with their
// index rows; a time line and a current-cell holder.

#include "localrecord_fixture.h"
#include "playbackenv.h"
#include "ydlocalindexobject.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class DeviceIteminfo;
class Widget_LocalPlayback_TimeCtrl;
class YdLocalRecordFileInfo;
class ydChannelData;

namespace lptest {

class RecordingEnv : public YdPlaybackEnv {
public:
    RecordingEnv() { install(this); }
    ~RecordingEnv() override { install(nullptr); }
    struct Toast {
        QString text;
        bool success;
        int titleKind = 0;   // 1 a saved picture's path, 2 a saved video's
    };
    QList<Toast> toasts;
    QStringList logs;       // "start <channel id>", "stop <channel id>"
    QStringList snapshots;  // day of each snapshot mark
    QStringList clipsStarted;
    int clipsFinished = 0;
    QList<PlaybackRight> denied;
    QMap<int, bool> options;
    QMap<const ydChannelData *, DeviceIteminfo *> devices;

    DeviceIteminfo *deviceOfChannel(const ydChannelData *ch) override { return devices.value(ch); }
    bool may(PlaybackRight right, const ydChannelData *ch) override { return ch && !denied.contains(right); }
    void showMessage(const QString &text, bool success) override { toasts.append({text, success}); }
    void showSavedFile(const QString &path, bool success, int kind) override { toasts.append({path, success, kind}); }
    void showLongMessage(const QString &text) override { toasts.append({text, false}); }
    void logPlayback(const ydChannelData *ch, bool remote, bool start) override;
    bool buildOption(PlaybackBuildOption o) override { return options.value(int(o), false); }
    bool deviceLoginMode() override { return false; }
    int recordFileSizeMb() override { return 64; }
    bool showSavePath() override { return true; }
    void snapshotSaved(const ydChannelData *, const QDate &day) override { snapshots << day.toString(Qt::ISODate); }
    void recordingStarted(const ydChannelData *, const QString &path, const QDateTime &) override { clipsStarted << path; }
    void recordingFinished(const ydChannelData *, const QDateTime &) override { ++clipsFinished; }
    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last().text; }
    // Answers a modal dialog instead of the operator.
    std::function<int(QDialog *)> answer;
    int runDialog(QDialog *dialog) override { return answer ? answer(dialog) : -1; }
};

// A record file of `seconds` from `start` (its fields read as UTC); empty
// when ffmpeg is missing.
QString makeRecording(const QString &path, const QDateTime &start, int seconds);

class LocalPlaybackTest : public lrtest::LocalRecordTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A channel of the device (login type `loginType`), with id 100 + n.
    ydChannelData *addChannel(int n, int loginType = 0);
    // An index row for a record file (complete unless `valid` is false).
    static YdLocalRecordFileInfo *row(const QString &path, const QDateTime &start, int seconds, quint64 channelId,
                                      bool valid = true, int recordType = 41);
    // The shared test recordings: `count` files of 20 s, a minute apart,
    // from 2024-03-15 10:00:00; copies under the test's folder.
    QStringList recordings(int count);
    static QDateTime dayTime(int h, int m, int s = 0) { return QDateTime(QDate(2024, 3, 15), QTime(h, m, s)); }

    std::unique_ptr<RecordingEnv> env;
    std::vector<std::unique_ptr<DeviceIteminfo>> devices;
    std::vector<std::unique_ptr<ydChannelData>> channels;
    YdLocalIndexObject holder;
};

} // namespace lptest
