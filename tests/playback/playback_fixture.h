#pragma once
// The playback windows' test environment (toasts, log entries, tree marks,
// dialogs answered by the test, files in a folder of the test's own) and a
// fixture that logs a device record in to a simulated recorder whose
// channel 0 recorded 2026-12-01 10:00:00 to 10:10:00.

#include "../preview/preview_fixture.h"

#include "basicplaybacksearch.h"
#include "devevents.h"
#include "playbackenv.h"
#include "playbackrecords.h"
#include "playbacktimerows.h"
#include "widget_playback_video.h"

#include <QCoreApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <memory>

class Widget_Playback;
class widget_basic_playback;

namespace playbacktest {

// One playback window and its time-line rows, with the basic tab's day
// search of one channel on a day set up over them.
struct OneWindowDaySearch {
    OneWindowDaySearch(ydChannelData *channel, const QDate &day)
    {
        window.setWindowIndex(0);
        window.setTimeCtrl(&rows);
        search.setWindows({&window});
        search.setTimeRows(&rows);
        search.setSelectedDate(day);
        search.setCurrentMonth(day);
        search.setChosenChannels({channel});
    }
    // Searches and waits for the search's end; false when it did not start or end.
    bool run(int timeoutMs = 20000)
    {
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        return search.searchRecFilesByDay() && yd::test::waitUntil([&] { return stops.count() > 0; }, timeoutMs);
    }
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    Widget_Playback_Video window{nullptr, &current};
    BasicPlaybackSearch search;
};

// Hands its receiver one crafted day-search row just before the first answer
// of the receiver's next search, with that answer's user value.
class CraftedDayRow : public QObject {
public:
    explicit CraftedDayRow(QByteArray row) : m_row(std::move(row)) {}
    bool sent() const { return m_sent; }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!m_sent && int(e->type()) == DevEventType::RecordSearchByDay) {
            m_sent = true;
            QDevDataEvent crafted(DevEventType::RecordSearchByDay, m_row.constData(),
                                  static_cast<QDevDataEvent *>(e)->user);
            QCoreApplication::sendEvent(o, &crafted);
        }
        return false;
    }

private:
    QByteArray m_row;
    bool m_sent = false;
};

// The record copies of the program, noting each release, installed for the
// object's life. With `fillCrafted`, numbers from kFirstCrafted up are the
// crafted rows' own and read as a filler block of the asked size.
class NotedRecordCopies : public playbackrecords::RecordCopies {
public:
    static constexpr quint64 kFirstCrafted = 987654300u;
    explicit NotedRecordCopies(bool fillCrafted = false) : m_fillCrafted(fillCrafted) { install(this); }
    ~NotedRecordCopies() override { install(nullptr); }
    bool take(quint64 number, QByteArray &out, int size) override
    {
        if (!m_fillCrafted || number < kFirstCrafted)
            return playbackrecords::RecordCopies::take(number, out, size);
        out = QByteArray(size, '\x5a');
        return true;
    }
    void release(quint64 number) override
    {
        released << number;
        playbackrecords::RecordCopies::release(number);
    }
    QList<quint64> released;

private:
    bool m_fillCrafted;
};

class TestPlaybackEnv : public YdPlaybackEnv {
public:
    TestPlaybackEnv() { install(this); }
    ~TestPlaybackEnv() override { install(nullptr); }

    struct Toast {
        QString text;
        bool success;
        bool isLong;
        int titleKind = 0;   // 1 a saved picture's path, 2 a saved video's
    };
    QList<Toast> toasts;
    QStringList logs;            // "remote start 1000", ...
    QStringList marks;           // "<channel id> <role> <value>"
    QStringList stoppedMarks;    // "<device id> <channel>"
    QList<QPair<DeviceIteminfo *, QJsonObject>> tags;
    QStringList snapshots, recordingsStarted;
    int recordingsFinished = 0;
    QList<PlaybackRight> denied;
    QString p2p;
    bool relay = false;
    bool savePaths = true;
    QString folder;
    // Answers a dialog instead of the operator; -1 when unset.
    std::function<int(QDialog *)> answer;
    QMap<int, bool> options;

