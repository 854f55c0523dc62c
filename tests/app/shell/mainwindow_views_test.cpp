// The main window's map, live view, restore, local playback and first-run
// wizard pages, driven on a main window in this process.

#include "mainwindow_fixture.h"
#include "listed_recorder.h"
#include "program_alarms.h"
#include "program_device_models.h"
#include "devicerecordenv.h"
#include "previewenv.h"
#include "program_preview.h"
#include "widget_basic_playback.h"
#include "widget_playback.h"
#include "wrapper_context.h"
#include "ydcustomcutwidget.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "yddevwrap.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

using namespace shelltest;

namespace {

// Hands the maps' load answers to the maps model, as the service locator
// does after the channel list.
class MapsLoadReceiver : public QObject {
public:
    YdEMapsModel *maps = nullptr;
    int answers = 0;

protected:
    void customEvent(QEvent *e) override
    {
        if (static_cast<QDataBaseEvent *>(e)->status() != 3)
            return;
        ++answers;
        if (int(e->type()) == 1049)
            maps->onEmapsLoaded();
        else if (int(e->type()) == 1050)
            maps->onEmapObjectsLoaded();
    }
};

double storedZoom(qint64 map)
{
    double zoom = -1;
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare("SELECT ZoomRate FROM TEmap WHERE ID=?");
        q.addBindValue(map);
        if (q.exec() && q.next())
            zoom = q.value(0).toDouble();
    });
    return zoom;
}

// Page 13 is the map configuration page; what it has not written yet it
// writes when the main window closes.
TEST_F(MainWindowTest, TheMapConfigurationPageOpensAndSavesItsViewWhenTheWindowCloses)
{
    qint64 id = 0;
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2,ZoomRate,Width,Height) VALUES('Hall','',0,0,1,210,180)");
        ASSERT_TRUE(q.exec());
        id = q.lastInsertId().toLongLong();
    });
    std::unique_ptr<YdEMapsModel> own;
    YdEMapsModel *maps = Model_ServiceLocator::emapsModel();
    if (!maps) {
        own = std::make_unique<YdEMapsModel>();
        maps = own.get();
    }
    MapsLoadReceiver receiver;
    receiver.maps = maps;
    maps->load(&receiver);
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.answers == 2; }));

    yd::shell::installProgramEmaps();
    ASSERT_TRUE(yd::shell::pageIsBuilt(13));
    open();
    window->resize(1400, 860);
    window->openSubWindow(13);
    EXPECT_EQ(current(), "Emap_Config");
    auto *page = qobject_cast<YdEmapPage *>(window->pageStack()->currentWidget());
    ASSERT_NE(page, nullptr) << "not the plain page of an unbuilt subsystem";
    QTest::qWait(30);
    EXPECT_EQ(walk::emptyControls(page, "Emap_Config"), QStringList());
    ASSERT_NE(page->canvas()->currentEmap(), nullptr);
    EXPECT_EQ(page->canvas()->currentEmap()->ID, id);

    page->canvas()->valueChangedRes(200);
    yd::shell::saveEmapPagesOnClose(window.get());
    EXPECT_DOUBLE_EQ(storedZoom(id), 2.0);

    // Page 22 is the map monitoring page with its two tabs.
    ASSERT_TRUE(yd::shell::pageIsBuilt(22));
    window->openSubWindow(22);
    EXPECT_EQ(current(), "Emap_View");
    auto *monitor = qobject_cast<YdEmapMonitorPage *>(window->pageStack()->currentWidget());
    ASSERT_NE(monitor, nullptr) << "not the plain page of an unbuilt subsystem";
    QTest::qWait(30);
    EXPECT_EQ(walk::emptyControls(monitor, "Emap_View"), QStringList());
    EXPECT_EQ(monitor->tabs()->count(), 2);
    window.reset();
}

// A page the window refuses to open (one of its name is open already and
// comes forward instead) is not left behind as a hidden page of the window.
TEST_F(MainWindowTest, APageTheWindowRefusesIsNotLeftBehind)
{
    open();
    auto *second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    window->secondaryWindows().append(second);
    auto *theirs = new QWidget;
    theirs->setObjectName("Local_Log");
    ASSERT_TRUE(second->addPage(theirs, QString(), QString(), "logs"));
    second->addPage(new QWidget, QString(), QString(), "other");
    const int tabs = window->titleBar()->count();
    window->openSubWindow(3);
    EXPECT_EQ(second->currentPage(), theirs) << "the open page came forward";
    EXPECT_EQ(window->titleBar()->count(), tabs);
    EXPECT_TRUE(pageList.isEmpty());
    EXPECT_TRUE(window->findChildren<QWidget *>("Local_Log").isEmpty());
    window->secondaryWindows().removeAll(second);
    delete second;
}

