// The speed panel: codes of the nine buttons, the page setting the checked
// button, clicks reporting before the checked button moves, close = hide.
#include "controls_fixture.h"
#include "widget_playback_playcontrol.h"
#include "ydclientsvgpushbtn.h"

#include <QDir>
#include <QSignalSpy>
#include "test_support.h"
#include <QTest>

namespace {

// The tests address buttons by a speed code from 1 (16 times slower) through 5 (normal) to 9 (16
// times faster). Each builds its own panel, so the checked button starts at 5.
class SpeedPanelTest : public PlaybackControlsTest {};

// Object names in code order, with code n at index n - 1: code 1 is m_pBtnSlower_16 and code 9 is
// m_pBtnFaster_16.
const char *const kNames[9] = {"m_pBtnSlower_16", "m_pBtnSlower_8", "m_pBtnSlower_4", "m_pBtnSlower_2", "m_pBtnNormal",
                               "m_pBtnFaster_2",  "m_pBtnFaster_4", "m_pBtnFaster_8", "m_pBtnFaster_16"};

// The codes whose buttons are checked.
QList<int> checkedCodes(const Widget_Playback_PlayControl &w)
{
    // A list, not a single code, so that a panel with no button or two buttons checked fails the
    // comparison instead of passing by its first match.
    QList<int> out;
    for (int code = 1; code <= 9; ++code)
        if (w.button(code)->isChecked())
            out << code;
    return out;
}

TEST_F(SpeedPanelTest, NewPanelIsAPopupWithNormalChecked)
{
    Widget_Playback_PlayControl w;
    EXPECT_TRUE(w.windowFlags() & Qt::Popup);
    EXPECT_EQ(w.objectName(), QStringLiteral("Widget_Playback_PlayControl"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Frame"));
    for (int code = 1; code <= 9; ++code) {
        YdClientSvgPushBtn *b = w.findChild<YdClientSvgPushBtn *>(QLatin1String(kNames[code - 1]));
        // The button found by name and the one returned for the code must be the same object,
        // which ties the numeric codes to the named buttons.
        ASSERT_EQ(b, w.button(code)) << code;
        EXPECT_TRUE(b->isCheckable());
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_GE(b->minimumWidth(), 30);
    }
    EXPECT_EQ(checkedCodes(w), QList<int>{5});
    EXPECT_EQ(w.currentSpeed(), 5);
    // Codes outside 1 to 9 give a null pointer, so callers must test it or keep to the range.
    EXPECT_EQ(w.button(0), nullptr);
    EXPECT_EQ(w.button(10), nullptr);
}

TEST_F(SpeedPanelTest, SetSpeedChecksOneButtonAndEmitsNothing)
{
    Widget_Playback_PlayControl w;
    QSignalSpy spy(&w, &Widget_Playback_PlayControl::updatePlaySpeed);
    // All cases run on one panel, so the order matters: 0 comes after 9 and 10 after 3, which
    // shows that an unknown code moves the check back to normal (5) and does not leave the old
    // button checked.
    const struct {
        int code;
        int checked;
    } cases[] = {{7, 7}, {1, 1}, {9, 9}, {0, 5}, {3, 3}, {10, 5}, {-4, 5}, {5, 5}, {2, 2}};
    for (const auto &c : cases) {
        w.setSpeed(c.code);
        EXPECT_EQ(checkedCodes(w), QList<int>{c.checked}) << c.code;
        EXPECT_EQ(w.currentSpeed(), c.checked) << c.code;
    }
    // A page can therefore set the speed without receiving its own change back as an operator's
    // request.
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(SpeedPanelTest, ClickReportsItsCodeBeforeTheCheckedButtonMoves)
{
    Widget_Playback_PlayControl w;
    w.show();
    QList<int> seenCurrent;
    QList<int> codes;
    // The lambda runs inside the click, while the signal is being emitted, so it records what
    // currentSpeed() answers at that moment. A slot can thus still read the old speed.
    QObject::connect(&w, &Widget_Playback_PlayControl::updatePlaySpeed, [&](int code) {
        codes << code;
        seenCurrent << w.currentSpeed();
    });
    const int clicks[] = {8, 2, 2, 5, 9, 1};
    // Starts at 5, the code of a new panel. Click 8 is seen with 5 still current, the first click
    // on 2 with 8, the second with 2.
    int before = 5;
    for (int code : clicks) {
        QTest::mouseClick(w.button(code), Qt::LeftButton);
        EXPECT_EQ(codes.last(), code);
        EXPECT_EQ(seenCurrent.last(), before) << code;
        EXPECT_EQ(checkedCodes(w), QList<int>{code});
        EXPECT_EQ(w.currentSpeed(), code);
        before = code;
    }
    // The click on the already current button (2 after 2) reported again.
    EXPECT_EQ(codes, (QList<int>{8, 2, 2, 5, 9, 1}));
}

TEST_F(SpeedPanelTest, PageFollowsAWindowThenTheOperatorClicks)
{
    Widget_Playback_PlayControl w;
    w.show();
    QSignalSpy spy(&w, &Widget_Playback_PlayControl::updatePlaySpeed);
    w.setSpeed(7);
    QTest::mouseClick(w.button(3), Qt::LeftButton);
    // setSpeed(7) emitted nothing, so the single signal comes from the click, and it carries 3.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);
    EXPECT_EQ(checkedCodes(w), QList<int>{3});
}

TEST_F(SpeedPanelTest, CloseOnlyHidesAndTheStateStays)
{
    Widget_Playback_PlayControl w;
    w.show();
    QTest::mouseClick(w.button(6), Qt::LeftButton);
    // close() returns false when the widget refuses the close event. The panel hides itself all
    // the same, so it can be shown again with its state kept.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(checkedCodes(w), QList<int>{6});
}

// Both functions are static and need no panel. Normal speed has an operation but an empty overlay,
// while codes outside 1 to 9 give an empty text for both.
TEST_F(SpeedPanelTest, CodesMapToDeviceOperationsAndOverlays)
{
    const struct {
        int code;
        const char *operation;
        const char *overlay;
    } cases[] = {
        {1, "16 times slower", ">>1/16"}, {2, "8 times slower", ">>1/8"}, {3, "4 times slower", ">>1/4"},
        {4, "2 times slower", ">>1/2"},   {5, "normal", ""},              {6, "2 times faster", ">>2x"},
        {7, "4 times faster", ">>4x"},    {8, "8 times faster", ">>8x"},  {9, "16 times faster", ">>16x"},
        {0, "", ""},                      {10, "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Widget_Playback_PlayControl::speedOperation(c.code), QLatin1String(c.operation)) << c.code;
        EXPECT_EQ(Widget_Playback_PlayControl::speedOverlay(c.code), QLatin1String(c.overlay)) << c.code;
    }
}

} // namespace

namespace {

TEST_F(SpeedPanelTest, Screenshot)
{
    Widget_Playback_PlayControl w;
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Moves the check away from the default, so the picture shows a state set by the page.
    w.setSpeed(7);
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots/playback");
    // Creates missing parent directories too and succeeds if the path already exists, so repeated
    // runs work.
    QDir().mkpath(dir);
    const QImage img = w.grab().toImage();
    EXPECT_TRUE(img.save(dir + QStringLiteral("/speedpanel.png")));
    // Every button shows its picture: no button is one flat colour.
    for (int code = 1; code <= 9; ++code) {
        const QImage b = w.button(code)->grab().toImage();
        // Each pixel is compared with the top left one. The first difference ends both loops, and
        // a button without any has drawn no picture.
        const QRgb first = b.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < b.height() && !varied; ++y)
            for (int x = 0; x < b.width() && !varied; ++x)
                varied = b.pixel(x, y) != first;
        EXPECT_TRUE(varied) << code;
    }
}

} // namespace
