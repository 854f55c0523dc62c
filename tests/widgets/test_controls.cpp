// Small controls of the video pages and panels: the click-to-position slider,
// the volume and aspect-ratio pop-ups, the on/off switch, the tool box, the
// dock frame, the flow layout and the channel check list.
#include "test_env.h"

#include "selchannelwidget.h"
#include "ydalarmconfigbtn.h"
#include "ydbasetoolbox.h"
#include "ydclientsvgpushbtn.h"
#include "ydflowlayout.h"
#include "ydslider.h"
#include "ydvolumewidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProxyStyle>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// ---- slider ---------------------------------------------------------------

struct SliderClick {
    // Release position in the slider's own coordinates. It may lie outside 0 to 199, as in a drag
    // that leaves the widget.
    int x;
    // Percent of the width of 200, rounded to the nearest whole and limited to 0 to 100: 101 gives
    // 50.5 and so 51, 199 gives 99.5 and so 100, 260 would give 130 and is cut to 100.
    int expected;
};

class SliderRelease : public ::testing::TestWithParam<SliderClick> {};

TEST_P(SliderRelease, ReportsTheReleasePlaceAsPercentOfTheWidth)
{
    TestWidgetsEnv env;
    ydSlider s;
    s.setOrientation(Qt::Horizontal);
    s.resize(200, 20);
    QSignalSpy spy(&s, &ydSlider::sliderClickSig);
    // A release without a press is enough, as the report depends on the release point alone.
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(GetParam().x, 10));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Places, SliderRelease,
                         ::testing::Values(SliderClick{101, 51}, SliderClick{0, 0}, SliderClick{100, 50},
                                           SliderClick{199, 100},
                                           // A drag that ends beyond an end reports that end.
                                           SliderClick{260, 100}, SliderClick{-30, 0}));

// The slider's press state, which only its own release handling ends.
class ProbedSlider : public ydSlider {
public:
    using QAbstractSlider::repeatAction;
    // Asks the style for the handle's place, since its size and offset differ between styles. It
    // sits in a subclass because initStyleOption is protected, as is repeatAction, which the using
    // declaration opens up.
    QRect handleRect() const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    }
};

// A click (press and release) on the handle or on the groove leaves the
// slider as it was before the press: not held down, so that the page's next
// setValue is no sliderMoved (which stops its position timer), and not
// paging, so that the handle stays where the page puts it.
TEST(Slider, ClickEndsThePressAsTheSliderItselfWould)
{
    TestWidgetsEnv env;
    const struct {
        const char *what;
        bool onHandle;
    } cases[] = {{"handle", true}, {"groove", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProbedSlider s;
        s.setOrientation(Qt::Horizontal);
        s.setRange(0, 100);
        // Value 20 puts the handle in the left part of the 200 pixel slider, so x = 180 in the
        // groove case is well clear of it.
        s.setValue(20);
        s.resize(200, 20);
        s.show();
        const QRect handle = s.handleRect();
        ASSERT_TRUE(handle.isValid());
        const QPoint at = c.onHandle ? handle.center() : QPoint(180, handle.center().y());
        QSignalSpy clicks(&s, &ydSlider::sliderClickSig);
        QSignalSpy moved(&s, &QSlider::sliderMoved);
        QSignalSpy released(&s, &QSlider::sliderReleased);
        QTest::mousePress(&s, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&s, Qt::LeftButton, {}, at);
        ASSERT_EQ(clicks.count(), 1);
        // The expected percentage comes from the slider's own helper, because the handle's centre
        // depends on the style. The fixed numbers of that helper are covered by the SliderRelease
        // cases.
        EXPECT_EQ(clicks.at(0).at(0).toInt(), ydSlider::clickPercent(at.x(), s.width()));
        EXPECT_EQ(released.count(), 0) << "the click signal is the one report of a release";
        EXPECT_FALSE(s.isSliderDown());
        // A press on the groove makes QAbstractSlider start a repeating page step. If the release
        // did not reset it, the handle would go on moving towards the click point.
        EXPECT_EQ(s.repeatAction(), QAbstractSlider::SliderNoAction);
        // The press may itself have moved the slider, so the check compares with this count and
        // not with zero.
        const int before = moved.count();
        // QAbstractSlider emits sliderMoved from setValue while it believes the handle is held
        // down, so this call shows whether the press state was really cleared.
        s.setValue(60); // the page follows the playback
        EXPECT_EQ(moved.count(), before) << "a value the page sets is no move of the user";
        EXPECT_EQ(s.value(), 60);
    }
}

TEST(Slider, DisabledWheelPassesTheEventOnAndKeepsTheValue)
{
    TestWidgetsEnv env;
    ydSlider s;
    s.setRange(0, 100);
    s.setValue(50);
    s.resize(200, 20);
    auto wheel = [&] {
        // An angle delta of 120 is one notch of an ordinary wheel, turned away from the user.
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&s, &e);
        return e.isAccepted();
    };
    s.setWheelDisabled(true);
    // An event left unaccepted is passed on to the parent, so a page can scroll while the pointer
    // is over the slider.
    EXPECT_FALSE(wheel());
    EXPECT_EQ(s.value(), 50);
    s.setWheelDisabled(false);
    wheel();
    // The size of a wheel step depends on application settings, so the test asks for a change and
    // not for a particular value.
    EXPECT_NE(s.value(), 50);
}