int tabOf(MainWindow *w, QWidget *page)
{
    for (int i = 0; i < w->titleBar()->count(); ++i)
        if (w->titleBar()->tabData(i).value<void *>() == page)
            return i;
    return -1;
}

TEST_F(MainWindowTest, TheLiveViewIsThePreviewPage)
{
    open();
    const int tabs = window->titleBar()->count();
    window->openSubWindow(0);
    QPointer<YdPreview> live = qobject_cast<YdPreview *>(window->pageStack()->currentWidget());
    ASSERT_TRUE(live) << window->pageStack()->currentWidget()->metaObject()->className();
    EXPECT_EQ(live->objectName(), "Mainview");
    EXPECT_STREQ(live->metaObject()->className(), "YdPreview");
    EXPECT_EQ(window->findPage("Mainview"), live.data());
    EXPECT_EQ(pageList, QList<QWidget *>{live.data()});
    EXPECT_EQ(window->titleBar()->count(), tabs + 1);

    const QString folder = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(folder);
    window->showNormal();
    window->resize(1600, 900);   // the size of an operator's screen, not the test screen's
    EXPECT_TRUE(window->grab().save(folder + "/main_window_live.png"));

    // From the home page the live view comes forward again, not a second one.
    window->titleBar()->setCurrentIndex(0);
    EXPECT_EQ(current(), "YdHomepage");
    window->openSubWindow(0);
    EXPECT_EQ(window->pageStack()->currentWidget(), live.data());
    EXPECT_EQ(window->titleBar()->count(), tabs + 1);

    // Closing its tab stops the page, which then deletes itself.
    const int tab = tabOf(window.get(), live);
    ASSERT_GT(tab, 0);
    QTest::mouseClick(window->titleBar()->tab(tab)->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(yd::test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return live.isNull();
    }));
    EXPECT_EQ(window->titleBar()->count(), tabs);
    EXPECT_TRUE(pageList.isEmpty());
    EXPECT_EQ(window->findPage("Mainview"), nullptr);
    EXPECT_EQ(current(), "YdHomepage");
}

TEST_F(MainWindowTest, TheAddButtonOpensUpToFourLiveViews)
{
    open();
    window->openSubWindow(0);
    QWidget *first = window->pageStack()->currentWidget();
    for (int n = 2; n <= 4; ++n) {
        window->openSubWindow(0, false);
        EXPECT_NE(window->pageStack()->currentWidget(), first) << n;
        EXPECT_EQ(pageList.size(), n);
    }
    // A fifth only shows the first one found, without a toast.
    window->openSubWindow(0, false);
    EXPECT_EQ(pageList.size(), 4);
    EXPECT_EQ(window->pageStack()->currentWidget(), first);
    EXPECT_EQ(lastToast(), QString());
    for (QWidget *p : qAsConst(pageList))
        EXPECT_TRUE(qobject_cast<YdPreview *>(p));
}

// A device added in the add-and-open build opens the live view: the one the
// window has, or a new one when it has none; never a further one.
TEST_F(MainWindowTest, AnAddedDeviceBringsTheWindowsLiveViewForward)
{
    open();
    Model_ServiceLocator locator;
    Model_ServiceLocator::setMainWindow(window.get());
    yd::shell::installProgramTreeHooks();
    ASSERT_EQ(current(), "YdHomepage");
    YdTreeEnv::instance()->openLiveViewOf(nullptr);
    EXPECT_EQ(current(), "Mainview");
    ASSERT_EQ(pageList.size(), 1);
    QWidget *live = pageList.first();
    window->titleBar()->setCurrentIndex(0);
    ASSERT_EQ(current(), "YdHomepage");
    DeviceIteminfo added(false);
    YdTreeEnv::instance()->openLiveViewOf(&added);
    EXPECT_EQ(window->pageStack()->currentWidget(), live);
    EXPECT_EQ(pageList.size(), 1);
    YdTreeEnv::install(nullptr);
}

