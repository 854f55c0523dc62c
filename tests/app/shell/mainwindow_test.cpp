// The main window's page table, rights and hot keys, driven by real key
// presses on a main window in this process.

#include "mainwindow_fixture.h"
#include "parent_moves.h"
#include "program_aisearch.h"
#include "ydhomepage.h"

#include <QScreen>

using namespace shelltest;

namespace {

// The home page tiles a window shows: those visible in it.
QStringList shownTiles(const MainWindow &w)
{
    QStringList out;
    if (YdHomepage *home = w.homePage())
        for (QWidget *tile : home->findChildren<QWidget *>())
            if (tile->inherits("HomeToolButton") && tile->isVisibleTo(home))
                out << tile->objectName();
    out.sort();
    return out;
}

// The start-up builds the main window before anyone logged in (while the
// login's password is checked): once the account logs in, the window shows
// what a window built after that login shows, that account's pages and no
// other's; before, it offers nothing a right guards.
TEST_F(MainWindowTest, AWindowBuiltBeforeTheLoginShowsTheAccountThatThenLoggedIn)
{
    const auto logsAndDevicesOnly = [](YdUser &u) {
        u.VehicleOP = u.FaceOP = u.GroupOP = u.EmapOP = u.LocalRecScheOP = u.AlarmConfig = u.GetReportOP = false;
        u.AISearchOP = u.DataAnalyzeOP = u.TopologyOP = u.AttendanceOP = u.AISceneOP = u.AIConfigOP = false;
        u.LogOP = true;
        u.DeviceOP = true;
    };
    const auto noRights = [](YdUser &u) {
        u.VehicleOP = u.FaceOP = u.GroupOP = u.EmapOP = u.LocalRecScheOP = u.AlarmConfig = u.GetReportOP = false;
        u.AISearchOP = u.DataAnalyzeOP = u.TopologyOP = u.AttendanceOP = u.AISceneOP = u.AIConfigOP = false;
        u.LogOP = u.DeviceOP = false;
    };
    const struct Case {
        const char *name;
        int type;
        std::function<void(YdUser &)> edit;
    } cases[] = {
        {"admin", 0, {}},
        {"logs", 1, logsAndDevicesOnly},
        {"none", 1, noRights},
    };
    QMap<QString, QStringList> shownAfterLogin;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoginContext::instance().reset();
        auto early = std::make_unique<MainWindow>(nullptr, MainWindow::Start::AfterLogin);
        const QStringList beforeLogin = shownTiles(*early);
        LoginContext::instance().setCurrentUser(addAccount(c.name, c.type, c.edit));
        early->applyCurrentUser();
        early->startServices();
        const QStringList early_ = shownTiles(*early);
        early.reset();
        const MainWindow late;
        shownAfterLogin[c.name] = shownTiles(late);
        EXPECT_EQ(early_, shownAfterLogin[c.name]);
        for (const QString &tile : beforeLogin)
            EXPECT_TRUE(shownAfterLogin[c.name].contains(tile)) << tile.toStdString() << " shown before the login";
    }
    // The accounts' rights make a difference here, so the comparison shows it.
    EXPECT_NE(shownAfterLogin["admin"], shownAfterLogin["logs"]);
    EXPECT_NE(shownAfterLogin["logs"], shownAfterLogin["none"]);
    EXPECT_FALSE(shownAfterLogin["logs"].contains("m_pBtnAlarmConfig"));
    EXPECT_TRUE(shownAfterLogin["logs"].contains("m_pBtnLocalLog"));
    EXPECT_FALSE(shownAfterLogin["none"].contains("m_pBtnLocalLog"));
}

TEST_F(MainWindowTest, HotKeysOpenTheirPages)
{
    open();
    QTemporaryDir recordDir;
    makeCurrentRecordDisk(recordDir.path() + "/");
    EXPECT_EQ(current(), "YdHomepage");
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *page;   // the current page afterwards
    } cases[] = {
        {Qt::Key_F3, Qt::NoModifier, "Mainview"},
        {Qt::Key_F4, Qt::NoModifier, "Remote_PlayBack"},
        {Qt::Key_F3, Qt::ShiftModifier, "Mainview"},          // F keys take any modifiers
        {Qt::Key_F5, Qt::NoModifier, "System_Config"},
        {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "System_Config"},   // exactly Ctrl only
        {Qt::Key_R, Qt::ControlModifier, "Local_Record"},
        {Qt::Key_F7, Qt::NoModifier, "Cruise_Setting"},
        {Qt::Key_F8, Qt::NoModifier, "Device_Management"},
        {Qt::Key_F1, Qt::NoModifier, "Device_Management"},     // F1 is free
    };
    for (const auto &c : cases) {
        QTest::keyClick(window.get(), c.key, c.mods);
        EXPECT_EQ(current(), c.page) << "key " << c.key << " modifiers " << int(c.mods);
    }
    // The home page and six pages, each once.
    EXPECT_EQ(window->titleBar()->count(), 7);
    dropCurrentRecordDisks();
}