// ---- volume pop-up --------------------------------------------------------

TEST(VolumePopup, StateFromThePageEmitsNothingButTheUserDragDoes)
{
    TestWidgetsEnv env;
    YdVolumeWidget w;
    QSignalSpy volume(&w, &YdVolumeWidget::setVolumeReq);
    w.setVolumeState(true, 60, 0, 100);
    // A value set by the page must not come back as a request, or each update would be answered by
    // another setVolumeReq.
    EXPECT_EQ(volume.count(), 0);
    EXPECT_EQ(w.valueLabel()->text(), QStringLiteral("60"));
    EXPECT_EQ(w.slider()->value(), 60);
    EXPECT_EQ(w.shownIcon(), QStringLiteral("preview/soundOn"));
    // A drag by one step, as the keyboard and the mouse both move the slider.
    w.slider()->setFocus();
    // The key raises the slider by one single step, from 60 to 61, and takes the path of a user
    // change: signal, stored value and label all follow.
    QTest::keyClick(w.slider(), Qt::Key_Up);
    ASSERT_EQ(volume.count(), 1);
    EXPECT_EQ(volume.at(0).at(0).toInt(), 61);
    EXPECT_EQ(w.value(), 61);
    EXPECT_EQ(w.valueLabel()->text(), QStringLiteral("61"));
}

TEST(VolumePopup, TypeChangeSwitchesPicturesAndTurnsOff)
{
    TestWidgetsEnv env;
    YdVolumeWidget w;
    w.setSoundOn(true);
    // Changing the type also switches the state off, although the sound was on one line before. A
    // caller that wants it on has to set it again after choosing the type.
    w.setWidgetType(YdVolumeWidget::Light);
    EXPECT_FALSE(w.isOn());
    EXPECT_EQ(w.shownIcon(), QStringLiteral("preview/Light_off"));
    // Created after setSoundOn and setWidgetType, so both entries in the spy come from the two
    // clicks.
    QSignalSpy sound(&w, &YdVolumeWidget::SoundControlReq);
    QTest::mouseClick(w.soundButton(), Qt::LeftButton);
    ASSERT_EQ(sound.count(), 1);
    EXPECT_TRUE(sound.at(0).at(0).toBool());
    EXPECT_EQ(w.shownIcon(), QStringLiteral("preview/Light_on"));
    QTest::mouseClick(w.soundButton(), Qt::LeftButton);
    EXPECT_FALSE(sound.at(1).at(0).toBool());
    EXPECT_EQ(w.shownIcon(), QStringLiteral("preview/Light_off"));

    // An unknown type keeps the current pictures and state.
    w.setSoundOn(true);
    // 7 matches none of the types, so the call is ignored as a whole: neither the pictures nor the
    // on state is reset, unlike a change to a known type.
    w.setWidgetType(7);
    EXPECT_TRUE(w.isOn());
    EXPECT_EQ(w.shownIcon(), QStringLiteral("preview/Light_on"));
    w.setWidgetType(YdVolumeWidget::Buzzer);
    EXPECT_EQ(w.shownIcon(), QStringLiteral("preview/Buzzer_off"));
}

