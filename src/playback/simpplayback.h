#pragma once
// Instant playback in a live cell: the last ten minutes of the cell's
// channel, found by a record search by day through the device object and
// played by one remote playback session into the widget's own render
// surface, with a loading page while the search runs and a small bar of
// play, sound, position and return. The cell lays it over its own area and
// takes the cell back when the operator returns or the recording ends.
//
// Results arrive as posted device events (search rows 1004, statuses 1006);
// each search and each session carries a serial of its own as the events'
// user value, so a late answer of a search or session this widget has let go
// is dropped. The player's draw callback reaches the widget only while its
// session is in the widget's draw registry.

#include "previewinstantplayback.h"
#include "ydchanneldata.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>

class PreviewVideoFrame;
class QLabel;
class QMovie;
class QStackedWidget;
class Widget_Video;
class YdClientSvgPushBtn;
class ydDev;
class ydSlider;
class QPushButton;

class simpPlayback : public PreviewInstantPlayback {
    Q_OBJECT
public:
    // One recording the search found; begin and end are cut to the window
    // when the playback opens.
    struct FoundRecord {
        QDateTime begin, end;
        int inWindow = 0;
        qint64 seconds = 0;
    };

    explicit simpPlayback(QWidget *parent = nullptr);
    ~simpPlayback() override;

    // The cell's entry: the search for the window [begin, end].
    void startInstantPlayback(PreviewVideoFrame *cell, ydChannelData *channel, const QDateTime &begin,
                              const QDateTime &end);
    void startPlayback(PreviewVideoFrame *frame, ydChannelData *channel, const QDateTime &begin,
                       const QDateTime &end) override
    {
        startInstantPlayback(frame, channel, begin, end);
    }
    // The cell takes its area back: the session closes, a running search
    // stops and the channel is let go, so a hidden widget opens nothing.
    void stopPlayback() override;

    // Wall-clock source of the search's minimum and maximum waits (tests
    // move it instead of sleeping); null restores the computer's clock.
    static void setClock(std::function<QDateTime()> clock);

    // ---- the arithmetic of the position slider (pure) ----
    // Cuts the records that overlap [begin, end) to it, flags them and
    // returns the recorded seconds inside; the others keep flag 0.
    static qint64 clipRecords(QList<FoundRecord> &records, const QDateTime &begin, const QDateTime &end);
    // Slider value of the played time t (1 to 100; 1 for nothing yet).
    static int sliderPercent(const QList<FoundRecord> &records, qint64 totalSeconds, const QDateTime &t);
    // The time a slider position seeks to; invalid when it falls past the records.
    static QDateTime seekTarget(const QList<FoundRecord> &records, qint64 totalSeconds, int percent);

    // ---- state the cell and tests read ----
    bool isActive() const { return m_active; }
    int playState() const { return m_playState; }
    bool soundOn() const override { return m_soundOn; }
    void *searchHandle() const { return m_searchHandle; }
    // The user value the running search's rows carry.
    quintptr searchSerial() const { return m_searchSerial; }
    void *playId() const { return m_playID; }
    ydChannelData *channel() const { return m_channel.data(); }
    QDateTime windowBegin() const { return m_windowBegin; }
    QDateTime windowEnd() const { return m_windowEnd; }
    qint64 totalSeconds() const { return m_totalSeconds; }
    const QList<FoundRecord> &records() const { return m_records; }
    const QTimer &timer() const { return m_timer; }
    bool loadingShown() const;
    Widget_Video *surface() const { return m_surface; }
    ydSlider *slider() const { return m_slider; }
    YdClientSvgPushBtn *playButton() const { return m_btnPlay; }
    YdClientSvgPushBtn *soundButton() const { return m_btnVoice; }
    YdClientSvgPushBtn *returnButton() const { return m_btnReturn; }
    // The picture names the three buttons show now.
    QString playImage() const { return m_playImage; }
    QString soundImage() const { return m_soundImage; }
    // Pictures the player has drawn into the surface since the widget was made.
    quint64 drawnFrames() const { return m_drawnFrames.load(); }

signals:
    void sendsimpvideomsg(uchar msg);

public slots:
    void playback();
    void OpenSoundOn() override;
    void OnTimer();
    void Onclicked(int pos);
    void videoSliderReleased();
    void videoLostForVideoScreen(bool bVlost);
    void stopPlayStream(qulonglong devID, int chNo);
    void recvsimpvideomsg(uchar msg);

protected:
    void customEvent(QEvent *event) override;

private:
    void searchRow(bool hasPayload, const QByteArray &payload);
    void playbackStatus(const QByteArray &payload);
    void beginPlaying();
    // Nothing to play: the nothing-found toast and the cell back to live.
    void giveUpSearch();
    void openPlayback();
    void closeSession();
    void closePlayback();
    void stopSearch();
    void updateSlider(const QString &played);
    void sendPlayOperation(const QString &op);
    void setPlayImage(const QString &name, int toolTipId);
    void setSoundImage(const QString &name);
    void showPlayControls(bool shown);
    void dropChannelLinks();
    ydDev *deviceObject() const;
    qint64 elapsedSearchMs() const;
    static void drawCallback(const void *info, void *user);

    // Not owned: a channel the device list deletes meanwhile reads as none.
    QPointer<ydChannelData> m_channel;
    void *m_searchHandle = nullptr;
    void *m_playID = nullptr;
    ydDev *m_playDev = nullptr;        // the device object that opened m_playID
    quintptr m_searchSerial = 0;       // user value of the running search's rows
    quintptr m_playSerial = 0;         // user value of the open session's statuses
    QDateTime m_windowBegin, m_windowEnd;
    int m_sliderRange = 0;
    qint64 m_totalSeconds = 0;
    QTimer m_timer;
    bool m_active = false;
    int m_playState = 0;
    QMovie *m_loadingMovie = nullptr;
    QList<FoundRecord> m_records;
    QDateTime m_searchStart;
    PreviewVideoFrame *m_ownerCell = nullptr;
    bool m_soundOn = false;
    QMetaObject::Connection m_videoLink, m_logoutLink;
    QString m_playImage, m_soundImage;
    std::atomic<quint64> m_drawnFrames{0};

    QStackedWidget *m_stack = nullptr;
    QLabel *m_loading = nullptr;
    Widget_Video *m_surface = nullptr;
    QWidget *m_controlBar = nullptr;
    YdClientSvgPushBtn *m_btnPlay = nullptr;
    YdClientSvgPushBtn *m_btnVoice = nullptr;
    QPushButton *m_btnSlow = nullptr;
    QPushButton *m_btnFast = nullptr;
    ydSlider *m_slider = nullptr;
    YdClientSvgPushBtn *m_btnReturn = nullptr;
};
