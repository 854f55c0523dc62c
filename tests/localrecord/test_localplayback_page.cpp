// The local playback page, offscreen, driven by its buttons, the time line
// and the grid: layouts, swaps, maximising and full screen; the context
// menu; single play with pause, speeds and stop; the synchronous group of
// every cell with files (one clock through seeks and speed changes); the
// fisheye view and back; the export dialog handing its map to the intake;
// a screenshot of sixteen playing cells.
#include "date_text.h"
#include "localplayback_fixture.h"

#include "devevents.h"
#include "language_text.h"
#include "widget_localplayback.h"
#include "widget_localplayback_downloadrecord_file.h"
#include "widget_localplayback_fisheye.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "widget_localplayback_videos.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydfisheyemodewidget.h"
#include "ydrecordtypewidget.h"
#include "yddatetimeedit.h"
#include "ydlocalrecordfileinfo.h"
#include "ydvolumewidget.h"
#include "ydwidgetaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

using lptest::LocalPlaybackTest;
using yd::test::waitUntil;

namespace {

const QString pageTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

class CollectingIntake : public LocalRecordExportIntake {
public:
    CollectingIntake() { install(this); }
    ~CollectingIntake() override { install(nullptr); }
    void addLocalRecordFiles(ydChannelData *channel, const QMap<QString, YdLocalRecordFileInfo *> &map) override
    {
        calls << qMakePair(channel, map);
    }
    QList<QPair<ydChannelData *, QMap<QString, YdLocalRecordFileInfo *>>> calls;
};

class LocalPlaybackPage : public LocalPlaybackTest {
protected:
    void SetUp() override
    {
        LocalPlaybackTest::SetUp();
        files = recordings(4);
        if (files.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        env->options[int(PlaybackBuildOption::FisheyeEnabled)] = true;
        page.reset(new Widget_LocalPlayback);
        page->resize(1400, 900);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override
    {
        page.reset();
        LocalPlaybackTest::TearDown();
    }
    // Gives the cell of window `index` a channel and recording `file`
    // (10:0file:00, 20 s) and waits until it is on the time line.
    void fill(int index, int file)
    {
        Widget_LocalPlayback_Video *c = page->cellByIndex(index);
        ydChannelData *ch = addChannel(index);
        c->setChannel(ch);
        c->setSearchRange(dayTime(0, 0), dayTime(23, 59, 59));
        c->addFoundFiles({row(files[file], dayTime(10, file), 20, ch->row.ID)});
        QSignalSpy placed(c, &Widget_LocalPlayback_Video::repairFileFinish);
        c->resetTimeCtrlBarRespone();
        ASSERT_TRUE(placed.count() > 0 || placed.wait(10000));
        ASSERT_TRUE(c->hasFiles());
        // As the end of a search does.
        page->updateControlButtons(page->currentCell() && page->currentCell()->fileCount() > 0);
    }
    YdClientSvgPushBtn *btn(const char *name) { return page->button(QLatin1String(name)); }
    Widget_LocalPlayback_Video *cell(int index) { return page->cellByIndex(index); }
    QDateTime played(Widget_LocalPlayback_Video *c)
    {
        c->onPlayTimeTick();
        return parseDateTime(c->playedTimeText(), pageTimeFormat);
    }
    int shownCells() const
    {
        int n = 0;
        for (Widget_LocalPlayback_Video *c : page->cells())
            n += c->isVisible() ? 1 : 0;
        return n;
    }

    QStringList files;
    std::unique_ptr<Widget_LocalPlayback> page;
};

} // namespace

TEST_F(LocalPlaybackPage, LayoutsShowTheirCellsAndKeepTheSelectionWhileItIsShown)
{
    EXPECT_EQ(page->layoutId(), 1);
    EXPECT_EQ(shownCells(), 4);
    EXPECT_EQ(page->timeLine()->rowMode(), 4);
    const QList<int> counts = page->cellsPerLayout();
    ASSERT_EQ(counts.size(), 11);
    for (int id = 0; id < counts.size(); ++id) {
        SCOPED_TRACE(id);
        page->setScreenLayout(id);
        EXPECT_EQ(shownCells(), counts.at(id));
        EXPECT_EQ(page->timeLine()->rowMode(), id == 1 ? 4 : 1);
    }
    // The selected cell stays while the layout still shows it.
    page->setScreenLayout(10);
    cell(5)->setSelected(true);
    page->setScreenLayout(2);   // six cells: place 5 is shown
    EXPECT_EQ(page->currentCell(), cell(5));
    page->setScreenLayout(1);   // four cells: back to place 0
    EXPECT_EQ(page->currentCell(), cell(0));
    // The last place every layout shows keeps its selection.
    for (int id = 1; id < counts.size() - 1; ++id) {
        SCOPED_TRACE(id);
        page->setScreenLayout(counts.size() - 1);
        cell(counts.at(id) - 1)->setSelected(true);
        page->setScreenLayout(id);
        EXPECT_EQ(page->currentCell(), cell(counts.at(id) - 1));
    }
}

TEST_F(LocalPlaybackPage, DoubleClicksMaximiseAndRestoreAndSwapsChangeThePlaces)
{
    page->setScreenLayout(2);
    cell(3)->setSelected(true);
    page->mouseDoubleRes();
    EXPECT_EQ(page->layoutId(), 0);
    EXPECT_EQ(shownCells(), 1);
    EXPECT_TRUE(cell(3)->isVisible());
    page->mouseDoubleRes();
    EXPECT_EQ(page->layoutId(), 2);
    EXPECT_EQ(shownCells(), 6);

    // Layout 0 from the menu, then a double click: four cells.
    page->layoutMenuResponse(0);
    page->mouseDoubleRes();
    EXPECT_EQ(page->layoutId(), 2);
    std::unique_ptr<Widget_LocalPlayback> fresh(new Widget_LocalPlayback);
    fresh->layoutMenuResponse(0);
    fresh->mouseDoubleRes();
    EXPECT_EQ(fresh->layoutId(), 1);
    fresh.reset();

    // A drag of cell 1 onto cell 4 swaps their places and selects it there.
    Widget_LocalPlayback_Video *a = cell(1), *b = cell(4);
    ASSERT_TRUE(b->dropCell(a, a->dragData()));
    EXPECT_EQ(page->cells().indexOf(a), 4);
    EXPECT_EQ(page->cells().indexOf(b), 1);
    EXPECT_EQ(page->currentCell(), a);
    auto *grid = qobject_cast<QGridLayout *>(page->grid()->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->indexOf(a), 4);
    // In layout 0 only the order changes.
    page->setScreenLayout(0);
    page->changeFramPositionRsp(a, b);
    EXPECT_EQ(page->cells().indexOf(a), 1);
    EXPECT_EQ(page->layoutId(), 0);
    EXPECT_EQ(shownCells(), 1);
}

// A page closed while its record type drop-down is open: the drop-down tells
// its choice as its pop-up hides, which happens once the page's own parts
// are gone; the page must no longer take it (a sanitized build reports the
// call into the half-destroyed page).
TEST_F(LocalPlaybackPage, ClosingThePageWithTheRecordTypeListOpenReachesNothingOfIt)
{
    std::unique_ptr<Widget_LocalPlayback> other(new Widget_LocalPlayback);
    other->resize(1280, 800);
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    CheckComboBox *combo = other->recordTypeCombo();
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QSignalSpy told(combo, &CheckComboBox::chkChange);
    other.reset();
    // The drop-down did tell its choice on the way out; nothing of the page
    // took it (under the sanitizers, the old page's handler was reported).
    EXPECT_LE(told.size(), 1);
}

TEST_F(LocalPlaybackPage, TheContextMenuOffersWhatTheCurrentCellCanDo)
{
    Widget_LocalPlayback_Videos *grid = page->grid();
    using A = Widget_LocalPlayback_Videos;
    auto enabled = [&] {
        QString s;
        for (int a = 0; a < A::ActionCount; ++a)
            s += grid->action(A::Action(a))->isEnabled() ? '1' : '0';
        return s;
    };
    cell(0)->setSelected(true);
    grid->prepareMenu();
    EXPECT_EQ(enabled(), "000001");  // no search results: full screen only
    EXPECT_EQ(grid->action(A::FullScreen)->row()->textLabel()->text(), languageText(99));

    fill(0, 0);
    grid->prepareMenu();
    EXPECT_EQ(enabled(), "100001");
    QSignalSpy state(grid, &Widget_LocalPlayback_Videos::onVideoPlayStateChange);
    grid->action(A::Play)->trigger();
    EXPECT_TRUE(cell(0)->isPlaying());
    ASSERT_EQ(state.count(), 1);
    EXPECT_TRUE(state.at(0).at(0).toBool());
    grid->prepareMenu();
    EXPECT_EQ(enabled(), "011111");
    env->denied << PlaybackRight::Capture;
    grid->prepareMenu();
    EXPECT_EQ(enabled(), "010111");
    grid->action(A::Stop)->trigger();
    EXPECT_FALSE(cell(0)->isPlaying());
    EXPECT_FALSE(state.at(1).at(0).toBool());
    // In sync mode play and stop are the page's.
    page->toggleSyncMode();
    grid->prepareMenu();
    EXPECT_FALSE(grid->action(A::Play)->isEnabled());
    EXPECT_FALSE(grid->action(A::Stop)->isEnabled());
}

TEST_F(LocalPlaybackPage, FullScreenDetachesTheGridAndEscapeBringsItBack)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->grid(), &escape);   // inside the page: nothing
    EXPECT_EQ(page->grid()->parentWidget(), page->stack());
    page->FullScreen();
    EXPECT_TRUE(page->isFullScreen());
    EXPECT_EQ(page->grid()->parentWidget(), nullptr);
    EXPECT_TRUE(page->grid()->isFullScreen());
    EXPECT_FALSE(page->isVisible());
    QSignalSpy back(page->grid(), &Widget_LocalPlayback_Videos::exitFullscreen);
    QKeyEvent escape2(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->grid(), &escape2);
    EXPECT_EQ(back.count(), 1);
    EXPECT_FALSE(page->isFullScreen());
    EXPECT_EQ(page->grid()->parentWidget(), page->stack());
    EXPECT_EQ(page->stack()->currentWidget(), page->grid());
    EXPECT_TRUE(page->isVisible());
}

