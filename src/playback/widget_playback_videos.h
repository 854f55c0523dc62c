#pragma once
// The container of a video tab's playback windows: the grid they are laid
// out in, the right-click menu of the current window, and the switch of the
// whole grid to full screen and back. The windows belong to the tab;
// PlaybackGridController lays them out in the live wall's layouts.

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QStackedWidget;
class Widget_Playback_Video;
class YdVideoScreenLayoutManager;
class YdWidgetAction;
class ydChannelData;
class ydPopMenuWidget;
class PlaybackTimeRows;

class Widget_Playback_Videos : public QWidget {
    Q_OBJECT
public:
    explicit Widget_Playback_Videos(QWidget *parent = nullptr);

    void toggleFullScreen();
    void updateActions(bool playing, bool paused);
    void toggleRecord();
    void setSyncMode(bool on) { m_sync = on; }
    void setSmartMode(bool on) { m_smart = on; }
    void setCurrentWindow(Widget_Playback_Video *w) { m_current = w; }
    Widget_Playback_Video *currentWindow() const { return m_current; }
    bool isFullScreenMode() const { return m_fullScreen; }

    // The menu and its actions: play, stop, snapshot, record, fisheye, full screen.
    ydPopMenuWidget *menu() const { return m_menu; }
    enum Action { Play, Stop, Snapshot, Record, Fisheye, FullScreen };
    YdWidgetAction *action(Action a) const { return m_actions[a]; }
    // Prepares the menu for the current window as a right click does (tests
    // read the actions without popping the menu up).
    void prepareMenu();

signals:
    void exitFullscreen();
    void openFisheyeRequest();
    void openFullscreenRequest(bool on);
    void onVideoPlayStateChange(bool playing);
    void setScale(ydChannelData *channel);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setRecordLook(bool recording);

    bool m_fullScreen = false;
    bool m_sync = false;
    bool m_smart = false;
    QPointer<QStackedWidget> m_stack;
    QPointer<Widget_Playback_Video> m_current;
    ydPopMenuWidget *m_menu = nullptr;
    YdWidgetAction *m_actions[6] = {};
};

// Lays a tab's windows out in the live wall's layouts: a layout index
// chooses the grid, layout 0 shows the current window alone, a double click
// toggles between the two, and a window dropped on another swaps them.
class PlaybackGridController : public QObject {
    Q_OBJECT
public:
    // `current` is the tab's current-window field its windows share.
    PlaybackGridController(Widget_Playback_Videos *container, QWidget *tab, Widget_Playback_Video **current,
                           YdVideoScreenLayoutManager *layouts, QObject *parent = nullptr);

    void setWindows(const QList<Widget_Playback_Video *> &windows);
    const QList<Widget_Playback_Video *> &windows() const { return m_windows; }
    void setTimeRows(PlaybackTimeRows *rows) { m_rows = rows; }
    int layoutIndex() const { return m_layout; }
    // The last window position a layout shows (its window count minus 1).
    static int lastShownPosition(int layout);

    void applyLayout(int index);
    void mouseDoubleRes();
    void changeFramPositionRsp(Widget_Playback_Video *source, Widget_Playback_Video *destination);
    void setDragVideoLayout(int selected);

private:
    // Steps 3, 4, 6 and 8 of a layout change: the windows from `first` on
    // fill the cells; returns the last window placed.
    Widget_Playback_Video *rebuild(int index, int first);

    Widget_Playback_Videos *m_container;
    QWidget *m_tab;
    Widget_Playback_Video **m_current;
    YdVideoScreenLayoutManager *m_layouts;
    PlaybackTimeRows *m_rows = nullptr;
    QList<Widget_Playback_Video *> m_windows;
    int m_layout = -1;
    int m_remembered = -1;
};
