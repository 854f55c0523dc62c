// The window frame: geometry rules, title-bar buttons and menus, lock, and
// the exit question of the main window.
#include "titlebar.h"
#include "widget_account_lock.h"
#include "widget_dialogbase.h"
#include "window_fixture.h"
#include "widget_cpu.h"

#include <QEnterEvent>
#include "yd_push_button.h"
#include "ydclientsvgpushbtn.h"
#include "ydtab.h"
#include "ydwindowpage.h"

#include "ydpopupdialog.h"

#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace wintest;

namespace {

// The area left over by panels and task bars, which is what a maximised window is expected to
// fill.
QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Answers the next modal dialog with its Yes/OK button (true) or its close.
void answerNextDialog(bool confirm, QString *question = nullptr)
{
    // Must be called before the action that opens the dialog. That action blocks in the dialog's
    // own event loop, and the zero timer first fires inside that loop, when the dialog is already
    // the active modal widget. A string passed as question has to live until then.
    QTimer::singleShot(0, [confirm, question] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        auto *box = modal->findChild<Widget_ConfirmBox *>();
        ASSERT_NE(box, nullptr);
        if (question)
            *question = box->messageLabel()->text();
        // The box shows either a Yes or an OK button depending on the question, so the visible one
        // is taken as the confirming button.
        QPushButton *yes = box->yesButton()->isVisible() ? box->yesButton() : box->okButton();
        if (confirm)
            QTest::mouseClick(yes, Qt::LeftButton);
        else
            QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    });
}

} // namespace

class WindBaseTest : public WindowTest {};

TEST_F(WindBaseTest, FirstGeometryIsCentredAndFramelessUnlessSystemFrameKept)
{
    auto *w = new YdWindBase(nullptr, 0);
    const QRect a = screenArea();
    // The start size is capped by the screen: an area of 1920 x 1080 gives 1280 x 800 at 320,140,
    // while one of 1024 x 768 gives a window of exactly that size at 0,0.
    const int width = qMin(1280, a.width()), height = qMin(800, a.height());
    EXPECT_EQ(w->geometry(), QRect((a.width() - width) / 2, (a.height() - height) / 2, width, height));
    // The start size is also the smallest size, which is why tests that need a smaller window
    // clear the minimum first.
    EXPECT_EQ(w->minimumSize(), QSize(width, height));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->objectName(), "BaseWindow");
    EXPECT_EQ(w->titleStack()->currentWidget(), w->titleBar());
    {
        // The flag has to be set before the window is built, since the frame is checked straight
        // after construction.
        FlagScope keepFrame{5};
        auto *framed = new YdWindBase(nullptr, 0);
        EXPECT_FALSE(framed->windowFlags() & Qt::FramelessWindowHint);
    }
}