TEST(VolumePopup, PicturesOfEveryTypeAreInTheSkin)
{
    TestWidgetsEnv env;
    // A picture that cannot be loaded gives a null QPixmap and no error, so a misspelt or absent
    // name would go unnoticed without this list. The name is added to the failure text to tell
    // which one it was.
    for (const char *name : {"preview/soundOn", "preview/soundOff", "preview/Light_on", "preview/Light_off",
                             "preview/Buzzer_on", "preview/Buzzer_off", "view/Stretch", "view/Original",
                             "view/Scale43", "view/Scale169", "Alarm/AlarmOpen", "Alarm/AlarmClose"})
        EXPECT_FALSE(QPixmap(wImage(QLatin1String(name))).isNull()) << name;
}

TEST(VolumePopup, CloseHidesAndTellsThePage)
{
    TestWidgetsEnv env;
    // Created on the heap so that the test can tell whether closing deletes the widget. The guard
    // pointer would become null in that case.
    auto *w = new YdVolumeWidget;
    QPointer<YdVolumeWidget> guard(w);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    w->show();
    QSignalSpy closed(w, &YdVolumeWidget::volumepageclose);
    // close() returns false because the widget ignores the close event. It still hides itself and
    // emits volumepageclose, so the page can show the same object again.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(w->isVisible());
    QCoreApplication::processEvents();
    // Checked after pending events have run and before the delete below, which would otherwise act
    // on a null pointer and hide the failure.
    ASSERT_TRUE(guard);
    delete w;
}

TEST(AspectSwitch, EachButtonEmitsItsIndexAlsoWithTheAspectButtonsHidden)
{
    TestWidgetsEnv env;
    for (bool hidden : {false, true}) {
        YdSwitchScale s;
        if (hidden)
            s.hideAspectButtons();
        s.show();
        QSignalSpy spy(&s, &YdSwitchScale::switchScale);
        // Hiding the aspect buttons takes away indexes 2 and 3 and leaves 0 and 1. The remaining
        // buttons keep their numbers, so receivers need not know which form is shown.
        const int shown = hidden ? 2 : 4;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.button(i)->objectName(), QStringLiteral("toolbutton"));
            // isVisible is meaningful because s.show() ran before. It is false for each child of a
            // window that is not shown.
            EXPECT_EQ(s.button(i)->isVisible(), i < shown);
            if (i < shown)
                QTest::mouseClick(s.button(i), Qt::LeftButton);
        }
        ASSERT_EQ(spy.count(), shown);
        for (int i = 0; i < shown; ++i)
            EXPECT_EQ(spy.at(i).at(0).toInt(), i);
        EXPECT_EQ(s.button(2)->toolTip(), QStringLiteral("text#2719"));
        EXPECT_TRUE(s.isVisible()); // the pop-up does not close itself
    }
}

// ---- on/off switch --------------------------------------------------------

