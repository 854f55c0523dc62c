// The page table: who may open which page, and what opening a page makes.

#include "language_text.h"
#include "logincontext.h"
#include "page_table.h"
#include "playbackfacehooks.h"
#include "program_aisearch.h"
#include "program_emap.h"
#include "program_repeatvisitors.h"
#include "ydrepeatvisitors.h"
#include "ydfaceid.h"
#include "ydfacesearch.h"
#include "program_startup.h"
#include "widget_playback.h"
#include "shell_fixture.h"
#include "ydemapplaybackwidget.h"
#include "ydemaptracking.h"
#include "ydfaceplaybackwidget.h"
#include "ydusertable.h"

#include <QTabWidget>

#include <gtest/gtest.h>

using namespace yd::shell;

namespace {

class PageRights : public ShellDatabaseTest {};

// A normal user with only the log and device rights.
void logsAndDevicesOnly(YdUser &u)
{
    u.VehicleOP = u.FaceOP = u.GroupOP = u.EmapOP = u.LocalRecScheOP = u.AlarmConfig = u.GetReportOP = false;
    u.AISearchOP = u.DataAnalyzeOP = u.TopologyOP = u.AttendanceOP = u.AISceneOP = u.AIConfigOP = false;
    u.LogOP = true;
    u.DeviceOP = true;
}

TEST_F(PageRights, EachPageAsksForItsRight)
{
    // index -> {super user, normal user with logs and devices, nobody logged in}
    const struct {
        int index;
        bool super, normal, nobody;
    } cases[] = {
        {0, true, true, true},     {1, true, true, true},       {3, true, true, false},
        {6, true, true, false},    {7, true, false, false},     {9, true, true, false},
        {11, true, false, false},  {13, true, false, false},    {15, true, false, false},
        {16, true, false, false},  {18, true, false, false},    {19, true, false, false},
        {20, true, false, false},  {21, true, false, false},    {22, true, false, false},
        {23, false, false, false}, {-1, false, false, false},
    };
    LoginContext &ctx = LoginContext::instance();
    for (const auto &c : cases)
        EXPECT_EQ(currentUserMayOpen(c.index), c.nobody) << "nobody, page " << c.index;
    ctx.setCurrentUser(addAccount("admin", 0));
    for (const auto &c : cases)
        EXPECT_EQ(currentUserMayOpen(c.index), c.super) << "super user, page " << c.index;
    ctx.setCurrentUser(addAccount("guard", 1, logsAndDevicesOnly));
    for (const auto &c : cases)
        EXPECT_EQ(currentUserMayOpen(c.index), c.normal) << "normal user, page " << c.index;
}

TEST(PageTable, UnbuiltPagesSayTheyAreNotInThisBuild)
{
    useProgramTexts();
    QWidget parent;
    // Index 14 has a name and nothing else; outside the table nothing exists.
    EXPECT_EQ(makePage(14, &parent), nullptr);
    EXPECT_EQ(makePage(23, &parent), nullptr);
    EXPECT_EQ(pageIndexOf("Device_Management"), 6);
    EXPECT_EQ(pageIndexOf("nothing"), -1);

    ASSERT_FALSE(pageIsBuilt(17));
    QWidget *page = makePage(17, &parent);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "Repeat_Visitors");
    EXPECT_EQ(page->parent(), &parent);
    auto *unbuilt = qobject_cast<Widget_UnbuiltPage *>(page);
    ASSERT_NE(unbuilt, nullptr);
    EXPECT_EQ(unbuilt->text(), "Repeat Visitors is not part of this build yet.");

    // The intelligent search tab is an empty page of its own, not a notice.
    ASSERT_TRUE(pageIsBuilt(12));
    QWidget *placeholder = makePage(12, &parent);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(placeholder->metaObject()->className(), "QWidget");
    EXPECT_EQ(placeholder->objectName(), "Intelligent_Search");
    EXPECT_TRUE(placeholder->children().isEmpty());

    // A subsystem that joins registers its maker; the table still names the page.
    QWidget *made = nullptr;
    registerPageMaker(17, [&made](QWidget *p) { return made = new QWidget(p); });
    EXPECT_TRUE(pageIsBuilt(17));
    EXPECT_EQ(makePage(17, &parent), made);
    EXPECT_EQ(made->objectName(), "Repeat_Visitors");
}

// The AI search page and the face search tab of its own are real pages.
TEST(PageTable, AiSearchPagesAreTheSearchPageAndItsFaceTab)
{
    useProgramTexts();
    installProgramAiSearch();
    QWidget parent;
    ASSERT_TRUE(pageIsBuilt(15));
    QWidget *search = makePage(15, &parent);
    ASSERT_NE(qobject_cast<ydFaceSearch *>(search), nullptr);
    EXPECT_EQ(search->objectName(), "AI_Search");
    ASSERT_TRUE(pageIsBuilt(5));
    auto *face = qobject_cast<YdFaceID *>(makePage(5, &parent));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->objectName(), "Face_ID");
    EXPECT_TRUE(face->isFaceKind());
    EXPECT_EQ(face->currentDevice(), nullptr);
}

// The search page's third tab is the repeat-visitor page, made when first
// shown.
TEST(PageTable, TheAiSearchPagesThirdTabIsTheRepeatVisitorPage)
{
    useProgramTexts();
    installProgramAiSearch();
    installProgramRepeatVisitors();
    QWidget parent;
    auto *search = qobject_cast<ydFaceSearch *>(makePage(15, &parent));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->repeatVisitorsTab(), nullptr);
    search->stackedWidgetChange(2);
    EXPECT_NE(qobject_cast<YdRepeatVisitors *>(search->repeatVisitorsTab()), nullptr);
}

TEST(PageTable, RemotePlaybackOpensThePlaybackPage)
{
    useProgramTexts();
    installProgramPlayback();
    ASSERT_TRUE(pageIsBuilt(1));
    QWidget parent;
    QWidget *page = makePage(1, &parent);
    auto *playback = qobject_cast<Widget_Playback *>(page);
    ASSERT_NE(playback, nullptr) << "not the plain page of an unbuilt subsystem";
    EXPECT_EQ(page->objectName(), "Remote_PlayBack");
    EXPECT_EQ(playback->tabWidget()->tabText(0), languageText(2361));
    // The window's page hooks reach it.
    YdWindowPage *hooks = dynamic_cast<YdWindowPage *>(page);
    ASSERT_NE(hooks, nullptr);
    EXPECT_FALSE(hooks->smartPlaybackCurrent());
}

// The playback window and the maps' person tracking reach the face pages
// above them only through what the program installs: the Image tab's export,
// the map window's event pane and the tracking's access to the AI hubs.
TEST(PageTable, TheProgramHandsTheFacePagesToThePlaybackAndTheTracking)
{
    PlaybackFaceHooks::get() = {};
    YdEmapTrackingHub::install(nullptr);
    YdEmapTrackingHub *none = YdEmapTrackingHub::instance();
    installProgramPlayback();
    installProgramEmaps();
    EXPECT_TRUE(PlaybackFaceHooks::get().exportPictures && PlaybackFaceHooks::get().exportFiles);
    YdEmapPlaybackWidget window;
    EXPECT_NE(qobject_cast<YdFacePlaybackWidget *>(window.pane()), nullptr);
    EXPECT_NE(YdEmapTrackingHub::instance(), none);
}

} // namespace
