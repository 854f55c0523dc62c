// The wall's own rules against a simulated device: the cell menu, swapping
// and maximising cells, stopping, the streams of hidden cells, and the
// wall state kept between runs.
#include "preview_fixture.h"

#include "language_text.h"
#include "openpreviewregistry.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "yddevthread.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <future>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// Test cases drive a real page widget and check two sides: the cells' own state, and the streams
// the simulated device reports. The device must be started before cells open channels. Tests that
// play a second run reset page, wait until the device has no streams left, then call makePage
// again.
class Wall : public LiveSim {
protected:
    // The window must be exposed before the tests send it mouse clicks or ask whether a cell is
    // visible. A failed assertion here returns from makePage alone, not from the test that called
    // it.
    void makePage()
    {
        page = std::make_unique<YdPreview>();
        page->resize(1024, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    YdVideoScreen *wall() const { return page->wall(); }
    // Waits for exactly n cells, hidden pages included, that are marked playing and also have a
    // session. Both are needed because a cell can count as playing before its session exists, so
    // the flag alone would let a test go on too early.
    bool allPlaying(int n)
    {
        return waitUntil([&] {
            int playing = 0;
            for (PreviewVideoFrame *c : wall()->cells())
                playing += c->video()->isPlaying() && c->video()->session() != nullptr;
            return playing == n;
        });
    }
    // Asks the simulator instead of the widgets, so it shows what really runs on the device side.
    // That side follows the cells with a delay, which is why callers wrap it in waitUntil.
    int simStreams() { return sim.command("sdk", "stats").value("streams").toInt(); }
    std::unique_ptr<YdPreview> page;
};

TEST_F(Wall, CellMenuFollowsTheSelectedCellAndTheRights)
{
    ASSERT_TRUE(startDevice(2));
    makePage();
    wall()->openChannels(channels());
    ASSERT_TRUE(allPlaying(2));
    // A right click on a playing cell on the sub stream.
    PreviewVideoFrame *cell = wall()->cells().at(0);
    // The click just selects the cell. The menu is never popped up: prepareMenu is called directly
    // to bring the entries up to date, and they are then read through menuAction.
    QTest::mouseClick(cell->video(), Qt::LeftButton);
    EXPECT_EQ(wall()->selectedCell(), cell);
    wall()->prepareMenu();
    struct Entry {
        const char *name;
        // The cell already plays the sub stream, so "sub" is the one entry expected to be
        // disabled.
        bool enabled;
    } playing[] = {{"stop", true},  {"main", true},     {"sub", false},
                   {"snapshot", true}, {"record", true}, {"next", true}};
    for (const Entry &e : playing)
        EXPECT_EQ(wall()->menuAction(e.name)->isEnabled(), e.enabled) << e.name;
    // Without the capture and record rights for the channel.
    env.useRestrictedUser({}, {1000});
    // The rights changed after the menu was last prepared, so it is prepared again before the
    // entries are read.
    wall()->prepareMenu();
    EXPECT_FALSE(wall()->menuAction("snapshot")->isEnabled());
    EXPECT_FALSE(wall()->menuAction("record")->isEnabled());
    // An empty cell: only paging and full screen stay.
    wall()->setSelectedVideo(wall()->cells().at(3));
    // Two channels leave cell 3 without one, so the entries that act on a stream have nothing to
    // work on.
    wall()->prepareMenu();
    for (const char *n : {"stop", "main", "sub", "snapshot", "record"})
        EXPECT_FALSE(wall()->menuAction(n)->isEnabled()) << n;
    EXPECT_TRUE(wall()->menuAction("previous")->isEnabled());
    EXPECT_TRUE(wall()->menuAction("fullscreen")->isEnabled());
    // The stream entry switches the selected cell and says so.
    env.useRestrictedUser({}, {});
    wall()->setSelectedVideo(cell);
    wall()->menuAction("main")->trigger();
    EXPECT_EQ(cell->video()->streamType(), 0);
    EXPECT_TRUE(env.sawToast(languageText(2955)));
    // Stop from the menu empties the cell.
    wall()->menuAction("stop")->trigger();
    // The cell gives up its channel at once, while the device closes the stream later. The check
    // on the cell is therefore immediate and the drop from two streams to one is waited for.
    EXPECT_EQ(cell->channel(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 1; }));
}

// The selected cell stands out in yellow; a cell that loses the selection
// takes the border of the build's colour scheme, a little differently when
// no cell takes the selection over.
TEST_F(Wall, CellBordersFollowTheColourScheme)
{
    const QString selected = ".PreviewVideoFrame { border:1px solid #ffd237; }";
    // The style sheets are compared character by character, so the leading dot and the spacing are
    // part of the expectation. In a Qt style sheet the dot limits the rule to the class itself,
    // without subclasses. An empty scheme expects the same two strings as "slate".
    const struct {
        const char *scheme;
        const char *toAnother;
        const char *toNone;
    } cases[] = {
        {"grey", ".PreviewVideoFrame { border: 1px solid rgb(73, 73, 73); }",
         "PreviewVideoFrame { border: 1px solid rgb(73, 73, 73); }"},
        {"dark", "PreviewVideoFrame { border: 1px solid rgb(0, 0, 0); }",
         "PreviewVideoFrame { border: 1px solid rgb(0, 0, 0); }"},
        {"slate", ".PreviewVideoFrame { border: 1px solid rgb(245, 247, 248); }",
         "PreviewVideoFrame {border: 1px solid rgb(245, 247, 248);}"},
        {"", ".PreviewVideoFrame { border: 1px solid rgb(245, 247, 248); }",
         "PreviewVideoFrame {border: 1px solid rgb(245, 247, 248);}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme);
        env.settings["build/colourScheme"] = QString::fromLatin1(c.scheme);
        // A new wall for each scheme, built after the setting is in place, keeps borders of the
        // previous round out of the comparison.
        YdVideoScreen w;
        w.setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
        ASSERT_GE(w.cells().size(), 2);
        PreviewVideoFrame *a = w.cells().at(0);
        PreviewVideoFrame *b = w.cells().at(1);
        w.setSelectedVideo(a);
        EXPECT_EQ(a->styleSheet(), selected);
        // Selecting b takes the selection from a, which covers toAnother. Clearing the selection
        // afterwards leaves b without a successor, which covers toNone.
        w.setSelectedVideo(b);
        EXPECT_EQ(a->styleSheet(), QLatin1String(c.toAnother));
        EXPECT_EQ(b->styleSheet(), selected);
        w.setSelectedVideo(nullptr);
        EXPECT_EQ(b->styleSheet(), QLatin1String(c.toNone));
    }
}

TEST_F(Wall, SwappingCellsMovesStreamsAndMaximisingReturnsToThePage)
{
    ASSERT_TRUE(startDevice(6));
    makePage();
    wall()->openChannels(channels());
    ASSERT_EQ(page->currentLayoutIndex(), 2) << "six channels, six windows";
    ASSERT_TRUE(allPlaying(6));
    PreviewVideoFrame *a = wall()->cells().at(0);
    PreviewVideoFrame *b = wall()->cells().at(4);
    // The session pointers serve purely as identities: the same pointer after the swap means the
    // stream was carried along with its cell.
    void *sessionA = a->video()->session(), *sessionB = b->video()->session();
    // The signal is emitted by hand in place of a user's gesture. The frames themselves change
    // places in cells(): a goes from index 0 to 4 and b from 4 to 0, each with its video and
    // session. The checks follow without a wait, so the swap has to be finished when emit returns.
    emit b->switchVideoFrame(a, b);
    EXPECT_EQ(wall()->cells().at(4), a);
    EXPECT_EQ(wall()->cells().at(0), b);
    EXPECT_TRUE(a->video()->isPlaying());
    EXPECT_EQ(a->video()->session(), sessionA) << "a swap reopens nothing";
    EXPECT_EQ(b->video()->session(), sessionB);

    // Double click maximises the cell on the main stream and back.
    page->switchScreenLayout(4); // nine windows
    PreviewVideoFrame *c = wall()->cells().at(5);
    // The single click selects the cell first, so that the double click acts on the selected one.
    // Index 5 lies on the first page of nine windows and is visible before and after.
    QTest::mouseClick(c->video(), Qt::LeftButton);
    QTest::mouseDClick(c->video(), Qt::LeftButton);
    EXPECT_TRUE(wall()->isMaximised());
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(wall()->windowsPerPage(), 1);
    EXPECT_EQ(c->video()->streamType(), 0);
    QTest::mouseDClick(c->video(), Qt::LeftButton);
    EXPECT_FALSE(wall()->isMaximised());
    EXPECT_EQ(wall()->windowsPerPage(), 9);
    EXPECT_TRUE(c->isVisible());
    // Maximising forced the main stream, type 0. Going back has to return the cell to the stream
    // type the page currently uses for all cells, not leave it on the main stream.
    EXPECT_EQ(c->video()->streamType(), page->currentAllStreamType());
    // Maximising in the one-window layout does nothing.
    page->switchScreenLayout(0);
    wall()->maxmizeOrRestoreVideo();
    EXPECT_FALSE(wall()->isMaximised());
}

TEST_F(Wall, OverSixtyFourChannelsOnlyTheShownCellsStream)
{
    // A small picture at a low frame rate keeps 66 simultaneous streams cheap enough to run.
    ASSERT_TRUE(startDevice(66, QJsonObject{{"size", "160x120"}, {"fps", 5}}));
    makePage();
    wall()->openChannels(channels());
    EXPECT_EQ(page->currentLayoutIndex(), 18) << "66 channels pick the 128-window layout";
    ASSERT_TRUE(allPlaying(66));
    page->switchScreenLayout(10);
    // Counted straight after the layout change, without a wait: cells are paused at once, whereas
    // the device needs time to close the other 50 of its 66 streams.
    int playing = 0;
    for (PreviewVideoFrame *c : wall()->cells())
        playing += c->video()->isPlaying();
    EXPECT_EQ(playing, 16) << "hidden cells pause over 64 channels";
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 16; }, 20000));
    EXPECT_EQ(wall()->usedCellCount(), 66) << "paused cells keep their channels";
    wall()->nextScreenPage();
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 16; }, 20000));
    // With 16 windows to a page, the second page begins at cell 16. Paging must start that cell
    // and pause cell 0, which is now hidden.
    EXPECT_TRUE(wall()->cells().at(16)->video()->isPlaying());
    EXPECT_FALSE(wall()->cells().at(0)->video()->isPlaying());
}

