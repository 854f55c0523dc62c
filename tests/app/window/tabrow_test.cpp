// The tab row of the title bar: pinning, selection after closing, the
// overflow menu, reordering by dragging, leaving the bar, and the tab's own
// look and name editor.
#include "titlebar.h"
#include "window_fixture.h"
#include "yd_push_button.h"
#include "ydpopupdialog.h"
#include "ydtab.h"

#include <QAction>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace wintest;

namespace {

class TabRowTest : public WindowTest {
protected:
    // A shown main window with a pinned home tab and `n` more pages.
    FakeMainWindow *windowWithPages(int n, int width = 800)
    {
        auto *main = new FakeMainWindow;
        main->setMinimumSize(0, 0);
        main->setGeometry(0, 0, width, 600);
        main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
        for (int i = 0; i < n; ++i)
            main->addPage(new TestPage(QString("page%1").arg(i)), QString(), QString(), QString("title %1").arg(i));
        main->show();
        QApplication::processEvents();
        return main;
    }

    static QStringList rowNames(TitleBar *bar)
    {
        QStringList out;
        for (int i = 0; i < bar->count(); ++i)
            out << static_cast<QWidget *>(bar->tabData(i).value<void *>())->objectName();
        return out;
    }

    static void press(YdTab *tab, QPoint at = QPoint(10, 10))
    {
        QMouseEvent e(QEvent::MouseButtonPress, at, tab->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(tab, &e);
    }
    static void moveTo(YdTab *tab, QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove, at, tab->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tab, &e);
    }
    static void release(YdTab *tab, QPoint at)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, at, tab->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(tab, &e);
    }
};

} // namespace

TEST_F(TabRowTest, NewPagesGoBehindThePinnedHomeTabAndClosingSelectsTheOneBefore)
{
    FakeMainWindow *main = windowWithPages(3);
    TitleBar *bar = main->titleBar();
    EXPECT_EQ(rowNames(bar), (QStringList{"home", "page2", "page1", "page0"}));
    EXPECT_FALSE(bar->tab(0)->isClosable());
    EXPECT_FALSE(bar->tab(0)->isMovable());
    EXPECT_TRUE(bar->tab(1)->isClosable());
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(main->currentPage()->objectName(), "page2");

    // Closing the current tab with its close button makes the one before current.
    bar->setCurrentIndex(2);
    QTest::mouseClick(bar->tab(2)->closeButton(), Qt::LeftButton);
    EXPECT_EQ(rowNames(bar), (QStringList{"home", "page2", "page0"}));
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(main->currentPage()->objectName(), "page2");
    // Closing another tab keeps the current one.
    bar->removeTabRespose(bar->tab(2));
    EXPECT_EQ(rowNames(bar), (QStringList{"home", "page2"}));
    EXPECT_EQ(main->currentPage()->objectName(), "page2");
    // The pinned home tab never closes.
    bar->tab(0)->closeBtnClicked();
    EXPECT_EQ(bar->count(), 2);
    // Out-of-range indexes change nothing.
    bar->insertTab(9, QString(), QString(), "x", QVariant());
    bar->removeTabAt(-1, false);
    bar->setCurrentIndex(5);
    EXPECT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_FALSE(bar->moveTab(0, 1)) << "the pinned tab does not move";
    EXPECT_FALSE(bar->moveTab(1, 1));
}

