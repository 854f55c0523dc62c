// The AI scene grid without a device: its span arithmetic and paging, the
// rebuild rule of the channel list, the selection and the routing of crowd
// counts. The tiles' channels belong to no device list, so no tile streams;
// the streams themselves are tested against the simulator.
#include "vhdvideowidget.h"
#include "ydaiscenescreen.h"
#include "ydscenelook.h"
#include "ydscenepreview.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "test_support.h"
#include "ydchanneldata.h"
#include "ydvideoscreenlayout.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

YdVideoScreenLayout *gridLayoutAt(int index) { return YdVideoScreenLayoutManager::instance()->layoutAt(index); }

class SceneGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeviceLoginMode = 0;
        grid = std::make_unique<ydAISceneScreen>();
        grid->resize(640, 480);
        connect();
    }
    void connect()
    {
        QObject::connect(grid.get(), &ydAISceneScreen::updatePageInfoRequest, [this](int page, int count) {
            pageInfo = {page, count};
            ++pageReports;
        });
    }
    QList<ydChannelData *> makeChannels(int n, int firstNumber = 0)
    {
        QList<ydChannelData *> out;
        for (int i = 0; i < n; ++i) {
            auto ch = std::make_unique<ydChannelData>();
            ch->row.ID = quint64(2000 + firstNumber + i);
            ch->row.DeviceID = 9;
            ch->row.NO = quint64(firstNumber + i);
            ch->row.Name = QStringLiteral("CH%1").arg(firstNumber + i + 1);
            out << ch.get();
            owned.push_back(std::move(ch));
        }
        return out;
    }
    // Channel numbers of the tiles on the shown page, and how many spare
    // tiles it shows beside them.
    QList<int> shownChannels() const
    {
        QList<int> out;
        for (ydScenePreview *t : grid->tiles())
            if (t->isVisibleTo(grid.get()) && t->channel())
                out << t->channelNumber();
        return out;
    }
    int shownSpareTiles() const
    {
        int n = 0;
        for (ydScenePreview *t : grid->tiles())
            n += t->isVisibleTo(grid.get()) && !t->channel();
        return n;
    }

    std::vector<std::unique_ptr<ydChannelData>> owned; // outlive the grid
    std::unique_ptr<ydAISceneScreen> grid;
    QPair<int, int> pageInfo{-1, -1};
    int pageReports = 0;
};

enum class PageOp { Next, Previous, Jump };
struct PageStep {
    PageOp op;
    int page = 0; // for Jump
};

struct PagingCase {
    const char *name;
    int channels;
    int layout;
    std::vector<PageStep> steps;
    int pageStart;
    QPair<int, int> info;
    QList<int> shown;
    int spare;
};