TEST(AlarmSwitch, PressSlidesTheKnobAndAnnouncesWhenTheSlideEnds)
{
    TestWidgetsEnv env;
    YdAlarmConfigBtn b;
    // The knob is 16 pixels wide with a gap of 2 on each side: off puts it at x = 2, on at 47 - 16
    // - 2 = 29.
    EXPECT_EQ(b.size(), QSize(47, 20));
    QSignalSpy spy(&b, &YdAlarmConfigBtn::statusChange);
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_TRUE(b.getStatus());
    // getStatus changes with the press, but statusChange waits for the end of the slide. Code that
    // reads the status early sees the new value before it is announced.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(b.animation()->endValue().toRect(), QRect(29, 2, 16, 16));
    // Setting the animation's time by hand moves the knob without waiting, so the test does not
    // depend on timers. 50 is halfway through the slide.
    b.animation()->setCurrentTime(50);
    EXPECT_GT(b.knob()->x(), 2);
    EXPECT_LT(b.knob()->x(), 29);
    // Reaching the end time finishes the animation, and that is what emits statusChange.
    b.animation()->setCurrentTime(100);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_EQ(b.knob()->geometry(), QRect(29, 2, 16, 16));
    EXPECT_EQ(b.styleSheet(), YdAlarmConfigBtn::trackStyle(true, true));
    // The literal repeats the result of trackStyle, so a change of colour inside that helper is
    // noticed too.
    EXPECT_EQ(b.styleSheet(), QStringLiteral("border-radius: 10px;border: 0px;background-color: rgba(51,97,211,255)"));
}

TEST(AlarmSwitch, TwoQuickPressesEndInTheStartingStateAnnouncedOnce)
{
    TestWidgetsEnv env;
    YdAlarmConfigBtn b;
    QSignalSpy spy(&b, &YdAlarmConfigBtn::statusChange);
    QTest::mousePress(&b, Qt::LeftButton);
    b.animation()->setCurrentTime(60);
    // Kept before the second press, because the reversed slide has to begin from exactly this
    // place.
    const QRect midway = b.knob()->geometry();
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_FALSE(b.getStatus());
    EXPECT_EQ(spy.count(), 0);
    // Starting from the knob's present position avoids a jump to 29 before it slides back to 2.
    EXPECT_EQ(b.animation()->startValue().toRect(), midway);
    EXPECT_EQ(b.animation()->endValue().toRect(), QRect(2, 2, 16, 16));
    b.animation()->setCurrentTime(100);
    // The first slide was interrupted before its end and so announces nothing. Only the second one
    // finishes, and it reports false.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_EQ(b.knob()->geometry(), QRect(2, 2, 16, 16));
}

TEST(AlarmSwitch, SetStatusAnnouncesEvenWithoutChangeAndOtherButtonsDoNothing)
{
    TestWidgetsEnv env;
    YdAlarmConfigBtn b;
    QSignalSpy spy(&b, &YdAlarmConfigBtn::statusChange);
    b.setStatus(true);
    b.setStatus(true);
    // Two calls with the same value give two signals. A receiver that calls setStatus from its own
    // handler for statusChange would therefore be called again.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(1).at(0).toBool());
    QTest::mousePress(&b, Qt::RightButton);
    EXPECT_TRUE(b.getStatus());
    EXPECT_NE(b.animation()->state(), QAbstractAnimation::Running);
}

TEST(AlarmSwitch, DisabledLookFollowsTheStatusAndTakesNoPress)
{
    TestWidgetsEnv env;
    YdAlarmConfigBtn b;
    b.setStatus(true);
    b.setBtnEnabled(false);
    EXPECT_FALSE(b.isEnabled());
    EXPECT_EQ(b.knob()->styleSheet(),
              QStringLiteral("border-radius: 8px;border: 0px;background-color: rgba(217,217,217,255);"));
    // A disabled switch that is on has a darker blue track than the 51,97,211 of an enabled one,
    // and its knob turns grey. The knob still sits at the on position.
    EXPECT_EQ(b.styleSheet(), QStringLiteral("border-radius: 10px;border: 0px;background-color: rgba(34,68,157,255)"));
    EXPECT_EQ(b.knob()->geometry(), QRect(29, 2, 16, 16));
    // Shown first, so that being disabled is what stops the click. QWidget drops mouse events
    // while it is disabled.
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.getStatus());
    b.setStatus(false); // the status keeps its dimmed look
    EXPECT_EQ(b.styleSheet(), QStringLiteral("border-radius: 10px;border: 0px;background-color: rgba(136,136,136,255)"));
    b.setBtnEnabled(true);
    // Enabling brings back the normal colour for the status set in the meantime: off, which is 184
    // grey and not the dimmed 136.
    EXPECT_EQ(b.styleSheet(), QStringLiteral("border-radius: 10px;border: 0px;background-color: rgba(184,184,184,255)"));
}

