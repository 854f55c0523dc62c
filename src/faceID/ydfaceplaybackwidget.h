#pragma once
// The one-range playback pane of the face events: it finds the recording of
// one channel over one range by a record search through the device object,
// plays the part of the range that was recorded in one remote playback
// session drawn into its own render surface, and reports the range it
// plays, the played time and the end of the file. Its own row of play,
// pause and stop buttons may be hidden by a caller that draws its own.
//
// Ranges are UTC date-times; the device's texts are read as UTC too. Search
// rows (1004) and statuses (1006) arrive as posted device events carrying a
// serial of their own, so a late answer of a search or session this pane has
// let go is dropped.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <atomic>

class QLabel;
class Widget_Video;
class YdClientSvgPushBtn;
class ydChannelData;
class ydDev;

class YdFacePlaybackWidget : public QWidget {
    Q_OBJECT
public:
    explicit YdFacePlaybackWidget(QWidget *parent = nullptr);
    ~YdFacePlaybackWidget() override;

    // Stores the channel and the range; the buttons are enabled only with a
    // channel, and the device's logout stops the playback.
    void setPlaybackInfo(ydChannelData *channel, const QDateTime &begin, const QDateTime &end,
                         const QImage &extraPicture);

    // The range actually played: the later of the asked begin and the first
    // record's begin, the earlier of the asked end and the last record's end
    // plus one second.
    QPair<QDateTime, QDateTime> playRange() const;
    // The session's played time as UTC; invalid without a session or when
    // the device cannot tell it.
    QDateTime playedTime() const;
    void seekTo(const QDateTime &t);
    // Hidden, the pane's surface and labels let the mouse through to the
    // window below, which moves and resizes by them.
    void setControlsVisible(bool visible);

    // ---- state its users and tests read ----
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    bool isSearching() const { return m_searchHandle != nullptr; }
    ydChannelData *channel() const { return m_channel.data(); }
    QDateTime rangeBegin() const { return m_begin; }
    QDateTime rangeEnd() const { return m_end; }
    QImage extraPicture() const { return m_extraPicture; }
    void *playId() const { return m_playID; }
    Widget_Video *surface() const { return m_surface; }
    QWidget *controlBar() const { return m_controlBar; }
    YdClientSvgPushBtn *playButton() const { return m_btnPlay; }
    YdClientSvgPushBtn *pauseButton() const { return m_btnPause; }
    YdClientSvgPushBtn *stopButton() const { return m_btnStop; }
    QLabel *beginLabel() const { return m_labBegin; }
    QLabel *endLabel() const { return m_labEnd; }
    quint64 drawnFrames() const { return m_drawnFrames.load(); }

    // Records found for the range: begin and end as UTC (pure, for tests).
    struct FoundRecord {
        QDateTime begin, end;
    };
    static QPair<QDateTime, QDateTime> effectiveRange(const QList<FoundRecord> &records, const QDateTime &begin,
                                                      const QDateTime &end);

signals:
    void NoVideoFileSignal();
    void UpdateTotalTimeSignal();
    void OnStopPlaySignal();
    void FilePlayEndSignal();
    void drawMessage(uchar msg);

public slots:
    void OnPlayBtnClick();
    void OnPauseBtnClick();
    void OnStopBtnClick();

protected:
    void customEvent(QEvent *event) override;

private:
    void searchRow(bool hasPayload, const QByteArray &payload);
    void searchEnded();
    void openPlayback();
    void playbackStatus(const QByteArray &payload);
    void stopSearch();
    void updateButtons();
    void deviceLoggedOut(qulonglong id, int reason);
    void onDrawMessage(uchar msg);
    ydDev *deviceObject() const;
    static void drawCallback(const void *info, void *user);

    QPointer<ydChannelData> m_channel;
    QDateTime m_begin, m_end;
    QImage m_extraPicture;
    QList<FoundRecord> m_records;
    void *m_searchHandle = nullptr;
    void *m_playID = nullptr;
    quintptr m_searchSerial = 0;
    quintptr m_playSerial = 0;
    bool m_playing = false;
    bool m_paused = false;
    QMetaObject::Connection m_logoutLink;
    std::atomic<quint64> m_drawnFrames{0};

    Widget_Video *m_surface = nullptr;
    QWidget *m_controlBar = nullptr;
    YdClientSvgPushBtn *m_btnPlay = nullptr;
    YdClientSvgPushBtn *m_btnPause = nullptr;
    YdClientSvgPushBtn *m_btnStop = nullptr;
    QLabel *m_labBegin = nullptr;
    QLabel *m_labEnd = nullptr;
};