// The AI search page keeps the keys typed on its face tab to itself, but
// not the program's hot keys: F8 there opens the device page as anywhere.
TEST_F(MainWindowTest, HotKeysGoOnFromTheAiSearchPage)
{
    yd::shell::installProgramAiSearch();
    open();
    ASSERT_TRUE(yd::shell::pageIsBuilt(15));
    window->openSubWindow(15, true);
    ASSERT_EQ(current(), "AI_Search");
    QWidget *control = nullptr;
    for (QWidget *w : window->pageStack()->currentWidget()->findChildren<QWidget *>())
        if (QByteArray(w->metaObject()->className()) == "YdFaceID" && w->isVisible())
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (!control && b->isVisible())
                    control = b;
    ASSERT_NE(control, nullptr) << "no button on the face tab";
    // Keys that are no hot keys stay on the tab.
    QTest::keyClick(control, Qt::Key_Escape);
    QTest::keyClick(control, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(current(), "Device_Management");
    window->openSubWindow(15, true);
    ASSERT_EQ(current(), "AI_Search");
    QTest::keyClick(control, Qt::Key_F3);
    EXPECT_EQ(current(), "Mainview");
}

TEST_F(MainWindowTest, TheTitleBarsPlayerButtonOpensTheFilePlayerWithoutAFile)
{
    open();
    // Whatever goes wrong below, a modal run ends.
    QTimer::singleShot(20000, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<Dialog_Base *>(w))
                d->closeDialog();
    });
    bool shown = false, wasOpen = true;
    QTimer::singleShot(0, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!frame)
            return;
        if (auto *player = qobject_cast<Widget_Menu_OpenVideo *>(frame->content())) {
            shown = true;
            wasOpen = player->isOpen();
        }
        frame->titleBar()->closeButton()->click();
    });
    window->titleBar()->playerButton()->click();
    EXPECT_TRUE(shown) << "the player came up over the main window";
    EXPECT_FALSE(wasOpen) << "with no file in it";
}

TEST_F(MainWindowTest, WithoutARecordDiskTheLocalRecordPageWaitsForTheRecordPathDialog)
{
    open();
    dropCurrentRecordDisks();
    struct Case {
        bool save;
        const char *page; // the current page afterwards
    } cases[] = {{false, "YdHomepage"}, {true, "Local_Record"}};
    for (const Case &c : cases) {
        QString title;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *page = dialog->findChild<ydLocalSetRecPath *>();
            ASSERT_NE(page, nullptr);
            if (c.save)
                page->saveButton()->click();
            else
                dialog->reject();
        });
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(current(), c.page) << c.save;
    }
}

TEST_F(MainWindowTest, CtrlRReachesTheLocalRecordPageOrSaysRecordingCannotStart)
{
    // The local record page of the program, over its (empty) record table.
    yd::shell::registerPageMaker(
        10, [](QWidget *parent) { return new ydLocalRecordSchedule(parent, nullptr, new QWidget); });
    open();
    dropCurrentRecordDisks();
    const QString cannot = languageText(1361);
    // Cancelled record folder dialog: no page, the window says it. Saved: the
    // page opens and is asked to record all, which it cannot without
    // channels in its record table, and says so itself.
    struct Case {
        bool save;
        bool pageOpen;
    } cases[] = {{false, false}, {true, true}};
    for (const Case &c : cases) {
        if (toasts.popup())
            toasts.popup()->hide();
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *page = dialog->findChild<ydLocalSetRecPath *>();
            ASSERT_NE(page, nullptr);
            if (c.save)
                page->saveButton()->click();
            else
                dialog->reject();
        });
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        auto *page = qobject_cast<ydLocalRecordSchedule *>(window->findPage("Local_Record"));
        EXPECT_EQ(page != nullptr, c.pageOpen) << c.save;
        EXPECT_EQ(lastToast(), cannot) << c.save;
        if (page) {
            EXPECT_FALSE(page->recordAllFlag()) << "nothing to record";
        }
    }
    dropCurrentRecordDisks();
    // The other tests see the plain stand-in page again.
    yd::shell::registerPageMaker(10, [](QWidget *) -> QWidget * { return nullptr; });
}

TEST_F(MainWindowTest, F6MaximisesTheAlarmListAndF11SwitchesTheAlarmSound)
{
    open();
    StatusBarHooks hooks;
    bool sound = false;
    hooks.soundSetting = [&] { return sound; };
    hooks.storeSound = [&](bool on) { sound = on; };
    Widget_StatusBar bar(true, false, nullptr, hooks);
    QSignalSpy max(&bar, &Widget_StatusBar::MaxClicked);
    QTest::keyClick(window.get(), Qt::Key_F6); // no bar yet: nothing
    window->setAlarmStatusBar(&bar);
    QTest::keyClick(window.get(), Qt::Key_F6);
    EXPECT_EQ(max.count(), 1);
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_TRUE(sound);
    EXPECT_TRUE(bar.soundOn());
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_FALSE(sound);
}

