#pragma once
// Instant playback in a live cell: the last ten minutes of the cell's
// channel played in place of its live video. The widget belongs to remote
// playback; the live wall uses it through this interface and gets it from
// the cell tools (none until remote playback is in the program).

#include <QDateTime>
#include <QWidget>

class PreviewVideoFrame;
class ydChannelData;

class PreviewInstantPlayback : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void startPlayback(PreviewVideoFrame *frame, ydChannelData *channel, const QDateTime &begin,
                               const QDateTime &end) = 0;
    virtual void stopPlayback() = 0;
    // The playback's own sound, apart from the live cells' sound; the
    // switch turns it over (on when off, off when on).
    virtual bool soundOn() const { return false; }
    virtual void OpenSoundOn() {}

signals:
    // Back to live video.
    void restorePreviewSig();
    // The operator clicked the playback: its cell becomes the selected one.
    void selCurChannel();
};
