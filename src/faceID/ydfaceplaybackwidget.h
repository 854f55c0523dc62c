#pragma once
// The event playback pane: it shows the snapshot of an AI event and, on
// play, finds the recording of the channel around the event by a record
// search through the device object, plays it in one remote playback session
// drawn into its own render surface (pause, single frame, sound, volume) and
// goes back to the snapshot when the playback stops or the file ends.
//
// Two ways of being given a time range:
// - an event (snapshot bytes): the window is the event padded by 5 s on
//   each side, read and written as the times given (local times as a rule);
// - the map's tracking window (a picture, usually none): the range as given,
//   as UTC, and only its recorded part is played, so that the window's
//   slider covers exactly what plays.
//
// Search rows (1004) and statuses (1006) arrive as posted device events
// carrying a serial of their own, so a late answer of a search or session
// this pane has let go is dropped, and its record copy released.

#include "playbackfacehooks.h"
#include "ydchanneldata.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>

class DeviceIteminfo;
class QFrame;
class QLabel;
class QJsonObject;
class Widget_Video;
class YdClientSvgPushBtn;
class YdFacePicWidget;
class YdVolumeWidget;
class ydDev;

class YdFacePlaybackWidget : public YdEventPlaybackPane {
    Q_OBJECT
public:
    explicit YdFacePlaybackWidget(QWidget *parent = nullptr);
    ~YdFacePlaybackWidget() override;

    // An event: the snapshot takes the bytes; play and full screen are
    // enabled exactly with a channel; the window is start - 5 s to end + 5 s.
    void setPlaybackInfo(ydChannelData *channel, const QDateTime &start, const QDateTime &end,
                         const QByteArray &snapshot);
    // The map's window: the range as given (UTC), its recorded part played.
    void setPlaybackInfo(ydChannelData *channel, const QDateTime &begin, const QDateTime &end,
                         const QImage &extraPicture) override;

    // The range actually played: the later of the asked begin and the first
    // record's begin, the earlier of the asked end and the last record's end
    // plus one second.
    QPair<QDateTime, QDateTime> playRange() const override;
    // The session's played time as UTC; invalid without a session or when
    // the device cannot tell it.
    QDateTime playedTime() const override;
    // The same time read as local time (the event's clock).
    QDateTime currentPlayTime() const;
    // Found begin (not before the window start) and found end (not after the
    // window end plus 1 s), both read as local time.
    void playableSpan(QDateTime &begin, QDateTime &end) const;
    void seekTo(const QDateTime &t) override;
    // Hidden, the pane's surfaces and labels let the mouse through to the
    // window below, which moves and resizes by them.
    void setControlsVisible(bool visible) override;
    // How long a playback over a P2P relay may run (300000 ms); tests shorten it.
    void setStreamLimitMs(int ms) { m_streamTimer.setInterval(ms); }

    // ---- state its users and tests read ----
    bool isPlaying() const override { return m_playing; }
    bool isPaused() const override { return m_paused; }
    bool isSoundOn() const { return m_soundOn; }
    bool isSearching() const { return !m_searches.isEmpty(); }
    ydChannelData *channel() const { return m_channel.data(); }
    QDateTime rangeBegin() const { return m_begin; }
    QDateTime rangeEnd() const { return m_end; }
    QString foundBegin() const { return m_foundBegin; }
    QString foundEnd() const { return m_foundEnd; }
    QImage extraPicture() const { return m_extraPicture; }
    void *playId() const { return m_playID; }
    const QTimer &streamTimer() const { return m_streamTimer; }
    Widget_Video *surface() const { return m_surface; }
    YdFacePicWidget *snapshot() const { return m_pic; }
    QWidget *controlBar() const { return m_controlBar; }
    YdClientSvgPushBtn *playButton() const { return m_btnPlay; }
    YdClientSvgPushBtn *pauseButton() const { return m_btnPause; }
    YdClientSvgPushBtn *stopButton() const { return m_btnStop; }
    YdClientSvgPushBtn *singleButton() const { return m_btnSingle; }
    YdClientSvgPushBtn *soundButton() const { return m_btnSound; }
    YdClientSvgPushBtn *fullScreenButton() const { return m_btnFullScreen; }
    QString soundImage() const { return m_soundImage; }
    QLabel *speedLabel() const { return m_labSpeed; }
    QLabel *beginLabel() const { return m_labBegin; }
    QLabel *endLabel() const { return m_labEnd; }
    YdVolumeWidget *volumeControl() const { return m_volume; }
    bool isVolumeOpen() const { return m_volumeShown; }
    quint64 drawnFrames() const { return m_drawnFrames.load(); }

