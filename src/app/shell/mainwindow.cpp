#include "mainwindow.h"
#include "widget_playback.h"
#include "program_fileplayer.h"
#include "widget_statusbar.h"
#include "widget_alarm_event.h"
#include "program_switch_alarms.h"
#include "alarm_dock.h"
#include "ydalarmeventmodel.h"
#include "dialog_alarm.h"
#include "alarm_tablemodel.h"

#include "database_swap.h"
#include "databasewrap.h"
#include "devevents.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "event_wait.h"
#include "yddevparamwrap.h"
#include "devicerecordenv.h"
#include "language_text.h"
#include "live_view_state.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "ydcuruserright.h"
#include "faceoperateobj.h"
#include "model_settings.h"
#include "monitormanage.h"
#include "openpreviewregistry.h"
#include "page_table.h"
#include "previewenv.h"
#include "remote_config_opener.h"
#include "remote_config_web.h"
#include "sdk_lifetime.h"
#include "services_env.h"
#include "skin_paths.h"
#include "titlebar.h"
#include "devmsgdistributor.h"
#include "ydalarmhandling.h"
#include "widget_account_lock.h"
#include "window_status.h"
#include "ydcloseflash.h"
#include "ydcustomcutwidget.h"
#include "yddevregistry.h"
#include "yddevthread.h"
#include "yddoublecheckpross.h"
#include "ydequipmentmanagement.h"
#include "ydequipmentmodel.h"
#include "ydwizardwidget.h"
#include "ydlineedit.h"
#include "dialog_base.h"
#include "ydhomepage.h"
#include "ydvideoscreen.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalrecmanger.h"
#include "ydlocalrecordfileinfotable.h"
#include "program_localrecord.h"
#include "program_emap.h"
#include "program_faceconfig.h"
#include "repairrecfile.h"
#include "ydsplashscreen.h"
#include "ydlog.h"
#include "ydpreviewpage.h"
#include "ydwindowarrangement.h"
#include "ydusertable.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QStackedWidget>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

bool appQuitting = false;
bool restartRequested = false;
bool mainViewRestored = false;

namespace {

qint64 g_minimumWaitMs = 4000;
qint64 g_maximumWaitMs = 600000;

std::function<void(const QStringList &)> &hungThreadsExit()
{
    static std::function<void(const QStringList &)> fn = [](const QStringList &) {
        std::fflush(stderr);
        ::_exit(1);
    };
    return fn;
}

void toast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

// Text of a refused page (the user lacks its right).
constexpr int kNoRightToOpenText = 3401;

QByteArray bmpBuffer(const QString &name)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(bmpImagePath(name)).save(&buffer, "BMP");
    return bytes;
}

QString tabIcon(const QString &base, bool active)
{
    return base.isEmpty() ? QString() : imagePath(active ? base + QStringLiteral("_on") : base);
}

void selectPageIn(YdWindBase *win, QWidget *page)
{
    win->titleBar()->selectPage(QVariant::fromValue(static_cast<void *>(page)));
    win->pageStack()->setCurrentWidget(page);
}

YdWindBase *windowOf(QWidget *page)
{
    for (QWidget *w = page; w; w = w->parentWidget())
        if (auto *win = qobject_cast<YdWindBase *>(w))
            return win;
    return nullptr;
}

// The requests a page sends to the main window: restarts, and the alarm
// settings a live view's AI alarm button asks for. Pages from the page table
// and live views restored from the saved arrangement both get them.
void connectPageRequests(QObject *window, QWidget *page)
{
    const QMetaObject *m = page->metaObject();
    if (m->indexOfSignal("rebootZEZSig()") >= 0)
        QObject::connect(page, SIGNAL(rebootZEZSig()), window, SLOT(rebootRequested()), Qt::UniqueConnection);
    if (m->indexOfSignal("rebootduechangepwd()") >= 0)
        QObject::connect(page, SIGNAL(rebootduechangepwd()), window, SLOT(changePasswordReboot()),
                         Qt::UniqueConnection);
    if (m->indexOfSignal("OpenAIAlarmConfig()") >= 0)
        QObject::connect(page, SIGNAL(OpenAIAlarmConfig()), window, SLOT(OpenAlarmConfigPage()),
                         Qt::UniqueConnection);
    if (page->objectName() == QLatin1String("Face_Attendance")) {
        if (m->indexOfSlot("windowBaseMoveRes()") >= 0)
            QObject::connect(window, SIGNAL(windowBaseMove()), page, SLOT(windowBaseMoveRes()), Qt::UniqueConnection);
        if (m->indexOfSignal("toSearchWidget(DeviceIteminfo*)") >= 0)
            QObject::connect(page, SIGNAL(toSearchWidget(DeviceIteminfo*)), window,
                             SLOT(quickOpenAISearch(DeviceIteminfo*)), Qt::UniqueConnection);
        if (m->indexOfSignal("toSetupWidget(DeviceIteminfo*)") >= 0)
            QObject::connect(page, SIGNAL(toSetupWidget(DeviceIteminfo*)), window,
                             SLOT(quickOpenAIConfig(DeviceIteminfo*)), Qt::UniqueConnection);
    }
}