TEST_F(Wall, TheWallOfTheLastRunIsRestored)
{
    ASSERT_TRUE(startDevice(4));
    makePage();
    page->switchScreenLayout(1);
    // Channels go into cells out of order and with gaps, so a restore that simply filled the wall
    // from the first cell would fail the checks below.
    wall()->cells().at(3)->setChannel(channel(2), true, true);
    wall()->cells().at(1)->setChannel(channel(0), true, true);
    wall()->setSelectedVideo(wall()->cells().at(3));
    WallState saved;
    page->saveViewState(saved);
    EXPECT_EQ(saved.layoutIndex, 1);
    // Just the two cells in use are saved, ordered by cell index and not by when they were filled:
    // entry 0 is cell 1, and entry 1 is cell 3, the selected one.
    ASSERT_EQ(saved.cells.size(), 2);
    EXPECT_EQ(saved.cells[0].cellIndex, 1);
    EXPECT_EQ(saved.cells[1].selected, 1);
    // The first page is destroyed and its streams are gone before the second is built, so whatever
    // appears there can come from the saved state alone.
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }));

    makePage();
    page->restoreViewState(saved);
    ASSERT_TRUE(waitUntil([&] { return wall()->usedCellCount() == 2; }, 5000));
    EXPECT_EQ(wall()->cells().at(3)->channel(), channel(2));
    EXPECT_EQ(wall()->cells().at(1)->channel(), channel(0));
    EXPECT_EQ(wall()->selectedCell(), wall()->cells().at(3));
    ASSERT_TRUE(allPlaying(2));

    // With "gen/liveviewstatus" off nothing comes back.
    page.reset();
    env.settings["gen/liveviewstatus"] = false;
    makePage();
    page->restoreViewState(saved);
    // The condition is never true, so this waits the full 800 ms and gives a restore the time to
    // show up before the wall is checked for being empty.
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(wall()->usedCellCount(), 0);
}

