/*
 * Keeps the tabs in one ordered list, with indices into it: the current tab, the number that fit
 * in the row and the drop place. A change of width goes through relayoutRow(), which counts, moves
 * the current tab into view if needed and places the row. User actions leave as signals, while the
 * look, background, logo and menu contents are set from outside by plain calls. The getters hand
 * out pointers the bar keeps owning.
 */
#pragma once
// The top strip of every window: background and logo, the row of page tabs
// with its overflow menu, the window buttons, the user and window-size menus,
// the local player button and the system load display. Its signals are
// requests that its window carries out.

#include <QFrame>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QVariant>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QMimeData;
class QMouseEvent;
class QVBoxLayout;
class TitleBarDevice;
class MonitorManage;
class Widget_Cpu;
class YdClientSvgPushBtn;
class YdPushButton;
class YdTab;
class ydPopMenuWidget;

class TitleBar : public QFrame {
    Q_OBJECT
public:
    explicit TitleBar(QWidget *parent = nullptr);
    ~TitleBar() override;

    // Tab row.
    void insertTab(int index, const QString &iconPath, const QString &activeIconPath, const QString &title,
                   const QVariant &data, bool numbered = false, const QString &number = QString());
    void removeTabAt(int index, bool animate);
    void setCurrentIndex(int index);
    bool moveTab(int from, int to);
    void layoutTabs(bool animate);
    // Has to run before layoutTabs() when the width has changed, as relayoutRow() does.
    void computeVisibleTabs();
    int tabAt(int x) const;
    QVariant tabData(int index) const;
    QString tabIconPath(int index) const;
    QString tabActiveIconPath(int index) const;
    QString tabTitle(int index) const;
    QString customNameOfPage(QWidget *page) const;
    void selectPage(const QVariant &data);
    int count() const { return m_tabs.size(); }
    void setFirstTabPinned(bool pinned);
    // Replaces the "tab-drag-data" set by the constructor.
    void setMimeFormat(const QString &format) { m_mimeFormat = format; }

    // Takes the lock and user-switch entries out of the user menu; there is no call that puts them
    // back.
    void trimUserMenuForSecondary();
    // These two change the bar's look without a request; maximizeClicked() and restoreClicked() do
    // both.
    void setMaximizedLook();
    void setNormalLook();
    // Also fixes the bar's height to that of the picture. A picture that can't be read changes
    // nothing.
    void setBackground(const QString &imagePath);
    // The logo shows only once a background is set, and not in the profile that draws its own name
    // picture.
    void setLogo(const QString &filePath);

    // Read access for the window and for tests.
    int currentIndex() const { return m_currentIndex; }
    // Tabs with an index below this have a place in the row; relayoutRow() moves the current tab
    // among them.
    int visibleCount() const { return m_visibleCount; }
    int dropIndex() const { return m_dropIndex; }
    int tabWidth() const { return m_tabWidth; }
    int tabSpacing() const { return m_tabSpacing; }
    bool isMaximizedLook() const { return m_maximizedLook; }
    bool firstTabPinned() const { return m_firstTabPinned; }
    QString mimeFormat() const { return m_mimeFormat; }
    // Null for an index outside the list, so callers have to test the result.
    YdTab *tab(int index) const { return index >= 0 && index < m_tabs.size() ? m_tabs[index] : nullptr; }
    int indexOfTab(const YdTab *tab) const;
    QWidget *dropIndicator() const { return m_dropIndicator; }
    ydPopMenuWidget *overflowMenu() const { return m_overflowMenu; }
    ydPopMenuWidget *userMenu() const { return m_userMenu; }
    ydPopMenuWidget *sizeMenu() const { return m_sizeMenu; }
    YdPushButton *overflowButton() const { return m_overflowButton; }
    YdClientSvgPushBtn *minButton() const { return m_minButton; }
    YdClientSvgPushBtn *maxButton() const { return m_maxButton; }
    YdClientSvgPushBtn *restoreButton() const { return m_restoreButton; }
    YdClientSvgPushBtn *closeButton() const { return m_closeButton; }
    YdClientSvgPushBtn *userButton() const { return m_userButton; }
    YdClientSvgPushBtn *viewButton() const { return m_viewButton; }
    YdClientSvgPushBtn *playerButton() const { return m_playerButton; }
    QAction *lockAction() const { return m_lockAction; }
    QAction *switchUserAction() const { return m_switchUserAction; }
    QAction *aboutAction() const { return m_aboutAction; }
    QAction *logoutAction() const { return m_logoutAction; }
    QAction *size1024Action() const { return m_size1024Action; }
    QAction *size1280Action() const { return m_size1280Action; }
    QAction *size1920Action() const { return m_size1920Action; }
    YdClientSvgPushBtn *upgradeButton() const { return m_upgradeButton; }
    // The picture the upgrade button shows ("home/Header/Upgrade" or "..._on").
    QString upgradeImage() const { return m_upgradeImage; }
    MonitorManage *monitor() const { return m_monitor; }
    Widget_Cpu *cpuWidget() const { return m_cpuWidget; }
    // Right edge of the logo area and left edge of the button area: the room
    // of the tab row.
    int rowLeft() const;
    // The overflow button lies inside this room, left of the edge returned here.
    int rowRight() const;

signals:
    // Sent by the minimize button; not to be confused with showMinRequest.
    void minRequest();
    void closeRequest();
    // Sent when the window should go back from maximized to its normal size: by the restore button
    // or by a double click on the bar in its maximized look.
    void showMinRequest();
    void showMaxRequest();
    // The step since the previous request in global pixels, not the distance from the press; the
    // receiver adds it to the window's present position.
    void moveWindowRequest(QPoint delta);
    void currentChanged(int index);
    void tabCloseRequested(int index);
    void tabLeave(int index);
    void dragIn(int index, const QMimeData *data);
    // Comes with each left press on the bar, before any moveWindowRequest of that drag.
    void pressWindowRequest();
    void lockApp();
    // The three sizes of the view menu. The entry for this first one is hidden, though its action
    // stays connected.
    void show1024768();
    void show1280800();
    void show19201080();
    void SendUpgradePopSig();

public slots:
    void popupMenu();
    void menuClicked();
    void moveTabRespose(YdTab *tab, QMouseEvent *event);
    void presseTabRespose(YdTab *tab, QMouseEvent *event);
    void removeTabRespose(YdTab *tab);
    void switchUserMenu();
    void openlock();
    void openAbout();
    void switchUser();
    // Closes the current tab as its close button would; does nothing when no tab is current.
    void RestoreAlarm();
    void logout();
    void viewMenu();
    void OpenPlayer();
    // Firmware notices of device-login mode (titlebar_firmware.cpp).
    void updateDevice();
    void recvUpdateInfo(QJsonObject answer, bool popup);
    void recvFtpUpdateInfo(QJsonObject answer);
    void maximizeClicked();
    void restoreClicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void buildWidgets();
    void buildLayout();
    // Counts the tabs that fit and places them again (new size or first show).
    void relayoutRow();
    void liveViewNotice(YdTab *tab);
    bool acceptsDrag(const QMimeData *data) const;
    void placeIndicator();
    void connectLoginDevice();
    void setUpgradeImage(bool on);

