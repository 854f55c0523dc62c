#pragma once
// The e-map page's small live window: four cells stacked while docked, a
// 2 x 2 grid (or one enlarged cell) in full screen, and cells that float
// over the map as free windows in overlap mode. The window picks the cell
// for each channel the map opens.

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>

class PreviewVideo;
class QGridLayout;
class QStackedWidget;
class YdVideoControlBar;
class YdVideoScreenLayout;
class YdWidgetAction;
class ydChannelData;
class ydPopMenuWidget;

class PreviewVideoFrameForEmap : public QFrame {
    Q_OBJECT
public:
    explicit PreviewVideoFrameForEmap(QWidget *parent = nullptr);
    ~PreviewVideoFrameForEmap() override;

    void showChannel(ydChannelData *channel);
    ydChannelData *channel() const;
    PreviewVideo *video() const { return m_video; }
    YdVideoControlBar *controlBar() const { return m_bar; }
    ydPopMenuWidget *menu() const { return m_menu; }
    // The menu entries: stop, snapshot, record, colour, full screen.
    QAction *menuAction(int i) const;
    void setFullScreenState(bool on);
    // Fills the menu for the cell's state, as when it opens.
    void prepareMenu();

    QPoint savedTopLeft;
    bool floating = false;
    bool fullScreen = false;

public slots:
    void stopCurPreview();
    void startCapture();
    void startOrStopRecord();
    void lightAndRGBSetting();

signals:
    void doFullScreen();
    // Esc on a floating window: the operator wants the windows back on the wall.
    void dockRequest();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenu();
    bool showsChannel() const;

    PreviewVideo *m_video = nullptr;
    // Not owned: the tree may delete the channel item.
    QPointer<ydChannelData> m_channel;
    YdVideoControlBar *m_bar = nullptr;
    ydPopMenuWidget *m_menu = nullptr;
    QList<QAction *> m_actions;
    bool m_dragging = false;
    QPoint m_lastGlobal;
};

class YdEmapVideoScreen : public QWidget {
    Q_OBJECT
public:
    explicit YdEmapVideoScreen(QWidget *parent = nullptr);
    ~YdEmapVideoScreen() override;

    void openChannel(ydChannelData *channel);
    void selectChannel(quint64 channelId);
    void stopChannel(ydChannelData *channel);
    QList<PreviewVideoFrameForEmap *> toggleOverlap();

    QList<PreviewVideoFrameForEmap *> cells() const { return m_cells; }
    PreviewVideoFrameForEmap *selectedCell() const { return m_selected; }
    bool isFullScreen() const { return m_fullScreen; }
    bool overlap() const { return m_overlap; }
    // 0 docked (4 x 1), 1 full screen (2 x 2), 2 one cell enlarged (1 x 1).
    int currentLayoutKind() const;
    int roundRobinCount = 0;

public slots:
    void dofullOrRestoreScreen();

signals:
    void restoreOverlap();
    // Esc on one of the floating windows.
    void dockRequest();
    void pressPreview(quint64 channelID);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout(int start);
    void setSelectedCell(PreviewVideoFrameForEmap *cell);
    int visibleCount() const;

    bool m_overlap = false;
    QList<PreviewVideoFrameForEmap *> m_cells;
    PreviewVideoFrameForEmap *m_selected = nullptr;
    YdVideoScreenLayout *m_docked = nullptr;
    YdVideoScreenLayout *m_grid = nullptr;
    YdVideoScreenLayout *m_single = nullptr;
    YdVideoScreenLayout *m_current = nullptr;
    int m_start = 0;
    QGridLayout *m_layout = nullptr;
    bool m_fullScreen = false;
    QPointer<QStackedWidget> m_stack;
    const QSize m_floatingSize{300, 225};
};