TEST_F(Wall, RestorePassesOpenEachCellOnce)
{
    // While one saved channel is still unavailable the restore tries again;
    // a cell already given its channel (here paused on another page) is not
    // opened again on each pass.
    ASSERT_TRUE(startDevice(2));
    makePage();
    channel(0)->online = 0; // not back yet
    WallState saved;
    // Layout 1 shows four windows, so the saved cell 5 is on the second page and stays paused
    // after it receives its channel. A paused cell is the case where a later pass could mistake it
    // for one not yet restored.
    saved.layoutIndex = 1;
    saved.cells = {WallCellState{channel(0)->row.ID, 0, 0, 0}, WallCellState{channel(1)->row.ID, 5, 0, 0}};
    // Emptied here so that the counts below cover the restore and nothing earlier.
    env.logs.clear();
    page->restoreViewState(saved);
    // The passes are run by hand instead of waiting for them. Channel 0 stays offline throughout,
    // so the restore is still incomplete on each of them.
    for (int pass = 0; pass < 10; ++pass)
        wall()->doRestorePreview();
    ASSERT_GT(wall()->cells().size(), 5);
    EXPECT_EQ(wall()->cells().at(5)->channel(), channel(1));
    const QString start = QStringLiteral("start %1").arg(channel(1)->row.ID);
    const QString stop = QStringLiteral("stop %1").arg(channel(1)->row.ID);
    EXPECT_EQ(env.logs.count(start), 1) << env.logs.join(", ").toStdString();
    EXPECT_EQ(env.logs.count(stop), 0) << env.logs.join(", ").toStdString();
    channel(0)->online = 1;
}

