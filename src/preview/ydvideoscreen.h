#pragma once
// The live wall: an ordered list of cells (PreviewVideoFrame) shown page by
// page in the grid of a layout. It decides which cell receives which
// channel, pauses the streams of cells that are not on screen, keeps the
// selection, maximises a cell, takes drops from the device tree and from
// other cells, and offers the cell menu.

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPair>

#include <tuple>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "previewdrag.h"
#include "ydpopupdialog.h" // the cell menu's type, for the callers of cellMenu()

class DeviceIteminfo;
class YdDevParamWrap;
class PreviewVideo;
class PreviewVideoFrame;
class PreviewVideo;
class QAction;
class QStackedWidget;
class QMenu;
class ydChannelData;
class YdVideoScreenLayout;

struct WallCellState {
    quint64 channelId = 0;
    int cellIndex = 0;
    int selected = 0;
    int soundOn = 0;
};

struct WallState {
    int fullScreen = 0;
    int layoutIndex = 1;
    int pageStart = 0;
    int maximised = 0;
    QList<WallCellState> cells;
};

struct ViewCellRequest {
    ydChannelData *channel = nullptr;
    int cellIndex = 0;
    bool p2p = false;
    int streamType = -1; // a saved view's choice (0 main, 1 sub, 2 third); -1: the default
};

class YdVideoScreen : public QWidget {
    Q_OBJECT
public:
    explicit YdVideoScreen(QWidget *parent = nullptr);
    ~YdVideoScreen() override;

    // Cells of the wall (they only ever grow).
    const QList<PreviewVideoFrame *> &cells() const { return m_cells; }
    PreviewVideoFrame *selectedCell() const { return m_selected; }
    YdVideoScreenLayout *chosenLayout() const { return m_chosen; }
    YdVideoScreenLayout *activeLayout() const { return m_active; }
    int pageStart() const { return m_pageStart; }
    int windowsPerPage() const;
    bool isMaximised() const { return m_active != m_chosen; }
    bool fullScreen() const { return m_fullScreen; }

    void setScreenLayout(YdVideoScreenLayout *layout);
    void gotoPage(int n);
    void updatePageInfo();
    int pageOfCell(PreviewVideoFrame *cell) const;
    bool isFrameOnCurrentPage(PreviewVideoFrame *cell) const;
    int lastUsedIndex() const;
    bool hasNoOpenCell() const;
    // Cells holding a channel.
    int usedCellCount() const;

    // The stream the live page chose for all channels (cells ask when they open).
    void setPageStreamSource(std::function<int()> source) { m_pageStream = std::move(source); }
    int pageStreamType() const { return m_pageStream ? m_pageStream() : 0; }
    // Device-login mode: the stream of channels the wall opens.
    static int loginStreamType;

    bool alarmPicturesOff() const { return m_alarmPicturesOff; }
    void setAlarmPicturesOff(bool off);
    // The face alarm panel beside the wall (kept, hidden here): leaving full
    // screen tells the page whether it is hidden.
    void setFaceReportPanel(QWidget *panel);
    void setTourRunning(bool on) { m_tourRunning = on; }
    bool tourRunning() const { return m_tourRunning; }
    void setInstantPlaybackChannel(ydChannelData *ch) { m_instantChannel = ch; }
    bool isInstantPlaybackChannel(const ydChannelData *ch) const { return ch && ch == m_instantChannel; }
    int cellLimit() const;

    void openChannelsAt(const QList<ViewCellRequest> &requests);
    void stopDelayedOpen();
    // The pause between batches of a view (1000 ms; 4x after four P2P channels).
    static void setViewBatchDelayMs(int ms);
    void saveState(WallState &out) const;
    void restoreState(const WallState &state);
    int restoreCell(const WallCellState &record);
    void switchPageStreamType(int type);
    void collectViewChannels(QMap<qint64, QPair<quint64, quint64>> &out) const;

    // A tree item dropped at `pos` (the payload already checked against the
    // drag's source); an invalid item is refused.
    void dropTreeItem(const ydpreviewdrag::TreeItem &item, const QPoint &pos);

    // The hub of the cells' hover controls, made by the maker the program
    // installs (none by default); it watches every cell the wall creates.
    // It is made when first needed (the pointer entering a cell, or this
    // call): a wall that is only looked at never builds its bar and dialogs.
    static void setControlsMaker(std::function<QObject *(YdVideoScreen *)> maker);
    QObject *cellControls() const { return ensureControls(); }
    // The hub when it has been made, else null (made or not, nothing of it
    // is shown before it is).
    QObject *madeCellControls() const { return m_controls; }