TEST_F(MainWindowTest, TheCustomScreenLayoutsAreReadWhenTheWindowIsBuilt)
{
    // One custom layout: two windows, each a full row of a 2 x 2 grid.
    CustomScreenLayout rows;
    rows.index = 24;
    rows.name = "two rows";
    rows.rows = 2;
    rows.columns = 2;
    for (int i = 0; i < 4; ++i) {
        ScreenCell c;
        c.value = i % 2 == 0 ? 1 : 0;
        c.columnSpan = i % 2 == 0 ? 2 : 1;
        rows.cells << c;
    }
    const QString path = YdScreenLayoutFile::pathBesideSettings(Model_Settings::userIniPath());
    ASSERT_TRUE(YdScreenLayoutFile::write(path, {rows}));
    YdVideoScreenLayoutManager *layouts = YdVideoScreenLayoutManager::instance();
    ASSERT_FALSE(layouts->customLayoutNames().contains(24));
    open();
    QFile::remove(path);
    EXPECT_EQ(layouts->customLayoutNames().value(24), "two rows");
    EXPECT_EQ(layouts->layoutAt(24)->windowCount(), 2);
    EXPECT_TRUE(customScreens().contains(24));

    // The records the window read go with it: nothing of them is left for the
    // process's end, and the wall keeps the layout it was handed.
    window.reset();
    EXPECT_TRUE(customScreens().isEmpty());
    EXPECT_EQ(layouts->layoutAt(24)->windowCount(), 2);
}

TEST(ProgramTreeHooks, TheTreeCountsTheLiveCellsOfAChannel)
{
    yd::shell::installProgramTreeHooks();
    ydChannelData shown, other;
    PreviewVideo a, b;
    registerOpenPreview(&shown, &a);
    registerOpenPreview(&shown, &b);
    EXPECT_EQ(YdTreeEnv::instance()->openPreviewsOfChannel(&shown), 2);
    EXPECT_EQ(YdTreeEnv::instance()->openPreviewsOfChannel(&other), 0);
    unregisterOpenPreview(&shown, &a);
    EXPECT_EQ(YdTreeEnv::instance()->openPreviewsOfChannel(&shown), 1);
    unregisterOpenPreview(&shown, &b);
    EXPECT_EQ(YdTreeEnv::instance()->openPreviewsOfChannel(&shown), 0);
    YdTreeEnv::install(nullptr);
}

// A parameter query of the device that waits inside the device until the
// test lets it go; every other request answers at once.
struct HeldQuery {
    static std::mutex mu;
    static std::condition_variable cv;
    static bool held, open;
    static int query(void *, const char *request, char *buffer, int size)
    {
        std::unique_lock<std::mutex> g(mu);
        if (std::strstr(request, "hold")) {
            held = true;
            cv.notify_all();
            cv.wait(g, [] { return open; });
        }
        std::snprintf(buffer, size_t(size), "{}");
        return 0;
    }
    static int set(void *, const char *, const char *) { return 0; }
    static void waitHeld()
    {
        std::unique_lock<std::mutex> g(mu);
        cv.wait(g, [] { return held; });
    }
    static void release()
    {
        std::lock_guard<std::mutex> g(mu);
        open = true;
        cv.notify_all();
    }
};
std::mutex HeldQuery::mu;
std::condition_variable HeldQuery::cv;
bool HeldQuery::held = false;
bool HeldQuery::open = false;

// Deleting a device whose parameter query is still running waits for its
// end: the list keeps the device and names it as the deletion to retry.
// (Over the shell's databases: a deletion that went ahead writes to them.)
class ProgramTreeHooksOverDatabases : public ShellDatabaseTest {};

TEST_F(ProgramTreeHooksOverDatabases, TheDeletionOfADeviceWaitsWhileItsParameterQueryRuns)
{
    yd::shell::installProgramTreeHooks();
    ydw::set_param_entries(&HeldQuery::query, &HeldQuery::set);
    ydDevWrap *wrap = ydDevWrap::instance();
    ASSERT_NE(wrap, nullptr);
    auto owned = std::make_unique<DeviceIteminfo>(false); // outlives the list
    DeviceIteminfo *device = owned.get();
    YdEquipmentModel list;
    device->m_id = 71;
    device->m_name = QStringLiteral("Gate NVR");
    list.addDevice(device, false);
    device->m_conn = yd_dev_create(0);
    ASSERT_NE(device->m_conn, nullptr);
    QObject answers;
    wrap->queryParam(0, device->m_conn->context(), 1, QStringLiteral("{\"message\": \"hold\"}"), &answers);
    HeldQuery::waitHeld();
    EXPECT_FALSE(list.deleteDevice(-1, &answers, device));
    EXPECT_EQ(list.pendingDeletion(), device);
    EXPECT_EQ(list.findDevice(71), device) << "a device with a running query was deleted";
    HeldQuery::release();
    EXPECT_TRUE(yd::test::waitUntil([&] { return !YdTreeEnv::instance()->parameterBusy(device); }, 10000))
        << "still busy once its query had ended";
    DataBaseWrap::instance("base")->sendSql({}); // a deletion's answer comes before its receiver goes
    wrap->removeReceiver(&answers);
    ydw::set_param_entries(nullptr, nullptr);
    YdTreeEnv::install(nullptr);
}