TEST_F(TabRowTest, TabsThatDoNotFitGoToTheOverflowMenu)
{
    FakeMainWindow *main = windowWithPages(12);
    TitleBar *bar = main->titleBar();
    const int room = bar->rowRight() - bar->rowLeft();
    ASSERT_LT(room, 12 * (bar->tabWidth() + bar->tabSpacing())) << "the test needs more tabs than room";
    EXPECT_TRUE(bar->overflowButton()->isVisible());
    EXPECT_EQ(bar->visibleCount(), (room - bar->overflowButton()->width() - 3) / (bar->tabWidth() + bar->tabSpacing()));
    const QList<QAction *> entries = bar->overflowMenu()->actions();
    ASSERT_EQ(entries.size(), bar->count() - bar->visibleCount());
    for (int i = bar->visibleCount(); i < bar->count(); ++i) {
        EXPECT_FALSE(bar->tab(i)->isVisible());
        EXPECT_EQ(entries[i - bar->visibleCount()]->text(), bar->tabTitle(i));
    }
    // Choosing the last entry makes that page current, right behind the home tab.
    QAction *last = entries.last();
    const QString title = last->text();
    last->trigger();
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(bar->tabTitle(1), title);
    EXPECT_TRUE(bar->tab(1)->isVisible());
    EXPECT_EQ(main->currentPage(), bar->tabData(1).value<void *>());

    // With room for all, the button hides.
    main->setGeometry(0, 0, 3000, 600);
    QApplication::processEvents();
    EXPECT_FALSE(bar->overflowButton()->isVisible());
    EXPECT_EQ(bar->visibleCount(), bar->count());
}

TEST_F(TabRowTest, DraggingATabAcrossItsNeighboursMiddleSwapsThem)
{
    FakeMainWindow *main = windowWithPages(3);
    TitleBar *bar = main->titleBar();
    ASSERT_EQ(rowNames(bar), (QStringList{"home", "page2", "page1", "page0"}));
    YdTab *dragged = bar->tab(3);
    const QRect neighbour = bar->tab(2)->homeRect();
    press(dragged);
    EXPECT_EQ(bar->currentIndex(), 3);
    // Drag left in small steps: the swap comes exactly when the dragged tab's
    // left edge passes the neighbour's middle, not before.
    int swappedAt = -1;
    for (int step = 0; step < 40 && swappedAt < 0; ++step) {
        const int before = dragged->x();
        moveTo(dragged, QPoint(10 - 4, 10));
        if (rowNames(bar) != QStringList{"home", "page2", "page1", "page0"}) {
            swappedAt = dragged->x();
            EXPECT_GE(before, neighbour.center().x());
        }
    }
    ASSERT_GE(swappedAt, 0);
    EXPECT_LT(swappedAt, neighbour.center().x());
    EXPECT_EQ(rowNames(bar), (QStringList{"home", "page2", "page0", "page1"}));
    EXPECT_EQ(bar->currentIndex(), 2);
    EXPECT_EQ(bar->tab(2), dragged);
    // Moving right a little, without crossing the moved neighbour's middle, does not swap back.
    moveTo(dragged, QPoint(10 + 2, 10));
    EXPECT_EQ(rowNames(bar), (QStringList{"home", "page2", "page0", "page1"}));
    // Releasing slides it to its new home in 200 ms.
    release(dragged, QPoint(2, 10));
    EXPECT_EQ(dragged->homeAnimation()->duration(), 200);
    EXPECT_EQ(dragged->homeAnimation()->endValue().toRect(), dragged->homeRect());
    EXPECT_EQ(dragged->homeRect().x(), neighbour.x());
}

TEST_F(TabRowTest, PullingATabOutOfTheBarAsksForTheDragOut)
{
    FakeMainWindow *main = windowWithPages(2);
    TitleBar *bar = main->titleBar();
    QSignalSpy left(bar, &TitleBar::tabLeave);
    YdTab *tab = bar->tab(2);
    press(tab);
    moveTo(tab, QPoint(12, 30)); // still inside the bar
    EXPECT_EQ(left.count(), 0);
    moveTo(tab, QPoint(12, bar->height() + 5)); // below it, over the pages
    ASSERT_EQ(left.count(), 1);
    EXPECT_EQ(left.first().first().toInt(), 2);
    EXPECT_FALSE(tab->isPressed()) << "the tab got its release";

    // The pinned home tab reacts to a press but never moves, so never leaves.
    YdTab *home = bar->tab(0);
    const QPoint before = home->pos();
    press(home);
    EXPECT_EQ(bar->currentIndex(), 0);
    moveTo(home, QPoint(12, bar->height() + 50));
    EXPECT_EQ(home->pos(), before);
    EXPECT_EQ(left.count(), 1);
}

