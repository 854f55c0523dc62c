// The control bar's hooks as the program installs them: the PTZ window the
// PTZ button opens is the one the wall's manager hides, re-targets and
// weighs against the fisheye window, and the cell's 3D rectangles and state
// reach the camera and the newer panel.

#include "previewcellmodes.h"
#include "previewvideoframe.h"
#include "ptz_fixture.h"
#include "ptzcontrolwidgetver2.h"
#include "videocontrolbarmanager.h"
#include "widget_video_controlbar.h"
#include "ydclientsvgpushbtn.h"
#include "ydptzcontrolbarhooks.h"
#include "ydptzwindow.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"

#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class PtzBarHooks : public ptztest::PtzHttpSim {
protected:
    void SetUp() override
    {
        PtzHttpSim::SetUp();
        YdControlBarHooks::install(&hooks);
        wall = std::make_unique<YdVideoScreen>();
        wall->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
        manager = new VideoControlBarManager(wall.get());
    }
    void TearDown() override
    {
        wall.reset();
        YdControlBarHooks::install(nullptr);
        PtzHttpSim::TearDown();
    }
    // Opens the wall's PTZ window for channel n and waits for its page.
    YdPtzWindow *open(int n)
    {
        YdPtzWindow *win = YdPtzControlBarHooks::windowOf(manager, true);
        win->openForChannel(channels.at(n));
        EXPECT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
        EXPECT_TRUE(win->dialog()->isVisible());
        return win;
    }
    bool idle()
    {
        YdPtzWindow *win = YdPtzControlBarHooks::windowOf(manager, false);
        return yd::test::waitUntil(
            [&] { return device->m_httpObj->pendingCount() == 0 && (!win || !win->controlBusy()); }, 10000);
    }
    QJsonObject lastCommand()
    {
        const QJsonArray c = commands();
        return c.isEmpty() ? QJsonObject() : c.last().toObject();
    }

    YdPtzControlBarHooks hooks;
    std::unique_ptr<YdVideoScreen> wall;
    VideoControlBarManager *manager = nullptr;
};

TEST_F(PtzBarHooks, TheManagerHidesTheWindowThePtzButtonOpened)
{
    EXPECT_EQ(YdPtzControlBarHooks::windowOf(manager, false), nullptr);
    const struct {
        const char *what;
        std::function<void()> close;
    } cases[] = {
        {"wall's selected cell changed", [&] { manager->hidePtzDialog(); }},
        {"live page hidden", [&] { manager->setPtzWindowVisible(false); }},
        {"cell without a channel selected", [&] { manager->retargetPanels(wall->cells().at(0)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        YdPtzWindow *win = open(0);
        EXPECT_EQ(manager->ptzDialog(), win->dialog());
        c.close();
        EXPECT_FALSE(win->dialog()->isVisible());
        ASSERT_TRUE(idle());
    }
}

TEST_F(PtzBarHooks, ThreeDRectanglesAndStateReachTheCameraAndTheNewerPanel)
{
    // The bar's rectangle, already in the device's coordinates, goes to the
    // channel it was drawn on, whatever the window steers.
    YdPtzWindow *win = open(0);
    ASSERT_EQ(hooks.send3DPosition(manager, channels.at(2), QRect(QPoint(1000, 1000), QPoint(1984, 1972)), 0), 0);
    ASSERT_TRUE(idle());
    QJsonObject sent = lastCommand();
    EXPECT_EQ(sent.value("cmd").toString(), QStringLiteral("Ptz_3DPosition"));
    EXPECT_EQ(sent.value("channel").toString(), QStringLiteral("CH3"));
    EXPECT_EQ(sent.value("x1").toInt(), 1000);
    EXPECT_EQ(sent.value("y1").toInt(), 1000);
    EXPECT_EQ(win->targetChannel(), channels.at(0));

    // The cell's 3D state checks the newer panel's button; a rectangle of a
    // channel without the 3D ability goes through that panel, scaled there.
    win = open(2);
    ASSERT_EQ(win->currentPage(), 2);
    hooks.threeDStateChanged(manager, true);
    EXPECT_TRUE(win->ptzPageVer2()->threeDOn());
    hooks.passBoundRect(manager, QRect(0, 0, 32, 32), 64, 64, 0);
    ASSERT_TRUE(idle());
    sent = lastCommand();
    EXPECT_EQ(sent.value("cmd").toString(), QStringLiteral("Ptz_QuickUse_3DPosition"));
    EXPECT_EQ(sent.value("channel").toString(), QStringLiteral("CH3"));
    EXPECT_EQ(sent.value("x1").toInt(), 0);
    hooks.threeDStateChanged(manager, false);
    EXPECT_FALSE(win->ptzPageVer2()->threeDOn());
}

// A lens option from the window takes the wall's hover bar away before it
// goes to the camera; an empty option text is no option at all.
TEST_F(PtzBarHooks, LensOptionsTakeTheHoverBarAwayFirst)
{
    const struct {
        const char *what;
        std::function<void(YdPtzWindow *)> act;
        bool hides;
        int lensMessages;
    } cases[] = {
        {"options as text", [](YdPtzWindow *w) { w->setPTZconSlot(R"({"AFMode": 1})"); }, true, 1},
        {"empty options text", [](YdPtzWindow *w) { w->setPTZconSlot(QString()); }, false, 0},
        {"options as indexes", [](YdPtzWindow *w) { w->setPTZJsonSlot(1, 0, 1); }, true, 0},
    };
    wall->resize(800, 600);
    wall->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wall.get()));
    YdPtzWindow *win = open(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ptzEnv.lensMessages.clear();
        manager->controlBar()->show();
        ASSERT_TRUE(manager->isControlBarVisible());
        c.act(win);
        EXPECT_EQ(manager->isControlBarVisible(), !c.hides);
        EXPECT_EQ(ptzEnv.lensMessages.size(), c.lensMessages);
    }
    ASSERT_TRUE(idle());
}

TEST_F(PtzBarHooks, TheNewerPanelsThreeDButtonSwitchesTheCellAndTheBarFollows)
{
    PreviewVideoFrame *cell = wall->cells().at(0);
    manager->retargetPanels(cell);
    PTZControlWidgetVer2 *panel = YdPtzControlBarHooks::windowOf(manager, true)->ptzPageVer2();
    panel->setPreviewVideo(cell->video());
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        panel->quickButton("Ptz_QuickUse_3DPosition")->click();
        EXPECT_EQ(PreviewCellModes::of(cell->video())->threeDOn(), on);
        EXPECT_EQ(manager->button("m_btn3D")->isChecked(), on);
    }
}

} // namespace

