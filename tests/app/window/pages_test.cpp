// What pages are told when they are left, shown and closed, and what a
// secondary window does with its pages when it closes.
#include "titlebar.h"
#include "window_fixture.h"
#include "ydwindowpage.h"
#include "ydtab.h"
#include "ydclientsvgpushbtn.h"
#include "logincontext.h"
#include "ydaccounttablemodel.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include "widget_dialogbase.h"

using namespace wintest;

namespace {

QStringList journal;

class NoticedPage : public QWidget, public YdWindowPage {
public:
    explicit NoticedPage(const QString &name) { setObjectName(name); }
    void setPageLeaving(bool leaving) override { note(leaving ? "leave" : "shown"); }
    void suspendOrResume(bool suspend) override { note(suspend ? "suspend" : "resume"); }
    void setActive(bool active) override { note(active ? "active" : "inactive"); }
    void stopSmartVideo() override { note("stopSmart"); }
    void pageClosing() override { note("closing"); }
    bool alarmBarHidden() const override { return hiddenBar; }
    void dockedAsAlarmBar(bool listShown) override { note(listShown ? "docked open" : "docked hidden"); }
    bool batchUpgradeRunning() const override { return upgrading; }
    bool onlineViewBusy() const override { return busy; }
    void note(const QString &what) { journal << objectName() + " " + what; }
    bool hiddenBar = false;
    bool upgrading = false;
    bool busy = false;
};

int tabOf(YdWindBase *w, QWidget *page)
{
    for (int i = 0; i < w->titleBar()->count(); ++i)
        if (w->titleBar()->tabData(i).value<void *>() == page)
            return i;
    return -1;
}

class PagesTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        journal.clear();
        main = new FakeMainWindow;
        main->setGeometry(0, 0, 800, 600);
        main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
        main->show();
    }
    FakeMainWindow *main = nullptr;
};

} // namespace

TEST_F(PagesTest, SwitchingTellsTheLeftAndTheShownPage)
{
    auto *live = new NoticedPage("Mainview");
    auto *remote = new NoticedPage("Remote_PlayBack");
    auto *scene = new NoticedPage("AI_Scene");
    auto *smart = new NoticedPage("playback");
    auto *web = new NoticedPage("Remote_Setting");
    for (NoticedPage *p : {live, remote, scene, smart, web})
        main->addPage(p, QString(), QString(), p->objectName());
    struct Step {
        QWidget *to;
        QStringList expected;
    } steps[] = {
        {live, {"Remote_Setting suspend", "AI_Scene inactive", "playback stopSmart", "Mainview resume",
                "Mainview shown"}},
        {remote, {"Mainview leave", "Mainview suspend", "AI_Scene inactive", "playback stopSmart",
                  "Remote_PlayBack shown"}},
        {scene, {"Remote_PlayBack leave", "AI_Scene active", "playback stopSmart"}},
        {smart, {"AI_Scene inactive"}},
        {web, {"AI_Scene inactive", "playback stopSmart", "Remote_Setting resume"}},
        {live, {"Remote_Setting suspend", "AI_Scene inactive", "playback stopSmart", "Mainview resume",
                "Mainview shown"}},
        // The page shown, asked for again (its hot key): nothing is left.
        {live, {}},
    };
    for (const Step &s : steps) {
        journal.clear();
        main->titleBar()->setCurrentIndex(tabOf(main, s.to));
        EXPECT_EQ(journal, s.expected) << s.to->objectName().toStdString();
        EXPECT_EQ(main->currentPage(), s.to);
    }
    // Closing another page's tab leaves the live view shown and untold.
    journal.clear();
    main->removeTab(tabOf(main, scene));
    EXPECT_EQ(main->currentPage(), live);
    EXPECT_FALSE(journal.contains("Mainview leave")) << journal.join(", ").toStdString();
    EXPECT_FALSE(journal.contains("Mainview suspend")) << journal.join(", ").toStdString();
}

