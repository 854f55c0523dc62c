#pragma once
// Playing what the basic tab's search found: every window on its own, or
// the windows of one device bound into one synchronous session that the
// time line moves as a whole; seeking from the time line, stopping, and the
// end of a synchronous playback. Device recordings bind into a session of
// their device, local recordings into a session of the local player.

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTime>
#include <QTimer>

class PlaybackTimeRows;
class Widget_Playback_Video;
class ydDev;

class BasicPlaybackPlay : public QObject {
    Q_OBJECT
public:
    explicit BasicPlaybackPlay(QObject *parent = nullptr);
    ~BasicPlaybackPlay() override;

    void setWindows(const QList<Widget_Playback_Video *> &windows) { m_windows = windows; }
    void setTimeRows(PlaybackTimeRows *rows) { m_rows = rows; }
    void setSyncMode(bool on) { m_sync = on; }
    bool syncMode() const { return m_sync; }
    // Device recordings (true, the start) or this client's local ones.
    void setRemoteMode(bool on) { m_remote = on; }
    void setSelectedDate(const QDate &d) { m_selected = d; }
    void setCurrentWindow(Widget_Playback_Video *w) { m_current = w; }
    // The display proportion (0 to 3) every window that starts gets.
    void setProportion(int p) { m_proportion = p; }

    bool playAll();
    bool openSyncSession(const QList<void *> &handles, ydDev *device);
    // Opens the synchronous session over the handles and lets the time line
    // follow it, as a synchronous start does. True when it runs.
    bool startSyncSession(const QList<void *> &handles, ydDev *device);
    void changePlayPos(const QTime &time, int windowIndex, bool mouse);
    // A play mode ("operation type" JSON) for the whole synchronous session:
    // the device's session for device recordings, the local player's for
    // local ones. Negative without a session or when it is refused.
    int sendSyncPlayMode(const QByteArray &json);
    void stopAll();
    void closeSync();
    void stopAndClear(bool clear);
    void leaveTab(bool stop);

    void *syncSession() const { return m_syncSession; }
    ydDev *syncDevice() const { return m_syncDevice; }
    bool pollActive() const { return m_poll.isActive(); }
    int fastStep() const { return m_fast; }
    int slowStep() const { return m_slow; }

signals:
    void calendarEnabled(bool on);
    // 0 stopped, 2 playing.
    void playButtonState(int state);
    void soundReset();

protected:
    void customEvent(QEvent *event) override;

private:
    bool anyPlaying() const;
    void abandonMembers(const QList<void *> &handles, ydDev *device);
    void resets();
    void pollPlayedTime();

    QList<Widget_Playback_Video *> m_windows;
    PlaybackTimeRows *m_rows = nullptr;
    Widget_Playback_Video *m_current = nullptr;
    bool m_sync = false;
    bool m_remote = true;
    QDate m_selected;
    int m_proportion = 0;
    void *m_syncSession = nullptr;
    ydDev *m_syncDevice = nullptr;
    // Receives the synchronous session's status texts while it is open.
    QPointer<QObject> m_statusRelay;
    QTimer m_poll;
    int m_fast = 6, m_slow = 4;
};