TEST_F(MainWindowTest, TheMainWindowComesBackWhereItWas)
{
    // The offscreen screen is 800 x 600 at the origin, which is also the
    // window's minimum size.
    const struct {
        const char *name;
        bool saved;
        QRect rect;
        bool fullScreen;
        bool maximised;
        QRect expected;   // checked when not maximised
    } cases[] = {
        {"nothing saved", false, {}, false, true, {}},
        {"hardly visible", true, {700, 0, 800, 600}, false, true, {}},
        {"off every screen", true, {5000, 5000, 900, 700}, false, false, {0, 0, 900, 700}},
    };
    LoginContext::instance().setCurrentUser(addAccount("admin", 0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowStatusList list;
        if (c.saved) {
            auto ws = std::make_unique<WindowStatus>();
            ws->windowGeometry = c.rect;
            ws->isFullScreen = c.fullScreen;
            ws->isMainWindow = true;
            list.push_back(std::move(ws));
        }
        saveWindowStatus(list);
        MainWindow w;
        EXPECT_EQ(w.isMaximized(), c.maximised);
        if (!c.maximised) {
            EXPECT_EQ(w.geometry(), c.expected);
            EXPECT_EQ(w.normalGeometry(), c.expected);
        }
        EXPECT_TRUE(w.secondaryWindows().isEmpty());
    }
}

// An arrangement of the main window alone holding one current live view
// with `wall`.
WindowStatusList oneLiveView(std::unique_ptr<MainViewStatus> wall)
{
    WindowStatusList list;
    auto ws = std::make_unique<WindowStatus>();
    ws->windowGeometry = QRect(0, 0, 800, 600);
    ws->isMainWindow = true;
    auto view = std::make_unique<ViewStatus>();
    view->viewType = 1;
    view->isCurView = true;
    view->mainViews.push_back(std::move(wall));
    ws->views.push_back(std::move(view));
    list.push_back(std::move(ws));
    return list;
}

// Saves oneLiveView(`wall`), starts a main window on it as the admin, and
// gives the restored live view.
YdPreview *restoreOneLiveView(std::unique_ptr<MainWindow> &window, std::unique_ptr<MainViewStatus> wall)
{
    WindowStatusList list = oneLiveView(std::move(wall));
    saveWindowStatus(list);
    window = std::make_unique<MainWindow>();
    window->show();
    WindowStatusList none;
    saveWindowStatus(none);   // the next test starts from nothing saved
    return qobject_cast<YdPreview *>(window->findPage("Mainview"));
}

// The saved wall of a live view is outside input: a page start or cells an
// edited or damaged file names beyond the wall must not make cells there.
TEST_F(MainWindowTest, ARestoredWallStaysWithinItsCellsWhateverTheFileSays)
{
    LoginContext::instance().setCurrentUser(addAccount("admin", 0));
    auto wall = std::make_unique<MainViewStatus>();
    wall->screenIndex = 1;
    wall->screenBeginIndex = 5000;   // far beyond any wall
    auto cell = std::make_unique<StreamStatus>();
    cell->groupChannelID = 77;   // no such channel: the cell stays empty
    cell->videoIndex = 2;
    wall->streams.push_back(std::move(cell));
    YdPreview *live = restoreOneLiveView(window, std::move(wall));
    ASSERT_TRUE(live);
    ASSERT_EQ(window->currentPage(), live);
    YdVideoScreen *screen = live->wall();
    // The restore runs from a timer once the page is shown, and ends by
    // showing the page of cells it went back to.
    QSignalSpy shown(screen, &YdVideoScreen::updatePageInfoRequest);
    EXPECT_TRUE(yd::test::waitUntil([&] { return shown.count() > 0; }, 5000));
    EXPECT_LE(screen->cells().size(), screen->cellLimit());
    EXPECT_EQ(screen->pageStart(), 0);
}

// A live view that comes back from the saved arrangement answers like one
// opened from the page table: its AI alarm button opens the alarm settings.
// Which live view a window built for an account brings back: the one the
// account kept as its own; the last one saved while no account kept its own
// (a profile from before they did); none of another account's.
TEST_F(MainWindowTest, TheLiveViewBroughtBackIsTheLoggedInAccountsOwn)
{
    YdUser *admin = addAccount("admin", 0);
    YdUser *guard = addAccount("guard", 1);
    LoginContext::instance().setCurrentUser(admin);
    // One main window holding one live view whose wall has `layout`.
    const auto arrangement = [](int layout) {
        auto wall = std::make_unique<MainViewStatus>();
        wall->screenIndex = layout;
        return oneLiveView(std::move(wall));
    };
    const struct {
        const char *what;
        bool guardKept;   // the other account kept an arrangement of its own
        bool adminKept;   // the logged-in account did
        bool restored;    // a live view comes back
    } cases[] = {
        {"nobody kept one: the last one saved", false, false, true},
        {"only the other account kept one", true, false, false},
        {"the logged-in account kept its own", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WindowStatusList last = arrangement(3);
        saveWindowStatus(last);
        if (c.guardKept)
            saveUserWindowStatus(guard->ID, arrangement(3));
        if (c.adminKept)
            saveUserWindowStatus(admin->ID, arrangement(2));
        mainViewRestored = false;
        window = std::make_unique<MainWindow>();
        auto *live = qobject_cast<YdPreview *>(window->findPage("Mainview"));
        EXPECT_EQ(mainViewRestored, c.restored);
        EXPECT_EQ(live != nullptr, c.restored);
        window.reset();
        for (qint64 id : {admin->ID, guard->ID})
            forgetUserWindowStatus(id);
    }
    WindowStatusList none;
    saveWindowStatus(none);
    delete guard;
}

TEST_F(MainWindowTest, ARestoredLiveViewOpensTheAlarmSettingsFromItsAiAlarmButton)
{
    LoginContext::instance().setCurrentUser(addAccount("admin", 0));
    YdPreview *live = restoreOneLiveView(window, std::make_unique<MainViewStatus>());
    ASSERT_TRUE(live);
    emit live->OpenAIAlarmConfig();
    EXPECT_EQ(current(), "Alarm_Config");
}

// The start-up wait keeps the splash painting while the models load on their
// own threads; it must sleep between events, not spin the GUI thread.
TEST_F(MainWindowTest, TheStartUpWaitSleepsBetweenEventsAndKeepsItsMinimum)
{
    open();
    const auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    };
    MainWindow::setLoadWaitBounds(400, 5000);
    QCoreApplication::postEvent(window.get(), new QEvent(QEvent::Type(MainWindow::kModelsLoadedEvent)));
    QElapsedTimer wall;
    wall.start();
    const qint64 cpuBefore = threadCpuMs();
    window->waitForLoaded();
    const qint64 cpu = threadCpuMs() - cpuBefore;
    MainWindow::setLoadWaitBounds(4000, 600000);
    EXPECT_TRUE(window->isLoaded());
    EXPECT_GE(wall.elapsed(), 400);
    EXPECT_LT(wall.elapsed(), 2000);
    EXPECT_LT(cpu, 100) << "the wait kept the GUI thread busy for " << cpu << " ms";
}

// A closed live-view tab releases its page: the window only closes it, the
// page's own close handling frees it.
TEST_F(MainWindowTest, ClosingALiveViewTabFreesItsPage)
{
    open();
    window->openSubWindow(0);
    ASSERT_EQ(current(), "Mainview");
    QPointer<QWidget> live = window->pageStack()->currentWidget();
    window->removeTab(window->titleBar()->currentIndex());
    // The live page frees itself once its streams' stops have run.
    EXPECT_TRUE(yd::test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return live.isNull();
    })) << "the closed live view was never freed";
    EXPECT_FALSE(pageList.contains(live.data()));
    EXPECT_EQ(window->findPage("Mainview"), nullptr);
}