    // Decides what a double click on the bar does. Set by the look methods, so it tells what the
    // bar shows and not what state the window is in.
    bool m_maximizedLook = false;
    // Gates the whole of paintEvent(); set by the first background that loads.
    bool m_backgroundSet = false;
    ydPopMenuWidget *m_userMenu = nullptr;
    ydPopMenuWidget *m_overflowMenu = nullptr;
    ydPopMenuWidget *m_sizeMenu = nullptr;
    QAction *m_lockAction = nullptr;
    QAction *m_aboutAction = nullptr;
    QAction *m_switchUserAction = nullptr;
    QAction *m_size1024Action = nullptr;
    QAction *m_size1280Action = nullptr;
    QAction *m_size1920Action = nullptr;
    YdClientSvgPushBtn *m_minButton = nullptr;
    YdClientSvgPushBtn *m_maxButton = nullptr;
    YdClientSvgPushBtn *m_restoreButton = nullptr;
    YdClientSvgPushBtn *m_closeButton = nullptr;
    QAction *m_logoutAction = nullptr;
    YdClientSvgPushBtn *m_userButton = nullptr;
    YdClientSvgPushBtn *m_upgradeButton = nullptr;
    // Starts as the same picture that buildWidgets() gives the button.
    QString m_upgradeImage = QStringLiteral("home/Header/Upgrade");
    // A QPointer turns null by itself when the object is deleted elsewhere.
    QPointer<TitleBarDevice> m_loginDevice;
    YdClientSvgPushBtn *m_viewButton = nullptr;
    YdClientSvgPushBtn *m_playerButton = nullptr;
    YdPushButton *m_overflowButton = nullptr;
    QLabel *m_logoLabel = nullptr;
    // In no layout and hidden from the start; resizeEvent() places it under the logo.
    QLabel *m_captionLabel = nullptr;
    // Hold the same picture. The left one is not drawn: its width marks where the middle part
    // begins.
    QPixmap m_backgroundLeft, m_backgroundMiddle, m_backgroundRight;
    QPixmap m_logo;
    // Becomes 120 in device-login mode with customer flag 2.
    int m_tabWidth = 56;
    int m_tabSpacing = 3;
    int m_visibleCount = 0;
    // -1 while no tab is current.
    int m_currentIndex = -1;
    int m_dropIndex = 0;
    bool m_windowDragging = false;
    // While set, a tab brought into view goes to index 1, so the first keeps index 0.
    bool m_firstTabPinned = true;
    bool m_newTabMovable = true;
    bool m_newTabClosable = true;
    // The order here is the order in the row; the indices in the signals and methods refer to it.
    QList<YdTab *> m_tabs;
    QString m_mimeFormat;
    QWidget *m_dropIndicator = nullptr;
    MonitorManage *m_monitor = nullptr;
    Widget_Cpu *m_cpuWidget = nullptr;
    QHBoxLayout *m_mainLayout = nullptr;
    // Its left edge is rowRight(), so anything added to it narrows the tab row.
    QHBoxLayout *m_rightLayout = nullptr;
    // Its right edge, margins included, is rowLeft().
    QVBoxLayout *m_logoLayout = nullptr;
    QVBoxLayout *m_buttonColumn = nullptr;
    // The pointer's place at the press and, during a drag, at the last move that sent a request.
    QPoint m_pressGlobalPos;
    QPoint m_lastDragPos;
};
