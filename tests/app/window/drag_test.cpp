// Pages carried between windows: dragging a tab onto another window's bar,
// out into a new window, the refusals, and what a secondary window does with
// its pages when it closes.
#include "titlebar.h"
#include "window_fixture.h"
#include "ydtab.h"
#include "ydwindowpage.h"

#include <QCursor>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace wintest;

namespace {

// A page that records the notices the window gives it.
class HookedPage : public QWidget, public YdWindowPage {
public:
    explicit HookedPage(const QString &name) { setObjectName(name); }
    void setDragState(bool dragging) override { dragStates.append(dragging); }
    void attachFloatingParts(QWidget *window) override { attachedTo = window; }
    QWidget *attachedTo = nullptr;
    void setPageLeaving(bool leaving) override { notices.append(leaving ? "leave" : "shown"); }
    void suspendOrResume(bool suspend) override { notices.append(suspend ? "suspend" : "resume"); }
    bool smartPlaybackCurrent() const override { return smartCurrent; }
    bool onlineViewBusy() const override { return busy; }
    QList<bool> dragStates;
    QStringList notices;
    bool smartCurrent = false;
    bool busy = false;
};

// Where the test's drag ends: on a window's title bar at a point, or nowhere.
struct DropTarget {
    QPointer<YdWindBase> window;
    QPoint barPos;
};

class DragTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        YdWindBase::setDragRunner([this](QDrag *drag) { return deliver(drag); });
    }
    void TearDown() override
    {
        YdWindBase::setDragRunner({});
        WindowTest::TearDown();
    }

    // Delivers the drag to the target bar as the window system would.
    Qt::DropAction deliver(QDrag *drag)
    {
        ++drags;
        lastPayload = drag->mimeData()->data("tab-drag-data");
        if (!target.window)
            return Qt::IgnoreAction;
        QWidget *bar = target.window->titleBar();
        QDragEnterEvent enter(target.barPos, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(target.barPos, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        indicatorDuringDrag = target.window->titleBar()->dropIndicator()->isVisible();
        QDropEvent drop(target.barPos, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // Presses the tab and pulls it down out of the bar; the drag-out then
    // runs from the event loop.
    void pullTabOut(YdWindBase *from, int index)
    {
        YdTab *tab = from->titleBar()->tab(index);
        ASSERT_NE(tab, nullptr);
        const QPoint press(10, 10);
        QMouseEvent down(QEvent::MouseButtonPress, press, tab->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tab, &down);
        const QPoint out(14, from->titleBar()->height() + 40);
        QMouseEvent move(QEvent::MouseMove, out, tab->mapToGlobal(out), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tab, &move);
        QApplication::processEvents();
    }

    FakeMainWindow *makeMain()
    {
        auto *main = new FakeMainWindow;
        main->setGeometry(0, 0, 800, 600);
        main->show();
        return main;
    }

    YdWindBase *makeSecondary(FakeMainWindow *main, const QRect &geometry)
    {
        auto *w = new YdWindBase(nullptr, 1);
        w->setupSecondaryWindow();
        w->setMinimumSize(0, 0);
        w->setGeometry(geometry);
        main->secondaryWindows().append(w);
        w->show();
        return w;
    }

    static QStringList pageNames(YdWindBase *w)
    {
        QStringList names;
        for (int i = 0; i < w->titleBar()->count(); ++i)
            names << static_cast<QWidget *>(w->titleBar()->tabData(i).value<void *>())->objectName();
        return names;
    }

    DropTarget target;
    int drags = 0;
    QByteArray lastPayload;
    bool indicatorDuringDrag = false;
};

} // namespace

TEST_F(DragTest, TabDroppedOnAnotherWindowsBarMovesThePageThere)
{
    FakeMainWindow *main = makeMain();
    auto *home = new TestPage("home");
    auto *log = new TestPage("Local_Log");
    auto *devices = new TestPage("Device_Management");
    main->addPage(home, QString(), QString(), "text 1041");
    main->addPage(log, QString(), QString(), "text 369");
    main->addPage(devices, QString(), QString(), "text 843");
    pageList << log << devices;
    YdWindBase *second = makeSecondary(main, QRect(900, 0, 800, 600));
    auto *maps = new TestPage("Emap_Config");
    auto *users = new TestPage("Account_Management");
    second->addPage(maps, QString(), QString(), "text 1126");
    second->addPage(users, QString(), QString(), "text 631");
    EXPECT_EQ(pageNames(second), (QStringList{"Account_Management", "Emap_Config"}));

    // Drop the log tab between the two tabs of the second window.
    const int logIndex = pageNames(main).indexOf("Local_Log");
    YdTab *firstTab = second->titleBar()->tab(0);
    target = {second, QPoint(firstTab->homeRect().right() - 2, 10)};
    pullTabOut(main, logIndex);
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(indicatorDuringDrag);
    EXPECT_FALSE(second->titleBar()->dropIndicator()->isVisible());
    EXPECT_EQ(pageNames(main), (QStringList{"home", "Device_Management"}));
    EXPECT_EQ(pageNames(second), (QStringList{"Account_Management", "Local_Log", "Emap_Config"}));
    EXPECT_EQ(log->window(), second);
    EXPECT_EQ(second->currentPage(), log);
    EXPECT_EQ(main->pageStack()->indexOf(log), -1);
    EXPECT_TRUE(pageList.contains(log));
    // Only the one window was involved: no new window.
    EXPECT_EQ(main->secondaryWindows().size(), 1);
    // The payload is an id of this process, never an address.
    EXPECT_EQ(lastPayload.size(), 16);
    EXPECT_FALSE(lastPayload.contains(QByteArray::fromRawData(reinterpret_cast<const char *>(&log), sizeof(void *))));
}

TEST_F(DragTest, TabDroppedNowhereGetsANewWindowAtTheCursorAndAnEmptiedWindowCloses)
{
    FakeMainWindow *main = makeMain();
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    auto *live = new HookedPage("Mainview");
    main->addPage(live, QString(), QString(), "text 131");
    pageList << live;
    QCursor::setPos(300, 200);
    target = {};
    pullTabOut(main, pageNames(main).indexOf("Mainview"));
    ASSERT_EQ(main->secondaryWindows().size(), 1);
    QPointer<YdWindBase> made = main->secondaryWindows().first();
    EXPECT_TRUE(made->isSecondary());
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(made->geometry().topLeft(), QPoint(300, 200));
    EXPECT_EQ(made->size(), QSize(1280, 800));
    EXPECT_EQ(made->normalGeometry(), made->geometry());
    EXPECT_EQ(pageNames(made), QStringList{"Mainview"});
    EXPECT_EQ(live->dragStates, (QList<bool>{true, false}));
    EXPECT_EQ(live->attachedTo, made.data());
    // The live view kept its number.
    EXPECT_EQ(made->titleBar()->tab(0)->number(), "1");
    // The first tab of a secondary window is not pinned.
    EXPECT_TRUE(made->titleBar()->tab(0)->isClosable());

    // Its only tab dragged out again: that window closes and the page moves
    // into another new window, kept on the cursor's screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(screen.right() + 500, screen.bottom() + 500);
    pullTabOut(made, 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(made.isNull());
    ASSERT_EQ(main->secondaryWindows().size(), 1);
    YdWindBase *again = main->secondaryWindows().first();
    EXPECT_EQ(pageNames(again), QStringList{"Mainview"});
    EXPECT_EQ(again->geometry().topLeft(), QPoint(screen.right() - 3, screen.bottom() - 3));
}

// A live view the operator named (builds with named live-view tabs) keeps
// that name in the window it is dragged to.
TEST_F(DragTest, ANamedLiveViewKeepsItsNameInItsNewWindow)
{
    FlagScope wide{80};
    FakeMainWindow *main = makeMain();
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    auto *live = new HookedPage("Mainview");
    main->addPage(live, QString(), QString(), "text 131");
    pageList << live;
    YdTab *tab = main->titleBar()->tab(pageNames(main).indexOf("Mainview"));
    ASSERT_NE(tab->nameEditor(), nullptr);
    QTest::mouseDClick(tab->nameEditor(), Qt::LeftButton);
    tab->nameEditor()->clear();
    QTest::keyClicks(tab->nameEditor(), "Car park");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(tab->nameEditor(), &out);
    target = {};
    pullTabOut(main, pageNames(main).indexOf("Mainview"));
    ASSERT_EQ(main->secondaryWindows().size(), 1);
    YdWindBase *made = main->secondaryWindows().first();
    EXPECT_EQ(made->titleBar()->customNameOfPage(live), "Car park");
}

TEST_F(DragTest, RefusedDragsLeaveThePageWhereItWas)
{
    struct Case {
        const char *name;
        bool smartCurrent;
        bool busy;
        const char *toast;
    } cases[] = {{"Remote_PlayBack", true, false, "text 1262"}, {"Device_Management", false, true, "text 2415"}};
    FakeMainWindow *main = makeMain();
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    ToastScope toasts;
    for (const Case &c : cases) {
        auto *page = new HookedPage(c.name);
        page->smartCurrent = c.smartCurrent;
        page->busy = c.busy;
        main->addPage(page, QString(), QString(), "t");
        const int before = main->titleBar()->count();
        pullTabOut(main, pageNames(main).indexOf(c.name));
        EXPECT_EQ(main->titleBar()->count(), before) << c.name;
        EXPECT_EQ(page->window(), main) << c.name;
        EXPECT_TRUE(main->secondaryWindows().isEmpty()) << c.name;
        EXPECT_EQ(toasts.lastText(), c.toast);
    }
    EXPECT_EQ(drags, 0);
}

TEST_F(DragTest, DropsThatDoNotNameADragOfThisProcessAreRefused)
{
    FakeMainWindow *main = makeMain();
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    QSignalSpy dropped(main->titleBar(), &TitleBar::dragIn);
    // Another process's payload: same format, but its tag and serial name
    // nothing here (an old-style raw address is refused the same way).
    const QByteArray payloads[] = {QByteArray(16, '\x42'), QByteArray(8, '\x10'), QByteArray()};
    YdWindBase::setDragRunner({});
    for (const QByteArray &payload : payloads) {
        QMimeData data;
        data.setData("tab-drag-data", payload);
        QDragEnterEvent enter(QPoint(250, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main->titleBar(), &enter);
        EXPECT_FALSE(enter.isAccepted());
        QDropEvent drop(QPoint(250, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main->titleBar(), &drop);
        main->dragInWindow(1, &data);
    }
    // Another format is not a tab either.
    QMimeData text;
    text.setText("Mainview");
    QDragEnterEvent enter(QPoint(250, 10), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main->titleBar(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(main->titleBar()->count(), 1);
}

TEST_F(DragTest, OpeningAPageOpenElsewhereBringsItForward)
{
    FakeMainWindow *main = makeMain();
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    YdWindBase *second = makeSecondary(main, QRect(900, 0, 800, 600));
    auto *log = new TestPage("Local_Log");
    second->addPage(log, QString(), QString(), "text 369");
    second->addPage(new TestPage("Emap_Config"), QString(), QString(), "text 1126");
    EXPECT_NE(second->currentPage(), log);
    auto *duplicate = new TestPage("Local_Log");
    main->addPage(duplicate, QString(), QString(), "text 369");
    EXPECT_EQ(second->currentPage(), log);
    EXPECT_EQ(main->pageStack()->indexOf(duplicate), -1);
    EXPECT_EQ(main->titleBar()->count(), 1);
    EXPECT_EQ(second->titleBar()->count(), 2);
    delete duplicate;
    // The very same page object, live view or not, gets no second tab either.
    second->titleBar()->setCurrentIndex(0);
    main->addPage(log, QString(), QString(), "text 369");
    EXPECT_EQ(second->currentPage(), log);
    EXPECT_EQ(second->titleBar()->count(), 2);
    auto *live = new TestPage("Mainview");
    main->addPage(live, QString(), QString(), "text 131");
    main->addPage(live, QString(), QString(), "text 131");
    EXPECT_EQ(main->titleBar()->count(), 2);
}

TEST_F(DragTest, LiveViewsAreNumberedUpToFourAcrossWindows)
{
    FakeMainWindow *main = makeMain();
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    YdWindBase *second = makeSecondary(main, QRect(900, 0, 800, 600));
    QList<TestPage *> views;
    for (int i = 0; i < 4; ++i) {
        views << new TestPage("Mainview");
        (i == 2 ? second : static_cast<YdWindBase *>(main))->addPage(views.last(), QString(), QString(), "text 131");
    }
    auto numberOf = [](YdWindBase *w, QWidget *page) {
        for (int i = 0; i < w->titleBar()->count(); ++i)
            if (w->titleBar()->tabData(i).value<void *>() == page)
                return w->titleBar()->tab(i)->number();
        return QString("absent");
    };
    EXPECT_EQ(numberOf(main, views[0]), "1");
    EXPECT_EQ(numberOf(main, views[1]), "2");
    EXPECT_EQ(numberOf(second, views[2]), "3");
    EXPECT_EQ(numberOf(main, views[3]), "4");
    EXPECT_TRUE(main->isLiveViewLimitReached());

    // A fifth is refused with a notice.
    ToastScope toasts;
    auto *fifth = new TestPage("Mainview");
    main->addPage(fifth, QString(), QString(), "text 131");
    EXPECT_EQ(main->pageStack()->indexOf(fifth), -1);
    EXPECT_EQ(toasts.lastText(), "text 292");
    delete fifth;

    // Closing number 2 frees it for the next live view.
    const int tab2 = [&] {
        for (int i = 0; i < main->titleBar()->count(); ++i)
            if (main->titleBar()->tabData(i).value<void *>() == views[1])
                return i;
        return -1;
    }();
    ASSERT_GE(tab2, 0);
    main->removeTab(tab2);
    // A closed live view is closed, not deleted (its own close releases it).
    EXPECT_FALSE(pageList.contains(views[1]));
    EXPECT_EQ(views[1]->parent(), nullptr);
    EXPECT_EQ(views[1]->closes, 1) << "closed exactly once";
    delete views[1];
    EXPECT_FALSE(main->isLiveViewLimitReached());
    auto *again = new TestPage("Mainview");
    main->addPage(again, QString(), QString(), "text 131");
    EXPECT_EQ(numberOf(main, again), "2");
}

TEST_F(DragTest, LiveViewDroppedOnABarLeavesTheDragStateInItsNewWindow)
{
    FakeMainWindow *main = makeMain();
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    auto *live = new HookedPage("Mainview");
    main->addPage(live, QString(), QString(), "text 131");
    YdWindBase *second = makeSecondary(main, QRect(900, 0, 800, 600));
    second->addPage(new TestPage("Local_Log"), QString(), QString(), "text 369");
    target = {second, QPoint(second->titleBar()->tab(0)->homeRect().right() + 40, 10)};
    pullTabOut(main, 1);
    EXPECT_EQ(live->window(), second);
    EXPECT_EQ(live->dragStates, (QList<bool>{true, false}));
    EXPECT_EQ(live->attachedTo, second);
    EXPECT_EQ(pageNames(second), (QStringList{"Local_Log", "Mainview"}));
}

// The same drag through the window system's own drag and drop (QDrag::exec on
// a real X display): the payload crosses the platform layer and the drop is
// still recognised as this process's own. It takes 2 to 3 s (idle machine): it starts an X
// server and a program on it, the only way to run the platform's drag.
TEST(TabDragOnDisplay, TabMovesBetweenWindowsAndOutThroughThePlatformDrag)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "no Xvfb";
    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1600x900x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted(yd::test::kProcessStartGuardMs));
    ASSERT_TRUE(yd::test::waitUntil([&] { return xvfb.canReadLine(); }, 10000)) << "display number";
    const QString display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    // The tab windows draw with the raster engine: no GL set-up of the
    // display's driver, whose allocations the leak checker would count.
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    host.setProcessEnvironment(env);
    host.start(yd::test::binDir() + "/tab_drag_host", QStringList());
    const bool finished = host.waitForFinished(30000);
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    ASSERT_TRUE(finished);
    EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("second Emap_Config,Local_Log")) << out.toStdString();
    EXPECT_TRUE(out.contains("main home\n")) << out.toStdString();
}