TEST_F(Wall, TheRestoredWallReturnsToItsPageAndItsMaximisedCell)
{
    ASSERT_TRUE(startDevice(6, QJsonObject{{"size", "160x120"}, {"fps", 5}}));
    makePage();
    page->switchScreenLayout(1);
    wall()->openChannels(channels(), -1, false);
    // Clearing cells 1 to 4 leaves channels in cells 0 and 5. With four windows to a page, that is
    // one on the first page and one on the second.
    for (int i = 1; i < 5; ++i)
        wall()->cells().at(i)->stopPreview(true);
    wall()->nextScreenPage();
    wall()->setSelectedVideo(nullptr);
    // pageStart is the index of the first cell on the page, not a page number: the second page of
    // four windows starts at 4.
    ASSERT_EQ(wall()->pageStart(), 4);
    WallState onSecondPage;
    page->saveViewState(onSecondPage);
    EXPECT_EQ(onSecondPage.pageStart, 4);

    wall()->setSelectedVideo(wall()->cells().at(5));
    wall()->maxmizeOrRestoreVideo();
    ASSERT_TRUE(wall()->isMaximised());
    WallState maximised;
    page->saveViewState(maximised);
    EXPECT_EQ(maximised.maximised, 1);
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }));

    // The page the operator left comes back, and its cells stream.
    makePage();
    page->restoreViewState(onSecondPage);
    // The restore finishes in later turns of the event loop, so the channels and the page are
    // awaited together; either may be in place before the other.
    ASSERT_TRUE(waitUntil([&] { return wall()->usedCellCount() == 2 && wall()->pageStart() == 4; }, 5000))
        << "page start " << wall()->pageStart();
    EXPECT_TRUE(wall()->cells().at(5)->isVisible());
    ASSERT_TRUE(waitUntil([&] { return wall()->cells().at(5)->video()->session() != nullptr; }));
    EXPECT_FALSE(wall()->isMaximised());

    // A maximised cell comes back maximised, and full screen with it.
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }));
    makePage();
    // Full screen is set in the saved state directly, so the restore can be tested without
    // entering full screen beforehand.
    maximised.fullScreen = 1;
    page->restoreViewState(maximised);
    ASSERT_TRUE(waitUntil([&] { return wall()->usedCellCount() == 2 && wall()->isMaximised(); }, 5000));
    EXPECT_EQ(wall()->selectedCell(), wall()->cells().at(5));
    EXPECT_TRUE(wall()->cells().at(5)->isVisible());
    EXPECT_EQ(wall()->windowsPerPage(), 1);
    EXPECT_TRUE(wall()->fullScreen());
    wall()->dofullOrRestoreScreen();
}