// ---- tool box and dock ----------------------------------------------------

class ToolBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            pages[i] = new QWidget;
            box.addItem(QStringLiteral("page %1").arg(i), pages[i]);
        }
        // A null page is skipped without adding a header, which is why the tests expect a count of
        // three after four calls.
        box.addItem(QStringLiteral("none"), nullptr);
        box.resize(270, 600);
        box.show();
    }
    // The point (20, 20) lies inside the header, and press and release happen at the same place,
    // which makes it a full click.
    void clickHeader(int index, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(box.header(index), button, {}, QPoint(20, 20));
    }
    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the tool box and outlives it.
    TestWidgetsEnv env;
    YdBaseToolBox box;
    QWidget *pages[3] = {};
};

TEST_F(ToolBoxTest, FirstPageOpensAtStartAndAClickOpensAnother)
{
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.width(), 270);
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_FALSE(pages[1]->isVisible());
    // Page visibility and the header's open mark are checked together, since both have to change
    // at the same moment when another page opens.
    EXPECT_TRUE(box.header(0)->isOpen());
    EXPECT_FALSE(box.header(2)->isOpen());
    // The tool box names its pages itself, replacing whatever object name they had.
    EXPECT_EQ(pages[1]->objectName(), QStringLiteral("toolboxWidget"));
    clickHeader(2);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(box.header(2)->isOpen());
    EXPECT_FALSE(box.header(0)->isOpen());
}

TEST_F(ToolBoxTest, TheOpenPageStaysOpenAndARightClickDoesNothing)
{
    // The header of the open page does not work as a toggle: there is always one page open, so
    // clicking it again changes nothing.
    clickHeader(0);
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_TRUE(box.header(0)->isOpen());
    EXPECT_EQ(box.currentIndex(), 0);
    clickHeader(1, Qt::RightButton);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_FALSE(pages[1]->isVisible());
    EXPECT_TRUE(pages[0]->isVisible());
}

TEST_F(ToolBoxTest, AReleaseAwayFromTheHeaderOpensNothing)
{
    // Pressed on the header but let go below it: no click.
    QTest::mousePress(box.header(2), Qt::LeftButton, {}, QPoint(20, 20));
    // The release is sent to the same header, as Qt does while a button is held, but y = 120 is
    // below it. The header has to compare the position itself before it counts this as a click.
    QTest::mouseRelease(box.header(2), Qt::LeftButton, {}, QPoint(20, 120));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_FALSE(pages[2]->isVisible());
    EXPECT_TRUE(pages[0]->isVisible());
}

TEST(ToolBoxLook, GreyBuildDrawsTheGreyBorder)
{
    TestWidgetsEnv env;
    // Set before the tool box exists, because the border colour is written into the style sheet of
    // the page as text and is read from there below.
    env.flags.greyTheme = true;
    YdBaseToolBox box;
    auto *page = new QWidget;
    box.addItem(QStringLiteral("a"), page);
    EXPECT_TRUE(page->styleSheet().contains(QLatin1String("#414345")));
}

TEST(DockFrame, SecondTopWidgetReplacesTheFirstWithoutDeletingIt)
{
    TestWidgetsEnv env;
    YdDockWidget dock;
    auto *first = new QWidget;
    auto *second = new QWidget;
    auto *bottom = new QWidget;
    QPointer<QWidget> firstGuard(first);
    // The bottom widget is set first on purpose: its place below the top one must not depend on
    // the order of the calls.
    dock.setBottomWidget(bottom);
    dock.setTopWidget(first);
    dock.setTopWidget(second);
    auto *layout = qobject_cast<QVBoxLayout *>(dock.layout());
    ASSERT_TRUE(layout);
    // Index -1 means the replaced widget has left the layout, so the second one takes index 0 and
    // does not push the bottom one down.
    EXPECT_EQ(layout->indexOf(first), -1);
    EXPECT_EQ(layout->indexOf(second), 0);
    EXPECT_EQ(layout->indexOf(bottom), 1);
    ASSERT_TRUE(firstGuard);
    // The dock gives up the old top widget without deleting it, so whoever passed it in has to
    // dispose of it.
    delete first;

    dock.resize(300, 400); // a resize lays them out again, top first
    dock.show();
    EXPECT_EQ(layout->indexOf(second), 0);
    EXPECT_EQ(layout->indexOf(bottom), 1);

    // Here hide is a signal with a bool argument that shadows QWidget::hide, so the pointer to
    // member names the signal.
    QSignalSpy hide(&dock, &YdDockWidget::hide);
    // Enter and leave events are made by hand, since the test moves no real pointer. Entering
    // reports false and leaving reports true.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(&dock, &enter);
    QCoreApplication::sendEvent(&dock, &leave);
    ASSERT_EQ(hide.count(), 2);
    EXPECT_FALSE(hide.at(0).at(0).toBool());
    EXPECT_TRUE(hide.at(1).at(0).toBool());
}