    // Records found for the range: begin and end as UTC (pure, for tests).
    struct FoundRecord {
        QDateTime begin, end;
    };
    static QPair<QDateTime, QDateTime> effectiveRange(const QList<FoundRecord> &records, const QDateTime &begin,
                                                      const QDateTime &end);

    // The requests the pane sends (pure, for tests). `subStream`: the build
    // plays AI events from the sub stream and the device asks for it;
    // `tunnelOnly`: the device is reachable only through the SDK session.
    struct RequestOptions {
        int channel = 0;
        QString begin, end;   // "yyyy-MM-dd hh:mm:ss"
        bool subStream = false;
        bool tunnelOnly = false;
        bool detailInfo = false;
        int strategy = 0;
    };
    static QJsonObject searchRequest(const RequestOptions &o);
    static QJsonObject playbackRequest(const RequestOptions &o);
    // The options of this pane's window on that device under the build's
    // customer flags.
    RequestOptions requestOptions(DeviceIteminfo *device) const;

signals:
    void OnFullScreenReq();
    void openOrCloseSoundSig();
    void sendfacevideomsg(uchar msg);
    // NoVideoFileSignal, UpdateTotalTimeSignal, FilePlayEndSignal and
    // OnStopPlaySignal come from the pane's base.

public slots:
    void OnPlayBtnClick() override;
    void searchRecFile();
    void OnPauseBtnClick() override;
    void OnSingleBtnClick();
    void OnStopBtnClick() override;
    void OnSoundBtnClick();
    void setSoundResp(bool bOpen);
    void setVolumeResp(int value);
    void stopPlayBackStream(qulonglong devId, int chno);
    void recvfacevideomsg(uchar msg);

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One running record search: its handle and the device it runs on.
    struct Search {
        void *handle = nullptr;
        QPointer<DeviceIteminfo> device;
    };
    void setChannel(ydChannelData *channel);
    void searchRow(const QByteArray &payload);
    void searchEnded(quintptr serial);
    void stopSearches();
    void playbackStatus(const QByteArray &payload);
    void sendPlayMode(const QString &mode);
    void setSound(bool on);
    void streamLimitReached();
    void setSoundImage(const QString &name);
    DeviceIteminfo *deviceRecord() const;
    ydDev *deviceObject() const;
    static void drawCallback(const void *info, void *user);

    QPointer<ydChannelData> m_channel;
    QDateTime m_begin, m_end;
    bool m_clipToRecords = false;   // the map's form: play only the recorded part
    QImage m_extraPicture;
    QList<FoundRecord> m_records;
    QMap<quintptr, Search> m_searches;
    bool m_recordFound = false;
    QString m_foundBegin, m_foundEnd;
    void *m_playID = nullptr;
    quintptr m_playSerial = 0;
    bool m_playing = false;
    bool m_paused = false;
    bool m_soundOn = false;
    bool m_volumeShown = false;
    QTimer m_streamTimer;
    QMetaObject::Connection m_logoutLink;
    std::atomic<quint64> m_drawnFrames{0};

    QWidget *m_inner = nullptr;
    YdFacePicWidget *m_pic = nullptr;
    Widget_Video *m_surface = nullptr;
    QFrame *m_controlBar = nullptr;
    YdClientSvgPushBtn *m_btnPlay = nullptr;
    YdClientSvgPushBtn *m_btnPause = nullptr;
    YdClientSvgPushBtn *m_btnStop = nullptr;
    YdClientSvgPushBtn *m_btnSingle = nullptr;
    YdClientSvgPushBtn *m_btnSound = nullptr;
    YdClientSvgPushBtn *m_btnFullScreen = nullptr;
    QString m_soundImage;
    QLabel *m_labSpacer = nullptr;
    QLabel *m_labSpeed = nullptr;
    QLabel *m_labBegin = nullptr;
    QLabel *m_labEnd = nullptr;
    YdVolumeWidget *m_volume = nullptr;
};
