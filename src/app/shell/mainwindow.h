#pragma once
// The program's top-level window: the home page and every feature page as
// tabs of its title bar, opened through the page table (openSubWindow), the
// start-up wait for the models, the saved window arrangement, the hot keys,
// the screen lock and the close sequence.

#include "load_shedding.h"
#include "ydwindbase.h"

#include <QByteArray>
#include <QPointer>
#include <QHash>

#include <functional>

class DeviceIteminfo;
class AlarmDock;
class YdCloseFlash;
class Widget_StatusBar;
class Dialog_Alarm;
class YdHomepage;
struct ViewStatus;

// Set by the close sequence; never cleared.
extern bool appQuitting;
// A restart was asked for (system configuration, password change, device
// logout); the program starts itself again when it ends.
extern bool restartRequested;
// The window restore created a live view, so the first load opens none.
extern bool mainViewRestored;

class MainWindow : public YdWindBase {
    Q_OBJECT
public:
    // Event of the service locator: the models finished their first load.
    static constexpr int kModelsLoadedEvent = 1039;
    // Event of the device layer: a P2P progress text.
    static constexpr int kP2pProgressEvent = 1051;

    // Now: the window's record disk job and local recorder start with it.
    // AfterLogin: it is built before anyone logged in (hidden, while the
    // login's password is checked): those wait for startServices(), and
    // applyCurrentUser() gives it the account that then logged in.
    enum class Start { Now, AfterLogin };
    explicit MainWindow(QWidget *parent = nullptr, Start start = Start::Now);
    ~MainWindow() override;
    void startServices();
    // What the window shows follows the current account's rights, and its
    // live views are that account's own (those it left at its last switch or
    // close; none when it left none).
    void applyCurrentUser();
    // Keeps the arrangement of the account now logged in as its own, before
    // another account takes over.
    void keepCurrentUsersViews();

    // ---- page table ----
    void openSubWindow(int index, bool btn = true) override;
    // Opens the page of the page table as a tab behind the current page (the
    // rights to open it apply); the page already open is returned as it is.
    // Null when it cannot be opened.
    QWidget *openPageBehind(int index);
    // Where a window of its own that asks for `wanted` opens over the window
    // at `over`: centred on it, no bigger than `room` (the screen's free
    // area, none when invalid) and inside it.
    static QRect placedOver(QSize wanted, const QRect &over, const QRect &room);
    // The title bar's player: the local file player, opening `path` when given.
    void openPlayer(const QString &path) override;
    // The title bar's logout in device-login mode: restart the program.
    void logoutAndRestart() override;
    // Asks each online device whether new firmware exists.
    void checkDevicesFirmware() override;
    QWidget *findPage(const QString &name) const;
    YdHomepage *homePage() const { return m_homePage; }
    // The AI scene's window of its own (page 20), or null.
    QWidget *aiSceneWindow() const { return m_aiScene; }

    // ---- start-up ----
    // Processes events until the models are loaded and the minimum time has
    // passed, until the close sequence starts, or until the maximum time.
    void waitForLoaded();
    bool isLoaded() const { return m_loaded; }
    void setLoaded(bool on) { m_loaded = on; }
    void afterLoaded();
    // The first-run device wizard in its frame; its answer leads to the
    // device-management page's LAN search (1) or add dialog (0). Returns the
    // dialog's result.
    int runFirstRunWizard();
    void showAllWindows();
    // Bounds of the start-up wait (4000 and 600000 ms).
    static void setLoadWaitBounds(qint64 minimumMs, qint64 maximumMs);