TEST_F(WindBaseTest, MaximiseRestoreAndPresetsFollowTheAvailableArea)
{
    auto *w = new YdWindBase(nullptr, 0);
    w->show();
    const QRect a = screenArea();

    // First show without a stored geometry: maximised, remembering 1280 x 800
    // (the test screen is smaller than 1920 x 1080).
    w->maxWindowRespone();
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->geometry(), a);
    // The remembered rectangle may be larger than the screen. The offsets are half the absolute
    // difference, so an area of 1024 x 768 at 0,0 gives 128,16 and not a negative position.
    EXPECT_EQ(w->normalGeometry(),
              QRect(a.x() + qAbs(a.width() - 1280) / 2, a.y() + qAbs(a.height() - 800) / 2, 1280, 800));
    EXPECT_TRUE(w->titleBar()->size1280Action()->isChecked());
    EXPECT_TRUE(w->titleBar()->isMaximizedLook());

    // A maximised window does not move when its bar is dragged.
    const QPoint before = w->pos();
    QTest::mousePress(w->titleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 5));
    QTest::mouseMove(w->titleBar(), QPoint(190, 25));
    QTest::mouseRelease(w->titleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 25));
    EXPECT_EQ(w->pos(), before);

    // The restore button returns to the remembered rectangle.
    QTest::mouseClick(w->titleBar()->restoreButton(), Qt::LeftButton);
    EXPECT_FALSE(w->isMaximized());
    EXPECT_FALSE(w->titleBar()->isMaximizedLook());
    EXPECT_EQ(w->geometry(), w->normalGeometry());

    // A remembered position on a screen that is gone: centred on this one.
    w->setMinimumSize(0, 0);
    w->setNormalGeometry(QRect(5000, 5000, 640, 480));
    // The window is in its normal state here, so it is maximised first to give the restore button
    // something to undo. Maximising must leave the rectangle just set alone.
    QTest::mouseClick(w->titleBar()->maxButton(), Qt::LeftButton);
    QTest::mouseClick(w->titleBar()->restoreButton(), Qt::LeftButton);
    // The size survives and only the position is replaced: on an area of 1280 x 800 at 0,0 the
    // window comes back at 320,160.
    EXPECT_EQ(w->geometry(), QRect(a.x() + qMax(0, (a.width() - 640) / 2), a.y() + qMax(0, (a.height() - 480) / 2), 640, 480));

    // Presets: on a screen not larger than the preset, the window sits at its corner.
    struct Case {
        QAction *entry;
        QSize size;
    } cases[] = {{w->titleBar()->size1024Action(), {1024, 768}},
                 {w->titleBar()->size1280Action(), {1280, 800}},
                 {w->titleBar()->size1920Action(), {1920, 1080}}};
    for (const Case &c : cases) {
        // A new spy for each preset, so the count below covers this one change of geometry.
        QSignalSpy moved(w, &YdWindBase::windowBaseMove);
        c.entry->trigger();
        // Screen and preset are compared by pixel count, in 64 bits. An area of 1280 x 1024 has
        // 1310720 pixels against 786432 for 1024 x 768, so that preset is centred at 128,128; the
        // same area is smaller than 1920 x 1080, so that preset goes to the top left corner.
        const bool larger = qint64(a.width()) * a.height() > qint64(c.size.width()) * c.size.height();
        const QPoint pos = larger ? QPoint(a.x() + qAbs(a.width() - c.size.width()) / 2,
                                           a.y() + qAbs(a.height() - c.size.height()) / 2)
                                  : a.topLeft();
        EXPECT_EQ(w->geometry(), QRect(pos, c.size)) << c.size.width();
        EXPECT_EQ(w->normalGeometry(), w->geometry());
        EXPECT_EQ(moved.count(), 1);
        // The three entries exclude one another: choosing one has to uncheck the other two.
        for (const Case &other : cases)
            EXPECT_EQ(other.entry->isChecked(), other.entry == c.entry);
    }

    // The maximise button keeps the restore rectangle of the preset.
    const QRect preset = w->normalGeometry();
    QTest::mouseClick(w->titleBar()->maxButton(), Qt::LeftButton);
    EXPECT_EQ(w->geometry(), a);
    EXPECT_EQ(w->normalGeometry(), preset);

    // A double click on an empty part of the bar restores, another maximises.
    QTest::mouseDClick(w->titleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_FALSE(w->isMaximized());
    QTest::mouseDClick(w->titleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_TRUE(w->isMaximized());
}

TEST_F(WindBaseTest, TitleBarDragMovesANormalWindow)
{
    auto *w = new YdWindBase(nullptr, 0);
    w->show();
    // A maximised window ignores drags of its bar, so the window is first given a normal size.
    w->show1280800Response();
    const QPoint start = w->pos();
    QSignalSpy moved(w, &YdWindBase::windowBaseMove);
    const QPoint press(120, 5);
    QTest::mousePress(w->titleBar(), Qt::LeftButton, Qt::NoModifier, press);
    // Built by hand so that the held left button and the global position are exact. No button
    // changes during a move, hence NoButton beside the held LeftButton. The global point is worked
    // out before the window moves, which puts it 30,12 from the press.
    QMouseEvent move(QEvent::MouseMove, press + QPoint(30, 12), w->titleBar()->mapToGlobal(press + QPoint(30, 12)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->titleBar(), &move);
    QTest::mouseRelease(w->titleBar(), Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 12));
    EXPECT_EQ(w->pos(), start + QPoint(30, 12));
    EXPECT_EQ(moved.count(), 1);

    // The clock panel sits in the bar; while its tip shows, a drag does not
    // carry the window.
    Widget_Cpu *clock = w->titleBar()->cpuWidget();
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(w->titleBar()->isAncestorOf(clock));
    // The enter event is sent straight to the panel, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(clock->mapToGlobal(QPoint(1, 1))));
    QApplication::sendEvent(clock, &enter);
    // The drag that follows means nothing unless the tip is really up, so the test stops here if
    // it is not.
    ASSERT_TRUE(clock->isToolTipShown());
    QTest::mousePress(w->titleBar(), Qt::LeftButton, Qt::NoModifier, press);
    QApplication::sendEvent(w->titleBar(), &move);
    QTest::mouseRelease(w->titleBar(), Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 12));
    EXPECT_EQ(w->pos(), start + QPoint(30, 12));
    EXPECT_EQ(moved.count(), 1);
}

