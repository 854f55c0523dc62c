#pragma once
// The one-window playback that pages listing events open around one event
// (a tag, an event record, a face or plate, a map track): it searches the
// channel's recordings by day, draws them on a one-row time line, plays them
// in one playback window and offers play and pause, stop, speed steps,
// single frame, sound, 30-second jumps within a play window around the event
// that the operator can widen up to 600 s from it, the fisheye modes and a
// download request to its opener.
//
// An opener makes it hidden, sets its mode and time range, starts the search
// and waits for getRecSuccess. The view owns its searches: every new search
// stops the pending one, and closing the view stops them too, so that no
// result reaches a view that is gone. Results travel by number, never by
// address: an answer of a stopped search finds no request and is dropped.

#include "playbackdownloads.h"
#include "playbackrecords.h"
#include "widget_dialogbase.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTime>

#include <memory>
#include <vector>

class DeviceIteminfo;
class Dialog_Base;
class PlaybackTabVideo;
class PlaybackTimeLineRows;
class QFrame;
class QLabel;
class Widget_Playback_CheckBox;
class Widget_Playback_Controlbar;
class Widget_Playback_TimeCtrl;
class Widget_Playback_Video;
class YdClientSvgPushBtn;
class YdFisheyeModeWidget;
class YdVolumeWidget;
class ydChannelData;
struct PlaybackLocalFile;
struct recordInfo;

// One found record's span as the view clips it: times and bytes.
struct FisheyeRecordSpan {
    QDateTime begin, end;
    quint64 size = 0;
};

class Widget_Playback_Fisheye : public Widget_DialogBase {
    Q_OBJECT
public:
    // How far the play window may grow from the event (seconds).
    static constexpr int kPlayWindowLimit = 600;

    Widget_Playback_Fisheye(QWidget *parent, qint64 mode);
    ~Widget_Playback_Fisheye() override;

    void setPlayMode(qint64 mode);
    qint64 playMode() const { return m_mode; }
    void setTimeRange(const QDateTime &begin, const QDateTime &end);
    // Searches the channel's recordings over [begin, end] and plays what it
    // finds; streamChoice 1 asks for the main stream, anything else the sub stream.
    void searchRecFile(ydChannelData *channel, int windowIndex, const QDateTime &begin, const QDateTime &end,
                       int streamChoice);
    // Plays one event record without searching; `local` is the recording's
    // local file (local playback) or null.
    void playEventRecord(ydChannelData *channel, const recordInfo &record, const QDateTime &begin,
                         const QDateTime &end, const PlaybackLocalFile *local);
    // An invalid time means the begin of the play window.
    void seekTo(const QTime &time);
    void stopPlayback();
    void hideSidePanel();
    void setRemote(bool remote);
    void removeOverlayTagButtons();
    // The fisheye display is on and zoom off (the tag list dialog's reset).
    void resetFisheyeControls();

    // ---- what openers read ----
    QList<PlaybackRecordSegment> recordList() const;
    QList<PlaybackRecordSegment> windowRecordList() const;
    int streamTypeIndex() const;
    void *playbackHandle() const;
    QString channelName() const;
    ydChannelData *channel() const { return m_channel; }
    // The day search whose copies the row's records are (for downloads).
    quint64 searchSession() const { return m_session; }
    QDateTime playWindowBegin() const { return m_playBegin; }
    QDateTime playWindowEnd() const { return m_playEnd; }
    QDateTime searchWindowBegin() const { return m_searchBegin; }
    QDateTime searchWindowEnd() const { return m_searchEnd; }
    const QList<PlaybackRecordSegment> &received() const { return m_received; }
    int pendingSearches() const { return int(m_pending.size()); }
    QString streamText() const { return m_streamText; }
    // A download of the channel's records over [begin, end] as the clip
    // window takes it: window 0, a copy of the row's records, the stream and
    // the search of the row; its size comes from the window's estimate.
    YdDownload_Cut downloadClip(const QDateTime &begin, const QDateTime &end) const;

    // ---- the parts, for openers and tests ----
    PlaybackTabVideo *window() const { return m_window; }
    Widget_Playback_TimeCtrl *timeLine() const { return m_timeCtrl; }
    PlaybackTimeLineRows *rows() const { return m_rows; }
    QWidget *sidePanel() const { return m_side; }
    YdClientSvgPushBtn *button(const char *objectName) const;
    QString buttonPicture(const char *objectName) const;
    YdVolumeWidget *volumePopup() const { return m_volume; }
    Dialog_Base *fisheyeDialog() const { return m_fisheyeDialog; }
    QList<Widget_Playback_CheckBox *> legendMarks() const { return m_legend; }
    bool playButtonShowsPause() const { return m_showsPause; }