    QByteArray statusImageBuffer(bool normal) const { return normal ? m_normalImage : m_loadingImage; }
    bool isLocked() const { return m_locked; }
    // The close sequence started, and it finished (every window closed).
    bool closeStarted() const { return m_closing; }
    bool closeFinished() const { return m_closed; }
    QString lastP2pProgress() const { return m_lastP2pProgress; }
    // The alarm dock's bar, whose maximise and sound buttons have hot keys.
    // Its urgent button flashes with the device exception pop-up's notices
    // and opens their list.
    void setAlarmStatusBar(Widget_StatusBar *bar);
    Dialog_Alarm *exceptionPopup() const { return m_exceptionPopup; }
    // The alarm dock along the bottom edge (its bar is the alarm bar).
    AlarmDock *alarmDock() const;
    YdCloseFlash *closeFlash() const { return m_closeFlash; }
    LoadShedder &loadShedder() { return m_shedder; }

    // What the program does when the closing animation finds a thread that
    // does not stop: by default it logs and ends the process at once.
    static void setHungThreadsExit(std::function<void(const QStringList &)> exitFn);

    // Hot key codes: F1..F12 are 0..11, Ctrl+A..Ctrl+Z are 12..37; the map
    // from code to action, read from the settings at each key press.
    static QHash<int, int> buildHotKeyMap();

signals:
    void HideIoAlarm();
    void HidePirAlarm();
    void WebPageSizeChange(int width, int Height);

public slots:
    void closeWindowRespone(bool rep = false);
    void quitMain();
    void OnStopWait();
    void LockResponse();
    void UnlockResponse();
    void OpenAlarmConfigPage();
    // The attendance board's quick entries: the AI configuration (page 18)
    // or the attendance records of the data analysis (page 19) of `dev`.
    void quickOpenAIConfig(DeviceIteminfo *dev);
    void quickOpenAISearch(DeviceIteminfo *dev);
    void rebootRequested();
    void changePasswordReboot();
    // A load report of the title bar's monitor (normal mode).
    void resourceManagementSlot(int cpu, int gpu);
    // The local disk manager found a record disk full.
    void diskFullToast(const QString &text);

protected:
    void pageActivated(QWidget *page, int index) override;
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The exception pop-up hangs below the title bar's right corner.
    void setAlarmPos();
    // Device-login mode: each time the alarm list is shown as the strip or
    // maximised, it hides its IO and PIR boxes when the logged-in device
    // has no alarm inputs or does not record on PIR.
    void hideUnusedAlarmBoxes();
    void buildPages();
    void restoreWindows();
    void saveWindowState();
    // The live views of the current account in place of those shown.
    void showCurrentUsersViews();
    // A live view page made for `view`, a record of the saved arrangement,
    // in `window`.
    QWidget *savedLiveView(YdWindBase *window, const ViewStatus &view);
    bool bringForward(QWidget *page);
    QWidget *createPage(int index, bool select = true);
    // Gives a page that is a window of its own its normal place: centred on
    // this window and as big as its pages ask, within the screen. A window
    // manager that maximises it keeps that place for its restore; without
    // one the window shows there.
    void placeOwnWindow(QWidget *window) const;
    void runHotKeyAction(int action);
    void finalClose();

    YdHomepage *m_homePage = nullptr;
    // The account whose live views the windows hold (-1: none logged in).
    qint64 m_viewsUser = -1;
    bool m_servicesStarted = false;
    QPointer<QWidget> m_aiScene;
    QPointer<Widget_StatusBar> m_alarmBar;
    Dialog_Alarm *m_exceptionPopup = nullptr;
    // Guarded: the dock is a page that can move between windows.
    QPointer<AlarmDock> m_alarmDock;
    // Device-login mode: the device's live view, web page and (when the
    // device supports it) remote playback page.
    QPointer<QWidget> m_deviceLoginLive, m_deviceLoginWeb, m_deviceLoginPlayback;
    bool m_loaded = false;
    bool m_tabsReady = false;
    bool m_locked = false;
    bool m_closeArmed = true;
    bool m_closing = false;
    bool m_closed = false;
    QByteArray m_loadingImage;
    QByteArray m_normalImage;
    QString m_lastP2pProgress;
    YdCloseFlash *m_closeFlash = nullptr;
    LoadShedder m_shedder;
    DiskFullNotice m_diskFull;
};
