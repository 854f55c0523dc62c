// The hover bar fits its owner's buttons to its width and puts the rest in
// its overflow menu.
#include "widget_video_controlbar.h"
#include "ydclientsvgpushbtn.h"

#include <QHideEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a hover bar over numbered buttons on an 800-pixel host and checks which of them land on
// the bar, which go to the overflow menu, and in what order. The layout tests set a fixed width,
// call relayout() and read back barButtons() and the menu's firstRow(). The "n" property set here
// ties a laid-out widget to its place in the owner's list. The other tests cover the menu's size
// and position, removal of buttons and the signal for a hide the owner did not ask for.
struct BarFixture {
    explicit BarFixture(int count)
    {
        host.resize(800, 200);
        for (int i = 0; i < count; ++i) {
            auto *b = new YdClientSvgPushBtn;
            b->setProperty("n", i);
            buttons << b;
        }
        bar = new Widget_Video_Controlbar(&host, buttons);
    }
    QWidget host;
    QList<QWidget *> buttons;
    Widget_Video_Controlbar *bar;
};

int numberOf(QWidget *w) { return w->property("n").toInt(); }

QList<int> numbers(const QList<QWidget *> &ws)
{
    QList<int> out;
    for (QWidget *w : ws)
        out << numberOf(w);
    return out;
}

} // namespace

TEST(HoverBar, FitsButtonsToWidthAndOverflowsTheRestInOrder)
{
    // Width 290 holds 284 / 28 = 10 places, so 11 buttons overflow: 9 stay, the menu button takes
    // the tenth place and 2 go to the menu. Hidden buttons are not counted, so with button 3
    // hidden the remaining 10 just fit. Width 20 has no place at all and sends all three to the
    // menu.
    struct Case {
        int width;
        int buttons;
        QList<int> hiddenByOwner;
        int onBar;
        int inMenu;
    };
    // Capacity is (width - 10 + 4) / 28; overflowing gives one place to the
    // menu button.
    const Case cases[] = {
        {290, 11, {}, 9, 2},
        {318, 10, {}, 10, 0},
        {318, 12, {}, 10, 2},
        {290, 11, {3}, 10, 0},
        {100, 11, {0, 5}, 2, 7},
        {20, 3, {}, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("width %1, %2 buttons").arg(c.width).arg(c.buttons).toStdString());
        BarFixture f(c.buttons);
        // The hidden set is applied only in this handler, so the expected counts need the signal
        // to arrive before the buttons are placed.
        QObject::connect(f.bar, &Widget_Video_Controlbar::updateBtnStatus, [&] {
            for (QWidget *w : f.buttons)
                w->setVisible(!c.hiddenByOwner.contains(numberOf(w)));
        });
        f.bar->setFixedWidth(c.width);
        f.bar->relayout();

        QList<int> expectedOrder;
        for (int i = 0; i < c.buttons; ++i)
            if (!c.hiddenByOwner.contains(i))
                expectedOrder << i;
        const QList<int> bar = numbers(f.bar->barButtons());
        const QList<int> menu = numbers(f.bar->menu()->firstRow());
        EXPECT_EQ(bar.size(), c.onBar);
        EXPECT_EQ(menu.size(), c.inMenu);
        // Comparing the joined lists catches a lost, doubled or reordered button in one check.
        EXPECT_EQ(bar + menu, expectedOrder) << "owner's order kept, hidden ones nowhere";
        // The host is never shown in this test, so isVisible() would be false for everything;
        // isHidden() still tells the button's own state.
        EXPECT_EQ(f.bar->menuButton()->isHidden(), c.inMenu == 0);
        for (QWidget *w : f.bar->barButtons())
            EXPECT_EQ(w->parentWidget(), f.bar);
        for (QWidget *w : f.bar->menu()->firstRow())
            EXPECT_EQ(w->parentWidget(), f.bar->menu());
    }
}