TEST_F(LocalPlaybackPage, TheButtonsPlayPauseSpeedAndStopTheCurrentCell)
{
    fill(0, 0);
    fill(1, 1);
    cell(0)->setSelected(true);
    btn("m_pBtnPlay")->click();
    ASSERT_TRUE(cell(0)->isPlaying());
    EXPECT_EQ(page->playButtonState(), 2);
    EXPECT_FALSE(btn("mode")->isEnabled());
    EXPECT_FALSE(page->calendar()->isEnabled());
    btn("m_pBtnPlay")->click();
    EXPECT_TRUE(cell(0)->isPaused());
    EXPECT_EQ(page->playButtonState(), 1);
    btn("m_pBtnPlay")->click();
    EXPECT_FALSE(cell(0)->isPaused());
    EXPECT_EQ(page->playButtonState(), 2);
    // From normal speed the ladders start at 2x and 1/2.
    btn("m_pBtnFaster")->click();
    EXPECT_EQ(cell(0)->speedText(), ">>2x");
    EXPECT_EQ(page->playButtonState(), 1);
    btn("m_pBtnFaster")->click();
    EXPECT_EQ(cell(0)->speedText(), ">>4x");
    btn("m_pBtnPlay")->click();   // back to normal speed
    EXPECT_EQ(cell(0)->speedText(), "");
    btn("m_pBtnSlower")->click();
    EXPECT_EQ(cell(0)->speedText(), ">>1/2");
    btn("m_pBtnPlaySingle")->click();
    EXPECT_EQ(cell(0)->speedText(), ">>>");

    // Another cell plays: stopping the current one keeps the mode locked.
    cell(1)->setSelected(true);
    btn("m_pBtnPlay")->click();
    ASSERT_TRUE(cell(1)->isPlaying());
    btn("m_pBtnStop")->click();
    EXPECT_FALSE(cell(1)->isPlaying());
    EXPECT_FALSE(btn("mode")->isEnabled());
    // The last cell reaching its end runs stop all.
    page->volumeWidget()->setVolumeState(true, 60, 0, 100);
    QApplication::postEvent(cell(0), new QDevDataEvent(Widget_LocalPlayback_Video::kStatusKind,
                                                       R"({"status":"file play end"})", cell(0)));
    QApplication::sendPostedEvents(cell(0), Widget_LocalPlayback_Video::kStatusKind);
    EXPECT_FALSE(cell(0)->isPlaying());
    EXPECT_TRUE(btn("mode")->isEnabled());
    EXPECT_TRUE(page->calendar()->isEnabled());
    EXPECT_EQ(page->volumeWidget()->value(), 25);
    EXPECT_FALSE(page->volumeWidget()->isOn());
    EXPECT_EQ(page->playButtonState(), 0);
}