// What the window asks of its live views reaches the wall's cell controls:
// a dragged tab hides their hover bar meanwhile, and the window keeps one
// PTZ dialog open in the whole program.
TEST_F(MainWindowTest, TheWindowsCallsOnALiveViewReachItsCellControls)
{
    YdVideoScreen::setControlsMaker([](YdVideoScreen *wall) { return new VideoControlBarManager(wall); });
    struct Reset {
        ~Reset() { YdVideoScreen::setControlsMaker(nullptr); }
    } reset;
    open();
    window->openSubWindow(0);
    auto *live = qobject_cast<YdPreview *>(window->pageStack()->currentWidget());
    ASSERT_TRUE(live);
    auto *controls = qobject_cast<VideoControlBarManager *>(live->wall()->cellControls());
    ASSERT_TRUE(controls);
    // The window finds a page's hooks as it does for every page it holds.
    YdWindowPage *hooks = dynamic_cast<YdWindowPage *>(window->pageStack()->currentWidget());
    ASSERT_TRUE(hooks);
    EXPECT_FALSE(controls->dragHiding());
    hooks->setDragState(true);
    EXPECT_TRUE(controls->dragHiding()) << "the tab drag reached the cell bar";

    controls->setPtzWindowVisible(true);
    ASSERT_TRUE(controls->ptzDialog()->isVisible());
    YdWindBase::hideControlDialogs();
    EXPECT_FALSE(controls->ptzDialog()->isVisible());
}

} // namespace

