#pragma once
// The drawing surface of the topology page: a graphics view whose own child
// widgets form a floating toolbar and legend over the drawing, and which owns
// the right-click menu of the nodes. It starts a refresh by sending the
// switch broadcast request to every online switch of the device list; the
// page merges the replies and draws. Dragging with the left button pans the
// drawing; the search field finds a node by address or name.
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QPointer>

#include <functional>

class DeviceIteminfo;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class YdClientSvgPushBtn;
class YdWidgetAction;
class ydPopMenuWidget;
class ydRectItem;

// The scene of the topology: mouse handling is QGraphicsScene's own.
class ydGraphicsScene : public QGraphicsScene {
    Q_OBJECT
public:
    using QGraphicsScene::QGraphicsScene;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override { QGraphicsScene::mousePressEvent(event); }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override { QGraphicsScene::mouseMoveEvent(event); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override { QGraphicsScene::mouseReleaseEvent(event); }
};

// What the view needs of the program around it: the busy indicator (which
// blocks its caller until hidden or timed out), toasts, and the dialogs that
// the node menu and the toolbar open. A dialog without an opener is not in
// this build: its menu entry or button is disabled.
struct TopologyHooks {
    std::function<void(QWidget *anchor, int seconds)> showBusy;
    std::function<void()> hideBusy;
    std::function<void(const QString &text, bool success)> toast;
    // Node dialogs: status, alarm events, remote configuration, sub-device
    // upgrade, unknown devices.
    std::function<void(QWidget *parent, ydRectItem *node)> statusDialog, eventsDialog, remoteConfigDialog,
        upgradeDialog, unknownDevicesDialog;
    // The rename dialog preset with `current`: true when accepted, with the
    // new name.
    std::function<bool(QWidget *parent, const QString &current, QString *name)> askNewName;
    // Writes a renamed device's row of the device table; true when stored.
    std::function<bool(DeviceIteminfo *device)> storeDevice;
    // The switch details panel of a switch node (double click).
    std::function<void(DeviceIteminfo *device)> detailsPanel;
    // Toolbar dialogs: the level popup, the PDF export, the path picker (true
    // when accepted, with the chosen nodes and the animation flag).
    std::function<void(QWidget *view, QWidget *button)> levelPopup;
    std::function<void(QWidget *parent, QGraphicsScene *scene)> exportDialog;
    std::function<bool(QWidget *parent, const QList<ydRectItem *> &others, const QList<ydRectItem *> &cameras,
                       ydRectItem **nvr, ydRectItem **ipc, bool *flag)>
        pathDialog;
    // The switch alarm events show their alarm and offline state on the
    // switch nodes of a new drawing.
    std::function<void()> resendSwitchStatus;
    // The camera preview of a channel of `device` in a dialog.
    std::function<void(QWidget *parent, DeviceIteminfo *device, const QString &title)> cameraPreview;
    static TopologyHooks &get();
};

class ydGraphicsView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int kBroadcastIndex = 147;
    static constexpr int kBroadcastTimeoutS = 20;
    static constexpr int kBusySeconds = 35;
    // The level count when no level popup says otherwise.
    static constexpr int kDefaultLevels = 7;

    explicit ydGraphicsView(QWidget *parent = nullptr);
    ~ydGraphicsView() override;

    // The node lists the page fills while it draws (cameras apart).
    QList<ydRectItem *> &otherNodes() { return m_others; }
    QList<ydRectItem *> &cameraNodes() { return m_cameras; }
    ydRectItem *topItem() const { return m_topItem; }
    void setTopItem(ydRectItem *item) { m_topItem = item; }
    const QList<DeviceIteminfo *> &askedSwitches() const { return m_asked; }
    int requestsSent() const { return m_sent; }
    int repliesCounted() const { return m_replies; }