TEST_F(WindBaseTest, TitleBarButtonsAndMenusReachTheWindow)
{
    auto *main = new FakeMainWindow;
    main->show();
    TitleBar *bar = main->titleBar();

    QSignalSpy min(bar, &TitleBar::minRequest);
    QTest::mouseClick(bar->minButton(), Qt::LeftButton);
    EXPECT_EQ(min.count(), 1);
    EXPECT_TRUE(main->windowState() & Qt::WindowMinimized);
    // Undoes the minimising, since the clicks below and the visibility check after closing need a
    // window that is on screen.
    main->showNormal();

    QTest::mouseClick(bar->playerButton(), Qt::LeftButton);
    EXPECT_EQ(main->players, QStringList{QString()});

    // Close asks (text 203 in a box titled 107); cancelling keeps everything.
    QSignalSpy closeReq(main, &YdWindBase::closeWindowRequest);
    QString question;
    // Queued before the click, because the click does not return until the dialog has been
    // answered.
    answerNextDialog(false, &question);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(question, "text 203");
    // A cancelled question must not let the request out; it is emitted only after the confirmed
    // one below.
    EXPECT_EQ(closeReq.count(), 0);
    answerNextDialog(true);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closeReq.count(), 1);
    EXPECT_TRUE(main->isVisible()) << "the main window only asks; the shut-down is its owner's";

    // The user menu: lock, switch user, About; no log-out in normal mode.
    QList<QAction *> entries = bar->userMenu()->actions();
    // Compares the whole list, so both an extra entry and a changed order fail.
    EXPECT_EQ(entries, (QList<QAction *>{bar->lockAction(), bar->switchUserAction(), bar->aboutAction()}));
    EXPECT_FALSE(bar->logoutAction()->isVisible());
}

TEST_F(WindBaseTest, DeviceLoginBarHasLogoutAndStartsWithRestoreButton)
{
    // Set before the window is built, because the bar's menu and buttons are checked without any
    // later change of mode.
    DeviceLoginMode = 1;
    auto *main = new FakeMainWindow;
    main->show();
    TitleBar *bar = main->titleBar();
    EXPECT_FALSE(bar->userMenu()->actions().contains(bar->switchUserAction()));
    EXPECT_TRUE(bar->userMenu()->actions().contains(bar->logoutAction()));
    // Nothing has maximised the window in this test; in this mode the bar shows the restore button
    // from the start.
    EXPECT_TRUE(bar->restoreButton()->isVisible());
    EXPECT_FALSE(bar->maxButton()->isVisible());
    bar->logoutAction()->trigger();
    EXPECT_EQ(main->logouts, 1);
}

TEST_F(WindBaseTest, LockDisablesThePageOfEveryWindowUntilUnlocked)
{
    auto *main = new FakeMainWindow;
    auto *second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    // The lock is triggered on the main window alone, and this list is the link the test makes
    // between the two windows. A window left out of it would have no such tie to the main window's
    // lock.
    main->secondaryWindows().append(second);
    auto *p1 = new TestPage("Local_Log");
    auto *p2 = new TestPage("Emap_Config");
    main->addPage(p1, QString(), QString(), "text 369");
    second->addPage(p2, QString(), QString(), "text 1126");
    // A secondary window's user menu has neither lock nor switch user.
    EXPECT_FALSE(second->titleBar()->userMenu()->actions().contains(second->titleBar()->lockAction()));
    EXPECT_FALSE(second->titleBar()->userMenu()->actions().contains(second->titleBar()->switchUserAction()));

    QSignalSpy locked(main, &YdWindBase::mApplock);
    main->titleBar()->lockAction()->trigger();
    EXPECT_EQ(locked.count(), 1);
    // A braced list in a range loop needs a single element type, so the derived pointer is cast to
    // the base.
    for (YdWindBase *w : {static_cast<YdWindBase *>(main), second}) {
        // Locking swaps the title bar for the lock widget in the same stack, so the bar's buttons
        // are out of reach while the page is disabled.
        EXPECT_EQ(w->titleStack()->currentWidget(), w->lockWidget());
        EXPECT_FALSE(w->currentPage()->isEnabled());
    }
    // Called by name, so the lock widget's usual input is not needed. The name is looked up at run
    // time: a renamed method would still compile, and the checks below would then fail.
    QMetaObject::invokeMethod(main->lockWidget(), "UnlockApp");
    for (YdWindBase *w : {static_cast<YdWindBase *>(main), second}) {
        EXPECT_EQ(w->titleStack()->currentWidget(), w->titleBar());
        EXPECT_TRUE(w->currentPage()->isEnabled());
    }
}