TEST_F(MainWindowTest, TheAlarmDockCollapsesExpandsAndMovesIntoATabWithF6)
{
    open();
    window->resize(1280, 800);
    QCoreApplication::processEvents();
    AlarmDock *dock = window->alarmDock();
    ASSERT_NE(dock, nullptr);
    Widget_StatusBar *bar = dock->bar();
    EXPECT_EQ(dock->objectName(), "alarm");
    EXPECT_TRUE(bar->isListHidden());
    const int w = window->width();
    const int h = window->height();
    // Collapsed, after the window's resize: the 30-pixel bar flush with the
    // bottom edge, below the page area.
    EXPECT_EQ(dock->geometry(), QRect(0, h - 30, w, 30));
    EXPECT_EQ(window->scrollArea()->widget()->height(), h - 30);
    EXPECT_FALSE(dock->list()->isVisible());

    // The bar's hide button expands and collapses the dock.
    QTest::mouseClick(bar->hideButton(), Qt::LeftButton);
    EXPECT_EQ(dock->geometry(), QRect(0, h - 230, w, 230));
    EXPECT_TRUE(dock->list()->isVisible());

    // A resize keeps it on the bottom edge with its height, where the
    // expanded dock was before: flush with the edge.
    window->resize(1200, 760);
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->geometry(), QRect(0, window->height() - 230, window->width(), 230));
    EXPECT_EQ(window->scrollArea()->widget()->height(), window->height() - 30);
    EXPECT_EQ(window->exceptionPopup()->x(), window->width() - window->exceptionPopup()->width() - 1);

    // F6: the dock becomes a tab after the current one, the bar shows its
    // restore button; restoring docks it again, expanded as it was.
    const int tabs = window->titleBar()->count();
    QTest::keyClick(window.get(), Qt::Key_F6);
    EXPECT_TRUE(dock->isInTab());
    EXPECT_EQ(window->titleBar()->count(), tabs + 1);
    EXPECT_EQ(window->pageStack()->currentWidget(), dock);
    EXPECT_TRUE(bar->isMaximized());
    EXPECT_FALSE(bar->maxButton()->isVisibleTo(bar));
    EXPECT_TRUE(bar->restoreButton()->isVisibleTo(bar));
    QTest::mouseClick(bar->restoreButton(), Qt::LeftButton);
    EXPECT_FALSE(dock->isInTab());
    EXPECT_EQ(window->titleBar()->count(), tabs);
    EXPECT_EQ(dock->parentWidget(), window.get());
    EXPECT_EQ(dock->height(), 230);
    EXPECT_TRUE(dock->list()->isVisibleTo(dock));
    EXPECT_TRUE(bar->maxButton()->isVisibleTo(bar));

    // F11 switches the sound of this bar; the lock disables the dock.
    const bool sound = bar->soundOn();
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_NE(bar->soundOn(), sound);
    window->LockResponse();
    EXPECT_FALSE(dock->isEnabled());
    window->UnlockResponse();
    EXPECT_TRUE(dock->isEnabled());

    const QString out = yd::test::binDir() + QStringLiteral("/../screenshots/alarm");
    QDir().mkpath(out);
    window->grab().save(out + QStringLiteral("/main_window_alarm_dock.png"));

    // Collapsing leaves the bar one pixel above the bottom edge.
    QTest::mouseClick(bar->hideButton(), Qt::LeftButton);
    EXPECT_EQ(dock->geometry(), QRect(0, window->height() - 31, window->width(), 30));
    EXPECT_FALSE(dock->list()->isVisibleTo(dock));
}

// Over the program's live alarm list the dock holds the alarm event page:
// its table alone while docked, everything in the tab F6 makes.
// The alarm bar maximised into a tab, that tab pulled out into a window of
// its own, then another user logs in (every tab closes): the bar docks in
// the main window again, so closing the other window leaves the main
// window's alarm bar in place for its resize and lock.
TEST_F(MainWindowTest, AUserChangeBringsTheAlarmBarOfAnotherWindowHome)
{
    ydAccountTableModel accounts;
    LoginContext::instance().setAccountModel(&accounts);
    YdWindBase::setDragRunner([](QDrag *) { return Qt::IgnoreAction; }); // dropped nowhere
    open();
    window->resize(1280, 800);
    QCoreApplication::processEvents();
    AlarmDock *dock = window->alarmDock();
    ASSERT_NE(dock, nullptr);
    QTest::keyClick(window.get(), Qt::Key_F6);
    ASSERT_TRUE(dock->isInTab());
    int index = -1;
    for (int i = 0; i < window->titleBar()->count(); ++i)
        if (window->titleBar()->tabData(i).value<void *>() == static_cast<void *>(dock))
            index = i;
    ASSERT_GE(index, 0);
    window->dragWidget(index);
    YdWindBase::setDragRunner({});
    ASSERT_EQ(window->secondaryWindows().size(), 1);
    QPointer<YdWindBase> other = window->secondaryWindows().first();
    ASSERT_EQ(dock->window(), other.data());

    emit accounts.curUserChangeSingal();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window->alarmDock(), dock) << "the alarm bar went with the other window";
    EXPECT_EQ(dock->window(), window.get());
    if (other) {
        // The operator closes what is left of it with its title bar's button.
        QTest::mouseClick(other->titleBar()->closeButton(), Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(other.isNull());
    ASSERT_EQ(window->alarmDock(), dock);
    window->resize(1200, 760);
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->geometry().bottom(), window->height() - 1);
    window->LockResponse();
    EXPECT_FALSE(dock->isEnabled());
    window->UnlockResponse();
    LoginContext::instance().setAccountModel(nullptr);
}