TEST_F(MainWindowTest, TheDiskJobWatchesTheDisksWhileTheWindowLives)
{
    open();
    ydDiskWorkThreadWrap *worker = ydLocalDiskMng::instance()->worker();
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->isRunning());
    // A full folder becomes a toast that names the folder's disk.
    emit ydLocalDiskMng::instance()->diskFullReq("/records/pictures");
    EXPECT_TRUE(lastToast().startsWith("/")) << lastToast().toStdString();
    window.reset();
    EXPECT_FALSE(worker->isRunning()) << "stopped with the window";
}

// The live page's device tree offers "Remote Playback" on a device: the
// program opens the remote playback page, whose basic tab takes the device
// as if it had been dropped there, and drops it again when it logs out.
TEST_F(MainWindowTest, TheLiveTreesPlaybackEntryOpensRemotePlaybackOnTheDeviceUntilItLogsOut)
{
    yd::shell::installProgramPlayback();
    // The device is not reached: no busy indicator waits for its search.
    const auto busy = Widget_Playback::hooks().showBusyAt;
    Widget_Playback::hooks().showBusyAt = [](QPoint, int) {};
    yd::shell::installProgramPreview();
    const quint64 id = addRecorder();
    ASSERT_GT(id, 0u);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    {
        Model_ServiceLocator inner;
        ydChannelData *first = loadedChannel(inner, id, 0);
        ASSERT_NE(first, nullptr);
        DeviceIteminfo *device = Model_ServiceLocator::equipmentModel()->findDevice(id);
        ASSERT_NE(device, nullptr);
        ASSERT_NE(first->groupItem(), nullptr);
        open();
        Model_ServiceLocator::setMainWindow(window.get());
        window->openSubWindow(0);
        ASSERT_EQ(current(), "Mainview");
        YdPreviewCellTools::instance()->deviceCommand(device, first->groupItem()->id(), 5);
        EXPECT_EQ(current(), "Remote_PlayBack");
        auto *playback = qobject_cast<Widget_Playback *>(window->findPage("Remote_PlayBack"));
        ASSERT_NE(playback, nullptr);
        EXPECT_EQ(playback->tabWidget()->currentIndex(), 0);
        EXPECT_EQ(playback->basicTab()->chosenChannels().size(), 2) << "the device's channels are chosen";
        // The device logs out: its channels leave the page's choice.
        DeviceRecordEnv::install(yd::shell::programRecordEnv());
        device->logout(false, false, false, false);
        DeviceRecordEnv::install(nullptr);
        EXPECT_TRUE(playback->basicTab()->chosenChannels().isEmpty()) << "a logged-out device stays chosen";
        window.reset();
    }
    Model_ServiceLocator::installDeviceModels(nullptr);
    YdPreviewCellTools::install(nullptr);
    YdPreviewEnv::install(nullptr);
    Widget_Playback::hooks().showBusyAt = busy;
}