TEST_F(WindBaseTest, FirmwarePromptPassRunsOnlyOnTheMainWindowUnderTheLiveViewFlag)
{
    FlagScope flag5{5};
    auto *main = new FakeMainWindow;
    auto *live = new TestPage("Mainview");
    auto *other = new TestPage("Local_Log");
    main->addPage(other, QString(), QString(), "text 369");
    main->addPage(live, QString(), QString(), "text 131");
    main->show();
    // Adding the pages and showing the window may already have run the pass, so the test counts
    // from here and not from zero.
    const int before = main->firmwarePasses;
    // Pressing the live view's tab runs the pass; another page's tab does not.
    YdTab *liveTab = main->titleBar()->tab(main->titleBar()->currentIndex());
    QTest::mousePress(liveTab, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(liveTab, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(main->firmwarePasses, before + 1);
    // There is no home tab here, only two pages, so the other tab is whichever of 0 and 1 is not
    // current.
    const int otherIndex = main->titleBar()->currentIndex() == 0 ? 1 : 0;
    // The press alone is enough, since it already selects the tab; no release is sent.
    QTest::mousePress(main->titleBar()->tab(otherIndex), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(main->firmwarePasses, before + 1);
}

TEST_F(WindBaseTest, MaximiseHotKeyMaximisesOnce)
{
    auto *main = new FakeMainWindow;
    main->show();
    // Gives the window a known normal rectangle, which the hot key must leave alone.
    main->show1280800Response();
    const QRect normal = main->normalGeometry();
    // The signal is emitted directly, so neither a registered hot key nor keyboard focus is
    // needed.
    emit main->MAXWindowHotKeyReq();
    EXPECT_TRUE(main->isMaximized());
    EXPECT_TRUE(main->titleBar()->isMaximizedLook());
    EXPECT_EQ(main->geometry(), screenArea());
    // The hot key is not a toggle: a second press leaves the window maximised. It must not store
    // the maximised rectangle as the normal one either, or the restore button would have nothing
    // to go back to.
    emit main->MAXWindowHotKeyReq();
    EXPECT_TRUE(main->isMaximized());
    EXPECT_EQ(main->normalGeometry(), normal);
}

namespace {
// Counts the calls that reach it. The object name is given by the test because it decides whether
// the page is addressed: those named Mainview are, the one named Remote_PlayBack is not.
class PanelPage : public QWidget, public YdWindowPage {
public:
    explicit PanelPage(const QString &name) { setObjectName(name); }
    void hideFisheyePanel() override { ++fisheye; }
    void hideControlDialog() override { ++control; }
    int fisheye = 0, control = 0;
};
} // namespace

TEST_F(WindBaseTest, OnlyOneFisheyePanelOrControlDialogInTheProgram)
{
    auto *main = new FakeMainWindow;
    auto *second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    main->secondaryWindows().append(second);
    auto *a = new PanelPage("Mainview");
    auto *b = new PanelPage("Mainview");
    auto *other = new PanelPage("Remote_PlayBack");
    main->addPage(a, QString(), QString(), "text 131");
    // Added after the first live view, so it becomes the main window's current page. The live view
    // behind it must still be reached, which shows that the calls are not limited to current
    // pages.
    main->addPage(other, QString(), QString(), "text 213");
    second->addPage(b, QString(), QString(), "text 131");
    // Static calls, made without naming a window, have to find the pages of the main window and of
    // its secondary windows themselves.
    YdWindBase::hideFisheyePanels();
    YdWindBase::hideControlDialogs();
    // The repeated call makes the two counts differ, 1 and 2, so a mix-up of the two methods would
    // show; it also checks that a repeat is passed on and not swallowed.
    YdWindBase::hideControlDialogs();
    for (PanelPage *p : {a, b}) {
        EXPECT_EQ(p->fisheye, 1);
        EXPECT_EQ(p->control, 2);
    }
    // Both counters only ever grow, so a sum of zero means that neither method was called.
    EXPECT_EQ(other->fisheye + other->control, 0);
}