// A page that lives in another window, asked for again (a tile, a hot
// key): that window comes to the front with the page shown.
TEST_F(MainWindowTest, AskingForAPageInAnotherWindowBringsThatWindowForward)
{
    YdWindBase::setDragRunner([](QDrag *) { return Qt::IgnoreAction; }); // dropped nowhere
    open();
    window->openSubWindow(9);
    QWidget *accounts = window->findPage("Account_Management");
    ASSERT_NE(accounts, nullptr);
    int index = -1;
    for (int i = 0; i < window->titleBar()->count(); ++i)
        if (window->titleBar()->tabData(i).value<void *>() == static_cast<void *>(accounts))
            index = i;
    ASSERT_GE(index, 0);
    window->dragWidget(index);
    YdWindBase::setDragRunner({});
    ASSERT_EQ(window->secondaryWindows().size(), 1);
    QPointer<YdWindBase> other = window->secondaryWindows().first();
    ASSERT_EQ(accounts->window(), other.data());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.data()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    window->openSubWindow(9);
    EXPECT_TRUE(QTest::qWaitForWindowActive(other.data()));
    EXPECT_EQ(other->currentPage(), accounts);
    if (other) {
        QTest::mouseClick(other->titleBar()->closeButton(), Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MainWindowTest, TheAlarmDockHoldsTheEventPageWhichF6Maximises)
{
    ASSERT_NE(alarm_tablemodel::instance(), nullptr);
    open();
    AlarmDock *dock = window->alarmDock();
    ASSERT_NE(dock, nullptr);
    Widget_Alarm_Event *page = dock->eventPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(dock->list(), page->tableView());
    QTest::mouseClick(dock->bar()->hideButton(), Qt::LeftButton);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->isMaximized());
    EXPECT_FALSE(page->findChild<QFrame *>(QStringLiteral("m_pSearchBar"))->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F6);
    ASSERT_TRUE(dock->isInTab());
    EXPECT_TRUE(page->isMaximized());
    EXPECT_TRUE(page->findChild<QFrame *>(QStringLiteral("m_pSearchBar"))->isVisible());
    QTest::mouseClick(dock->bar()->restoreButton(), Qt::LeftButton);
    EXPECT_FALSE(page->isMaximized());
    // The list stays for the process: later windows take it as the program does.
    window.reset();
}

// Once loaded, the alarm bar offers its pop-up mode button: the operator's
// way to the pop-up window that the channels' pop-up linkage shows.
TEST_F(MainWindowTest, TheAlarmBarOffersItsPopupModeButtonOnceLoaded)
{
    open();
    AlarmDock *dock = window->alarmDock();
    ASSERT_NE(dock, nullptr);
    Widget_StatusBar *bar = dock->bar();
    EXPECT_FALSE(bar->popupButton()->isVisibleTo(bar)) << "hidden while the program loads";
    window->afterLoaded();
    EXPECT_TRUE(bar->popupButton()->isVisibleTo(bar));
    window.reset();
}

// Alarm starts listed while the dock is collapsed show on its bar: the alarm
// button counts them until the list is opened; alarm ends are not counted.
TEST(AlarmDockList, AlarmStartsWhileCollapsedAreCountedOnTheBar)
{
    YdAlarmEventModel events;
    AlarmDock dock(nullptr, &events, StatusBarHooks());
    Widget_StatusBar *bar = dock.bar();
    ASSERT_TRUE(bar->isListHidden());
    const QString plain = bar->alarmButton()->text();
    QList<std::shared_ptr<alarm_modelitem>> rows;
    for (int state : {1, 0, 1}) {
        AlarmCacheEntry e;
        e.kind = 0;
        e.state = state;
        e.time = QDateTime(QDate(2026, 2, 3), QTime(4, 5, rows.size()));
        rows << std::make_shared<alarm_modelitem>(nullptr, e, nullptr);
        events.addItem(rows.last().get());
    }
    EXPECT_EQ(bar->unseenAlarms(), 2);
    EXPECT_EQ(bar->alarmButton()->text(), plain + QStringLiteral(" (2)"));
    EXPECT_TRUE(bar->alarmFlashTimer().isActive());
    QTest::mouseClick(bar->alarmButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->isListHidden());
    EXPECT_EQ(bar->unseenAlarms(), 0);
    EXPECT_EQ(bar->alarmButton()->text(), plain);
    events.clearItems();
}

TEST(AlarmDockList, ShowsTheLiveAlarmRowsNewestFirstThroughTheEventProxy)
{
    YdAlarmEventModel events;
    AlarmDock dock(nullptr, &events, StatusBarHooks());
    QList<std::shared_ptr<alarm_modelitem>> rows;
    for (int i = 0; i < 2; ++i) {
        AlarmCacheEntry e;
        e.kind = 1;
        e.state = 1;
        e.time = QDateTime(QDate(2026, 2, 3), QTime(4, 5, i));
        rows << std::make_shared<alarm_modelitem>(nullptr, e, nullptr);
        rows.last()->channelName = QStringLiteral("gate %1").arg(i);
        events.addItem(rows.last().get());
    }
    QAbstractItemModel *shown = dock.list()->model();
    ASSERT_EQ(shown->rowCount(), 2);
    // The rows the operator ticks are read in the view's order.
    shown->setData(shown->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    const QList<alarm_modelitem *> ticked = events.checkedItems();
    ASSERT_EQ(ticked.size(), 1);
    EXPECT_EQ(ticked.first(), rows.last().get()) << "newest first";
    events.clearItems();
}

TEST_F(MainWindowTest, ADeviceExceptionFlashesTheAlarmBarWhoseListMutesTheDevice)
{
    open();
    Dialog_Alarm *popup = window->exceptionPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->x(), window->width() - popup->width() - 1);
    Widget_StatusBar bar(true, false, nullptr, StatusBarHooks());
    window->setAlarmStatusBar(&bar);
    window->setAlarmStatusBar(&bar); // connected once

    // The device record's report: the signal, then the notice.
    emit popup->urgentAlarmSig();
    popup->addAlarmInfo({"2026-01-02 03:04:05", "gate", "Disk", "disk error", 42});
    EXPECT_TRUE(bar.flashTimer().isActive());

    int opened = 0;
    popup->hooks().runModal = [&](QWidget *content, QWidget *) {
        ++opened;
        AlarmListDialogModel *m = qobject_cast<AlarmListDialog *>(content)->model();
        EXPECT_EQ(m->rowCount(), 1);
        m->setData(m->index(0, AlarmListDialogModel::CheckColumn), 2, Qt::CheckStateRole);
        return -1;
    };
    QTest::mouseClick(bar.urgentButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(bar.flashTimer().isActive());
    EXPECT_TRUE(popup->pending().isEmpty());
    EXPECT_TRUE(popup->isMuted(42));
    EXPECT_FALSE(popup->isMuted(43));
}

// A device record's disk fault goes through the program's view of the
// device records to the main window: the alarm bar flashes, its urgent
// button opens the list whose tick mutes the device; the muted device's next
// fault is only logged, another device's flashes the bar again, and with
// every disk alarm set to be only logged none flashes. Each fault has its
// alarm-log row.
TEST_F(MainWindowTest, ADiskFaultOfADeviceFlashesTheAlarmBarUntilItsListMutesTheDevice)
{
    const QString alarmDb = dir.file("Alarm.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarmDb));
    QFile::setPermissions(alarmDb, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance("Alarm")->open(alarmDb);
    DeviceApiEnv *before = DeviceApiEnv::instance();
    DeviceApiEnv::install(yd::shell::programDeviceApiEnv());
    open();
    Widget_StatusBar *bar = window->alarmDock()->bar();
    Dialog_Alarm *popup = window->exceptionPopup();
    DeviceIteminfo gate(false), yard(false);
    gate.m_id = 42;
    gate.m_name = QStringLiteral("gate");
    yard.m_id = 43;
    yard.m_name = QStringLiteral("yard");
    // The device's message that its disk went offline.
    const QJsonObject diskOffline{{"error_code", "disk_changed"}, {"type", "offline"}};
    constexpr int kDeviceError = 2;

    EXPECT_FALSE(bar->flashTimer().isActive());
    gate.dispatchDeviceMessage(kDeviceError, diskOffline);
    EXPECT_TRUE(bar->flashTimer().isActive());
    const QString shots = yd::test::binDir() + QStringLiteral("/../screenshots/alarm");
    QDir().mkpath(shots);
    yd::test::waitUntil([&] { return bar->urgentFlashOn(); }, 3000); // the lit phase
    window->grab().save(shots + QStringLiteral("/main_window_disk_fault_flash.png"));
    ASSERT_EQ(popup->pending().size(), 1);
    EXPECT_EQ(popup->pending().first().deviceId, 42);
    EXPECT_EQ(popup->pending().first().deviceName, "gate");
    EXPECT_EQ(popup->pending().first().message, languageText(1627));

    int opened = 0;
    popup->hooks().runModal = [&](QWidget *content, QWidget *) {
        ++opened;
        AlarmListDialogModel *m = qobject_cast<AlarmListDialog *>(content)->model();
        EXPECT_EQ(m->rowCount(), 1);
        m->setData(m->index(0, AlarmListDialogModel::CheckColumn), 2, Qt::CheckStateRole);
        return -1;
    };
    QTest::mouseClick(bar->urgentButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(bar->flashTimer().isActive());
    EXPECT_TRUE(popup->isMuted(42));

    gate.dispatchDeviceMessage(kDeviceError, diskOffline);
    EXPECT_FALSE(bar->flashTimer().isActive()) << "the muted device";
    EXPECT_TRUE(popup->pending().isEmpty());
    yard.dispatchDeviceMessage(kDeviceError, diskOffline);
    EXPECT_TRUE(bar->flashTimer().isActive()) << "another device";
    ASSERT_EQ(popup->pending().size(), 1);
    EXPECT_EQ(popup->pending().first().deviceId, 43);

    QTest::mouseClick(bar->urgentButton(), Qt::LeftButton); // empties the list
    Model_Settings::qsettings()->setValue("gen/IgnoreAllHddAlarm", true);
    yard.dispatchDeviceMessage(kDeviceError, diskOffline);
    Model_Settings::qsettings()->remove("gen/IgnoreAllHddAlarm");
    EXPECT_FALSE(bar->flashTimer().isActive()) << "disk alarms only logged";
    EXPECT_TRUE(popup->pending().isEmpty());

    int logged = -1;
    DataBaseWrap::instance("Alarm")->sendSql({});
    DataBaseWrap::instance("Alarm")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec("SELECT count(*) FROM TAlarmLog WHERE LogType = 23") && q.next())
            logged = q.value(0).toInt();
    });
    EXPECT_EQ(logged, 4);
    window.reset();
    DeviceApiEnv::install(before);
    DataBaseWrap::release("Alarm");
}

// Device-login mode: each time the alarm list is expanded, collapsed or
// maximised, the window asks it to hide the boxes the logged-in device has
// no use for (its alarm inputs, its PIR recording); in normal mode never.
TEST_F(MainWindowTest, TheAlarmListHidesTheBoxesTheLoggedInDeviceHasNoUseFor)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    DeviceIteminfo *device = Model_ServiceLocator::deviceLoginItem();
    ASSERT_NE(device, nullptr);
    device->CreateConnection(); // the capability model, as a login makes it
    ASSERT_NE(device->paramWrap(), nullptr);
    // The program makes its live alarm list before its window, which docks
    // the list's event page; the case must not count on an earlier one.
    ASSERT_NE(alarm_tablemodel::instance(), nullptr);
    open();
    Widget_StatusBar *bar = window->alarmDock()->bar();
    QSignalSpy io(window.get(), &MainWindow::HideIoAlarm);
    QSignalSpy pir(window.get(), &MainWindow::HidePirAlarm);
    QTest::mouseClick(bar->hideButton(), Qt::LeftButton);
    QTest::mouseClick(bar->hideButton(), Qt::LeftButton);
    EXPECT_EQ(io.count() + pir.count(), 0) << "normal mode";

    struct Case {
        const char *name;
        QJsonObject login;
        bool httpApi;
        bool hidesIo, hidesPir;
    } cases[] = {
        {"alarm inputs, no PIR", {{"AlarmInNum", 1}, {"PageControl2", 0}}, false, false, true},
        {"PIR, no alarm inputs", {{"AlarmInNum", 0}, {"PageControl2", (1 << 12) | (1 << 5)}}, false, true, false},
        {"neither", QJsonObject(), false, true, true},
        {"web API device with PIR", {{"support_pir_record", true}, {"device_type", "IPC-1"}}, true, false, false},
    };
    DeviceLoginMode = 1;
    for (const Case &c : cases) {
        device->paramWrap()->init(0, c.login, 0, c.httpApi);
        io.clear();
        pir.clear();
        QTest::mouseClick(bar->hideButton(), Qt::LeftButton); // expanded
        QTest::mouseClick(bar->hideButton(), Qt::LeftButton); // collapsed
        EXPECT_EQ(io.count(), c.hidesIo ? 2 : 0) << c.name;
        EXPECT_EQ(pir.count(), c.hidesPir ? 2 : 0) << c.name;
        // The dock's event page takes them: its boxes for those kinds go.
        Widget_Alarm_Event *events = window->alarmDock()->eventPage();
        ASSERT_NE(events, nullptr);
        if (c.hidesIo) {
            EXPECT_TRUE(events->findChild<QCheckBox *>("m_chkIO")->isHidden()) << c.name;
        }
        if (c.hidesPir) {
            EXPECT_TRUE(events->findChild<QCheckBox *>("m_chkPIR")->isHidden()) << c.name;
        }
    }
    device->paramWrap()->init(0, QJsonObject(), 0, false); // neither
    io.clear();
    pir.clear();
    QTest::mouseClick(bar->maxButton(), Qt::LeftButton);
    EXPECT_TRUE(window->alarmDock()->isInTab());
    EXPECT_EQ(io.count(), 1) << "maximised";
    EXPECT_EQ(pir.count(), 1) << "maximised";
    DeviceLoginMode = 0;
    window.reset();
}

// Logged in to one device: its live view, configuration and web page are
// tabs, and its remote playback where the device can play back.
TEST_F(MainWindowTest, DeviceLoginModeHasThePlaybackTabWhereTheDeviceSupportsIt)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    DeviceIteminfo *device = Model_ServiceLocator::deviceLoginItem();
    ASSERT_NE(device, nullptr);
    device->CreateConnection(); // the capability model, as a login makes it
    ASSERT_NE(device->paramWrap(), nullptr);
    LoginContext::instance().setCurrentUser(addAccount("admin", 0));
    struct Case {
        const char *name;
        int kind;
        QJsonObject login;
        QStringList tabs;
    } cases[] = {
        {"recorder", 3, {{"ChannelNum", 4}}, {"Mainview", "Remote_PlayBack", "Remote_Setting", "System_Config"}},
        {"camera", 4, {{"ChannelNum", 1}}, {"Mainview", "Remote_PlayBack", "Remote_Setting", "System_Config"}},
        {"recorder without a channel", 3, {{"ChannelNum", 0}}, {"Mainview", "Remote_Setting", "System_Config"}},
    };
    DeviceLoginMode = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        device->paramWrap()->init(c.kind, c.login, 0, false);
        window = std::make_unique<MainWindow>();
        QStringList tabs;
        for (int i = 0; i < window->titleBar()->count(); ++i)
            if (auto *page = static_cast<QWidget *>(window->titleBar()->tabData(i).value<void *>()))
                tabs << page->objectName();
        tabs.sort();
        EXPECT_EQ(tabs.join(' ').toStdString(), c.tabs.join(' ').toStdString());
        EXPECT_EQ(window->pageStack()->currentWidget()->objectName(), "Mainview");
        window.reset();
    }
    DeviceLoginMode = 0;
}

