// The fisheye chooser: one mode at a time across all mounts, the mode
// numbers the player expects, and a second click that switches dewarping off.
#include "sspushbutton.h"
#include "ydclientsvgpushbtn.h"
#include "ydfisheyemodewidget.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Page = YdFisheyeModeWidget::Page;

// Drives the fisheye chooser by mouse and through setFisheyeMode, and compares the mode numbers it
// signals with the buttons and page it shows. The Chooser fixture records setFisheyeModeReq with a
// spy, and emitted() turns the recorded arguments into plain ints. Modes 0 to 40 each have a
// button, while 41 is what a second click on the chosen button sends. Setting a mode from code
// signals just as a click does, but resetMode() stays silent, so several tests clear the spy
// before the step they judge.
QList<int> emitted(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << int(args.at(0).value<FISHEYE_COMB_TYPE_E>());
    return out;
}

YdClientSvgPushBtn *byName(YdFisheyeModeWidget &w, const QString &name)
{
    return w.findChild<YdClientSvgPushBtn *>(name);
}

// The limits are inclusive: 0 to 12 ceiling, 13 to 24 desktop, 25 to 32 wall, 33 to 40 tilt. Mode
// 24 is thus the last desktop mode and 25 the first wall mode. Numbers outside 0 to 40 are not
// rejected (41 would give the tilt page), so callers must stay within the range.
Page mountOf(int mode)
{
    if (mode <= 12)
        return Page::CeilPage;
    if (mode <= 24)
        return Page::DesktopPage;
    if (mode <= 32)
        return Page::WallPage;
    return Page::TiltPage;
}