// Calls `method` of `page` with the device when the page has it (a page not
// part of this build has none).
void handPageDevice(QWidget *page, const char *method, DeviceIteminfo *dev)
{
    const QMetaObject *m = page->metaObject();
    const QByteArray withDevice = QByteArray(method) + "(DeviceIteminfo*)";
    if (m->indexOfMethod(withDevice.constData()) >= 0)
        QMetaObject::invokeMethod(page, method, Qt::DirectConnection, Q_ARG(DeviceIteminfo *, dev));
    else if (m->indexOfMethod((QByteArray(method) + "()").constData()) >= 0)
        QMetaObject::invokeMethod(page, method, Qt::DirectConnection);
}

} // namespace

void MainWindow::setLoadWaitBounds(qint64 minimumMs, qint64 maximumMs)
{
    g_minimumWaitMs = minimumMs;
    g_maximumWaitMs = maximumMs;
}

void MainWindow::setHungThreadsExit(std::function<void(const QStringList &)> exitFn)
{
    hungThreadsExit() = std::move(exitFn);
}

MainWindow::MainWindow(QWidget *parent, Start start)
    : YdWindBase(parent, 0)
{
    if (!firstMainWindow)
        firstMainWindow = this;
    installWebRemoteConfig();
    buildPages();
    restoreWindows();
    // Device exceptions wait, hidden, in the top-right corner until the alarm
    // bar's urgent button opens their list.
    m_exceptionPopup = new Dialog_Alarm(languageText(60), this);
    m_exceptionPopup->move(width() - m_exceptionPopup->width() - 1, 58);
    m_exceptionPopup->hide();
    // The alarm dock: the alarm bar over the live alarm list, collapsed.
    alarm_tablemodel *alarms = alarm_tablemodel::existing();
    m_alarmDock = new AlarmDock(this, alarms ? alarms->eventModel() : nullptr, Widget_StatusBar::defaultHooks());
    m_alarmDock->raise();
    setAlarmStatusBar(m_alarmDock->bar());
    // The device-login playback page was made before the alarm bar.
    if (m_deviceLoginPlayback && m_deviceLoginPlayback->metaObject()->indexOfSignal("smartPlayBackSig(bool)") >= 0)
        connect(m_deviceLoginPlayback.data(), SIGNAL(smartPlayBackSig(bool)), m_alarmDock->bar(),
                SLOT(smartPalyBackResp(bool)), Qt::UniqueConnection);
    connect(m_alarmDock, &AlarmDock::positionChanged, this, &MainWindow::hideUnusedAlarmBoxes);
    if (Widget_Alarm_Event *events = m_alarmDock->eventPage()) {
        connect(this, &MainWindow::HideIoAlarm, events, &Widget_Alarm_Event::SetHideIoAlarm);
        connect(this, &MainWindow::HidePirAlarm, events, &Widget_Alarm_Event::SetHidePirAlarm);
    }
    connect(m_alarmDock, &AlarmDock::positionChanged, this, &MainWindow::setAlarmPos);
    connect(this, &YdWindBase::moveAlarmBar, this, &MainWindow::setAlarmPos);
    connect(this, &YdWindBase::closeWindowRequest, this, [this] { closeWindowRespone(false); });
    connect(titleBar(), &TitleBar::lockApp, this, &MainWindow::LockResponse);
    connect(lockWidget(), &Widget_Account_Lock::UnlockApp, this, &MainWindow::UnlockResponse);
    if (m_homePage)
        connect(m_homePage, &YdHomepage::openPageRequest, this, [this](int index) { openSubWindow(index); });
    if (DeviceLoginMode == 0 && titleBar()->monitor())
        connect(titleBar()->monitor(), &MonitorManage::curResourceStatus, this, &MainWindow::resourceManagementSlot);
    m_shedder.setCells(LiveVideoCells{
        [this] {
            auto *live = qobject_cast<YdPreview *>(findPage(QStringLiteral("Mainview")));
            return live && live->wall() && live->wall()->isMaximised();
        },
        [] { return stopOpeningPreviews(); },
        [] { return stopLastOpenedPreview(); },
    });
    m_loadingImage = bmpBuffer(QStringLiteral("common/Loading"));
    m_normalImage = bmpBuffer(QStringLiteral("common/normal"));
    yd_dev_set_p2p_progress_receiver(this);
    if (start == Start::Now)
        startServices();
}