TEST_F(MainWindowTest, TheHigherActionWinsASharedKeyAndTheLockStopsThemAll)
{
    open();
    Model_Settings::qsettings()->setValue("hotkey/OpenSystem", 2);   // F3, also the live view's
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_EQ(current(), "System_Config");
    window->LockResponse();
    QTest::keyClick(window.get(), Qt::Key_F4);
    EXPECT_EQ(current(), "System_Config");
    window->UnlockResponse();
    QTest::keyClick(window.get(), Qt::Key_F4);
    EXPECT_EQ(current(), "Remote_PlayBack");
}

TEST_F(MainWindowTest, AStoredKeyThatIsNotANumberIsTheF1ThePageShows)
{
    open();
    Model_Settings::qsettings()->setValue("hotkey/OpenSystem", "abc");
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(current(), "YdHomepage") << "F5 is no longer bound";
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(current(), "System_Config");
}

TEST_F(MainWindowTest, PagesNeedTheUsersRights)
{
    // A normal user without the device right.
    open([](YdUser &u) { u.DeviceOP = false; }, 1);
    const int tabs = window->titleBar()->count();
    QTest::keyClick(window.get(), Qt::Key_F8);
    EXPECT_EQ(current(), "YdHomepage");
    EXPECT_EQ(lastToast(), "This user does not have the right to do this.");
    for (int refused : {6, 11}) {
        window->openSubWindow(refused);
        EXPECT_EQ(current(), "YdHomepage") << refused;
        EXPECT_EQ(lastToast(), "You have no right to open this page.");
    }
    QTest::keyClick(window.get(), Qt::Key_F5);   // system configuration
    EXPECT_EQ(current(), "YdHomepage");
    EXPECT_EQ(window->titleBar()->count(), tabs);
    // What needs no right opens; so does the account page, where a normal
    // user changes their own password (adding and deleting stay disabled).
    window->openSubWindow(2);
    EXPECT_EQ(current(), "Local_PlayBack");
    window->openSubWindow(9);
    EXPECT_EQ(current(), "Account_Management");
}