TEST_F(TabRowTest, InDeviceLoginModeEveryTabIsPinned)
{
    DeviceLoginMode = 1;
    FakeMainWindow *main = windowWithPages(2);
    TitleBar *bar = main->titleBar();
    for (int i = 0; i < bar->count(); ++i) {
        EXPECT_FALSE(bar->tab(i)->isClosable()) << i;
        EXPECT_FALSE(bar->tab(i)->isMovable()) << i;
    }
    QSignalSpy left(bar, &TitleBar::tabLeave);
    press(bar->tab(1));
    moveTo(bar->tab(1), QPoint(10, bar->height() + 50));
    EXPECT_EQ(left.count(), 0);
}

TEST_F(TabRowTest, TabLookToolTipAndCloseButtonFollowThePointer)
{
    FakeMainWindow *main = windowWithPages(1);
    TitleBar *bar = main->titleBar();
    YdTab *tab = bar->tab(1);
    bar->setCurrentIndex(0);
    EXPECT_EQ(tab->state(), 0);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tab, &enter);
    EXPECT_EQ(tab->state(), 1);
    EXPECT_TRUE(tab->closeButton()->isVisible());
    EXPECT_EQ(tab->lastToolTip(), "title 0");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tab, &leave);
    EXPECT_EQ(tab->state(), 0);
    EXPECT_FALSE(tab->closeButton()->isVisible());
    // The pinned tab shows no close button; a tab without title no tooltip.
    bar->insertTab(2, QString(), QString(), QString(), pageData(new TestPage("untitled", main)));
    QApplication::sendEvent(bar->tab(2), &enter);
    EXPECT_EQ(bar->tab(2)->lastToolTip(), QString());
    QApplication::sendEvent(bar->tab(0), &enter);
    EXPECT_FALSE(bar->tab(0)->closeButton()->isVisible());
}

TEST_F(TabRowTest, NamedLiveViewTabsKeepTwentyCharacters)
{
    FlagScope wide{80};
    auto *main = new FakeMainWindow;
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    auto *live = new TestPage("Mainview");
    main->addPage(live, QString(), QString(), "text 131");
    YdTab *tab = main->titleBar()->tab(1);
    ASSERT_NE(tab->nameEditor(), nullptr);
    EXPECT_EQ(tab->width(), main->titleBar()->tabWidth() + 60);
    EXPECT_TRUE(tab->nameEditor()->isReadOnly());
    QTest::mouseDClick(tab->nameEditor(), Qt::LeftButton);
    EXPECT_FALSE(tab->nameEditor()->isReadOnly());
    tab->nameEditor()->clear();
    QTest::keyClicks(tab->nameEditor(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(tab->customName(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(main->titleBar()->customNameOfPage(live), "ABCDEFGHIJKLMNOPQRST");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(tab->nameEditor(), &out);
    EXPECT_TRUE(tab->nameEditor()->isReadOnly());
    // The add button asks the main window for another live view.
    EXPECT_TRUE(tab->addButton()->isVisibleTo(tab));
    QTest::mouseClick(tab->addButton(), Qt::LeftButton);
    EXPECT_EQ(main->opened, (QList<QPair<int, bool>>{{0, false}}));
}

// Selecting a tab before the window was first laid out used to count no room
// at all and move the selected tab to the front, reordering restored views.
TEST_F(TabRowTest, SelectingBeforeTheFirstLayoutKeepsTheOrder)
{
    auto *main = new FakeMainWindow;
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    for (int i = 0; i < 3; ++i)
        main->addPage(new TestPage(QString("page%1").arg(i)), QString(), QString(), "t");
    main->titleBar()->setCurrentIndex(3);
    EXPECT_EQ(rowNames(main->titleBar()), (QStringList{"home", "page2", "page1", "page0"}));
    EXPECT_EQ(main->currentPage()->objectName(), "page0");
}
