// The main window's page table, rights and hot keys, driven by real key
// presses on a main window in this process.

#include "logincontext.h"
#include "mainwindow.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "page_table.h"
#include "shell_fixture.h"
#include "titlebar.h"
#include "widget_statusbar.h"
#include "widget_menu_openvideo.h"
#include "dialog_base.h"
#include "alarm_dock.h"
#include "alarm_tablemodel.h"
#include "widget_alarm_event.h"

#include <QCheckBox>
#include "alarm_modelitem.h"
#include "ydalarmeventmodel.h"
#include "ydclientsvgpushbtn.h"
#include <QTableView>
#include <QToolButton>
#include "dialog_alarm.h"
#include "databasewrap.h"
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydaccounttablemodel.h"
#include "program_startup.h"
#include "program_aiscene.h"
#include "ydaiscene.h"
#include "ydaisceneattendance.h"
#include "data_analysis_standin.h"
#include "faceconfighooks.h"
#include "program_faceconfig.h"
#include "ydfaceconfig.h"
#include "model_servicelocator.h"
#include "ydequipmentmanagement.h"
#include "ydequipmentmodel.h"
#include "ydwizardwidget.h"
#include "widget_device_add.h"
#include "widget_device_table.h"
#include "device_login_mode.h"
#include "yddevparamwrap.h"
#include <QJsonObject>
#include <QSqlQuery>
#include "ydalarmeventdelegate.h"
#include "widget_popup.h"
#include "window_status.h"
#include "openpreviewregistry.h"
#include "program_logs.h"
#include "program_localrecord.h"
#include "widget_localplayback.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "widget_localplayback_videos.h"
#include "previewvideo.h"
#include "ydchanneldata.h"
#include "ydpreview.h"
#include "ydpreviewpage.h"
#include "videocontrolbarmanager.h"
#include "dialog_base.h"
#include "ydvideoscreen.h"
#include "ydwindowpage.h"
#include "ydtreeenv.h"
#include "yd_push_button.h"
#include "ydscreenlayoutfile.h"
#include "ydtab.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "ydusertable.h"
#include "test_support.h"
#include "yddiskworkthread.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalsetrecpath.h"
#include "ydlocalrecmanger.h"
#include "control_walk.h"
#include "dbevents.h"
#include "program_emap.h"
#include "ydeditemapwidget.h"
#include "ydemap.h"
#include "ydemapmonitorpage.h"
#include "ydemappage.h"
#include "ydemapsmodel.h"
#include "language_text.h"

#include <QApplication>
#include <QDrag>
#include <QDir>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <ctime>

namespace {

void prepareSettings()
{
    static QTemporaryDir home;
    static bool done = false;
    if (done)
        return;
    done = true;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath("config"));
    Model_Settings::setOrganizationName("zeztest");
    Model_Settings::setApplicationName("vmsclient");
    Model_Settings::resetStore();
}

class MainWindowTest : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        prepareSettings();
        ShellDatabaseTest::SetUp();
        Model_MsgHelper::setInstance(&toasts);
        for (const char *key : {"hotkey/OpenSystem", "hotkey/OpenPreview"})
            Model_Settings::qsettings()->remove(key);
    }
    void TearDown() override
    {
        window.reset();
        pageList.clear();
        Model_MsgHelper::setInstance(nullptr);
        ShellDatabaseTest::TearDown();
    }
    void open(const std::function<void(YdUser &)> &edit = {}, int type = 0)
    {
        LoginContext::instance().setCurrentUser(addAccount(type == 0 ? "admin" : "guard", type, edit));
        window = std::make_unique<MainWindow>();
        window->show();
    }
    QString current() const { return window->pageStack()->currentWidget()->objectName(); }
    QString lastToast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageLabel()->text() : QString();
    }
    Model_MsgHelper toasts;
    std::unique_ptr<MainWindow> window;
};

// Makes a record folder the current disk of the program's disk list, so
// that the local record page opens without the record path dialog.
void makeCurrentRecordDisk(const QString &path)
{
    QMutexLocker lock(&diskListMutex);
    SavePathInfo info;
    info.path = path;
    info.status = SavePathInfo::Current;
    info.custom = true;
    ydLocalRecDiskModel::instance()->records().append(info);
}

void dropCurrentRecordDisks()
{
    QMutexLocker lock(&diskListMutex);
    QList<SavePathInfo> &records = ydLocalRecDiskModel::instance()->records();
    for (int i = records.size() - 1; i >= 0; --i)
        if (records.at(i).status == SavePathInfo::Current)
            records.removeAt(i);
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

// Saves an arrangement of the main window alone holding one current live
// view with `wall`, starts a main window on it as the admin, and gives the
// restored live view.
YdPreview *restoreOneLiveView(std::unique_ptr<MainWindow> &window, std::unique_ptr<MainViewStatus> wall)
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