TEST_F(MainWindowTest, ThePageTableMakesEachPageOnce)
{
    open();
    const int tabs = window->titleBar()->count();
    window->openSubWindow(14);
    window->openSubWindow(99);
    window->openSubWindow(-1);
    EXPECT_EQ(window->titleBar()->count(), tabs);
    window->openSubWindow(9);
    EXPECT_EQ(current(), "Account_Management");
    EXPECT_STREQ(window->pageStack()->currentWidget()->metaObject()->className(), "Widget_Account_Table");
    window->openSubWindow(6);
    window->openSubWindow(9);
    EXPECT_EQ(current(), "Account_Management");
    EXPECT_EQ(window->titleBar()->count(), tabs + 2);
    EXPECT_EQ(pageList.size(), 2);
    EXPECT_EQ(window->findPage("Device_Management"), pageList.at(1));
    EXPECT_STREQ(pageList.at(1)->metaObject()->className(), "YdEquipmentmanagement");

    // The AI scene is a window of its own, made once, never a tab.
    window->openSubWindow(20);
    QPointer<QWidget> scene = window->aiSceneWindow();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->objectName(), "AI_Scene");
    EXPECT_TRUE(scene->isWindow());
    scene->showNormal();
    window->openSubWindow(20);
    EXPECT_EQ(window->aiSceneWindow(), scene.data());
    EXPECT_TRUE(scene->isMaximized());
    EXPECT_EQ(window->titleBar()->count(), tabs + 2);
    scene->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(scene);
    EXPECT_EQ(window->aiSceneWindow(), nullptr);
}