void MainWindow::startServices()
{
    if (m_servicesStarted)
        return;
    m_servicesStarted = true;
    // The record disks and the disk job that keeps them usable; a full
    // folder is told as a toast at most every few seconds.
    ydLocalRecDiskModel::instance();
    connect(ydLocalDiskMng::instance(), &ydLocalDiskMng::diskFullReq, this, &MainWindow::diskFullToast,
            Qt::UniqueConnection);
    ydLocalDiskMng::instance()->start();
    if (DeviceLoginMode == 0)
        yd::shell::startLocalRecorder();
}

void MainWindow::applyCurrentUser()
{
    if (m_homePage)
        m_homePage->updateButtonVisibility();
    const YdUser *user = LoginContext::instance().currentUser();
    if (user && qint64(user->ID) != m_viewsUser)
        showCurrentUsersViews();
}

MainWindow::~MainWindow()
{
    // A window built for a login that then went another way (a device login
    // after a wrong account password) started nothing and leaves the
    // libraries to the window that follows it.
    if (m_servicesStarted) {
        yd::shell::stopLocalRecorder(false);
        ydLocalDiskMng::instance()->stop();
    }
    yd_dev_set_p2p_progress_receiver(nullptr);
    if (m_servicesStarted) {
        makerSdkLifetime().release();
        onvifLifetime().release();
    } else {
        // The live views it brought back in windows of their own are that
        // login's too: hidden, they would stay behind the window that
        // follows, their pages still listed among the program's.
        const QList<YdWindBase *> windows = secondaryWindows();
        secondaryWindows().clear();
        qDeleteAll(windows);
    }
    OnStopWait();
    // The custom layout records read when the pages were built are widgets
    // without a parent: they go with the window that read them, while the
    // application that owns widgets still runs (the wall keeps its own copy).
    clearCustomScreens();
}

void MainWindow::buildPages()
{
    if (DeviceLoginMode == 0) {
        // Pages are made inside the page stack they go into: a page moved
        // there after it was built is re-polished widget by widget.
        m_homePage = new YdHomepage(pageStack());
        addPage(m_homePage, tabIcon(QStringLiteral("home/Header/HomeTab"), false),
                tabIcon(QStringLiteral("home/Header/HomeTab"), true), languageText(1041));
    } else {
        // Device-login mode: the device's live view, configuration and web
        // page, and its remote playback when the device supports it.
        const DeviceIteminfo *device = Model_ServiceLocator::deviceLoginItem();
        const bool playback = device && device->paramWrap() && device->paramWrap()->supportRemotePlayback();
        m_deviceLoginLive = createPage(0);
        createPage(11);
        QWidget *web = makeDeviceWebTab(this);
        addPage(web, tabIcon(QStringLiteral("home/Header/DeviceTab"), false),
                tabIcon(QStringLiteral("home/Header/DeviceTab"), true), languageText(216));
        pageList.append(web);
        m_deviceLoginWeb = web;
        if (playback)
            m_deviceLoginPlayback = createPage(1);
        titleBar()->setCurrentIndex(0);
    }
    m_tabsReady = true;
    yd::shell::loadCustomScreenLayouts();
}

QWidget *MainWindow::findPage(const QString &name) const
{
    for (int i = 0; i < pageStack()->count(); ++i)
        if (pageStack()->widget(i)->objectName() == name)
            return pageStack()->widget(i);
    for (QWidget *p : qAsConst(pageList))
        if (p->objectName() == name)
            return p;
    return nullptr;
}

bool MainWindow::bringForward(QWidget *page)
{
    YdWindBase *win = windowOf(page);
    if (!win)
        return false;
    // The window that holds the page comes to the front, whichever it is: a
    // tile or hot key for a page in a window behind would otherwise seem to
    // do nothing.
    if (!win->isHidden()) {
        if (win->isMinimized())
            win->showNormal();
        win->raise();
        win->activateWindow();
    }
    selectPageIn(win, page);
    return true;
}

QWidget *MainWindow::openPageBehind(int index)
{
    const yd::shell::PageInfo *info = yd::shell::pageInfo(index);
    if (!info || info->titleText < 0 || index == 20)
        return nullptr;
    if (QWidget *page = findPage(info->objectName))
        return page;
    if (!yd::shell::currentUserMayOpen(index)) {
        toast(kNoRightToOpenText);
        return nullptr;
    }
    return createPage(index, false);
}