TEST_F(MainWindowTest, ALocalPlaybackExportOpensTheRemotePlaybackPageForItsBackupQueue)
{
    yd::shell::installProgramPlayback();
    ydChannelData channel;
    PlaybackLocalFile file;
    file.filePath = QStringLiteral("/nowhere/1_cam_20261201100000.rf");
    const LocalFileMap files{{QStringLiteral("/nowhere/out.mp4"), file}};
    open();
    // The locator's end takes the window's registration back.
    Model_ServiceLocator locator;
    Model_ServiceLocator::setMainWindow(window.get());
    window->openSubWindow(2);
    ASSERT_EQ(current(), "Local_PlayBack");
    ASSERT_EQ(window->findPage("Remote_PlayBack"), nullptr);
    EXPECT_TRUE(yd::shell::handLocalExportToBackupQueue(&channel, files));
    QWidget *remote = window->findPage("Remote_PlayBack");
    ASSERT_NE(remote, nullptr);
    EXPECT_STREQ(remote->metaObject()->className(), "Widget_Playback");
    // A second export reuses the page.
    EXPECT_TRUE(yd::shell::handLocalExportToBackupQueue(&channel, files));
    EXPECT_EQ(window->findPage("Remote_PlayBack"), remote);
}

// The export's backup queue lives on the remote playback page; opening that
// page for it must not take the operator off the local playback page (leaving
// it stops every local cell).
// At the close the local playback page's grid, detached to full screen,
// closes with the program's windows instead of staying on the screen.
TEST_F(MainWindowTest, TheCloseStopsLocalPlaybackAndClosesItsDetachedGrid)
{
    yd::shell::registerPageMaker(2, [](QWidget *parent) { return new Widget_LocalPlayback(parent); });
    open();
    window->openSubWindow(2);
    yd::shell::registerPageMaker(2, nullptr);
    ASSERT_EQ(current(), "Local_PlayBack");
    auto *local = qobject_cast<Widget_LocalPlayback *>(window->pageStack()->currentWidget());
    ASSERT_NE(local, nullptr);
    Widget_LocalPlayback_Videos *grid = local->grid();
    grid->toggleFullScreen();
    ASSERT_EQ(grid->parent(), nullptr);
    ASSERT_TRUE(grid->isVisible());
    yd::shell::stopLocalPlaybackPagesOnClose();
    EXPECT_FALSE(grid->isVisible());
}

TEST_F(MainWindowTest, ALocalPlaybackExportLeavesTheLocalPlaybackPageInFront)
{
    yd::shell::installProgramPlayback();
    ydChannelData channel;
    PlaybackLocalFile file;
    file.filePath = QStringLiteral("/nowhere/1_cam_20261201100000.rf");
    const LocalFileMap files{{QStringLiteral("/nowhere/out.mp4"), file}};
    open();
    Model_ServiceLocator locator;
    Model_ServiceLocator::setMainWindow(window.get());
    window->openSubWindow(2);
    ASSERT_EQ(current(), "Local_PlayBack");
    QWidget *local = window->pageStack()->currentWidget();
    ASSERT_TRUE(yd::shell::handLocalExportToBackupQueue(&channel, files));
    ASSERT_NE(window->findPage("Remote_PlayBack"), nullptr);
    EXPECT_EQ(current(), "Local_PlayBack");
    EXPECT_EQ(window->titleBar()->tabData(window->titleBar()->currentIndex()).value<void *>(),
              static_cast<void *>(local));
    // The remote playback page is a tab of its own, there to be chosen.
    bool listed = false;
    for (int i = 0; i < window->titleBar()->count(); ++i)
        listed = listed || window->titleBar()->tabData(i).value<void *>() ==
                               static_cast<void *>(window->findPage("Remote_PlayBack"));
    EXPECT_TRUE(listed);
}