TEST_F(PagesTest, ClosedPagesAreReleasedAndTheAlarmPageDocksAgain)
{
    auto *log = new NoticedPage("Local_Log");
    auto *alarm = new NoticedPage("alarm");
    QPointer<NoticedPage> watch = log;
    for (NoticedPage *p : {log, alarm}) {
        main->addPage(p, QString(), QString(), p->objectName());
        pageList << p;
    }
    // The alarm page's tab has no close button.
    EXPECT_FALSE(main->titleBar()->tab(tabOf(main, alarm))->isClosable());
    main->removeTab(tabOf(main, log));
    EXPECT_TRUE(watch.isNull()) << "an ordinary page is deleted";
    EXPECT_FALSE(pageList.contains(log));

    struct Case {
        bool hidden;
        QRect geometry;
        const char *note;
    } cases[] = {{false, QRect(0, main->height() - 230, main->width(), 230), "alarm docked open"},
                 {true, QRect(0, main->height() - 31, main->width(), 30), "alarm docked hidden"}};
    for (const Case &c : cases) {
        if (tabOf(main, alarm) < 0)
            main->insertPage(1, alarm, QString(), QString(), "text 4", false);
        alarm->hiddenBar = c.hidden;
        QSignalSpy docked(main, &YdWindBase::moveAlarmBar);
        journal.clear();
        main->removeTab(tabOf(main, alarm));
        EXPECT_EQ(alarm->parent(), main);
        EXPECT_TRUE(alarm->isVisible());
        EXPECT_EQ(alarm->geometry(), c.geometry);
        EXPECT_EQ(docked.count(), 1);
        EXPECT_EQ(journal, QStringList{c.note});
    }
}

TEST_F(PagesTest, BatchUpgradeKeepsTheDevicePageAndChangesTheExitQuestion)
{
    auto *devices = new NoticedPage("Device_Management");
    devices->upgrading = true;
    main->addPage(devices, QString(), QString(), "text 843");
    static QString seen;
    static int buttons = 0;
    // Answers the box shown next with the button of `answer` ("yes", "no",
    // or the one button shown).
    auto watch = [](const char *answer) {
        QTimer::singleShot(0, [answer] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *box = modal ? modal->findChild<Widget_ConfirmBox *>() : nullptr;
            ASSERT_NE(box, nullptr);
            seen = box->messageLabel()->text();
            QList<QPushButton *> shown;
            for (QPushButton *b : {box->yesButton(), box->okButton(), box->cancelButton()})
                if (b->isVisible())
                    shown << b;
            buttons = shown.size();
            QPushButton *press = QString(answer) == "yes" ? box->yesButton()
                                 : QString(answer) == "no" ? box->cancelButton()
                                                           : shown.value(0);
            ASSERT_NE(press, nullptr);
            QTest::mouseClick(press, Qt::LeftButton);
        });
    };
    watch("the one");
    main->removeTab(tabOf(main, devices));
    EXPECT_EQ(seen, "text 2395");
    EXPECT_EQ(buttons, 1) << "a notice: the tab stays";
    EXPECT_GE(tabOf(main, devices), 0) << "the tab stays";

    // Quitting asks "Exit anyway?" with both answers: no keeps everything
    // open, yes closes.
    QSignalSpy closeReq(main, &YdWindBase::closeWindowRequest);
    seen.clear();
    watch("no");
    main->closeWindBase();
    EXPECT_EQ(seen, "text 2395");
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(closeReq.count(), 0);
    watch("yes");
    main->closeWindBase();
    EXPECT_EQ(closeReq.count(), 1);

    // The device page in another window is asked too.
    auto *second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    main->secondaryWindows().append(second);
    devices->upgrading = false;
    main->removeTab(tabOf(main, devices), false);
    ASSERT_EQ(tabOf(main, devices), -1);
    ASSERT_TRUE(second->addPage(devices, QString(), QString(), "text 843"));
    devices->upgrading = true;
    seen.clear();
    watch("no");
    main->closeWindBase();
    EXPECT_EQ(seen, "text 2395");
    devices->upgrading = false;
    watch("no");
    main->closeWindBase();
    EXPECT_EQ(seen, "text 203");
    main->secondaryWindows().removeAll(second);
    delete second;
}

