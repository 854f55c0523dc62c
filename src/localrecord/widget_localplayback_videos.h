#pragma once
// The grid that holds the local playback cells: placed by the page into its
// stack, or shown alone full screen on the screen of the page, with the
// cells' context menu (play, stop, snapshot, record, fisheye, full screen).

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class Widget_LocalPlayback_Video;
class YdWidgetAction;
class ydPopMenuWidget;

class Widget_LocalPlayback_Videos : public QWidget {
    Q_OBJECT
public:
    enum Text {
        PlayText = 769,
        StopText = 770,
        CaptureText = 30,
        RecordText = 204,
        StopRecordingText = 269,
        NotRecordingText = 260,
        FisheyeText = 88,
        FullScreenText = 99,
        ExitFullScreenText = 202,
    };
    enum Action { Play, Stop, Snapshot, Record, Fisheye, FullScreen, ActionCount };

    explicit Widget_LocalPlayback_Videos(QWidget *parent = nullptr);
    ~Widget_LocalPlayback_Videos() override;

    void setCurrentCell(Widget_LocalPlayback_Video *cell) { m_current = cell; }
    Widget_LocalPlayback_Video *currentCell() const { return m_current; }
    void setSyncMode(bool on) { m_syncMode = on; }
    bool syncMode() const { return m_syncMode; }
    // The fisheye entry is offered only where the build has fisheye support.
    void setFisheyeEnabled(bool on);
    bool isFullScreen() const { return m_fullScreen; }

    void toggleFullScreen();
    void updateMenuActions(bool playing);
    // Sets the actions for the current cell as the menu shows them.
    void prepareMenu();
    YdWidgetAction *action(Action a) const { return m_actions[a]; }
    ydPopMenuWidget *menu() const { return m_menu; }

signals:
    void exitFullscreen();
    void openFisheyeRequest();
    void openFullscreenRequest(bool full);
    void onVideoPlayStateChange(bool playing);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onPlay();
    void onStop();
    void onSnapshot();
    void onRecord();
    void setRecordLook(bool recording);

    bool m_fullScreen = false;
    bool m_syncMode = false;
    bool m_fisheyeEnabled = true;
    QPointer<QStackedWidget> m_stack;
    QPointer<Widget_LocalPlayback_Video> m_current;
    ydPopMenuWidget *m_menu = nullptr;
    YdWidgetAction *m_actions[ActionCount] = {};
};