TEST_F(Wall, TheStreamRulesBuildPlacesAtMostSixtyFourChannels)
{
    ASSERT_TRUE(startDevice(70, QJsonObject{{"size", "160x120"}, {"fps", 5}}));
    env.settings["build/modelStreamRules"] = true;
    makePage();
    wall()->openChannels(channels());
    EXPECT_EQ(wall()->usedCellCount(), 64);
    // Channels fill the cells in order and the surplus is cut from the end: of 70, channels 0 to
    // 63 are placed and 64 to 69 are left out.
    EXPECT_EQ(wall()->cells().at(63)->channel(), channel(63));
    for (PreviewVideoFrame *c : wall()->cells())
        EXPECT_NE(c->channel(), channel(64));
}

TEST_F(Wall, StopAllEmptiesTheWallAndLeavingTheTabPausesIt)
{
    ASSERT_TRUE(startDevice(4));
    makePage();
    wall()->openChannels(channels());
    ASSERT_TRUE(allPlaying(4));
    page->suspendOrResume(true);
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }));
    // Leaving the tab closes the streams but keeps the channels in their cells. That is what lets
    // the return start all four again without opening them anew from a list.
    EXPECT_EQ(wall()->usedCellCount(), 4);
    page->suspendOrResume(false);
    ASSERT_TRUE(allPlaying(4));
    // The button is looked up by its object name, so renaming it in the page breaks this test at
    // run time and not at compile time.
    QTest::mouseClick(page->findChild<QToolButton *>("m_pBtnStopAll"), Qt::LeftButton);
    EXPECT_EQ(wall()->usedCellCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }));
    EXPECT_TRUE(allOpenPreviews().isEmpty());
}

// Load shedding under a lasting overload: cells still opening go first, then
// the one cell whose stream opened last; each forgets its channel.
TEST_F(Wall, LoadSheddingStopsOpeningCellsThenTheNewestOpenOne)
{
    ASSERT_TRUE(startDevice(3));
    makePage();
    EXPECT_FALSE(stopLastOpenedPreview()) << "nothing is open yet";
    // With the device worker busy, the opens wait behind it: the cells are
    // still opening their streams.
    std::promise<void> release;
    // A shared_future can be copied, so the queued job holds its own and does not refer to this
    // function's locals. If an assertion ends the test early, destroying the promise also makes
    // the future ready, and the worker is not left waiting.
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(env.devThread());
    env.devThread()->postWork([released](QSharedPointer<ydconRef>) {
        released.wait();
        return 0;
    });
    wall()->openChannels(channels().mid(0, 2));
    int opening = 0;
    for (PreviewVideoFrame *c : wall()->cells())
        opening += c->video()->isOpenPending();
    ASSERT_EQ(opening, 2);
    EXPECT_FALSE(stopLastOpenedPreview()) << "an opening cell is not an open one";
    EXPECT_EQ(stopOpeningPreviews(), 2);
    EXPECT_EQ(wall()->usedCellCount(), 0);
    release.set_value();
    // A fixed wait, because the test is for something that must not happen: once released, the
    // worker answers opens whose cells have already been stopped.
    QTest::qWait(300);
    EXPECT_EQ(wall()->usedCellCount(), 0) << "a late answer brings no stopped cell back";
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }));

    // Two cells open, then a third a moment later: the third is the newest.
    wall()->openChannels(channels().mid(0, 2));
    ASSERT_TRUE(allPlaying(2));
    // Puts a gap between the opening times, so that which cell is the newest is not in doubt.
    QTest::qWait(20);
    wall()->openChannels(channels().mid(2, 1));
    ASSERT_TRUE(allPlaying(3));
    // allPlaying(3) has seen a session in all three cells, so none is still opening and there is
    // nothing for this call to stop.
    EXPECT_EQ(stopOpeningPreviews(), 0);
    ASSERT_TRUE(stopLastOpenedPreview());
    EXPECT_TRUE(openPreviewsOfChannel(channels().at(2)).isEmpty());
    EXPECT_EQ(wall()->usedCellCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 2; }));
}