// ---- flow layout ----------------------------------------------------------

class FixedTile : public QWidget {
public:
    explicit FixedTile(QSize s) : m_size(s) {}
    // The preferred and the minimum size are the same fixed value, so each expected rectangle
    // follows from the layout's arithmetic alone and not from a style or font.
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size;
};

TEST(FlowLayout, EmptyLayoutIsItsMarginsAlone)
{
    YdFlowlayout flow(nullptr, 10, 10, 10);
    // Margins of 10 on both sides make 20 in each direction; the spacing does not count without
    // items.
    EXPECT_EQ(flow.minimumSize(), QSize(20, 20));
    EXPECT_EQ(flow.heightForWidth(300), 20);
    // Indexes below zero and past the end return null. Qt walks a layout by calling itemAt or
    // takeAt until it gets null, so this is what ends such loops.
    EXPECT_EQ(flow.takeAt(-1), nullptr);
    EXPECT_EQ(flow.takeAt(0), nullptr);
    EXPECT_EQ(flow.itemAt(0), nullptr);
}

TEST(FlowLayout, ItemsWrapAtTheRightEdgeAndAWideItemStaysAloneOnItsLine)
{
    QWidget host;
    // The numbers are margin 10, horizontal spacing 5 and vertical spacing 7. They differ, so
    // mixing them up would shift the expected rectangles.
    auto *flow = new YdFlowlayout(&host, 10, 5, 7);
    const QList<QSize> sizes = {{100, 30}, {100, 40}, {100, 30}, {500, 20}, {50, 10}};
    QList<QWidget *> tiles;
    for (const QSize &s : sizes) {
        tiles.append(new FixedTile(s));
        flow->addWidget(tiles.last());
    }
    // Contents width 230: two tiles of 100 with 5 between fit, the third wraps.
    flow->setGeometry(QRect(0, 0, 250, 400));
    EXPECT_EQ(tiles[0]->geometry(), QRect(10, 10, 100, 30));
    EXPECT_EQ(tiles[1]->geometry(), QRect(115, 10, 100, 40));
    // Each line starts below the tallest tile of the line before: 10 + 40 + 7 = 57, then 57 + 30 +
    // 7 = 94, then 94 + 20 + 7 = 121.
    EXPECT_EQ(tiles[2]->geometry(), QRect(10, 57, 100, 30));
    EXPECT_EQ(tiles[3]->geometry(), QRect(10, 94, 500, 20)); // wider than the line, alone at the left
    EXPECT_EQ(tiles[4]->geometry(), QRect(10, 121, 50, 10));
    // The last line starts at 121 and is 10 high; with the bottom margin that makes 141.
    EXPECT_EQ(flow->heightForWidth(250), 141);
    // The minimum is the widest tile plus margins, 500 + 20, by the tallest plus margins, 40 + 20.
    // It does not ask for room for several tiles at once.
    EXPECT_EQ(flow->minimumSize(), QSize(520, 60));

    EXPECT_EQ(flow->count(), 5);
    EXPECT_EQ(flow->takeAt(5), nullptr);
    EXPECT_EQ(flow->count(), 5);
    // takeAt hands the layout item to the caller, who must delete it. The tile widget itself is
    // not deleted with the item.
    delete flow->takeAt(0);
    EXPECT_EQ(flow->count(), 4);
}