// The window's title bar, its page stack and every page are made where they
// stay: a tree moved after it was built is re-polished by Qt widget by
// widget, which made the start-up slow. Each has had one parent, the one it
// shows in.
TEST_F(MainWindowTest, TheWindowAndItsPagesAreBuiltWhereTheyStay)
{
    ParentMoves moves;
    open();
    using Parents = QList<const QObject *>;
    // Its window flags came with it: a later change would set its parent again.
    EXPECT_EQ(moves.parentsOf(window.get()), Parents{});
    EXPECT_EQ(moves.parentsOf(window->titleBar()), Parents{window->titleBar()->parent()});
    EXPECT_EQ(moves.parentsOf(window->pageStack()), Parents{window->pageStack()->parent()});
    ASSERT_TRUE(window->homePage());
    EXPECT_EQ(moves.parentsOf(window->homePage()), Parents{window->pageStack()});
    for (int index : {9, 6}) {
        moves.clear();
        window->openSubWindow(index);
        QWidget *page = window->pageStack()->currentWidget();
        ASSERT_TRUE(page) << index;
        EXPECT_EQ(page->objectName(), yd::shell::pageInfo(index)->objectName) << index;
        EXPECT_EQ(moves.parentsOf(page), Parents{window->pageStack()}) << index;
        EXPECT_TRUE(page->isVisible()) << index;
    }
}

// Page 20 is the AI scene window itself: frameless, titled, every control
// with a text or an icon, and a new window after each close.
TEST_F(MainWindowTest, TheAISceneIsItsOwnWindowMadeAfreshAfterEachClose)
{
    yd::shell::installProgramAiScene();
    ASSERT_TRUE(yd::shell::pageIsBuilt(20));
    open();
    int deleted = 0;
    QList<const QObject *> made;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window->openSubWindow(20);
        auto *scene = qobject_cast<ydAIScene *>(window->aiSceneWindow());
        ASSERT_NE(scene, nullptr) << "not the plain page of an unbuilt subsystem";
        EXPECT_FALSE(made.contains(scene));
        made << scene;
        QObject::connect(scene, &QObject::destroyed, [&deleted] { ++deleted; });
        EXPECT_TRUE(scene->isWindow());
        EXPECT_TRUE(scene->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(scene->windowTitle(), languageText(1531));
        EXPECT_EQ(walk::emptyControls(scene, "AI_Scene").join("\n").toStdString(), "");
        QTest::mouseClick(scene->form().m_pBtnCloseW, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window->aiSceneWindow(), nullptr);
        EXPECT_EQ(deleted, round + 1);
    }
}

