#pragma once
// What the playback window gets of the face pages, which sit above it: the
// picture export of the Image tab and the event playback pane that the map
// window's playback embeds. The program installs both at start-up. Unset,
// the Image tab's save button stays disabled, and the map window's playback
// has no pane: its play button stays disabled and the tracking's clip
// option is off.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <functional>

class QImage;
class ydChannelData;

// The event playback pane as the map window drives it: one channel over
// one range (UTC, only its recorded part played), play, pause, stop and
// seek, and what it reports of the playback.
class YdEventPlaybackPane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setPlaybackInfo(ydChannelData *channel, const QDateTime &begin, const QDateTime &end,
                                 const QImage &extraPicture) = 0;
    // The range actually played and the session's played time (UTC;
    // invalid without a session).
    virtual QPair<QDateTime, QDateTime> playRange() const = 0;
    virtual QDateTime playedTime() const = 0;
    virtual void seekTo(const QDateTime &t) = 0;
    // Hidden, the pane lets the mouse through to the window below.
    virtual void setControlsVisible(bool visible) = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual void OnPlayBtnClick() = 0;
    virtual void OnPauseBtnClick() = 0;
    virtual void OnStopBtnClick() = 0;

signals:
    void NoVideoFileSignal();
    void UpdateTotalTimeSignal();
    void FilePlayEndSignal();
    void OnStopPlaySignal();
};

struct PlaybackFaceHooks {
    // The export dialog's content for the device pictures (their records)
    // or the local picture files checked on the Image tab; the dialog frame
    // that shows it takes it.
    std::function<QWidget *(const QList<QJsonObject> &pictures)> exportPictures;
    std::function<QWidget *(const QStringList &files)> exportFiles;
    // A new event playback pane inside `parent`.
    std::function<YdEventPlaybackPane *(QWidget *parent)> eventPane;
    static PlaybackFaceHooks &get();
};
