#pragma once
// The hover control bar of a small live frame (the e-map live cells, the
// alarm video frames, the switch topology's camera preview): stop,
// snapshot, record, magnifier and full screen, over one live video widget.

#include <QPointer>
#include <QWidget>

class PreviewVideo;
class YdClientSvgPushBtn;

class YdVideoControlBar : public QWidget {
    Q_OBJECT
public:
    YdVideoControlBar(PreviewVideo *video, QWidget *parent = nullptr);
    // Snapshot and record by the user's rights on the channel, the record
    // sprite by the recording state, the magnifier while the channel's
    // device plays through the program's own player.
    void updateButtons();
    // Ends a running digital zoom of the video.
    void closeMagnifier();
    // The video widget is going away: the bar acts on nothing from now on.
    void releaseVideo() { m_video = nullptr; }

    YdClientSvgPushBtn *stopButton() const { return m_stop; }
    YdClientSvgPushBtn *snapshotButton() const { return m_snapshot; }
    YdClientSvgPushBtn *recordButton() const { return m_record; }
    YdClientSvgPushBtn *magnifierButton() const { return m_magnifier; }
    YdClientSvgPushBtn *fullScreenButton() const { return m_fullScreen; }
    QString recordIcon() const { return m_recordIcon; }

signals:
    void stopPreview();
    void doFullScreen();

public slots:
    void doSwitchMagnifierMode();

private slots:
    void doStartCapture();
    void doStartOrStopRecord();
    void doOpenOrCloseSound();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setRecordSprite();

    PreviewVideo *m_video = nullptr;
    YdClientSvgPushBtn *m_stop = nullptr;
    YdClientSvgPushBtn *m_snapshot = nullptr;
    YdClientSvgPushBtn *m_record = nullptr;
    YdClientSvgPushBtn *m_magnifier = nullptr;
    YdClientSvgPushBtn *m_fullScreen = nullptr;
    QString m_recordIcon;
};