QWidget *MainWindow::createPage(int index, bool select)
{
    const yd::shell::PageInfo *info = yd::shell::pageInfo(index);
    QWidget *page = yd::shell::makePage(index, pageStack());
    if (!page)
        return nullptr;
    connectPageRequests(this, page);
    // texts: from table()[0].titleText
    QString title = languageText(info->titleText);
    if (index == 8 && yd::services::customerFlag(5))
        title = languageText(2625);
    if (index == 20) {
        // A window of its own, shown maximised; closing it deletes it.
        page->setParent(nullptr);
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setWindowTitle(title);
        m_aiScene = page;
        placeOwnWindow(page);
        page->showMaximized();
        return page;
    }
    // A page opened behind: the tab bar says nothing of the new tab while it
    // goes in, so that the page in front is not left (leaving a playback
    // page stops its playback), and the page in front stays current.
    QWidget *front = select ? nullptr : pageStack()->currentWidget();
    const bool quiet = front && titleBar()->blockSignals(true);
    const bool added = addPage(page, tabIcon(info->tabIcon, false), tabIcon(info->tabIcon, true), title);
    if (front) {
        if (added) {
            for (int i = 0; i < titleBar()->count(); ++i)
                if (titleBar()->tabData(i).value<void *>() == static_cast<void *>(front))
                    titleBar()->setCurrentIndex(i);
            pageStack()->setCurrentWidget(front);
        }
        titleBar()->blockSignals(quiet);
    }
    if (!added) {
        // Refused: the page of that name that is open came forward instead
        // (or a fifth live view was asked for). The new one was never shown.
        delete page;
        return nullptr;
    }
    if (!pageList.contains(page))
        pageList.append(page);
    if (index == 1) {
        // The playback page follows the moves of the window it is in, and
        // the alarm bar knows while its smart playback runs.
        if (page->metaObject()->indexOfSlot("windowBaseMoveRes()") >= 0)
            connect(this, SIGNAL(windowBaseMove()), page, SLOT(windowBaseMoveRes()), Qt::UniqueConnection);
        if (m_alarmBar && page->metaObject()->indexOfSignal("smartPlayBackSig(bool)") >= 0)
            connect(page, SIGNAL(smartPlayBackSig(bool)), m_alarmBar.data(), SLOT(smartPalyBackResp(bool)),
                    Qt::UniqueConnection);
    }
    if (select)
        selectPageIn(this, page);
    return page;
}

QRect MainWindow::placedOver(QSize wanted, const QRect &over, const QRect &room)
{
    if (room.isValid())
        wanted = wanted.boundedTo(room.size());
    QRect placed(QPoint(), wanted);
    placed.moveCenter(over.center());
    if (room.isValid()) {
        placed.moveLeft(qBound(room.left(), placed.left(), room.right() + 1 - placed.width()));
        placed.moveTop(qBound(room.top(), placed.top(), room.bottom() + 1 - placed.height()));
    }
    return placed;
}

void MainWindow::placeOwnWindow(QWidget *window) const
{
    const QScreen *screen = this->screen();
    const QSize wanted = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(window->size());
    window->setGeometry(placedOver(wanted, frameGeometry(), screen ? screen->availableGeometry() : QRect()));
}

void MainWindow::openSubWindow(int index, bool btn)
{
    const yd::shell::PageInfo *info = yd::shell::pageInfo(index);
    if (!info || info->titleText < 0)
        return;   // unknown index, or one that only has a name
    if (!yd::shell::currentUserMayOpen(index)) {
        toast(kNoRightToOpenText);
        return;
    }
    if (index == 20 && m_aiScene) {
        m_aiScene->showMaximized();
        m_aiScene->raise();
        m_aiScene->activateWindow();
        return;
    }
    if (QWidget *page = findPage(info->objectName)) {
        const bool liveView = index == 0 && yd::shell::pageIsBuilt(0);
        const bool ownStack = pageStack()->indexOf(page) >= 0;
        if (!liveView || (btn && ownStack) || DeviceLoginMode != 0 || isLiveViewLimitReached()) {
            bringForward(page);
            return;
        }
    }
    if (index == 0 && DeviceLoginMode == 0 && isLiveViewLimitReached()) {
        toast(292);
        return;
    }
    // Local recording needs a record disk: without a current one the record
    // path dialog comes first, and only its save opens the page.
    if (index == 10 && !yd::shell::localRecordPathChosen(this))
        return;
    createPage(index);
}

void MainWindow::quickOpenAIConfig(DeviceIteminfo *dev)
{
    YdCurUserRight *rights = Model_ServiceLocator::curUserRight();
    if (!rights || !rights->canConfigureAI()) {
        toast(1752);
        return;
    }
    QWidget *page = findPage(QStringLiteral("Face_Config"));
    if (page)
        bringForward(page);
    else
        page = createPage(18);
    if (!page)
        return;
    handPageDevice(page, "quickOpenPage", nullptr);
    handPageDevice(page, "selectAttendanceDevice", dev);
}

void MainWindow::quickOpenAISearch(DeviceIteminfo *dev)
{
    YdCurUserRight *rights = Model_ServiceLocator::curUserRight();
    if (!rights || !rights->canAnalyzeData()) {
        toast(1751);
        return;
    }
    QWidget *page = findPage(QStringLiteral("Data_Analysis"));
    if (page)
        bringForward(page);
    else
        page = createPage(19);
    if (!page)
        return;
    handPageDevice(page, "onAttendanceBtnClicked", nullptr);
    handPageDevice(page, "openAttendanceForDevice", dev);
}

void MainWindow::OpenAlarmConfigPage()
{
    if (DeviceLoginMode != 0)
        return;
    openSubWindow(7);
}