    // The cell menu is made when first asked for (its first right click):
    // a wall that is only looked at never builds its rows.
    ydPopMenuWidget *cellMenu() const { return ensureMenu(); }
    // The cell menu's entries by name ("stop", "main", "sub", "mobile",
    // "fourth", "snapshot", "record", "previous", "next", "fullscreen", ...).
    QAction *menuAction(const QString &name) const
    {
        ensureMenu();
        return m_actions.value(name);
    }
    // Recomputes the menu entries for the selected cell (done when it
    // opens); false when no menu is to be shown.
    bool prepareMenu();
    // Sets the talk, IP speaker and device talk entries of the menu for a
    // cell; while the menu is up (refreshing) as a speaker's state changes.
    void applyTalkEntries(PreviewVideo *v, bool refreshing);
    // Recomputes the talk entries of the open menu for the cell it was
    // opened on.
    void refreshTalkActions();
    // The device list reports a device's connection changed.
    void onDeviceConnectStatus(quint64 deviceId);
    // The hover control bar recomputes its buttons for its cell (a talk
    // started or ended somewhere).
    void updateCellControls();
    static constexpr int kIpSpeakerKind = 1000;

private:
    // A cell menu entry by name, and the device, ability record and channel
    // number the menu works on for a channel (nulls and -1 without one).
    QAction *act(const char *name) const;
    static std::tuple<DeviceIteminfo *, YdDevParamWrap *, int> menuDeviceOf(ydChannelData *ch);

public:

signals:
    void curVideoStatusChanged(PreviewVideoFrame *frame);
    void updatePageInfoRequest(int currentPage, int pageCount);
    void syncGroupTreeRequest(QModelIndex index);
    void syncChannelReq(int channelNo);
    void updateStreamBtnStatusReq(bool bLayoutOne);
    void UpdataStrip(bool icon);
    void updateDevStalkStatus();
    void updata4kStreamType();
    void stopAllPreviewClicked();
    void ActivatePreview();
    void talkSound();
    void previewStart(ydChannelData *channel);
    void ChangeScreenLayoutRequest(int chCount);
    void sendsetmainstream(int chnum);
    void DelayOpenViewOverSig();
    void openViewPreview(quint64 viewItemId);
    void changeCurLayoutIndex(int index);
    // The cell menu's device talk: the live page runs it.
    void OpenDevVideoTalkSig(DeviceIteminfo *device);
    // The wall went alone onto its screen (true) or back into the page.
    void fullScreenChanged(bool on);
    // A cell's talk, play or video state changed (any cell of the wall).
    void cellVideoStatusChanged();

public slots:
    void setSelectedVideo(PreviewVideoFrame *cell);
    // The face panel's auto-hide: only a full-screen wall hides it.
    void hideFaceReportInFullScreen();
    void dofullOrRestoreScreen();
    void maxmizeOrRestoreVideo(bool bIgnoreZeroChn = false);
    void prevScreenPage();
    void nextScreenPage();
    void firstScreenPage();
    void lastScreenPage();
    void OnSwitchVideoScale(int index);
    void syncGroupTree();
    void doPreviewStoped(PreviewVideoFrame *cell);

    void openChannel(ydChannelData *ch);
    void openChannels(const QList<ydChannelData *> &chs, int widgetNum = -1, bool bSend = true);
    void openGroupRequest(quint64 groupId, bool bResetScreenLayout = true);
    void openRootRequest();
    void openDevAllPreview(bool first = false);
    void stopAllPreview();
    void stopCurPreview();
    void switchMainStream() { switchSelectedStream(0); }
    void switchSubStream() { switchSelectedStream(1); }
    void switchMobStream() { switchSelectedStream(2); }
    void switchFourthStream() { switchSelectedStream(3); }
    void doRestorePreview();
    void OpenViewByDelay();
    void doSwitchVideoFrame(PreviewVideoFrame *source, PreviewVideoFrame *target);
    void startCapture();
    void startOrStopRecord();
    void OpenOrCloseTalk();
    // 0 the IP speaker entry itself, 1 intercom, 2 voice broadcast.
    void OpenOrCloseIpSpeakerTalk(int entry);
    void OpenOrCloseDevTalk();
    void OpenFisheyeMode();
    void lightAndRGBSetting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int showPage(int start);
    PreviewVideoFrame *createCell(bool full);
    void switchSelectedStream(int type);
    void openViewBatch();
    void buildMenu();
    ydPopMenuWidget *ensureMenu() const;
    QObject *ensureControls() const;
    void closeMenu();
    int streamForOpen(ydChannelData *ch, int mode) const;
    void applyBorder(PreviewVideoFrame *cell, bool selected, bool toNone = false);
    void hideCellBar();
    static std::function<QObject *(YdVideoScreen *)> &controlsMaker();

    QList<PreviewVideoFrame *> m_cells;
    QString m_scheme; // the build's colour scheme, read once
    PreviewVideoFrame *m_selected = nullptr;
    YdVideoScreenLayout *m_chosen = nullptr;
    YdVideoScreenLayout *m_active = nullptr;
    int m_pageStart = 0;
    int m_lastOpenKind = 4;
    bool m_fullScreen = false;
    bool m_alarmPicturesOff = false;
    bool m_tourRunning = false;
    ydChannelData *m_instantChannel = nullptr;
    std::function<int()> m_pageStream;
    QObject *m_controls = nullptr;
    bool m_controlsAsked = false;
    QPointer<QWidget> m_facePanel;
    // The page's stacked widget whose first page's splitter holds the wall.
    QPointer<QStackedWidget> m_stack;
    ydPopMenuWidget *m_menu = nullptr;
    QPoint m_menuAt; // where the pointer was when the menu opened
    ydPopMenuWidget *m_speakerMenu = nullptr;
    QMap<QString, QAction *> m_actions;
    // Opening a saved view in batches.
    QList<ViewCellRequest> m_viewQueue;
    int m_viewCursor = 0;
    QTimer m_viewTimer;
    // Restoring the wall of the last run.
    QList<WallCellState> m_restoreList;
    QTimer m_restoreTimer;
    int m_restorePasses = 0;
    int m_restorePageStart = 0;
    bool m_restoreMaximised = false;
    bool m_restoreFullScreen = false;
};
