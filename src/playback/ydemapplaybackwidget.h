#pragma once
// The small frameless window of the map's person tracking: it plays one
// channel over one range in the embedded face-event playback pane (the face
// pages', made through the playback window's hooks), shows the
// channel's name, a play/pause button, the played time on a slider and the
// end time, and reports the end of the range so the tracking can go on to
// its next point. It moves by dragging and resizes from its 4-pixel borders.

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class YdClientSvgPushBtn;
class YdEventPlaybackPane;
class ydChannelData;

class YdEmapPlaybackWidget : public QWidget {
    Q_OBJECT
public:
    explicit YdEmapPlaybackWidget(QWidget *parent = nullptr);
    ~YdEmapPlaybackWidget() override;

    void setPlaybackChannel(ydChannelData *channel, const QDateTime &begin, const QDateTime &end);

    // The border zone of a point in a window of w x h: 0 inside, 1 left,
    // 2 top-left, 3 top, 4 top-right, 5 right, 6 bottom-right, 7 bottom,
    // 8 bottom-left (pure).
    static int borderZone(const QPoint &pos, const QSize &size);
    // The geometry after dragging `zone`'s edges by `delta` from `start`,
    // each moved edge stopping where the window would get smaller than `minimum`.
    static QRect resizedGeometry(const QRect &start, int zone, const QPoint &delta, const QSize &minimum);

    // ---- for tests ----
    // The face pages' event pane; null when none is installed.
    YdEventPlaybackPane *pane() const { return m_Video; }
    bool canPlay() const { return m_Video != nullptr; }
    YdClientSvgPushBtn *playButton() const { return m_BtnPlay; }
    QPushButton *hideButton() const { return m_BtnHide; }
    QSlider *slider() const { return m_Slider; }
    QLabel *channelLabel() const { return m_LabChName; }
    QLabel *currentTimeLabel() const { return m_LabCurrentTime; }
    QLabel *totalTimeLabel() const { return m_LabTotalTime; }
    QString playImage() const { return m_playImage; }
    const QTimer &timer() const { return m_timer; }
    qint64 rangeBegin() const { return m_rangeBegin; }
    qint64 rangeEnd() const { return m_rangeEnd; }
    int zone() const { return m_zone; }

signals:
    void HideBtnClicked();
    void FilePlayEndSig(bool bNoFile);

public slots:
    // The window's own button: plays, or pauses what plays.
    void onPlayPauseClicked();
    // Plays the range, or goes on with it where it was paused; a range that
    // plays goes on as it is.
    void play();
    void UpdateBtnState();
    void OnUpdateTimeSlot();
    void OnNoVideoFileSlot();
    void OnFilePlayEndSlot();
    void OnStopPlaySlot();
    void OnTimerTimeout();
    void OnVideoSliderPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setPlayImage(const QString &name);

    QPointer<ydChannelData> m_channel;
    qint64 m_rangeBegin = 0;
    qint64 m_rangeEnd = 0;
    QTimer m_timer;
    bool m_moving = false;
    bool m_resizing = false;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    int m_zone = 0;
    QString m_playImage;

    QLabel *m_LabChName = nullptr;
    QPushButton *m_BtnHide = nullptr;
    YdEventPlaybackPane *m_Video = nullptr;
    YdClientSvgPushBtn *m_BtnPlay = nullptr;
    QLabel *m_LabCurrentTime = nullptr;
    QSlider *m_Slider = nullptr;
    QLabel *m_LabTotalTime = nullptr;
};