void MainWindow::rebootRequested()
{
    restartRequested = true;
    qDebug() << "reboot ZEZ";
    closeWindowRespone(true);
}

void MainWindow::openPlayer(const QString &path)
{
    showFilePlayer(path);
}

void MainWindow::logoutAndRestart()
{
    restartRequested = true;
    closeWindowRespone(false);
}

void MainWindow::checkDevicesFirmware()
{
    // Device-login mode: the one device; otherwise every configured device.
    QList<DeviceIteminfo *> devices;
    if (DeviceLoginMode != 0)
        devices << Model_ServiceLocator::deviceLoginItem();
    else if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel())
        devices = list->allDevices();
    for (DeviceIteminfo *d : qAsConst(devices))
        if (d && d->isOnline())
            d->checkFirmwareUpgrade(true);
}

void MainWindow::changePasswordReboot()
{
    restartRequested = true;
    qDebug() << "changepwd reboot ZEZ";
    closeWindowRespone(false);
}

void MainWindow::pageActivated(QWidget *page, int index)
{
    Q_UNUSED(index);
    if (!m_tabsReady || DeviceLoginMode == 0 || !page)
        return;
    // The device web page starts itself on its first show. Leaving the
    // device's playback for its web page or its live view stops the
    // playback, its time lines kept for the way back.
    if (page != m_deviceLoginWeb && page != m_deviceLoginLive)
        return;
    if (auto *playback = qobject_cast<Widget_Playback *>(m_deviceLoginPlayback.data()))
        playback->stopAllPlayback(false);
}

void MainWindow::waitForLoaded()
{
    m_loaded = false;
    QElapsedTimer t;
    t.start();
    // The thread sleeps until an event comes; the tick wakes it at least
    // every 100 ms to check the bounds. Polling without waiting would keep
    // the GUI thread busy while the models load on their own threads.
    QTimer tick;
    tick.start(int(qBound<qint64>(1, g_maximumWaitMs, 100)));
    // Closed while loading: the close sequence stops the databases, so the
    // loads it interrupted never answer.
    zez::processEventsUntil(
        [&] { return (m_loaded && t.elapsed() >= g_minimumWaitMs) || m_closing || t.elapsed() >= g_maximumWaitMs; });
}

void MainWindow::afterLoaded()
{
    // The alarm bar's pop-up mode button, in both modes: without it the
    // pop-up mode keeps its default (no pop-up), and a channel's pop-up
    // linkage never shows its video.
    if (m_alarmDock)
        m_alarmDock->bar()->setPopupButtonVisible(true);
    if (DeviceLoginMode == 0 && YdPreviewEnv::instance()->buildOption(PreviewBuildOption::AutoOpenFirstDevice)) {
        // The page retries by itself while no device is online yet.
        openSubWindow(0, false);
        if (auto *live = qobject_cast<YdPreview *>(findPage(QStringLiteral("Mainview"))))
            live->openFirstLoggedInDevice(false, nullptr);
    }
    Model_Settings *settings = Model_Settings::instance();
    if (!settings || !settings->firstRunWizard || DeviceLoginMode != 0)
        return;
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    const int devices = list ? list->allDevices().size() : 0;
    if (ydWizardWidget::offered(true, false, devices)) {
        QTimer::singleShot(ydWizardWidget::kOfferDelayMs, this, [this] { runFirstRunWizard(); });
    } else {
        // Devices are there: the live view opens the first logged-in
        // device's group (it retries by itself while none is online yet).
        openSubWindow(0, false);
        if (auto *live = qobject_cast<YdPreview *>(findPage(QStringLiteral("Mainview"))))
            live->openFirstLoggedInDevice(false, nullptr);
    }
}

int MainWindow::runFirstRunWizard()
{
    auto *wizard = new ydWizardWidget;
    Dialog_Base frame(wizard, languageText(2612), this);
    frame.show();
    frame.activateWindow();
    frame.raise();
    const int result = frame.exec();
    if (result != ydWizardWidget::Manual && result != ydWizardWidget::Automatic)
        return result;
    openSubWindow(6, false);
    auto *page = qobject_cast<YdEquipmentmanagement *>(findPage(QStringLiteral("Device_Management")));
    if (page && page->startAddDevice(result == ydWizardWidget::Automatic))
        openSubWindow(0, false);
    return result;
}

void MainWindow::showAllWindows()
{
    show();
    for (YdWindBase *w : qAsConst(secondaryWindows()))
        w->show();
}

