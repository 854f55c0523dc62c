#pragma once
// One cell of the video wall: a frame holding one PreviewVideo 1 pixel
// inside its border. It binds a channel (choosing its stream from the
// settings), opens and stops it with an operation-log entry, checks the
// operator's rights before snapshots and recordings, and lets a playing cell
// be dragged onto another cell to swap them.

#include <QFrame>
#include <QPoint>

#include <functional>

class PreviewVideo;
class YdVideoScreen;
class ydChannelData;

class QDrag;

class PreviewVideoFrame : public QFrame {
    Q_OBJECT
public:
    explicit PreviewVideoFrame(YdVideoScreen *wall);
    ~PreviewVideoFrame() override;

    // Drag payload of a cell: its own id, valid only inside this process.
    static const char *dragFormat() { return "preview-video-drag"; }

    // streamType 0..2 opens that stream (a saved view's choice); otherwise
    // the stream comes from the live default setting.
    void setChannel(ydChannelData *channel, bool open, bool async, int streamType = -1);
    void openPreview(bool async);
    void stopPreview(bool forgetChannel);
    ydChannelData *channel() const { return m_channel; }
    PreviewVideo *video() const { return m_video; }
    YdVideoScreen *wall() const { return m_wall; }

    void setScale(int scale);
    int scale() const { return m_scale; }
    void setSound(bool on);
    void setVolume(int value);
    // Snapshot and manual recording after the rights check; false when
    // refused or failed.
    bool capture();
    bool toggleRecord();
    // A record tag on the channel's recording at the device's time.
    void addRecordTag();

    void setPressed(bool on) { m_pressed = on; }
    bool pressed() const { return m_pressed; }
    void setSelected(bool on) { m_selected = on; }
    bool isSelected() const { return m_selected; }
    // The id a drag of this cell carries.
    quint64 dragId() const { return m_dragId; }
    static PreviewVideoFrame *frameOfDragId(quint64 id);
    // Runs the cell drags (the drag loop by default; tests hand the drag on
    // themselves, the offscreen platform has no drag loop).
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    static void setDragRunner(DragRunner runner);

    // Instant playback of the last ten minutes in place of the live video.
    void startInstantPlayback();
    // The process-wide instant playback widget exists and is open (on this
    // frame when asked).
    static bool isInstantPlaybackOpen(const PreviewVideoFrame *frame, bool onThisFrame);
    // The instant playback's sound follows the selection like the live
    // sound: the cell losing the selection remembers whether it was on and
    // turns it off; the cell getting it back turns it on again when it was.
    void instantSoundLeaves();
    void instantSoundReturns();

signals:
    void videoStatusChanged();
    void ChNStalkStatusChangedreq();
    void switchVideoFrame(PreviewVideoFrame *from, PreviewVideoFrame *to);
    void previewStoped(PreviewVideoFrame *frame);
    void switchCh4kResolutionreq();

public slots:
    void selCurChannel();
    // Back to live video from instant playback.
    void restorePreviewSlot();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void stopAndForget();
    void placeVideo();

    YdVideoScreen *m_wall;
    PreviewVideo *m_video;
    ydChannelData *m_channel = nullptr;
    bool m_pressed = false;
    bool m_selected = false;
    bool m_instantSoundWasOn = false;
    bool m_dragEntered = false;
    QPoint m_pressPos;
    int m_scale = 0;
    quint64 m_dragId;
};
