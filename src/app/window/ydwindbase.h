#pragma once
// The program's top-level window: a frameless frame with the title bar (or the
// lock form while locked) above a stack of pages, one page per tab. The main
// window derives from it; every further window, made by dragging a tab out of
// a title bar, is a plain YdWindBase (a secondary window). The program, not
// the window system, maximises, restores and sizes these windows.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScrollArea>

#include <functional>

class QDrag;
class QDropEvent;
class QMimeData;
class QStackedWidget;
class QVBoxLayout;
class TitleBar;
class Widget_Account_Lock;
class YdWindBase;

// The main window (the first one constructed registers itself here); null
// while there is none. Operations that need it do nothing without it.
extern YdWindBase *firstMainWindow;
// Every page widget open as a tab in any window (the home page excepted).
extern QList<QWidget *> pageList;

// The scroll area that holds a window's content: wheel and keys pass on to
// the window, so only the scroll bar moves the content.
class YdScrollArea : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

class YdWindBase : public QFrame {
    Q_OBJECT
public:
    // The page being dragged out of this window and its tab's look.
    struct DragRecord {
        QWidget *page = nullptr;
        QString iconPath;
        QString activeIconPath;
        QString title;
    };

    // `secondary`: 0 for the main window, 1 for a window made from a tab.
    YdWindBase(QWidget *parent, int secondary);
    ~YdWindBase() override;

    // ---- pages (tabs) ----
    // Both answer whether `page` is a tab now (here, or where it already
    // was). A page refused (another page of its name is open and was brought
    // forward instead, or a fifth live view) stays the caller's to dispose
    // of: it is not in any window's page stack.
    bool addPage(QWidget *page, const QString &iconPath, const QString &activeIconPath, const QString &title);
    bool insertPage(int index, QWidget *page, const QString &iconPath, const QString &activeIconPath,
                    const QString &title, bool checkLimit);
    QWidget *currentPage() const;
    void setupSecondaryWindow();
    static void releaseLiveViewNumber(const QString &number);
    bool isLiveViewLimitReached() const;
    static void hideFisheyePanels();
    static void hideControlDialogs();
    // The live-view numbers "1" to "4" and whether each is taken.
    static QList<QPair<QString, bool>> liveViewNumbers();

    // Runs a tab drag and returns the action the drop took. QDrag::exec by
    // default; tests install their own, which deliver the drag and drop
    // events themselves. An empty runner restores the default.
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    static void setDragRunner(DragRunner runner);
    // Whether a drop event comes from a drag of this process.
    static bool isLocalDrag(const QDropEvent *e);

    // The drag record a "tab-drag-data" payload names, or null when the
    // payload was not made by a drag of this process that is still running.
    static const DragRecord *resolveDragData(const QMimeData *data);

    // ---- what the frame asks of the main window (MainWindow overrides) ----
    // Opens page `index` of the page table (tab add button: 0, false).
    virtual void openSubWindow(int index, bool btn = true);
    // Shows the local video player, with a file when `path` is not empty.
    virtual void openPlayer(const QString &path);
    // Device-login log-out: set the restart flag and quit without asking.
    virtual void logoutAndRestart();
    // The firmware prompt pass: ask each online device whether new firmware
    // exists (the device-login item in device-login mode, else every device).
    virtual void checkDevicesFirmware();

    // ---- state, for the main window and tests ----
    bool isSecondary() const { return m_secondary != 0; }
    bool isMaximized() const { return m_maximized; }
    QRect normalGeometry() const { return m_normalGeometry; }
    void setNormalGeometry(const QRect &r) { m_normalGeometry = r; }
    TitleBar *titleBar() const { return m_titleBar; }
    Widget_Account_Lock *lockWidget() const { return m_lockWidget; }
    QStackedWidget *titleStack() const { return m_titleStack; }
    QStackedWidget *pageStack() const { return m_pageStack; }
    QList<YdWindBase *> &secondaryWindows() { return m_secondaryWindows; }
    YdScrollArea *scrollArea() const { return m_scrollArea; }
    const DragRecord &dragRecord() const { return m_dragRecord; }
    // The available geometry of the screen that holds the window.
    QRect availableArea() const;

signals:
    void moveWindowRequest(QPoint delta);
    void widgetRemoved(QWidget *page);
    void closeWindowRequest();
    void moveAlarmBar();
    void mApplock();
    void mAppUnlock();
    void windowBaseMove();
    void MAXWindowHotKeyReq();
    void setAlarmEvent(bool);
    void RestoreClickedAlarm();

public slots:
    void maxWindowRespone();
    void setWidget(int index);
    void removeTab(int index);
    void removeTab(int index, bool release);
    void tabClosed(QWidget *page);
    void dragWidget(int index);
    void dragInWindow(int index, const QMimeData *dragData);
    void MoveWindow(QPoint delta);
    void closeWindBase();
    void minWindBase();
    void showMinResponse();
    void showMaxResponse();
    virtual void CheckCuruserRights();
    void LockResponseBase();
    void UnlockResponseBase();
    void show1024768Response();
    void show1280800Response();
    void show19201280Response();

protected:
    virtual void pageActivated(QWidget *page, int index);
    virtual void initData();
    virtual void initWidgets();
    virtual void initConnections();
    virtual void initLayout();
    virtual void initWindow();
    void closeEvent(QCloseEvent *e) override;

private slots:
    void maximiseHotKey();
    void firmwarePromptPass();

private:
    void showPresetSize(int w, int h, int checkedEntry);
    void closeSecondaryWindow();
    // Disposes of a secondary window's pages (the alarm page goes back to the
    // main window) and marks it closing; the caller closes it.
    void releaseSecondaryPages();
    void leaveMainWindowList();
    void closeIfEmpty();
    void disposePage(QWidget *page);
    void dockAlarmPage(QWidget *page);
    int indexOfPageTab(QWidget *page) const;

    DragRecord m_dragRecord;
    int m_secondary = 0;
    QStackedWidget *m_titleStack = nullptr;
    TitleBar *m_titleBar = nullptr;
    Widget_Account_Lock *m_lockWidget = nullptr;
    QStackedWidget *m_pageStack = nullptr;
    QList<YdWindBase *> m_secondaryWindows;
    QRect m_normalGeometry;
    QVBoxLayout *m_mainLayout = nullptr;
    QFrame *m_contentFrame = nullptr;
    YdScrollArea *m_scrollArea = nullptr;
    bool m_maximized = false;
    bool m_closing = false;
};
