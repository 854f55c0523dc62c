#pragma once
// The small floating bar with capture, clip record and digital zoom that
// shows over the bottom edge of a local playback cell while the pointer is
// over it and it plays. The controller itself is never shown: it owns the
// floating bar, moves it to the cell it serves and forwards the clicks. Each
// cell has its own controller driven by its enter and leave events; the
// page's controller, an event filter on every cell, only hides bars and keeps
// the button states.

#include <QPointer>
#include <QWidget>

class QTimer;
class Widget_Video_Controlbar;
class YdClientSvgPushBtn;

// What the bar needs of the cell it serves.
class LocalPlaybackBarCell {
public:
    virtual ~LocalPlaybackBarCell() = default;
    virtual QWidget *barWidget() = 0;
    virtual bool barHasFiles() const = 0;
    virtual bool barIsPlaying() const = 0;
    virtual bool barIsPaused() const = 0;
    virtual bool barDigitalZoomOn() const = 0;
    virtual bool barClipRecording() const = 0;
    // The channel plays on the maker's own player (the only one that zooms).
    virtual bool barOnOwnPlayer() const = 0;
    virtual bool barMayCapture() const = 0;
    virtual bool barMayRecord() const = 0;
    virtual void setSelected(bool selected) = 0;
    virtual void capturePicture() = 0;
    virtual void toggleClipRecord() = 0;
    virtual void toggleDigitalZoom() = 0;
    virtual void setControlBarShown(bool shown, int barHeight) = 0;
};

class Widget_LocalPlayback_Controlbar : public QWidget {
    Q_OBJECT
public:
    // With a cell: that cell's own controller, driven by its enter and leave
    // events. Without: the page's controller, installed on every cell.
    explicit Widget_LocalPlayback_Controlbar(QWidget *parent = nullptr, LocalPlaybackBarCell *cell = nullptr);
    ~Widget_LocalPlayback_Controlbar() override;

    void setCell(LocalPlaybackBarCell *cell);
    LocalPlaybackBarCell *cell() const { return m_cell; }
    void setVideosWidget(QWidget *w) { m_videos = w; }
    void setSyncPlay(bool on) { m_syncPlay = on; }
    bool syncPlay() const { return m_syncPlay; }
    void attachTo(LocalPlaybackBarCell *cell);
    // Hides or shows the floating bar (the controller itself never shows).
    void setHidden(bool hide);
    void refreshZoomButton();
    void refreshButtons(LocalPlaybackBarCell *cell);
    void setRecordIcon(bool recording);

    Widget_Video_Controlbar *floatingBar() const;
    YdClientSvgPushBtn *captureButton() const { return m_capture; }
    YdClientSvgPushBtn *recordButton() const { return m_record; }
    YdClientSvgPushBtn *zoomButton() const { return m_zoom; }
    QString recordPicture() const { return m_recordPicture; }

public slots:
    // The periodic check that hides a bar the pointer has left.
    void checkHide();

    // Never consumes an event.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LocalPlaybackBarCell *cellOf(QObject *o) const;
    QPoint cursorInVideos(LocalPlaybackBarCell *cell) const;
    void hideBar();
    void onCapture();
    void onRecord();
    void onZoom();

    bool m_guard = false;
    QTimer *m_hideTimer = nullptr;
    YdClientSvgPushBtn *m_zoom = nullptr;
    YdClientSvgPushBtn *m_capture = nullptr;
    YdClientSvgPushBtn *m_record = nullptr;
    QPointer<QWidget> m_videos;
    // Lives on the cell it serves, so it goes with that cell when the cell
    // goes first; the controller frees it only while it is still there.
    QPointer<Widget_Video_Controlbar> m_bar;
    LocalPlaybackBarCell *m_cell = nullptr;
    QPointer<QWidget> m_cellWidget;
    LocalPlaybackBarCell *m_ownCell = nullptr;
    bool m_syncPlay = false;
    QString m_recordPicture;
};
