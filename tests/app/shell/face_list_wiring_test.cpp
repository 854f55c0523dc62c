// The program's face panel wiring: the panel follows the title bar of the
// program's own windows, and the setup button asks the logged-in user's
// alarm configuration right.

#include "facelisthooks.h"
#include "program_facelist.h"
#include "titlebar.h"
#include "ydfacealarmreport.h"
#include "ydwindbase.h"

#include <QSplitter>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(FaceListWiring, ThePanelFollowsTheProgramWindowsTitleBar)
{
    yd::shell::installProgramFaceList();
    const FaceListHooks &h = FaceListHooks::get();
    ASSERT_TRUE(h.windowTitleBar && h.canConfigureAlarms);
    EXPECT_FALSE(h.canConfigureAlarms()) << "nobody is logged in";

    YdWindBase window(nullptr, 1);
    window.resize(1500, 900);
    QWidget plain;
    EXPECT_EQ(h.windowTitleBar(&window), window.titleBar());
    EXPECT_EQ(h.windowTitleBar(&plain), nullptr);

    YdFaceAlarmReport::resetFirstConnection();
    auto *splitter = new QSplitter(&window);
    splitter->resize(1400, 800);
    splitter->addWidget(new QWidget);
    auto *panel = new YdFaceAlarmReport(splitter);
    splitter->addWidget(panel);
    EXPECT_EQ(panel->connectedWindow(), &window);
    EXPECT_TRUE(panel->form().m_pbtnsetup->isHidden());
    splitter->handle(1)->setEnabled(true);
    splitter->setSizes({1400 - 540 - splitter->handleWidth(), 540});
    ASSERT_EQ(splitter->sizes().last(), 540);
    emit window.titleBar()->showMaxRequest();
    EXPECT_EQ(splitter->sizes().last(), 800);
    emit window.titleBar()->showMinRequest();
    EXPECT_EQ(splitter->sizes().last(), 540);
    FaceListHooks::get() = FaceListHooks();
}

} // namespace