void MainWindow::customEvent(QEvent *event)
{
    const int type = int(event->type());
    if (type == kModelsLoadedEvent) {
        // Record files a crash left without times are read back before the
        // load counts as done (not in device-login mode, nor without the
        // local database).
        if (DeviceLoginMode != 0 || !DataBaseWrap::instance(QStringLiteral("Local"))->isRunning()) {
            m_loaded = true;
            return;
        }
        auto *repair = new repairRecFile(this);
        if (YdSplashScreen *splash = Model_ServiceLocator::splashScreen()) {
            connect(repair, &repairRecFile::repairNullFsCount, splash, &YdSplashScreen::updateRepairLocalRecFiles);
            connect(repair, &repairRecFile::repairCurNullFsNumber, splash,
                    [splash](int n) { splash->updateCurRepairLocalRecFile(n); });
        }
        connect(repair, &repairRecFile::sendRepairFishToUI, this, [this, repair] {
            m_loaded = true;
            repair->deleteLater();
        });
        repair->startStartupRepair();
        return;
    }
    if (type == kP2pProgressEvent) {
        auto *e = static_cast<QDevDataEvent *>(event);
        const QString text = e->name;
        if (!m_lastP2pProgress.isEmpty() && text.contains(QLatin1String("success"))) {
            if (DeviceLoginMode != 0) {
                if (DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem())
                    d->resetConnection();
            } else if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel()) {
                // The P2P server came back: the devices reached through it reconnect.
                list->resetP2pDevices();
            }
        }
        m_lastP2pProgress = text;
    }
}

// ---- window arrangement ----

namespace {

qint64 currentUserId()
{
    const YdUser *user = LoginContext::instance().currentUser();
    return user ? qint64(user->ID) : -1;
}

// The arrangement an account left: its own when it kept one; the last one
// saved when no account kept its own yet (a profile from before accounts
// did); else the last one's windows without their live views, which were
// another account's.
WindowStatusList arrangementOf(qint64 userId)
{
    if (userId >= 0 && userWindowStatusKept(userId))
        return loadUserWindowStatus(userId);
    WindowStatusList last = loadWindowStatus();
    if (userWindowStatusKept(-1))
        for (auto &window : last)
            window->views.clear();
    return last;
}

} // namespace

void MainWindow::restoreWindows()
{
    if (yd::services::customerFlag(5))
        return;
    // Saved live views come back in the windows they were in, each with its
    // video wall: the cells open again once the channels' devices are online.
    m_viewsUser = DeviceLoginMode == 0 ? currentUserId() : -1;
    mainViewRestored = restoreWindowArrangement(this, arrangementOf(m_viewsUser),
                                                [this](YdWindBase *w, const ViewStatus &v) { return savedLiveView(w, v); });
}

QWidget *MainWindow::savedLiveView(YdWindBase *window, const ViewStatus &view)
{
    QWidget *page = yd::shell::makeRestoredLiveView(window, view);
    if (page)
        connectPageRequests(this, page);
    return page;
}

void MainWindow::showCurrentUsersViews()
{
    if (DeviceLoginMode != 0 || yd::services::customerFlag(5))
        return;
    m_viewsUser = currentUserId();
    closeLiveViews(this);
    mainViewRestored = restoreLiveViews(this, arrangementOf(m_viewsUser),
                                        [this](YdWindBase *w, const ViewStatus &v) { return savedLiveView(w, v); });
}

void MainWindow::keepCurrentUsersViews()
{
    const qint64 user = currentUserId();
    if (DeviceLoginMode != 0 || user < 0 || yd::services::customerFlag(5))
        return;
    saveUserWindowStatus(user, captureWindowArrangement(this, &yd::shell::saveLiveViewState));
}

void MainWindow::saveWindowState()
{
    WindowStatusList list = captureWindowArrangement(this, &yd::shell::saveLiveViewState);
    saveWindowStatus(list);
    const qint64 user = currentUserId();
    if (DeviceLoginMode == 0 && user >= 0 && !yd::services::customerFlag(5))
        saveUserWindowStatus(user, list);
}

// ---- hot keys and lock ----

QHash<int, int> MainWindow::buildHotKeyMap()
{
    static const struct {
        const char *key;
        int code;
    } actions[] = {
        {"hotkey/RecordType", 1},    {"hotkey/OpenPreview", 2},   {"hotkey/OpenPlayBack", 3},
        {"hotkey/OpenSystem", 4},    {"hotkey/OpenEvent", 5},     {"hotkey/OpenMoniton", 6},
        {"hotkey/OpenEquipment", 7}, {"hotkey/LockScreen", 8},    {"hotkey/SwitchUser", 9},
        {"hotkey/AlarmSound", 10},   {"hotkey/LocalRecord", 29},
    };
    QHash<int, int> map;
    QSettings *s = Model_Settings::qsettings();
    for (int action = 0; action < int(sizeof actions / sizeof actions[0]); ++action) {
        bool ok = false;
        int code = s ? s->value(QLatin1String(actions[action].key), actions[action].code).toInt(&ok)
                     : actions[action].code;
        // A stored text that is not a number reads as 0 ("F1"), as the
        // hot-key page shows it.
        if (s && !ok)
            code = 0;
        map.insert(code, action);
    }
    return map;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_locked)
        return;
    const int code = hotKeyPosition(event);
    if (code < 0) {
        YdWindBase::keyPressEvent(event);
        return;
    }
    const QHash<int, int> map = buildHotKeyMap();
    if (map.contains(code))
        runHotKeyAction(map.value(code));
}