TEST_F(Wall, ReturningToTheTabLeavesChannelsMarkedUnavailablePaused)
{
    ASSERT_TRUE(startDevice(2));
    makePage();
    wall()->openChannels(channels());
    ASSERT_TRUE(allPlaying(2));
    page->suspendOrResume(true);
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }));
    // While the tab was away the tree marked the second channel as not
    // available for live view.
    ydpreview::setPreviewStatus(channel(1), 3);
    page->suspendOrResume(false);
    PreviewVideo *first = nullptr, *second = nullptr;
    // The cells are found by their channel, so the test does not depend on where openChannels
    // placed them.
    for (PreviewVideoFrame *c : wall()->cells()) {
        if (c->channel() == channel(0))
            first = c->video();
        if (c->channel() == channel(1))
            second = c->video();
    }
    ASSERT_TRUE(first && second) << "both cells keep their channels";
    // The playing flag is set as soon as the page resumes, before there is a session, so an
    // immediate check already shows which cells were asked to open.
    EXPECT_TRUE(first->isPlaying());
    EXPECT_FALSE(second->isPlaying()) << "no open for a channel marked unavailable";
    ASSERT_TRUE(waitUntil([&] { return first->session() != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return simStreams() == 1; })) << simStreams();
}

TEST_F(Wall, APageDeletedWhileItsOpensAreQueuedLeavesNothingBehind)
{
    ASSERT_TRUE(startDevice(8));
    makePage();
    wall()->openChannels(channels());
    // Gone before the device worker has run (or reported) the opens.
    page.reset();
    ASSERT_TRUE(waitUntil(
        [] {
            // Session objects go through deleteLater, as in the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // This watches the session objects in this process; the stream count below watches the
            // device. Both must reach zero, as either side could be left with something after the
            // page is gone.
            return PreviewSession::liveCount() == 0;
        },
        10000));
    ASSERT_TRUE(waitUntil([&] { return simStreams() == 0; }, 10000));
    EXPECT_TRUE(allOpenPreviews().isEmpty());
}

TEST_F(Wall, AnOpenTheDeviceRefusesShowsAsFailed)
{
    ASSERT_TRUE(startDevice(2));
    makePage();
    // A channel number the device layer cannot even ask for.
    channel(1)->row.NO = 0xffffffffu;
    wall()->setSelectedVideo(wall()->cells().at(0));
    wall()->openChannel(channel(1));
    PreviewVideo *v = wall()->cells().at(0)->video();
    // Waits for the attempt to end, not for the cell to play, since a refused open never gets that
    // far.
    ASSERT_TRUE(waitUntil([&] { return !v->isOpenPending(); }));
    EXPECT_TRUE(v->openFailed());
    EXPECT_FALSE(v->isPlaying());
    EXPECT_EQ(v->session(), nullptr);
    EXPECT_EQ(wall()->cells().at(0)->channel(), channel(1)) << "the cell keeps the channel and shows the failure";
    // The page's toast and status follow the cell's answer in a later turn.
    EXPECT_TRUE(waitUntil([&] { return env.sawToast(languageText(990)); }, 5000));
    auto *status = page->findChild<QLabel *>("m_pLabStatus");
    EXPECT_TRUE(waitUntil([&] { return status->text().contains("open failed"); }, 5000))
        << status->text().toStdString();
}

} // namespace
