#pragma once
// The hover control bar of an e-map live cell: stop, snapshot, record,
// magnifier and full screen. The e-map page may give it its own look; this
// is the least the live window needs of it.

#include <QWidget>

class PreviewVideo;
class QToolButton;

class YdVideoControlBar : public QWidget {
    Q_OBJECT
public:
    YdVideoControlBar(PreviewVideo *video, QWidget *parent = nullptr);
    // Snapshot and record by the user's rights on the channel, the record
    // icon by the recording state, the magnifier while the channel's device
    // plays through the program's own player.
    void updateButtons();
    // Ends a running digital zoom of the video.
    void endMagnifier();

    QToolButton *stopButton() const { return m_stop; }
    QToolButton *snapshotButton() const { return m_snapshot; }
    QToolButton *recordButton() const { return m_record; }
    QToolButton *magnifierButton() const { return m_magnifier; }
    QToolButton *fullScreenButton() const { return m_fullScreen; }
    QString recordIcon() const { return m_recordIcon; }

signals:
    void stopPreview();
    void doFullScreen();

private:
    PreviewVideo *m_video;
    QToolButton *m_stop = nullptr;
    QToolButton *m_snapshot = nullptr;
    QToolButton *m_record = nullptr;
    QToolButton *m_magnifier = nullptr;
    QToolButton *m_fullScreen = nullptr;
    QString m_recordIcon;
};