namespace {

// Device models whose list holds the devices the test gives it.
class ListedDevices : public DeviceModelsProvider {
public:
    explicit ListedDevices(int devices) : m_devices(devices) {}
    void create(QObject *) override
    {
        m_list = new YdEquipmentModel;
        for (int i = 0; i < m_devices; ++i) {
            auto *d = new DeviceIteminfo(false);
            d->m_id = 700 + i;
            d->m_name = QStringLiteral("Gate %1").arg(i);
            m_list->addDevice(d, false);
        }
    }
    YdEquipmentModel *equipmentModel() const override { return m_list; }
    ydTreeModel *treeModel() const override { return nullptr; }
    ydTreeViewModel *treeViewModel() const override { return nullptr; }
    bool startLoading(QObject *) override { return false; }
    bool onLoaded(int) override { return true; }
    void destroy() override
    {
        if (m_list)
            qDeleteAll(m_list->allDevices());
        delete m_list;
        m_list = nullptr;
    }

private:
    int m_devices;
    YdEquipmentModel *m_list = nullptr;
};

// The customer build with the first-run device wizard.
class FirstRunWizard : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Model_Settings::instance()->firstRunWizard = true;
    }
    void TearDown() override
    {
        Model_Settings::instance()->firstRunWizard = false;
        Model_ServiceLocator::installDeviceModels(nullptr);
        MainWindowTest::TearDown();
    }
    // Lets the start-up end and answers the modal dialogs that follow until
    // `done` holds or `ms` pass: the wizard with `choice` (-1 closes its
    // frame), any other dialog is closed. The titles seen, in order; the
    // wizard's delay after the start-up ended.
    QStringList startUp(int choice, int ms, const std::function<bool()> &done, qint64 *delay = nullptr)
    {
        QStringList titles;
        QElapsedTimer clock;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            Dialog_Base *dlg = openDialog();
            if (!dlg || dlg->property("answered").toBool())
                return;
            dlg->setProperty("answered", true);
            titles << dlg->titleBar()->titleLabel()->text();
            auto *wizard = qobject_cast<ydWizardWidget *>(dlg->content());
            if (wizard && delay)
                *delay = clock.elapsed();
            if (wizard && choice >= 0) {
                for (QLabel *l : wizard->findChildren<QLabel *>())
                    EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
                QTest::mouseClick(choice == 1 ? wizard->autoButton() : wizard->manualButton(), Qt::LeftButton);
            } else {
                dlg->done(-1);
            }
        });
        driver.start();
        clock.start();
        window->afterLoaded();
        yd::test::waitUntil(done, ms);
        driver.stop();
        return titles;
    }
    bool onDeviceManagement() const { return current() == QLatin1String("Device_Management"); }
    static Dialog_Base *openDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<Dialog_Base *>(w))
                if (dlg->isVisible())
                    return dlg;
        return nullptr;
    }
};

TEST_F(FirstRunWizard, AnEmptyListGetsTheWizardWhoseAnswerOpensItsWayOfAddingDevices)
{
    open();
    // Closed by its frame: nothing follows.
    qint64 delay = 0;
    QStringList titles = startUp(-1, 3000, [&] { return delay > 0 && !openDialog(); }, &delay);
    EXPECT_EQ(titles, QStringList{languageText(2612)});
    EXPECT_GE(delay, 500);
    QCoreApplication::processEvents();
    EXPECT_FALSE(onDeviceManagement());

    // Automatic: the device-management page on its LAN search tab.
    titles = startUp(1, 3000, [&] { return onDeviceManagement(); });
    EXPECT_EQ(titles, QStringList{languageText(2612)});
    auto *page = qobject_cast<YdEquipmentmanagement *>(window->findPage("Device_Management"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tabWidget()->currentWidget(), page->onlinePage());

    // By hand: the device table and its add dialog; nothing added, no toast.
    window->titleBar()->setCurrentIndex(0);
    titles = startUp(0, 3000, [&] { return onDeviceManagement(); });
    EXPECT_EQ(titles, (QStringList{languageText(2612), languageText(500)}));
    EXPECT_TRUE(onDeviceManagement());
    EXPECT_EQ(page->tabWidget()->currentWidget(), static_cast<QWidget *>(page->deviceTable()));
    EXPECT_NE(lastToast(), languageText(1172));
}

TEST_F(FirstRunWizard, NotOfferedInTheStandardBuildInDeviceLoginModeOrToAListWithDevices)
{
    open();
    const auto never = [] { return false; };
    Model_Settings::instance()->firstRunWizard = false;
    EXPECT_TRUE(startUp(1, 1000, never).isEmpty());
    EXPECT_EQ(current(), "YdHomepage");

    Model_Settings::instance()->firstRunWizard = true;
    DeviceLoginMode = 1;
    QStringList titles;
    {
        // Only the start-up decision runs in device-login mode.
        QTimer back;
        back.setSingleShot(true);
        QObject::connect(&back, &QTimer::timeout, [] { DeviceLoginMode = 0; });
        back.start(0);
        titles = startUp(1, 1000, never);
    }
    DeviceLoginMode = 0;
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_EQ(current(), "YdHomepage");

    ListedDevices models(1);
    Model_ServiceLocator::installDeviceModels(&models);
    Model_ServiceLocator locator;
    locator.createModels();
    ASSERT_EQ(Model_ServiceLocator::equipmentModel()->allDevices().size(), 1);
    EXPECT_TRUE(startUp(1, 1000, never).isEmpty());
    EXPECT_EQ(current(), "Mainview");
}

} // namespace