void MainWindow::runHotKeyAction(int action)
{
    if (DeviceLoginMode != 0)
        return;
    switch (action) {
    case 0: emit MAXWindowHotKeyReq(); break;
    case 1: openSubWindow(0, true); break;
    case 2: openSubWindow(1, true); break;
    case 3: openSubWindow(11, true); break;
    case 5: openSubWindow(8, true); break;
    case 6:
        if (yd::shell::currentUserMayOpen(6))
            openSubWindow(6, true);
        else
            toast(297);
        break;
    case 7: titleBar()->openlock(); break;
    case 8: titleBar()->switchUser(); break;
    case 10:
        openSubWindow(10, true);
        // The local-recording page toggles recording of its channels (and
        // says so itself when it cannot); without the page (the record
        // folder dialog was cancelled) nothing can be recorded.
        if (auto *page = qobject_cast<ydLocalRecordSchedule *>(findPage(QStringLiteral("Local_Record"))))
            page->toggleRecordAll();
        else
            toast(1361);
        break;
    case 4:
        if (m_alarmBar)
            m_alarmBar->btnMaxClicked();
        break;
    case 9:
        if (m_alarmBar)
            m_alarmBar->btnAlarmSoundClicked();
        break;
    default:
        break;
    }
}

void MainWindow::setAlarmStatusBar(Widget_StatusBar *bar)
{
    m_alarmBar = bar;
    if (!bar)
        return;
    connect(m_exceptionPopup, &Dialog_Alarm::urgentAlarmSig, bar, &Widget_StatusBar::StartUrgentFlash,
            Qt::UniqueConnection);
    connect(bar, &Widget_StatusBar::OpenUrgentAlarm, m_exceptionPopup, &Dialog_Alarm::openAlarmlist,
            Qt::UniqueConnection);
}

void MainWindow::LockResponse()
{
    if (!m_locked)
        if (YdLog *log = YdLog::instance())
            log->logLockScreen();
    m_locked = true;
    if (m_alarmDock)
        m_alarmDock->setEnabled(false);
    if (m_homePage)
        m_homePage->setButtonsLocked(true);
}

void MainWindow::UnlockResponse()
{
    m_locked = false;
    if (m_alarmDock)
        m_alarmDock->setEnabled(true);
    if (m_homePage)
        m_homePage->setButtonsLocked(false);
}

void MainWindow::setAlarmPos()
{
    if (DeviceLoginMode != 0 || !m_exceptionPopup)
        return;
    m_exceptionPopup->move(width() - m_exceptionPopup->width() - 1, 58);
}

void MainWindow::hideUnusedAlarmBoxes()
{
    if (DeviceLoginMode == 0)
        return;
    const DeviceIteminfo *device = Model_ServiceLocator::deviceLoginItem();
    const YdDevParamWrap *caps = device ? device->paramWrap() : nullptr;
    if (!caps)
        return;
    if (!caps->hasAlarmInput())
        emit HideIoAlarm();
    if (!caps->supportPirRecord())
        emit HidePirAlarm();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    YdWindBase::resizeEvent(event);
    // The pages end above the collapsed alarm bar, which never covers them.
    if (QWidget *pages = scrollArea() ? scrollArea()->widget() : nullptr)
        pages->setFixedHeight(height() - AlarmDock::kBarHeight);
    if (m_alarmDock)
        m_alarmDock->placeAtBottom();
    setAlarmPos();
    emit WebPageSizeChange(width() - 2, height() - 88);
}

// ---- load and disks ----

void MainWindow::resourceManagementSlot(int cpu, int gpu)
{
    if (DeviceLoginMode != 0)
        return;
    const Model_Settings *s = Model_Settings::instance();
    const int threshold = s ? settingIntValue(s->genCpuThreshold) : 85;
    m_shedder.report(cpu, gpu, threshold, [](int text) { toast(text); });
}

void MainWindow::diskFullToast(const QString &text)
{
    const QString message = m_diskFull.report(text, languageText(DiskFullNotice::kDiskFullText));
    if (!message.isEmpty())
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(message, false, 0, false, 3000, true);
}

// ---- closing ----

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeArmed) {
        m_closeArmed = false;
        closeWindowRespone(false);
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::quitMain()
{
    // The logouts come first: once the program counts as quitting, the
    // device worker drops the work that closes a device object, and no
    // further login starts (a batch run still going passes over them all).
    if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel()) {
        list->stopLoginTimers();
        list->logoutAll();
    }
    appQuitting = true;
    DeviceRecordEnv::setQuitting(true);
    ydDoublecheckPross::instance()->ExitCurP2pPross();
    if (ydDevThread *t = DeviceRecordEnv::instance()->devThread())
        emit t->stopWorkSig();
}