    // Device records of channels the preview environment does not know.
    QMap<const ydChannelData *, DeviceIteminfo *> deviceFor;
    DeviceIteminfo *deviceOfChannel(const ydChannelData *ch) override
    {
        return deviceFor.contains(ch) ? deviceFor.value(ch) : YdPlaybackEnv::deviceOfChannel(ch);
    }
    bool may(PlaybackRight right, const ydChannelData *ch) override { return ch && !denied.contains(right); }
    void showMessage(const QString &text, bool success) override { toasts.append({text, success, false}); }
    void showSavedFile(const QString &path, bool success, int kind) override
    {
        toasts.append({path, success, false, kind});
    }
    void showLongMessage(const QString &text) override { toasts.append({text, false, true}); }
    void logPlayback(const ydChannelData *ch, bool remote, bool start) override;
    void setTreePlaybackMark(const ydChannelData *ch, int role, int value) override;
    void playbackStopped(qint64 deviceId, int channel) override
    {
        stoppedMarks << QStringLiteral("%1 %2").arg(deviceId).arg(channel);
    }
    bool buildOption(PlaybackBuildOption o) override { return options.value(int(o), false); }
    bool loginMode = false;   // device-login mode
    bool deviceLoginMode() override { return loginMode; }
    QList<ydChannelData *> loginChannels;
    QList<ydChannelData *> loginDeviceChannels() override { return loginChannels; }
    bool relayConnected(const DeviceIteminfo *) override { return relay; }
    QString p2pId(const DeviceIteminfo *) override { return p2p; }
    QString captureFilePath(const QDateTime &t, const ydChannelData *ch) override;
    QString recordFilePath(const QDateTime &t, const ydChannelData *ch) override;
    int recordFileSizeMb() override { return 64; }
    bool showSavePath() override { return savePaths; }
    void snapshotSaved(const ydChannelData *, const QDate &day) override { snapshots << day.toString(Qt::ISODate); }
    void recordingStarted(const ydChannelData *, const QString &path, const QDateTime &) override
    {
        recordingsStarted << path;
    }
    void recordingFinished(const ydChannelData *, const QDateTime &) override { ++recordingsFinished; }
    bool tagsRefused = false;   // the device cannot take a tag request
    bool postTag(DeviceIteminfo *device, const QJsonObject &request) override
    {
        if (tagsRefused)
            return false;
        tags.append({device, request});
        return true;
    }
    int runDialog(QDialog *dialog) override { return answer ? answer(dialog) : -1; }
    bool sawToast(const QString &text) const;
};

// Runs `act` once, as the first "file play end" status (of event kind
// `kind`) of `owner`'s session is about to reach the owner or an object of
// its own (a relay): the act closes that session and opens the next, so the
// end arrives late, after its session was closed. The end goes on to where
// the player sent it. Installed on the application for its life.
class ActBeforeTheEnd : public QObject {
public:
    ActBeforeTheEnd(QObject *owner, int kind, std::function<void()> act);
    ~ActBeforeTheEnd() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool acted = false;

private:
    QObject *m_owner;
    int m_kind;
    std::function<void()> m_act;
};

// A window of a one-window owner, with its time-line rows.
struct OneWindow {
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    std::unique_ptr<Widget_Playback_Video> window;
    OneWindow(int index = 0);
};

class PlaybackSim : public previewtest::LiveSim {
protected:
    // A recorder with `channels` channels whose channel 0 recorded
    // 2026-12-01 10:00:00 to 10:10:00 (a 4 s clip looped); `more` adds records.
    bool startRecorder(int channels = 1, const QJsonArray &more = {});
    // Puts the channel's recording on the window's row and its play window.
    void prepare(Widget_Playback_Video *w, PlaybackTimeRows &rows, int channel = 0,
                 const QString &begin = QStringLiteral("2026-12-01 10:00:00"),
                 const QString &end = QStringLiteral("2026-12-01 10:10:00"));
    // The program's empty local database copied into the test folder and
    // opened as "Local"; false when the copy failed.
    bool openLocalCopy();
    TestPlaybackEnv pbEnv;
};

// A segment of the row from begin to end ("yyyy-MM-dd hh:mm:ss").
PlaybackRecordSegment segment(const QString &begin, const QString &end);
QImage grabSurface(Widget_Playback_Video *w);
int distinctColours(const QImage &img);
QString screenshotDir();

// The video codec and the duration (seconds) ffprobe reads from a file; an
// empty codec and -1 when it reads none.
struct VideoProbe {
    QString codec;
    double duration = -1;
};
VideoProbe probeVideo(const QString &path);

// Shows the playback page at the size the program opens it, waits until it is
// exposed and sets its basic tab's calendar to `day`. The basic tab, or null
// when the page never showed.
widget_basic_playback *showBasicTab(Widget_Playback &page, const QDate &day);

} // namespace playbacktest