// A window of its own opens centred on the main window, as big as it asks
// where the screen has the room, and inside the screen's free area.
TEST(OwnWindowPlace, CentredOnTheMainWindowWithinTheScreen)
{
    const QRect screen(0, 0, 1920, 1040);
    const struct {
        QSize wanted;
        QRect over;
        QRect room;
        QRect placed;
    } cases[] = {
        {{1200, 800}, {100, 50, 1600, 900}, screen, {300, 100, 1200, 800}},
        {{1200, 800}, {1200, 600, 600, 400}, screen, {720, 240, 1200, 800}},   // kept inside the screen
        {{2400, 1200}, {0, 0, 1920, 1040}, screen, screen},                     // no bigger than the screen
        {{1200, 800}, {1920, 0, 1600, 900}, {1920, 0, 1600, 860}, {2120, 50, 1200, 800}},   // a second screen
        {{1200, 800}, {100, 50, 1600, 900}, QRect(), {300, 100, 1200, 800}},    // no screen known
    };
    for (const auto &c : cases)
        EXPECT_EQ(MainWindow::placedOver(c.wanted, c.over, c.room), c.placed)
            << c.over.x() << "," << c.over.y() << " " << c.wanted.width() << "x" << c.wanted.height();
}

TEST_F(MainWindowTest, TheAISceneOpensWhereItsTabsHaveRoom)
{
    yd::shell::installProgramAiScene();
    open();
    window->setGeometry(40, 30, 700, 500);
    window->openSubWindow(20);
    QWidget *scene = window->aiSceneWindow();
    ASSERT_NE(scene, nullptr);
    const QRect room = window->screen()->availableGeometry();
    // Without a window manager that maximises it, this is where it shows.
    EXPECT_EQ(scene->normalGeometry(), MainWindow::placedOver(scene->sizeHint(), window->frameGeometry(), room));
    EXPECT_TRUE(room.contains(scene->normalGeometry()));
    EXPECT_GE(scene->normalGeometry().width(), qMin(scene->sizeHint().width(), room.width()));
    EXPECT_GE(scene->normalGeometry().height(), qMin(scene->sizeHint().height(), room.height()));
    scene->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MainWindowTest, TheAttendanceTabsQuickEntriesAskTheirRightsAndHandOnTheDevice)
{
    yd::shell::registerPageMaker(16, [](QWidget *parent) { return new ydAISceneAttendance(parent); });
    yd::shell::registerPageMaker(19, [](QWidget *parent) { return new DataAnalysisStandIn(parent); });
    yd::shell::installProgramFaceConfig();
    FaceConfigHooks &hooks = FaceConfigHooks::get();
    const FaceConfigHooks saved = hooks;
    DeviceIteminfo *handed = nullptr;
    hooks.makeAttendancePage = [](QWidget *parent) { return new QWidget(parent); };
    hooks.selectPersonnelDevice = [&](QWidget *, DeviceIteminfo *d) { handed = d; };
    open(
        [](YdUser &u) {
            u.AttendanceOP = true;
            u.AIConfigOP = false;
            u.DataAnalyzeOP = false;
        },
        1);
    window->openSubWindow(16);
    auto *board = qobject_cast<ydAISceneAttendance *>(window->findPage("Face_Attendance"));
    ASSERT_NE(board, nullptr);
    DeviceIteminfo device(false);

    emit board->toSetupWidget(&device);
    EXPECT_EQ(lastToast(), languageText(1752));
    EXPECT_EQ(window->findPage("Face_Config"), nullptr);
    emit board->toSearchWidget(&device);
    EXPECT_EQ(lastToast(), languageText(1751));
    EXPECT_EQ(window->findPage("Data_Analysis"), nullptr);

    LoginContext::instance().currentUser()->AIConfigOP = true;
    LoginContext::instance().currentUser()->DataAnalyzeOP = true;
    emit board->toSetupWidget(&device);
    auto *config = qobject_cast<YdFaceConfig *>(window->findPage("Face_Config"));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(current(), "Face_Config");
    EXPECT_EQ(config->tabWidget()->currentIndex(), YdFaceConfig::kAttendanceTab);
    EXPECT_EQ(handed, &device);
    // A second entry raises the same page.
    window->openSubWindow(16);
    emit board->toSetupWidget(&device);
    EXPECT_EQ(window->findPage("Face_Config"), config);
    EXPECT_EQ(current(), "Face_Config");
    emit board->toSearchWidget(&device);
    EXPECT_EQ(current(), "Data_Analysis") << "the page of that name, built or not";
    auto *analysis = qobject_cast<DataAnalysisStandIn *>(window->findPage("Data_Analysis"));
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->calls.join(' '), "onAttendanceBtnClicked openAttendanceForDevice")
        << "its attendance view first, then the device's records";
    EXPECT_EQ(analysis->device, &device);
    // Back to the page this build does not have.
    yd::shell::registerPageMaker(19, [](QWidget *) -> QWidget * { return nullptr; });
    hooks = saved;
}

} // namespace