    // ---- the clipping rules (pure) ----
    // Keeps a record within the search window's day and times; false when
    // nothing of it is left (it ends on another day, or lies wholly outside
    // the window). The size follows the share kept.
    static bool clampToSearchWindow(FisheyeRecordSpan &span, const QDateTime &windowBegin,
                                    const QDateTime &windowEnd);
    // Clips a record to the play window; false when it does not meet it.
    // The times only: the size is scaled afterwards from the unclipped span.
    static bool clipToPlayWindow(FisheyeRecordSpan &span, const QDateTime &playBegin, const QDateTime &playEnd);
    // size × kept ÷ whole in whole seconds; 0 for a record of no length.
    static quint64 scaledSize(quint64 size, qint64 keptSeconds, qint64 wholeSeconds);
    // The play window around an event range (begin, end).
    static void playWindowOf(const QDateTime &begin, const QDateTime &end, QDateTime &playBegin, QDateTime &playEnd);

signals:
    void restoreRequest();
    void getRecSuccess(bool ok);
    void openOrCloseSoundSig();
    void sendDownloadSig();

public slots:
    void setVolumeResp(int value);
    void setSoundResp(bool bOpen);
    void openFisheye();
    void StopWaitForDialg();
    void playOrPause();
    void changeMinus30();
    void changeAdd30();
    void onBtnFisheyeClicked();

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending {
        quintptr serial = 0;
        void *handle = nullptr;
        QPointer<DeviceIteminfo> device;
        PlaybackSearchRequest context;
    };

    void buildForm();
    YdClientSvgPushBtn *makeButton(const char *name, const char *picture, int tip, QWidget *parent);
    void setPicture(const char *name, const QString &picture);
    void showPlay(bool pause);
    void toast(int textId, const QString &arg = QString());
    void enableRecordByRight();
    void speedPicture(int index);
    void recordResult(Pending *pending, const QByteArray &payload);
    void searchEnded();
    bool segmentFor(const PlaybackRecordSegment &unclipped, PlaybackRecordSegment &shown) const;
    void rebuildTimeLine();
    void jumpTo(const QDateTime &u);
    void showFisheyeDialog(bool show);
    bool clipsToPlayWindow() const { return m_mode >= 1 && m_mode <= 3; }

    qint64 m_mode = 0;
    int m_finished = 0;
    void *m_searchHandle = nullptr;
    QPointer<DeviceIteminfo> m_searchDevice;
    QDateTime m_searchBegin, m_searchEnd;
    QTime m_seekTime;
    std::vector<std::unique_ptr<Pending>> m_pending;
    ydChannelData *m_channel = nullptr;
    int m_fisheyeMode = 0;
    QString m_streamText = QStringLiteral("main stream");
    int m_streamChoice = 1;
    QDateTime m_playBegin, m_playEnd;
    QDateTime m_eventBegin, m_eventEnd;
    QList<PlaybackRecordSegment> m_received;
    quint64 m_session = 0;
    bool m_fisheyeDialogPlaced = false;
    bool m_volumeShown = false;
    bool m_showsPause = false;
    int m_windowIndex = 0;

    QWidget *m_side = nullptr;
    YdFisheyeModeWidget *m_sidePicker = nullptr;
    QWidget *m_ptz = nullptr;
    PlaybackTabVideo *m_window = nullptr;
    Widget_Playback_Video *m_currentWindow = nullptr;
    QFrame *m_controlBar = nullptr;
    Widget_Playback_TimeCtrl *m_timeCtrl = nullptr;
    PlaybackTimeLineRows *m_rows = nullptr;
    QLabel *m_speedLabel = nullptr;
    QList<Widget_Playback_CheckBox *> m_legend;
    YdVolumeWidget *m_volume = nullptr;
    Dialog_Base *m_fisheyeDialog = nullptr;
    YdFisheyeModeWidget *m_dialogPicker = nullptr;
    Widget_Playback_Controlbar *m_overlay = nullptr;
    QMap<QString, YdClientSvgPushBtn *> m_buttons;
    QMap<QString, QString> m_pictures;
};