TEST_F(SceneGrid, PagesThroughTheChannelsAndWrapsAtBothEnds)
{
    const QList<int> firstFour{0, 1, 2, 3};
    const std::vector<PagingCase> cases = {
        {"ten channels over 2 x 2 start on page 0 of 3", 10, 1, {}, 0, {0, 3}, firstFour, 0},
        {"the last page shows two channel tiles and two spare ones", 10, 1,
         {{PageOp::Next}, {PageOp::Next}}, 8, {2, 3}, {8, 9}, 2},
        {"next on the last page goes to the first", 10, 1,
         {{PageOp::Next}, {PageOp::Next}, {PageOp::Next}}, 0, {0, 3}, firstFour, 0},
        {"previous on the first page goes to the last", 10, 1, {{PageOp::Previous}}, 8, {2, 3}, {8, 9}, 2},
        {"previous from the second page goes to the first", 10, 1,
         {{PageOp::Next}, {PageOp::Previous}}, 0, {0, 3}, firstFour, 0},
        {"jump to page 2 shows tiles 4 to 7", 10, 1, {{PageOp::Jump, 2}}, 4, {1, 3}, {4, 5, 6, 7}, 0},
        {"jump past the last page goes to the first", 10, 1,
         {{PageOp::Next}, {PageOp::Jump, 5}}, 0, {0, 3}, firstFour, 0},
        {"jump to page 0 goes to the first, never before it", 10, 1,
         {{PageOp::Next}, {PageOp::Jump, 0}}, 0, {0, 3}, firstFour, 0},
        {"one window pages one channel at a time", 3, 0, {{PageOp::Next}}, 1, {1, 3}, {1}, 0},
        {"one window wraps from the first to the last channel", 3, 0, {{PageOp::Previous}}, 2, {2, 3}, {2}, 0},
        {"eight channels fill two pages exactly", 8, 1, {{PageOp::Next}, {PageOp::Next}}, 0, {0, 2}, firstFour, 0},
        {"no channels show four spare tiles as page 0 of 1", 0, 1, {{PageOp::Next}}, 0, {0, 1}, {}, 4},
    };
    for (const PagingCase &c : cases) {
        SCOPED_TRACE(c.name);
        owned.clear();
        grid = std::make_unique<ydAISceneScreen>();
        grid->resize(640, 480);
        connect();
        grid->setChannelList(makeChannels(c.channels));
        grid->setScreenLayout(gridLayoutAt(c.layout));
        for (const PageStep &s : c.steps) {
            if (s.op == PageOp::Next)
                grid->nextScreenPage();
            else if (s.op == PageOp::Previous)
                grid->lastScreenPage();
            else
                grid->jumpScreenPage(s.page);
        }
        EXPECT_EQ(grid->pageStart(), c.pageStart);
        EXPECT_EQ(pageInfo, c.info);
        EXPECT_EQ(shownChannels(), c.shown);
        EXPECT_EQ(shownSpareTiles(), c.spare);
        EXPECT_EQ(grid->pageStart() % grid->windowsPerPage(), 0) << "page starts are multiples of the page size";
    }
}

TEST_F(SceneGrid, PagingWithoutALayoutDoesNothingAndReportsNothing)
{
    EXPECT_EQ(grid->screenLayout(), nullptr);
    grid->nextScreenPage();
    grid->lastScreenPage();
    grid->jumpScreenPage(2);
    EXPECT_EQ(pageReports, 0);
    EXPECT_TRUE(grid->tiles().isEmpty());
    EXPECT_EQ(grid->pageStart(), 0);
}