struct Chooser : ::testing::Test {
    void SetUp() override
    {
        w.show();
        spy = std::make_unique<QSignalSpy>(&w, &YdFisheyeModeWidget::setFisheyeModeReq);
    }
    QWidget *page() const { return w.stack()->currentWidget(); }
    YdFisheyeModeWidget w;
    // Declared after w, so the spy is destroyed before the widget it watches.
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

TEST_F(Chooser, StartsOnTheCeilingPageWithNothingChosen)
{
    // A second chooser that is never shown or clicked, so the checks see the state its constructor
    // leaves.
    YdFisheyeModeWidget fresh;
    QSignalSpy s(&fresh, &YdFisheyeModeWidget::setFisheyeModeReq);
    EXPECT_EQ(fresh.stack()->currentWidget()->objectName(), QStringLiteral("m_pCeilWidget"));
    EXPECT_TRUE(fresh.mountButton(Page::CeilPage)->isChecked());
    EXPECT_TRUE(fresh.checkedModes().isEmpty());
    EXPECT_EQ(s.count(), 0);
}

TEST_F(Chooser, ClickChoosesAndSecondClickSwitchesDewarpingOff)
{
    YdClientSvgPushBtn *b = byName(w, "m_pBtnCeil4");
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(emitted(*spy), (QList<int>{5, 41}));
    EXPECT_TRUE(w.checkedModes().isEmpty());
}

TEST_F(Chooser, OneModeAcrossAllPages)
{
    QTest::mouseClick(byName(w, "m_pBtnCeil2"), Qt::LeftButton);
    QTest::mouseClick(w.mountButton(Page::WallPage), Qt::LeftButton);
    EXPECT_EQ(page()->objectName(), QStringLiteral("m_pWallWidget"));
    // Mode 1 belongs to the ceiling page, yet it stays checked while the wall page is on show;
    // only the click on a wall mode replaces it.
    EXPECT_EQ(w.checkedModes(), QList<int>{1}) << "a mount click changes only the page";
    QTest::mouseClick(byName(w, "m_pBtnWall3"), Qt::LeftButton);
    EXPECT_EQ(emitted(*spy), (QList<int>{1, 27}));
    EXPECT_EQ(w.checkedModes(), QList<int>{27});
}

TEST_F(Chooser, EveryModeShowsItsMountAndChecksOneButtonOfThatPage)
{
    for (int mode = 0; mode <= 40; ++mode) {
        SCOPED_TRACE(mode);
        spy->clear();
        w.setFisheyeMode(FISHEYE_COMB_TYPE_E(mode));
        EXPECT_EQ(emitted(*spy), QList<int>{mode});
        EXPECT_EQ(w.checkedModes(), QList<int>{mode});
        EXPECT_TRUE(w.mountButton(mountOf(mode))->isChecked());
        // The stack index is compared with the enum value, so the pages must be added to the stack
        // in the order of Page.
        EXPECT_EQ(w.stack()->currentIndex(), int(mountOf(mode)));
        EXPECT_TRUE(w.pageButtons(mountOf(mode)).contains(w.modeButton(mode)));
        EXPECT_EQ(w.modeButton(mode)->spriteState(), int(YdClientSvgPushBtn::Pressed));
    }
}

TEST_F(Chooser, GridPositionsAreNotModeOrder)
{
    // The number in a button's name cannot be worked out from the mode: 16 is the fourth desktop
    // mode, counting from 13, but sits on m_pBtnDesktop6.
    struct Case {
        int mode;
        const char *button;
    };
    const Case cases[] = {{3, "m_pBtnCeil7"},      {5, "m_pBtnCeil4"},   {12, "m_pBtnCeil13"},
                          {16, "m_pBtnDesktop6"},  {18, "m_pBtnDesktop4"}, {20, "m_pBtnDesktop8"},
                          {27, "m_pBtnWall3"},     {40, "m_pBtnTilt8"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        w.setFisheyeMode(FISHEYE_COMB_TYPE_E(c.mode));
        EXPECT_TRUE(byName(w, c.button)->isChecked());
    }
}

TEST_F(Chooser, SameModeAgainIsAppliedAgain)
{
    w.setFisheyeMode(FISHEYE_COMB_TYPE_E(20));
    w.setFisheyeMode(FISHEYE_COMB_TYPE_E(20));
    // Two signals are expected although the checked button does not change between the calls.
    EXPECT_EQ(emitted(*spy), (QList<int>{20, 20}));
    EXPECT_EQ(page()->objectName(), QStringLiteral("m_pDesktopWidget"));
}

TEST_F(Chooser, ModesWithoutAButtonOnlyUncheck)
{
    for (int mode : {41, -1, 42}) {
        SCOPED_TRACE(mode);
        // Mode 30 first gives each round a checked button and the wall page, so that unchecking
        // and keeping the page can be told from the starting state. Its own signal is then cleared
        // from the spy.
        w.setFisheyeMode(FISHEYE_COMB_TYPE_E(30));
        spy->clear();
        w.setFisheyeMode(FISHEYE_COMB_TYPE_E(mode));
        EXPECT_TRUE(w.checkedModes().isEmpty());
        EXPECT_EQ(page()->objectName(), QStringLiteral("m_pWallWidget")) << "the page stays";
        EXPECT_EQ(spy->count(), 0);
    }
}

// A reset comes with dewarping switched off: nothing reads as chosen, and
// the first click on any mode, the plain circle of a mount too, chooses it.
TEST_F(Chooser, ResetLeavesNoModeChosenAndTheNextClickChooses)
{
    // The second case clicks on the page the earlier mode was on; the others move to another mount
    // after the reset.
    const struct {
        int before;
        const char *clicked; // after showing its mount's page
        Page page;
    } cases[] = {{38, "m_pBtnWall2", Page::WallPage},
                 {5, "m_pBtnCeil1", Page::CeilPage},
                 {26, "m_pBtnTilt1", Page::TiltPage},
                 {1, "m_pBtnDesktop1", Page::DesktopPage}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clicked);
        w.setFisheyeMode(FISHEYE_COMB_TYPE_E(c.before));
        spy->clear();
        w.resetMode();
        EXPECT_TRUE(w.checkedModes().isEmpty());
        EXPECT_EQ(page()->objectName(), QStringLiteral("m_pCeilWidget"));
        EXPECT_EQ(spy->count(), 0);
        YdClientSvgPushBtn *b = byName(w, c.clicked);
        ASSERT_NE(b, nullptr);
        // The reset went back to the ceiling page, so the mount's page has to be brought up before
        // its button can take a mouse click.
        w.mountButton(c.page)->click();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(spy->count(), 1);
        const int chosen = spy->at(0).at(0).value<FISHEYE_COMB_TYPE_E>();
        // A button still held as chosen after the reset would treat this click as the second one
        // and send 41.
        EXPECT_NE(chosen, 41) << "the click switched a mode off";
        EXPECT_EQ(w.checkedModes(), QList<int>{chosen});
    }
}

TEST_F(Chooser, HidingSaysSoEachTime)
{
    QSignalSpy hidden(&w, &YdFisheyeModeWidget::hideFisheye);
    w.hide();
    // Hiding a hidden widget does nothing in Qt, so it must be shown again before a second hide
    // can be reported.
    w.show();
    w.hide();
    EXPECT_EQ(hidden.count(), 2);
}