namespace {

TEST_F(PtzBarHooks, TheNewerPanelShows3DOnForACellThatWasIn3DBeforeThePanelExisted)
{
    // 3D was switched on from the bar while no PTZ window existed; the first
    // PTZ open on that cell shows the panel's 3D button on once the camera's
    // state has been read.
    PreviewVideoFrame *cell = wall->cells().at(0);
    cell->setChannel(channels.at(2), false, false);
    ASSERT_EQ(cell->channel(), channels.at(2));
    PreviewCellModes::of(cell->video())->set3DPositionMode(true);
    ASSERT_EQ(YdPtzControlBarHooks::windowOf(manager, false), nullptr);
    YdPtzWindow *win = YdPtzControlBarHooks::windowOf(manager, true);
    win->openForCell(cell);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
    ASSERT_EQ(win->currentPage(), 2);
    ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount("/API/PreviewChannel/PTZ/Get") >= 1; }, 5000));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(win->ptzPageVer2()->threeDOn());
    PreviewCellModes::of(cell->video())->set3DPositionMode(false);
}

// Opened for a cell of a live page, the window stands on the wall, beside
// the cell: not over the device tree left of the wall nor over the cell.
TEST_F(PtzBarHooks, TheWindowForACellStandsOnTheWallBesideTheCell)
{
    QWidget page;
    page.setGeometry(0, 0, 800, 600);
    auto *tree = new QWidget(&page);
    tree->setGeometry(0, 0, 200, 560);
    wall->setParent(&page);
    // The wall goes back to the fixture, which owns it, whatever happens.
    const auto giveBack = qScopeGuard([this] { wall->setParent(nullptr); });
    wall->setGeometry(200, 0, 600, 560);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    PreviewVideoFrame *cell = wall->cells().at(0);
    cell->setChannel(channels.at(0), false, false);
    YdPtzWindow *win = YdPtzControlBarHooks::windowOf(manager, true);
    win->openForCell(cell);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
    ASSERT_TRUE(win->dialog()->isVisible());
    const QRect at = win->dialog()->frameGeometry();
    const QRect treeRect(tree->mapToGlobal(QPoint()), tree->size());
    const QRect cellRect(cell->mapToGlobal(QPoint()), cell->size());
    EXPECT_FALSE(at.intersects(treeRect)) << at.x() << "," << at.y();
    EXPECT_FALSE(at.intersects(cellRect)) << at.x() << "," << at.y();
    win->hidePtzDialog();
}

} // namespace