    // Counts a reply of the refresh under way (`failureText`: the text of
    // what went wrong with it, 0 when it was good); true for the last one,
    // which also tells the operator of the last failure of the refresh.
    bool countReply(int failureText = 0);
    // True, once, for a switch asked by the refresh under way whose reply is
    // still awaited: a reply of an earlier refresh, or of another page's
    // request, is not this drawing's.
    bool takeReply(DeviceIteminfo *device);
    int levelCount() const { return m_levelCount; }
    void setLevelCount(int count) { m_levelCount = count; }
    ydRectItem *currentNode() const { return m_current; }
    // After a new drawing: the current node becomes the node with the same
    // key in `placed` (none when it is gone), so that nothing points at a
    // node of the old drawing.
    void findCurrentAgain(const QMap<QString, ydRectItem *> &placed);
    bool pathMode() const { return m_pathMode; }
    // Repaints the whole viewport at once (scale by 1.01 and back).
    void repaintAll();

    // The form, for the page's tests and style.
    QLineEdit *searchField() const { return m_pLinePosi; }
    // Tells the operator what the mouse does on the nodes (normal mode).
    QLabel *mouseHint() const { return m_pLabMouseHint; }
    QAction *searchAction() const { return m_search; }
    QPushButton *button(const QString &objectName) const;
    ydPopMenuWidget *menu() const { return m_menu; }
    QList<YdWidgetAction *> menuActions() const { return m_actions; }

signals:
    void setzoom(int step);
    void sendShowPath(ydRectItem *nvr, ydRectItem *ipc, bool flag);
    void sendRestoreView();
    void clearScene();
    void setRootNodeSig(ydRectItem *node);
    void updataLevelNum();

public slots:
    void reGetTopology();
    void restoreView();
    void setCenCer();
    void setConfig();
    void exportImage();
    void showPath();
    void ShowDevStatusPage();
    void ShowEventhandlingPage();
    void ShowRemoteConfigPage();
    void ShowModifyNamePage();
    void ShowSetRootNodePage();
    void ShowUpgradePage();
    void ShowUnKnownDetailInfo();
    void ShowIPCPreview();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    enum MenuEntry { Status, Events, RemoteConfig, Rename, SetRoot, Upgrade, Unknown, Preview, EntryCount };
    void buildForm();
    void buildMenu();
    void setToolbarMode(bool normal);
    void openNodeMenu(const QPoint &viewPos, const QPoint &globalPos);
    bool matchesAddress(const ydRectItem *node, const QString &text) const;
    void bringToCentre(ydRectItem *node);
    ydRectItem *findNode(const QList<ydRectItem *> &nodes, const QString &text) const;
    void toast(int textId);

    QList<ydRectItem *> m_others;
    QList<ydRectItem *> m_cameras;
    ydRectItem *m_topItem = nullptr;
    QAction *m_search = nullptr;
    double m_lastX = 0, m_lastY = 0;
    bool m_dragging = false;
    int m_sent = 0;
    int m_replies = 0;
    int m_failureText = 0;
    QList<DeviceIteminfo *> m_asked;
    // The switches asked whose replies are still awaited.
    QList<QPointer<DeviceIteminfo>> m_waiting;
    // Drops the requests still awaited, so that their replies never come.
    void abandonRequests();
    ydPopMenuWidget *m_menu = nullptr;
    QList<YdWidgetAction *> m_actions;
    ydRectItem *m_current = nullptr;
    QString m_currentKey;
    int m_levelCount = kDefaultLevels;
    bool m_pathMode = false;

    QLabel *m_pLabShowPath = nullptr;
    QLabel *m_pLabMouseHint = nullptr;
    YdClientSvgPushBtn *m_pBtnClosePath = nullptr;
    QLineEdit *m_pLinePosi = nullptr;
    QPushButton *m_pBtnConfig = nullptr, *m_pBtnDescription = nullptr, *m_pBtnExport = nullptr,
                *m_pBtnShowPath = nullptr, *m_pBtnRefresh = nullptr, *m_pBtnZoomIn = nullptr,
                *m_pBtnZoomOut = nullptr;
};