TEST(HoverBar, ButtonsComeBackFromTheMenuWhenTheBarWidens)
{
    BarFixture f(11);
    f.host.show();
    f.bar->show();
    // 150 pixels give 5 places, so 4 buttons stay and 7 move to the menu; 400 pixels give 14,
    // enough for all 11.
    f.bar->setFixedWidth(150);
    f.bar->relayout();
    ASSERT_FALSE(f.bar->menu()->firstRow().isEmpty());
    f.bar->setFixedWidth(400);
    f.bar->relayout();
    EXPECT_EQ(f.bar->barButtons().size(), 11);
    EXPECT_TRUE(f.bar->menu()->firstRow().isEmpty());
    EXPECT_EQ(f.bar->menu()->height(), 0);
    for (QWidget *w : f.buttons) {
        EXPECT_EQ(w->parentWidget(), f.bar);
        // Qt hides a widget when it gets a new parent, so each button has to be shown again after
        // moving back.
        EXPECT_FALSE(w->isHidden()) << "a button that went through the menu is still shown";
    }
}

TEST(HoverBar, MenuSizeFollowsItsRows)
{
    QWidget host;
    QList<QWidget *> three;
    for (int i = 0; i < 3; ++i) {
        auto *w = new QWidget(&host);
        w->setFixedWidth(24);
        three << w;
    }
    auto *wide = new QWidget(&host);
    wide->setFixedWidth(120);
    Widget_Video_Controlbar_Menu menu(&host, three, {});
    EXPECT_EQ(menu.size(), QSize(10 + 3 * 28, 30));
    menu.setButtons(three, {wide});
    // The row of three needs 10 + 3 * 28 = 94 pixels, the single 120-pixel widget 134.
    EXPECT_EQ(menu.width(), 10 + 124) << "the wider row decides";
    menu.setButtons({}, {});
    EXPECT_EQ(menu.height(), 0);
}

TEST(HoverBar, MenuButtonOpensTheMenuUnderItsRightEdge)
{
    BarFixture f(11);
    f.bar->setFixedWidth(290);
    f.bar->show();
    f.host.show();
    f.bar->relayout();
    ASSERT_FALSE(f.bar->menuButton()->isHidden());
    QTest::mouseClick(f.bar->menuButton(), Qt::LeftButton);
    EXPECT_TRUE(f.bar->isMenuShown());
    const QRect button(f.bar->mapToGlobal(f.bar->menuButton()->pos()), f.bar->menuButton()->size());
    EXPECT_EQ(f.bar->menuGeometry().right(), button.right());
    // QRect::bottom() is the last row inside the rectangle, so + 1 means the menu touches the
    // button without overlapping it.
    EXPECT_EQ(f.bar->menuGeometry().top(), button.bottom() + 1);
    f.bar->hide();
    EXPECT_FALSE(f.bar->isMenuShown()) << "hiding the bar closes its menu";
    f.bar->show();
    EXPECT_FALSE(f.bar->isMenuShown());
    f.bar->menu()->show();
    f.bar->menu()->close();
    EXPECT_FALSE(f.bar->isMenuShown()) << "a closed menu is only hidden";
    EXPECT_EQ(f.bar->menu()->parentWidget(), f.bar);
}

TEST(HoverBar, RemovedButtonsAreNoLongerLaidOut)
{
    BarFixture f(4);
    f.bar->setFixedWidth(400);
    f.bar->removeButtons({f.buttons[1], f.buttons[3]});
    f.bar->relayout();
    EXPECT_EQ(numbers(f.bar->barButtons()), (QList<int>{0, 2}));
}

TEST(HoverBar, AHideItDidNotAskForHidesItForReal)
{
    BarFixture f(3);
    f.host.show();
    f.bar->show();
    QSignalSpy hidden(f.bar, &Widget_Video_Controlbar::controlBarWasHiden);
    // As when the window is minimised: the bar still counts as visible.
    QHideEvent spontaneous;
    // sendEvent delivers the event without a call to hide(), so the bar has to hide itself while
    // handling it. That nested hide must not raise the signal a second time.
    QCoreApplication::sendEvent(f.bar, &spontaneous);
    EXPECT_TRUE(f.bar->isHidden());
    EXPECT_EQ(hidden.count(), 1);
    f.bar->show();
    f.bar->hide();
    EXPECT_EQ(hidden.count(), 1) << "a hide the owner asked for says nothing";
}