void MainWindow::closeWindowRespone(bool rep)
{
    if (m_closing)
        return;
    m_closing = true;
    m_closeArmed = false;
    qInfo() << "closing: stopping the workers and the databases";
    saveWindowState();
    // The map pages write their views while the databases are still there.
    yd::shell::saveEmapPagesOnClose(this);
    for (YdWindBase *w : qAsConst(secondaryWindows()))
        yd::shell::saveEmapPagesOnClose(w);
    // So do the face configuration pages their attendance settings.
    yd::shell::saveFaceConfigPagesOnClose(this);
    for (YdWindBase *w : qAsConst(secondaryWindows()))
        yd::shell::saveFaceConfigPagesOnClose(w);
    if (DeviceLoginMode == 0) {
        quitMain();
        if (YdLocalManualRecordFileInfoTable *t = Model_ServiceLocator::manualRecordFileTable())
            t->saveOpenRecords();
        if (YdLocalAlarmRecordFileInfoTable *t = Model_ServiceLocator::alarmRecordFileTable())
            t->saveOpenRecords();
        yd::shell::stopLocalPlaybackPagesOnClose();
        closeRemoteConfigWindows();
        yd::shell::saveSwitchAlarms();
        // Stored before the connections go: the log-out entry waits for its write.
        if (YdLog *log = YdLog::instance())
            log->logLogout();
        delete m_aiScene.data();
    } else {
        if (DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem())
            d->logout(false, false, true, true);
        appQuitting = true;
        DeviceRecordEnv::setQuitting(true);
        ydDoublecheckPross::instance()->ExitCurP2pPross();
        if (ydDevThread *t = DeviceRecordEnv::instance()->devThread())
            emit t->stopWorkSig();
    }
    if (YdAlarmHandling *alarms = YdAlarmHandling::instance())
        alarms->stopWorker();
    if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
        d->stopCacheTimer();
    if (alarm_tablemodel *list = alarm_tablemodel::existing())
        list->stopWork();
    // The AI alarms still queued go to the face list and their log rows to
    // the alarm database while it is there (the hub itself goes later);
    // alarms still arriving while the workers stop would reach a released
    // database, so the hub takes no more.
    if (FaceOperateObj *hub = Model_ServiceLocator::faceOperateObj())
        hub->closeAlarmIntake();
    // The recorder stores its channels' flags and closes its files, then the
    // disk job ends its run, while the databases are still there.
    if (DeviceLoginMode == 0)
        yd::shell::stopLocalRecorder(true);
    ydLocalDiskMng::instance()->stop();
    for (const char *name : {"base", "Alarm", "Local"})
        DataBaseWrap::release(QString::fromLatin1(name));
    if (rep) {
        const QString folder = QFileInfo(Model_Settings::userIniPath()).absolutePath();
        yd::shell::checkRestoredDatabase(folder, DataBaseWrap::databaseKey());
        yd::shell::swapRestoredDatabase(folder);
    }

    hide();
    for (YdWindBase *w : qAsConst(secondaryWindows()))
        w->hide();
    m_closeFlash = new YdCloseFlash;
    connect(m_closeFlash, &YdCloseFlash::closeMain, this, &MainWindow::finalClose, Qt::UniqueConnection);
    connect(m_closeFlash, &YdCloseFlash::threadsHung, this, [](const QStringList &names) {
        hungThreadsExit()(names);
    });
    // Where the program stood: the screen of the main window.
    m_closeFlash->start(screen());
}

AlarmDock *MainWindow::alarmDock() const { return m_alarmDock; }

void MainWindow::finalClose()
{
    qInfo() << "closing: every worker stopped";
    m_closeArmed = false;
    const QList<YdWindBase *> windows = secondaryWindows();
    for (YdWindBase *w : windows)
        w->close();
    close();
    m_closed = true;
    // Windows the program did not close itself (toasts, dialogs left open)
    // must not keep it running.
    QCoreApplication::quit();
}

void MainWindow::OnStopWait()
{
    const Model_Settings *s = Model_Settings::instance();
    const QString folder = s ? s->facePicCachePath : QString();
    qDebug() << "face filePath: " << folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !QDir().rmdir(folder)) {
        // The cache holds pictures: remove it with its content.
        if (QDir(folder).removeRecursively())
            qDebug() << "del file Success!";
    }
    if (!restartRequested)
        return;
    const QString program = QCoreApplication::applicationFilePath();
    qDebug() << "appName: " << program;
    // Start the program again once this process has ended (a second instance
    // started earlier would only hand over to this one). The process id and
    // the path travel as arguments, never inside the script text.
    const QStringList args{QStringLiteral("-c"),
                           QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\""),
                           QStringLiteral("restart"), QString::number(QCoreApplication::applicationPid()), program};
    const bool started = QProcess::startDetached(QStringLiteral("/bin/sh"), args);
    qDebug() << "start:" << program << started;
}