TEST_F(SceneGrid, TheSameChannelsKeepTheTilesAndAChangedSetRebuildsOnTheFourWindowGrid)
{
    const QList<ydChannelData *> chans = makeChannels(6);
    grid->setChannelList(chans.mid(0, 4));
    const QVector<ydScenePreview *> tiles = grid->tiles();
    grid->setScreenLayout(gridLayoutAt(0));
    grid->nextScreenPage();
    ASSERT_EQ(grid->pageStart(), 1);

    // The same device and numbers in another order: nothing changes.
    grid->setChannelList({chans[3], chans[1], chans[0], chans[2]});
    EXPECT_EQ(grid->tiles(), tiles);
    EXPECT_EQ(grid->screenLayout(), gridLayoutAt(0));
    EXPECT_EQ(grid->pageStart(), 1);

    // One channel swapped: every tile is new, on the 2 x 2 grid, page 0.
    QSignalSpy selection(grid.get(), &ydAISceneScreen::curSelVideoChange);
    grid->setChannelList({chans[0], chans[1], chans[2], chans[5]});
    ASSERT_EQ(grid->tiles().size(), 4);
    for (ydScenePreview *t : grid->tiles())
        EXPECT_FALSE(tiles.contains(t));
    EXPECT_EQ(grid->screenLayout(), gridLayoutAt(1));
    EXPECT_EQ(grid->pageStart(), 0);
    EXPECT_EQ(shownChannels(), (QList<int>{0, 1, 2, 5}));
    EXPECT_EQ(selection.count(), 1);

    // A list of another length rebuilds too; the old tiles are gone once
    // the deferred deletes ran.
    QPointer<ydScenePreview> old = grid->tiles().first();
    grid->setChannelList(chans.mid(0, 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(shownChannels(), (QList<int>{0, 1}));
    EXPECT_EQ(shownSpareTiles(), 2);
}

TEST_F(SceneGrid, AListThatLostADeletedChannelIsAChangedList)
{
    const QList<ydChannelData *> chans = makeChannels(4);
    grid->setChannelList(chans);
    const QVector<ydScenePreview *> tiles = grid->tiles();
    // The tree deletes channel 3 (its device was removed) and a channel of
    // the same number comes back in its place.
    owned[3].reset();
    EXPECT_EQ(grid->channelList().size(), 3);
    ydChannelData *again = makeChannels(1, 3).first();
    grid->setChannelList({chans[0], chans[1], chans[2], again});
    ASSERT_EQ(grid->tiles().size(), 4);
    EXPECT_FALSE(tiles.contains(grid->tiles()[3]));
    EXPECT_EQ(grid->tiles()[3]->channel(), again);
    EXPECT_EQ(grid->channelList().size(), 4);
}

TEST_F(SceneGrid, SelectionMovesTheBorderAndBringsUpTheTilesPage)
{
    grid->setChannelList(makeChannels(10));
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    QSignalSpy changes(grid.get(), &ydAISceneScreen::curSelVideoChange);
    const QVector<ydScenePreview *> tiles = grid->tiles();

    // A tile of the last page: its page comes up.
    grid->selectPreview(tiles[9]);
    EXPECT_EQ(grid->selectedPreview(), tiles[9]);
    EXPECT_EQ(grid->pageStart(), 8);
    EXPECT_EQ(pageInfo, qMakePair(2, 3));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(tiles[9]->styleSheet(), QStringLiteral(".QWidget{border:2px solid #ffd237;} "));

    // The selected tile again: nothing.
    grid->selectPreview(tiles[9]);
    EXPECT_EQ(changes.count(), 1);

    // A press on another tile of the page selects it (the grid filters the
    // tiles' presses); the old one gets the black border.
    QTest::mousePress(tiles[8]->videoArea(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(grid->selectedPreview(), tiles[8]);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(tiles[9]->styleSheet(), QStringLiteral(".QWidget{border: 2px solid rgb(0,0,0); }"));

    // Cleared: the black border of the cleared form, and a change.
    grid->selectPreview(nullptr);
    EXPECT_EQ(grid->selectedPreview(), nullptr);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(tiles[8]->styleSheet(), QStringLiteral(".QWidget{border: 2px solid rgb(0,0,0);}"));

    // Without the selection border the tiles keep their style.
    grid->setViewOptions(false, false);
    grid->selectPreview(tiles[8]);
    grid->selectPreview(tiles[9]);
    EXPECT_EQ(tiles[8]->styleSheet(), QStringLiteral(".QWidget{border: 2px solid rgb(0,0,0);}"));
}

TEST_F(SceneGrid, CrowdCountsGoToTheTilesOfTheirChannelAndPressesReportThem)
{
    grid->setChannelList(makeChannels(10));
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    displayNumbar five;
    five.GroupId = 5;
    five.EnterCnt = 12;
    five.ExitCnt = 3;
    displayNumbar other;
    other.GroupId = 42; // no tile has this channel
    other.EnterCnt = 99;
    grid->updateNumbers({five, other});
    for (ydScenePreview *t : grid->tiles())
        EXPECT_EQ(t->countersOverlay()->number().EnterCnt, t->channelNumber() == 5 ? 12 : 0)
            << "tile of channel " << t->channelNumber();

    // Selecting by a record's channel id brings up that tile's page.
    grid->selectByChannel(five);
    ASSERT_NE(grid->selectedPreview(), nullptr);
    EXPECT_EQ(grid->selectedPreview()->channelNumber(), 5);
    EXPECT_EQ(grid->pageStart(), 4);
    grid->selectByChannel(other);
    EXPECT_EQ(grid->selectedPreview()->channelNumber(), 5) << "an unknown channel id changes nothing";

    // A press on a tile (left or right button) reports its counts.
    QSignalSpy reports(grid.get(), &ydAISceneScreen::sendnumberSig);
    ydScenePreview *tile = grid->tiles()[5];
    QTest::mousePress(tile, Qt::RightButton, {}, QPoint(3, 3));
    QTest::mousePress(tile, Qt::MiddleButton, {}, QPoint(3, 3));
    ASSERT_EQ(reports.count(), 1);
    const displayNumbar got = reports.at(0).at(0).value<displayNumbar>();
    EXPECT_EQ(got.EnterCnt, 12);
    EXPECT_EQ(got.ExitCnt, 3);
}

TEST_F(SceneGrid, OnlySpareTilesLeadToTheSetupPage)
{
    grid->setViewOptions(false, true);
    grid->setChannelList(makeChannels(2));
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    QSignalSpy setup(grid.get(), &ydAISceneScreen::toSetupWidgetSig);
    const QVector<ydScenePreview *> tiles = grid->tiles();
    ASSERT_EQ(tiles.size(), 4);
    ASSERT_TRUE(tiles[2]->setupButton()->isVisible());
    QTest::mouseClick(tiles[2]->setupButton(), Qt::LeftButton);
    EXPECT_EQ(setup.count(), 1);
    QTest::mouseClick(tiles[0]->setupButton(), Qt::LeftButton);
    EXPECT_EQ(setup.count(), 1) << "a channel tile's button does not lead to setup";

    // Setup hidden: spare tiles made afterwards neither show nor forward it.
    grid->setViewOptions(true, true);
    for (ydScenePreview *t : grid->tiles())
        EXPECT_FALSE(t->setupButton()->isVisibleTo(t));
    grid->setChannelList(makeChannels(1, 20));
    grid->tiles()[3]->setupButton()->click();
    EXPECT_EQ(setup.count(), 1);
}

TEST_F(SceneGrid, ClearingDetachesEveryTileAndClearsTheSelection)
{
    grid->setChannelList(makeChannels(3));
    grid->selectPreview(grid->tiles()[1]);
    QPointer<ydScenePreview> kept = grid->tiles()[1];
    QSignalSpy changes(grid.get(), &ydAISceneScreen::curSelVideoChange);
    grid->clearScreens();
    EXPECT_TRUE(grid->tiles().isEmpty());
    EXPECT_TRUE(grid->channelList().isEmpty());
    EXPECT_EQ(grid->selectedPreview(), nullptr);
    EXPECT_EQ(changes.count(), 1);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept->parent(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

// The board hands the panel a new channel set at every device change and
// re-login: the grid shows it in the layout the operator chose, so that the
// layout buttons keep saying what the grid shows, and a second click on the
// active one still pages. The same set keeps the page too.
TEST_F(SceneGrid, TheBoardVideoKeepsTheChosenLayoutThroughANewChannelSet)
{
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    const QList<ydChannelData *> first = makeChannels(6), second = makeChannels(5, 10);
    struct Case {
        const char *name;
        bool oneWindow;
        QList<ydChannelData *> next;
        int layout;
        int pageStart;
    };
    const Case cases[] = {
        {"one window, another set", true, second, 0, 0},
        {"one window, no channels (the board clears)", true, {}, 0, 0},
        {"one window, the same set keeps its page", true, first, 0, 1},
        {"four windows, another set", false, second, 1, 0},
        {"four windows, the same set keeps its page", false, first, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VHDVideoWidget board;
        board.resize(640, 480);
        board.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
        board.setChannels(first);
        if (c.oneWindow)
            QTest::mouseClick(board.layout1Button(), Qt::LeftButton);
        // One page on from the first.
        QTest::mouseClick(c.oneWindow ? board.layout1Button() : board.layout4Button(), Qt::LeftButton);
        ASSERT_EQ(board.grid()->pageStart(), c.oneWindow ? 1 : 4);

        board.setChannels(c.next);
        EXPECT_EQ(board.fourWindowMode(), !c.oneWindow);
        EXPECT_EQ(board.grid()->screenLayout(), gridLayoutAt(c.layout));
        EXPECT_EQ(board.grid()->pageStart(), c.pageStart);
        EXPECT_EQ(board.layout1Icon(), c.oneWindow ? "faceID/layout_1-on" : "faceID/layout_1");
        // The active button pages on from there and never changes the layout.
        QTest::mouseClick(c.oneWindow ? board.layout1Button() : board.layout4Button(), Qt::LeftButton);
        EXPECT_EQ(board.grid()->screenLayout(), gridLayoutAt(c.layout));
        EXPECT_EQ(board.fourWindowMode(), !c.oneWindow);
    }
}

// The board's video panel as it starts: four windows, nothing selected, the
// button texts and the customer look, the first set flag of its own order
// winning (the buttons and the chooser test different orders).
TEST(SceneBoardVideo, StartsInFourWindowsWithItsTextsAndTheLookOfTheBuild)
{
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    {
        VHDVideoWidget board;
        EXPECT_TRUE(board.fourWindowMode());
        EXPECT_EQ(board.grid()->screenLayout(), gridLayoutAt(1));
        EXPECT_EQ(board.layout1Icon(), QStringLiteral("faceID/layout_1"));
        EXPECT_EQ(board.layout4Icon(), QStringLiteral("faceID/layout_4-on"));
        EXPECT_EQ(board.aiMarkIcon(), QStringLiteral("AIScene/aiMarkClose-disable"));
        EXPECT_FALSE(board.aiMarkButton()->isEnabled());
        for (QPushButton *b : {board.layout1Button(), board.layout4Button(), board.channelButton(),
                               board.aiMarkButton()}) {
            EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
            EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
            EXPECT_EQ(b->styleSheet(), QStringLiteral(".QPushButton{background-color: #182028; border:none}"));
        }
        // The grid's spare tiles show no setup button on the board.
        ASSERT_EQ(board.grid()->tiles().size(), 4);
        for (ydScenePreview *t : board.grid()->tiles())
            EXPECT_FALSE(t->setupButton()->isVisibleTo(t));
    }

    // The panel's frame: the top line over the grid and, while shown, the
    // panel top along the bottom edge.
    {
        VHDVideoWidget board;
        board.resize(680, 474);
        const QImage shown = board.grab().toImage();
        EXPECT_EQ(QColor(shown.pixel(340, 9)), QColor("#2d5f8a"));
        EXPECT_EQ(QColor(shown.pixel(340, 470)), QColor("#16202a"));
        board.setPanelTopVisible(false);
        const QImage hidden = board.grab().toImage();
        EXPECT_NE(QColor(hidden.pixel(340, 470)), QColor("#16202a"));
        EXPECT_EQ(QColor(hidden.pixel(340, 9)), QColor("#2d5f8a"));
    }

    struct LookCase {
        const char *name;
        std::function<void(ydSceneLookFlags &)> set;
        const char *buttons;
        const char *chooser;
    };
    const std::vector<LookCase> looks = {
        {"graphite", [](ydSceneLookFlags &f) { f.graphite = true; },
         ".QPushButton{background-color: #282828; border:none}",
         ".Dialog_Base{background-color: #535353; border:1px solid #424242;}"},
        {"amber and graphite", [](ydSceneLookFlags &f) { f.amber = f.graphite = true; },
         ".QPushButton{background-color: #282828; border:none}",
         ".Dialog_Base{background-color: #777777; border:1px solid #D2AF1F;}"},
        {"slate and light orange", [](ydSceneLookFlags &f) { f.slate = f.lightOrange = true; },
         ".QPushButton{background-color: #f0f0f0; border:none}",
         ".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}"},
    };
    for (const LookCase &c : looks) {
        SCOPED_TRACE(c.name);
        sceneLookFlags() = ydSceneLookFlags();
        c.set(sceneLookFlags());
        VHDVideoWidget board;
        EXPECT_EQ(board.channelButton()->styleSheet(), QString::fromLatin1(c.buttons));
        EXPECT_EQ(VHDVideoWidget::chooserStyle(), QString::fromLatin1(c.chooser));
    }
    sceneLookFlags() = ydSceneLookFlags();
}

} // namespace