class NoSpacingMetricStyle : public QProxyStyle {
public:
    // -1 for these two metrics is how a style says it has no uniform spacing and that
    // layoutSpacing has to be asked instead.
    int pixelMetric(PixelMetric m, const QStyleOption *o, const QWidget *w) const override
    {
        if (m == PM_LayoutHorizontalSpacing || m == PM_LayoutVerticalSpacing)
            return -1;
        return QProxyStyle::pixelMetric(m, o, w);
    }
    int layoutSpacing(QSizePolicy::ControlType, QSizePolicy::ControlType, Qt::Orientation o, const QStyleOption *,
                      const QWidget *) const override
    {
        // Different values for the two directions show up any mix of horizontal and vertical.
        return o == Qt::Horizontal ? 13 : 17;
    }
};

TEST(FlowLayout, SpacingFallsBackToThePushButtonSpacingOfTheStyle)
{
    // Declared before the host, because setStyle does not take ownership: the style has to outlive
    // the widgets that use it.
    NoSpacingMetricStyle style;
    QWidget host;
    host.setStyle(&style);
    auto *flow = new YdFlowlayout(&host, 0, -1, -1);
    // The getter hands on the style's -1 unchanged. The fallback to the push button spacing takes
    // place while the tiles are being placed.
    EXPECT_EQ(flow->horizontalSpacing(), -1);
    auto *a = new FixedTile({40, 10});
    auto *b = new FixedTile({40, 10});
    auto *c = new FixedTile({40, 10});
    for (QWidget *w : {a, b, c}) {
        // A style set on the host does not pass to its children, so each tile gets it separately.
        w->setStyle(&style);
        flow->addWidget(w);
    }
    flow->setGeometry(QRect(0, 0, 100, 100));
    // The second tile starts at 40 + 13 = 53 and ends at 93, within the width of 100. The third
    // would start at 106, so it wraps to y = 10 + 17 = 27.
    EXPECT_EQ(b->geometry().topLeft(), QPoint(53, 0));
    EXPECT_EQ(c->geometry().topLeft(), QPoint(0, 27));
    YdFlowlayout orphan(nullptr, 0, -1, -1);
    // Without a parent there is no style to ask, so the getter returns -1.
    EXPECT_EQ(orphan.verticalSpacing(), -1);
}

// ---- channel check list ---------------------------------------------------

// Four numbered channels per device, as the live view's list fills them.
class ChannelListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The filler is a static function shared by all these widgets, and it has to be installed
        // before setDevice, which uses it to fill the list.
        SelChannelWidget::setChannelFiller([this](QListWidget *list, DeviceIteminfo *, bool numbered) {
            for (int i = 0; i < channels; ++i) {
                auto *item = new QListWidgetItem(numbered ? QStringLiteral("CH%1").arg(i + 1) : QStringLiteral("cam"));
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                // Rows are created unchecked, so the checks that the tests find after setDevice
                // come from the widget and not from the filler.
                item->setCheckState(Qt::Unchecked);
                list->addItem(item);
            }
        });
        w.setDevice(device(), true);
        w.show();
    }
    // The filler captures this fixture, so it has to be cleared before the fixture is destroyed,
    // or the static copy would keep a dangling pointer.
    void TearDown() override { SelChannelWidget::setChannelFiller({}); }
    // A made-up address that must not be dereferenced. The filler ignores it, and the tests just
    // need a pointer that differs from null.
    static DeviceIteminfo *device() { return reinterpret_cast<DeviceIteminfo *>(quintptr(0x1000)); }
    QList<int> checked()
    {
        QList<int> out;
        w.checkedChannels(out);
        return out;
    }
    void clickRowBox(int row)
    {
        QListWidget *list = w.list();
        const QRect r = list->visualItemRect(list->item(row));
        QStyleOptionViewItem opt;
        opt.initFrom(list);
        opt.rect = r;
        // Without this feature flag the style reserves no space for a check box and the computed
        // rectangle would be empty.
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
        // Item views take mouse events on their viewport, and visualItemRect gives viewport
        // coordinates, so the click goes there. Hitting the indicator toggles the check, which a
        // click elsewhere in the row need not do.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Read by the filler at each call, so a test can change it and call setDevice again to get a
    // list of another length.
    int channels = 4;
    TestWidgetsEnv env;
    SelChannelWidget w;
};