TEST_F(PagesTest, DeviceManagementRefusesToCloseWhileBusy)
{
    auto *devices = new NoticedPage("Device_Management");
    devices->busy = true;
    main->addPage(devices, QString(), QString(), "text 843");
    main->removeTab(tabOf(main, devices));
    EXPECT_GE(tabOf(main, devices), 0);
    devices->busy = false;
    main->removeTab(tabOf(main, devices));
    EXPECT_EQ(tabOf(main, devices), -1);
}

TEST_F(PagesTest, ClosingASecondaryWindowReleasesItsPagesOrReturnsTheAlarmPage)
{
    auto *second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    main->secondaryWindows().append(second);
    auto *log = new NoticedPage("Local_Log");
    QPointer<NoticedPage> watch = log;
    second->addPage(log, QString(), QString(), "text 369");
    pageList << log;
    QPointer<YdWindBase> guard = second;
    QTest::mouseClick(second->titleBar()->closeButton(), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(pageList.isEmpty());
    EXPECT_TRUE(main->secondaryWindows().isEmpty());

    // A window holding the alarm page gives it back to the main window as a
    // tab right after the current one.
    second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    main->secondaryWindows().append(second);
    auto *alarm = new NoticedPage("alarm");
    second->addPage(alarm, QString(), QString(), "text 4");
    QSignalSpy restored(main, &YdWindBase::RestoreClickedAlarm);
    guard = second;
    second->closeWindBase();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(restored.count(), 1);
    EXPECT_EQ(tabOf(main, alarm), 1);
    EXPECT_EQ(main->titleBar()->tabTitle(1), "text 4");
    EXPECT_EQ(alarm->window(), main);
}

// A close event on a secondary window (the window manager's close, the
// program's final close) closes it for good: its pages are released and the
// window is deleted, not left open and empty.
TEST_F(PagesTest, ACloseEventOnASecondaryWindowClosesAndDeletesIt)
{
    auto *second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    main->secondaryWindows().append(second);
    auto *log = new NoticedPage("Local_Log");
    QPointer<NoticedPage> page = log;
    second->addPage(log, QString(), QString(), "text 369");
    pageList << log;
    second->show();
    QPointer<YdWindBase> guard = second;
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the window is still there";
    if (guard) {
        EXPECT_FALSE(guard->isVisible());
    }
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(pageList.isEmpty());
    EXPECT_TRUE(main->secondaryWindows().isEmpty());
    delete guard.data();
}

// A change of the logged-in user closes every tab; the alarm page's tab in a
// secondary window docks the alarm bar back into the main window (not into
// that window, which would take it along when it closes).
TEST_F(PagesTest, AUserChangeDocksTheAlarmBarOfASecondaryWindowIntoTheMainWindow)
{
    ydAccountTableModel accounts;
    LoginContext::instance().setAccountModel(&accounts);
    auto *second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    main->secondaryWindows().append(second);
    second->show();
    auto *alarm = new NoticedPage("alarm");
    second->addPage(alarm, QString(), QString(), "text 4");
    QPointer<NoticedPage> watch = alarm;
    QPointer<YdWindBase> guard = second;
    QSignalSpy docked(main, &YdWindBase::moveAlarmBar);
    emit accounts.curUserChangeSingal();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LoginContext::instance().setAccountModel(nullptr);
    ASSERT_FALSE(watch.isNull()) << "the alarm page went with the secondary window";
    EXPECT_EQ(alarm->window(), main);
    EXPECT_EQ(alarm->geometry(), QRect(0, main->height() - 230, main->width(), 230));
    EXPECT_EQ(docked.count(), 1);
    // The secondary window, empty now, closed itself; closing what is left
    // changes nothing of the dock.
    EXPECT_TRUE(guard.isNull());
    if (guard) {
        guard->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(watch.isNull());
    delete alarm;
}