TEST_F(LocalPlaybackPage, TheSynchronousGroupPlaysEveryCellWithFilesOnOneClock)
{
    // Three channels recorded the same ten seconds.
    for (int i = 0; i < 3; ++i)
        fill(i, 0);
    page->cellByIndex(3)->setChannel(addChannel(3));   // a channel without files
    btn("mode")->click();
    ASSERT_TRUE(page->syncMode());
    EXPECT_FALSE(btn("m_pBtnPlayAll")->isEnabled());
    EXPECT_FALSE(btn("m_pBtnFisheye")->isEnabled());
    btn("m_pBtnPlay")->click();
    ASSERT_NE(page->syncGroup(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(cell(i)->isPlaying()) << i;
    EXPECT_FALSE(cell(3)->isPlaying());
    EXPECT_TRUE(page->timeLine()->isSynchronous());
    // Switching the mode while cells play changes nothing.
    btn("mode")->click();
    EXPECT_TRUE(page->syncMode());

    // One clock: every member shows the same second.
    auto agree = [&] {
        page->onSyncTimer();
        const QDateTime t0 = played(cell(0));
        for (int i = 1; i < 3; ++i) {
            const QDateTime t = played(cell(i));
            if (!t.isValid() || qAbs(t.secsTo(t0)) > 1)
                return false;
        }
        return t0.isValid();
    };
    // Every member plays past its first second on the one clock.
    ASSERT_TRUE(waitUntil([&] { return agree() && played(cell(0)) > QDateTime(QDate(2024, 3, 15), QTime(10, 0, 1)); },
                          20000));

    // Seeks from the time line take every member to the clicked time.
    page->changePlayPos(QTime(10, 0, 12), 2);
    ASSERT_TRUE(waitUntil([&] {
        const QDateTime t = played(cell(2));
        return t.isValid() && t >= QDateTime(QDate(2024, 3, 15), QTime(10, 0, 12)) &&
               t <= QDateTime(QDate(2024, 3, 15), QTime(10, 0, 17));
    }, 10000));
    EXPECT_TRUE(waitUntil(agree, 5000));
    page->changePlayPos(QTime(10, 0, 2), -1);   // row -1: nothing
    EXPECT_GE(played(cell(0)), QDateTime(QDate(2024, 3, 15), QTime(10, 0, 12)));
    // Back to the start, so that the speed changes below stay in the files.
    page->changePlayPos(QTime(10, 0, 1), 0);
    ASSERT_TRUE(waitUntil([&] { return played(cell(0)) < QDateTime(QDate(2024, 3, 15), QTime(10, 0, 5)); }, 10000));

    // Speeds cycle on the group and every cell shows the step.
    for (const char *label : {">>2x", ">>4x", ">>8x", ">>16x", ">>2x"}) {
        btn("m_pBtnFaster")->click();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cell(i)->speedText(), label);
    }
    EXPECT_EQ(page->playButtonState(), 1);
    btn("m_pBtnPlay")->click();   // normal speed
    EXPECT_EQ(cell(0)->speedText(), "");
    EXPECT_EQ(page->playButtonState(), 2);
    for (const char *label : {">>1/2", ">>1/4", ">>1/8", ">>1/16", ">>1/2"}) {
        btn("m_pBtnSlower")->click();
        EXPECT_EQ(cell(1)->speedText(), label);
    }
    btn("m_pBtnPlay")->click();
    EXPECT_TRUE(waitUntil(agree, 5000));

    btn("m_pBtnStop")->click();
    EXPECT_EQ(page->syncGroup(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cell(i)->isPlaying());
    EXPECT_EQ(page->fasterStep(), 6);
    EXPECT_EQ(page->slowerStep(), 4);
    EXPECT_EQ(page->playButtonState(), 0);
    EXPECT_TRUE(btn("mode")->isEnabled());
}

// The player refuses the group (no player for it, or a member it cannot
// take): the members opened for it close again, the page says so and its
// mode switch and Play work as before the click.
TEST_F(LocalPlaybackPage, ARefusedSynchronousGroupClosesItsMembersAndLeavesThePageUsable)
{
    fill(0, 0);
    fill(1, 1);
    page->toggleSyncMode();
    ASSERT_TRUE(page->syncMode());
    int asked = 0;
    static int *s_asked;
    s_asked = &asked;
    Widget_LocalPlayback::setSyncGroupOpener(
        [](const QList<void *> &members, int, QObject *, void *) -> void * {
            *s_asked += members.size();
            return nullptr;
        });
    env->toasts.clear();
    page->playVideo();
    Widget_LocalPlayback::setSyncGroupOpener(nullptr);
    EXPECT_EQ(asked, 2) << "both cells with files were members";
    EXPECT_EQ(page->syncGroup(), nullptr);
    EXPECT_FALSE(cell(0)->isPlaying());
    EXPECT_FALSE(cell(1)->isPlaying());
    EXPECT_EQ(cell(0)->session(), nullptr);
    EXPECT_EQ(cell(1)->session(), nullptr);
    EXPECT_EQ(env->lastToast(), languageText(Widget_LocalPlayback::SyncRefusedText));
    EXPECT_EQ(page->playButtonState(), 0);
    EXPECT_TRUE(btn("mode")->isEnabled());
    // The mode switches back, and a group the player takes plays.
    page->toggleSyncMode();
    EXPECT_FALSE(page->syncMode());
    page->toggleSyncMode();
    page->playVideo();
    ASSERT_NE(page->syncGroup(), nullptr);
    EXPECT_TRUE(cell(0)->isPlaying());
    EXPECT_TRUE(cell(1)->isPlaying());
    page->stopVideo();
    EXPECT_EQ(page->syncGroup(), nullptr);
}

// Play with nothing to play leaves the page as it was: the mode switch and
// the calendar stay usable, nothing counts as playing.
TEST_F(LocalPlaybackPage, PlayWithNoFilesLeavesTheModeAndTheCalendarUsable)
{
    struct Case {
        const char *name;
        bool sync;
    };
    const Case cases[] = {{"synchronous", true}, {"individual", false}};
    ASSERT_NE(page->calendar(), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (page->syncMode() != c.sync)
            page->toggleSyncMode();
        ASSERT_EQ(page->syncMode(), c.sync);
        page->playVideo();
        EXPECT_EQ(page->syncGroup(), nullptr);
        for (Widget_LocalPlayback_Video *v : page->cells())
            EXPECT_FALSE(v->isPlaying());
        EXPECT_EQ(page->playButtonState(), 0);
        EXPECT_TRUE(btn("mode")->isEnabled());
        EXPECT_TRUE(page->calendar()->isEnabled());
    }
}

// A pause the group refuses changes nothing: the cells play on and none
// counts as paused.
TEST_F(LocalPlaybackPage, ARefusedGroupPauseLeavesEveryCellPlaying)
{
    fill(0, 0);
    fill(1, 1);
    page->toggleSyncMode();
    ASSERT_TRUE(page->syncMode());
    page->playVideo();
    ASSERT_NE(page->syncGroup(), nullptr);
    const int state = page->playButtonState();
    // The group refuses an operation its player has no code for.
    page->pausePlayback(QStringLiteral("no such operation"));
    EXPECT_EQ(page->playButtonState(), state);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(cell(i)->isPaused()) << i;
    page->stopVideo();
    EXPECT_EQ(page->syncGroup(), nullptr);
}

TEST_F(LocalPlaybackPage, AnyMessageOfTheGroupEndsSynchronousPlayback)
{
    fill(0, 0);
    fill(1, 1);
    page->toggleSyncMode();
    page->playVideo();
    ASSERT_NE(page->syncGroup(), nullptr);
    void *firstTag = page->syncGroupTag();
    QApplication::postEvent(page.get(), new QDevDataEvent(1058, R"({"channel":-1,"status":"file play end"})",
                                                          firstTag));
    ASSERT_TRUE(waitUntil([&] { return page->syncGroup() == nullptr; }, 5000));
    EXPECT_FALSE(cell(0)->isPlaying());
    EXPECT_FALSE(cell(1)->isPlaying());
    // Playing again makes a new group.
    page->playVideo();
    EXPECT_NE(page->syncGroup(), nullptr);
    EXPECT_NE(page->syncGroupTag(), firstTag);
    // A message of the first group that comes late ends nothing.
    QApplication::postEvent(page.get(), new QDevDataEvent(1058, R"({"channel":-1,"status":"file play end"})",
                                                          firstTag));
    QApplication::sendPostedEvents(page.get(), 1058);
    QCoreApplication::processEvents();
    EXPECT_NE(page->syncGroup(), nullptr) << "a late message of a stopped group";
    EXPECT_TRUE(cell(0)->isPlaying());
    page->stopOnLeave(true);
    EXPECT_EQ(page->syncGroup(), nullptr);
}

TEST_F(LocalPlaybackPage, TheFisheyeViewTakesOverTheCellAndGivesItBackWhereItStopped)
{
    fill(0, 0);
    cell(0)->setSelected(true);
    btn("m_pBtnPlay")->click();
    ASSERT_TRUE(waitUntil([&] { return played(cell(0)) >= QDateTime(QDate(2024, 3, 15), QTime(10, 0, 2)); }, 20000));
    page->onBtnFisheyeClicked();
    Widget_LocalPlayback_Fisheye *view = page->fisheyePage();
    EXPECT_EQ(page->stack()->currentWidget(), view);
    EXPECT_FALSE(page->timeLine()->isVisible());
    EXPECT_FALSE(page->controlFrame()->isVisible());
    EXPECT_FALSE(page->leftPanel()->isVisible());
    EXPECT_FALSE(cell(0)->isPlaying());
    ASSERT_TRUE(waitUntil([&] { return view->cell()->isPlaying(); }, 10000));
    EXPECT_EQ(view->cell()->windowIndex(), 0);
    EXPECT_EQ(Widget_LocalPlayback_Fisheye::iconOf(view->button("playBtn")), "playback/Pause");
    // From normal play two slower steps: 1/2 then 1/4, and the play look.
    view->button("slowBtn")->click();
    view->button("slowBtn")->click();
    EXPECT_EQ(Widget_LocalPlayback_Fisheye::iconOf(view->button("m_pBtnPlayControl")), "playback/slower_4");
    EXPECT_EQ(Widget_LocalPlayback_Fisheye::iconOf(view->button("playBtn")), "playback/Play");
    view->button("playBtn")->click();
    EXPECT_EQ(Widget_LocalPlayback_Fisheye::iconOf(view->button("m_pBtnPlayControl")), "playback/faster_nor");
    EXPECT_EQ(Widget_LocalPlayback_Fisheye::iconOf(view->button("playBtn")), "playback/Pause");
    // The view's cell shows the time its player reports.
    ASSERT_TRUE(waitUntil([&] {
        view->cell()->onPlayTimeTick();
        return parseDateTime(view->cell()->dateTimeText(), pageTimeFormat).isValid();
    }, 10000)) << view->cell()->dateTimeText().toStdString() << " " << view->cell()->playedTimeText().toStdString();
    // A chosen mode is kept and applied again when the stream turns fisheye.
    const QString shots = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
    QDir().mkpath(shots);
    EXPECT_TRUE(page->grab().save(shots + QStringLiteral("/local_playback_fisheye.png")));
    view->modePicker()->setFisheyeMode(FISHEYE_COMB_TYPE_E(25));
    EXPECT_EQ(view->currentMode(), 25);
    view->button("single_stepBtn")->click();
    EXPECT_EQ(Widget_LocalPlayback_Fisheye::iconOf(view->button("m_pBtnPlayControl")), "playback/Single");
    QSignalSpy time(view, &Widget_LocalPlayback_Fisheye::setCurTime);
    const QString shown = view->cell()->dateTimeText();
    view->button("fisheyeBtn")->click();
    ASSERT_EQ(time.count(), 1);
    EXPECT_EQ(time.at(0).at(0).toString(), shown);
    EXPECT_FALSE(view->cell()->isPlaying());
    EXPECT_EQ(view->currentMode(), 0);
    EXPECT_EQ(page->stack()->currentWidget(), page->grid());
    EXPECT_TRUE(page->timeLine()->isVisible());
    EXPECT_TRUE(page->controlFrame()->isVisible());
    ASSERT_TRUE(cell(0)->isPlaying());
    EXPECT_EQ(page->playButtonState(), 2);
    // The page's cell goes on near where the view stopped.
    const QDateTime resume = parseDateTime(shown, pageTimeFormat);
    ASSERT_TRUE(waitUntil([&] { return played(cell(0)).isValid() && qAbs(played(cell(0)).secsTo(resume)) <= 3; },
                          10000));
}

TEST_F(LocalPlaybackPage, AnAcceptedExportHandsOneEntryPerChosenFileToTheIntake)
{
    CollectingIntake intake;
    cell(0)->setSelected(true);
    page->onBtnDownloadClicked();
    EXPECT_EQ(env->lastToast(), languageText(766));
    EXPECT_TRUE(intake.calls.isEmpty());

    fill(0, 0);
    const QString out = dir.file("export");
    QDir().mkpath(out);
    const auto savedReader = widget_localplayback_downloadrecord_file::freeSpaceReader();
    widget_localplayback_downloadrecord_file::freeSpaceReader() = [](const QString &) { return qint64(100000); };
    struct Case {
        const char *name;
        bool accept;
        int calls;
    } cases[] = {{"rejected", false, 0}, {"accepted", true, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        intake.calls.clear();
        env->answer = [&](QDialog *frame) {
            auto *content = frame->findChild<widget_localplayback_downloadrecord_file *>();
            if (!content || !c.accept)
                return 0;
            content->setDestinationFolder(out);
            content->radio(widget_localplayback_downloadrecord_file::Mp4Format)->setChecked(true);
            content->headerCheckBox()->click();
            int result = 0;
            QObject::connect(content, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
            content->exportButton()->click();
            return result;
        };
        page->onBtnDownloadClicked();
        ASSERT_EQ(intake.calls.size(), c.calls);
    }
    const auto &map = intake.calls.first().second;
    ASSERT_EQ(map.size(), 1);
    EXPECT_TRUE(map.firstKey().startsWith(out));
    EXPECT_TRUE(map.firstKey().endsWith(".mp4"));
    EXPECT_EQ(map.first()->filePath, files[0]);
    EXPECT_EQ(intake.calls.first().first, cell(0)->channel());
    widget_localplayback_downloadrecord_file::freeSpaceReader() = savedReader;
}

TEST_F(LocalPlaybackPage, SixteenCellsPlayTogetherAndAreCaptured)
{
    page->setScreenLayout(10);
    for (int i = 0; i < 16; ++i)
        fill(i, i % 4);
    btn("m_pBtnPlayAll")->click();
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(cell(i)->isPlaying()) << i;
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < 16; ++i)
            if (!played(cell(i)).isValid())
                return false;
        return true;
    }, 30000));
    QTest::qWait(1000);
    for (int i = 0; i < 16; ++i)
        played(cell(i));
    const QString shots = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
    QDir().mkpath(shots);
    EXPECT_TRUE(page->grab().save(shots + QStringLiteral("/local_playback_16_cells.png")));
    btn("m_pBtnStopAll")->click();
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(cell(i)->isPlaying()) << i;
    EXPECT_EQ(page->playButtonState(), 0);
}