TEST_F(ChannelListTest, DeviceListsEveryChannelChecked)
{
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(w.selectAllBox()->text(), QStringLiteral("text#227"));
    ASSERT_EQ(w.list()->count(), 4);
    EXPECT_EQ(w.list()->item(3)->text(), QStringLiteral("CH4"));
    EXPECT_EQ(checked(), (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(w.selectAllBox()->isChecked());
}

TEST_F(ChannelListTest, RowClicksFollowIntoTheSelectAllBox)
{
    QSignalSpy spy(&w, &SelChannelWidget::channelCheck);
    clickRowBox(1);
    EXPECT_EQ(w.list()->item(1)->checkState(), Qt::Unchecked);
    // One unchecked row is enough to clear the box. Checking that row again completes the list and
    // sets it.
    EXPECT_FALSE(w.selectAllBox()->isChecked());
    clickRowBox(1);
    EXPECT_TRUE(w.selectAllBox()->isChecked());
    // One signal for each row click; the change of the select-all box that follows adds none.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ChannelListTest, SelectAllBoxClearsAndChecksEveryRow)
{
    // The point is near the left edge at half height, where the check box's indicator is drawn.
    QTest::mouseClick(w.selectAllBox(), Qt::LeftButton, {}, QPoint(5, w.selectAllBox()->height() / 2));
    EXPECT_TRUE(checked().isEmpty());
    EXPECT_FALSE(w.selectAllBox()->isChecked());
    QTest::mouseClick(w.selectAllBox(), Qt::LeftButton, {}, QPoint(5, w.selectAllBox()->height() / 2));
    EXPECT_EQ(checked().size(), 4);
}

TEST_F(ChannelListTest, ChecksSetBackByThePageJudgeTheBoxByCountOnly)
{
    struct Case {
        // Rows handed to setChannelChecks. They may repeat, and the box is judged by the length of
        // this list: {0, 0, 2, 2} has 4 entries for 4 rows, so the box is checked although rows 1
        // and 3 are not.
        QList<int> rows;
        QList<int> checked;
        bool all;
    };
    const Case cases[] = {
        {{0, 2}, {0, 2}, false},
        {{0, 1, 2, 3}, {0, 1, 2, 3}, true},
        {{0, 0, 2, 2}, {0, 2}, true}, // repeated rows: only the count is compared
        {{}, {}, false},
    };
    for (const Case &c : cases) {
        // Each call replaces the earlier checks. The same widget serves all cases, so the third
        // one also shows that rows 1 and 3 from the second are cleared.
        w.setChannelChecks(c.rows);
        EXPECT_EQ(w.selectAllBox()->isChecked(), c.all);
        // The rows are read directly from the list, so the result does not depend on
        // checkedChannels.
        QList<int> out;
        for (int i = 0; i < w.list()->count(); ++i)
            if (w.list()->item(i)->checkState() == Qt::Checked)
                out.append(i);
        EXPECT_EQ(out, c.checked);
    }
}

TEST_F(ChannelListTest, DeviceWithoutChannelsLeavesTheBoxChecked)
{
    channels = 0;
    w.setDevice(device(), true);
    EXPECT_TRUE(w.selectAllBox()->isChecked());
    EXPECT_TRUE(checked().isEmpty());
    // Asked a second time because checked() ran in between: collecting an empty selection must not
    // change the box.
    EXPECT_TRUE(w.selectAllBox()->isChecked());
    w.setDevice(nullptr, false); // no device lists nothing
    EXPECT_EQ(w.list()->count(), 0);
}

} // namespace