TEST_F(LocalPlaybackPage, TheSoundFollowsTheCurrentCellWhileThePopUpSaysOn)
{
    fill(0, 0);
    fill(1, 1);
    btn("m_pBtnPlayAll")->click();
    ASSERT_TRUE(cell(0)->isPlaying() && cell(1)->isPlaying());
    ASSERT_EQ(page->currentCell(), cell(0));
    page->setSoundResp(true);
    EXPECT_TRUE(cell(0)->soundOn());
    EXPECT_EQ(btn("m_pBtnSound")->property("iconName").toString(), "playback/Volume");
    QTest::mouseClick(cell(1), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(page->currentCell(), cell(1));
    EXPECT_FALSE(cell(0)->soundOn());
    EXPECT_TRUE(cell(1)->soundOn());
    EXPECT_EQ(page->timeLine()->currentRow(), 1);
    page->setSoundResp(false);
    EXPECT_FALSE(cell(1)->soundOn());
    EXPECT_EQ(btn("m_pBtnSound")->property("iconName").toString(), "playback/Mute");
    // With the pop-up off a newly selected cell stays silent.
    QTest::mouseClick(cell(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(cell(0)->soundOn());
    btn("m_pBtnStopAll")->click();
    EXPECT_FALSE(page->volumeSoundOn());
    EXPECT_EQ(page->volumeValue(), 25);
}

TEST_F(LocalPlaybackPage, TheRecordTypeButtonOpensThePopUpAndThePressThatClosesItDoesNotReopenIt)
{
    QPushButton *others = page->othersButton();
    ydRecordTYpeWidget *types = page->recordTypePage();
    ASSERT_TRUE(others && types);
    QWindow *window = page->windowHandle();
    ASSERT_NE(window, nullptr);
    // Presses and releases on the page's window, as the window system
    // delivers them: while the pop-up is open it sees the press first and
    // closes. Where the pop-up holds the pointer grab (X11, Windows), Qt
    // then hands that press on to the widget under the pointer unless the
    // pop-up carries Qt::WA_NoMouseReplay by then; the offscreen platform
    // grants no grab, so the test hands it on by that same rule.
    auto clickAt = [&](QWidget *on, QPoint local) {
        const QPoint at = on->mapTo(page.get(), local);
        QCursor::setPos(window->mapToGlobal(at));
        const bool wasOpen = types->isVisible();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        const bool handedOn = wasOpen && !types->isVisible() && !types->testAttribute(Qt::WA_NoMouseReplay);
        if (handedOn) {
            QTest::mousePress(on, Qt::LeftButton, Qt::NoModifier, local);
            QTest::mouseRelease(on, Qt::LeftButton, Qt::NoModifier, local);
        } else {
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        }
        QApplication::processEvents();
    };
    const QPoint centre = others->rect().center();
    struct Step {
        const char *what;
        QWidget *on;
        QPoint at;
        bool shownAfter;
    } steps[] = {
        {"first press on >> opens", others, centre, true},
        {"second press on >> closes and stays closed", others, centre, false},
        {"third press on >> opens again", others, centre, true},
        {"a press on a cell closes", page->cellByIndex(1), QPoint(5, 5), false},
        {"the next press on >> opens", others, centre, true},
        {"and the one after closes", others, centre, false},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            clickAt(s.on, s.at);
            EXPECT_EQ(types->isVisible(), s.shownAfter);
            EXPECT_EQ(types->popupShown, s.shownAfter);
        }
    }
    // A click of the button itself (the keyboard's) opens and closes it in
    // turn, beside the button and above it.
    others->click();
    EXPECT_TRUE(types->isVisible());
    const QPoint button = others->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(types->pos(), QPoint(button.x() + others->width() + 5, button.y() - types->height()));
    others->click();
    EXPECT_FALSE(types->isVisible());
    EXPECT_FALSE(types->popupShown);
}

// Beside a cell that plays, cells whose file is not a recording, is cut
// short or is gone: each that cannot play says so, and the good one plays
// on, alone or with the others.
TEST_F(LocalPlaybackPage, CellsWhoseFilesCannotPlaySaySoAndTheOthersPlayOn)
{
    fill(0, 0);
    QFile whole(files[1]);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    struct Case {
        const char *what;
        QString path;
    } cases[] = {
        {"not a recording", dir.write("rec/20240315/bad.rf", QByteArray(8192, 'z'))},
        {"cut short after its header", dir.write("rec/20240315/cut.rf", whole.read(64))},
        {"gone", dir.file("rec/20240315/gone.rf")},
    };
    for (int i = 0; i < 3; ++i) {
        Widget_LocalPlayback_Video *c = cell(i + 1);
        ydChannelData *ch = addChannel(i + 1);
        c->setChannel(ch);
        c->setSearchRange(dayTime(0, 0), dayTime(23, 59, 59));
        c->addFoundFiles({row(cases[i].path, dayTime(10, 1), 20, ch->row.ID)});
        QSignalSpy placed(c, &Widget_LocalPlayback_Video::repairFileFinish);
        c->resetTimeCtrlBarRespone();
        ASSERT_TRUE(placed.count() > 0 || placed.wait(10000)) << cases[i].what;
    }
    page->updateControlButtons(true);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        env->toasts.clear();
        cell(i + 1)->setSelected(true);
        btn("m_pBtnPlay")->click();
        EXPECT_FALSE(cell(i + 1)->isPlaying());
        ASSERT_FALSE(env->toasts.isEmpty());
        EXPECT_EQ(env->toasts.last().text, languageText(654));
        EXPECT_FALSE(env->toasts.last().success);
    }
    env->toasts.clear();
    btn("m_pBtnPlayAll")->click();
    EXPECT_EQ(env->toasts.size(), 3) << "one for each cell that cannot play";
    ASSERT_TRUE(cell(0)->isPlaying());
    const QDateTime first = QDateTime(QDate(2024, 3, 15), QTime(10, 0, 2));
    EXPECT_TRUE(waitUntil([&] { return played(cell(0)) >= first; }, 10000)) << "the good cell plays on";
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(cell(i)->isPlaying()) << i;
    btn("m_pBtnStopAll")->click();
}
