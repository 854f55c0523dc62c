// The grid of playback windows: layouts and the window they select, the
// double click between one window and the grid, swapping windows, the
// right-click menu's rules, full screen, and 4 and 16 windows playing the
// simulated recorder's channels.

#include "playback_fixture.h"

#include "language_text.h"
#include "widget_playback_videos.h"
#include "ydchanneldata.h"
#include "ydvideoscreenlayout.h"
#include "ydwidgetaction.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// A tab's sixteen windows in their container.
struct Grid {
    QWidget tab;
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    YdVideoScreenLayoutManager layouts;
    Widget_Playback_Videos *container = nullptr;
    std::unique_ptr<PlaybackGridController> grid;
    QList<Widget_Playback_Video *> windows;

    explicit Grid(int count = 16)
    {
        container = new Widget_Playback_Videos(&tab);
        grid = std::make_unique<PlaybackGridController>(container, &tab, &current, &layouts);
        for (int i = 0; i < count; ++i) {
            auto *w = new Widget_Playback_Video(&tab, &current);
            w->setWindowIndex(i);
            w->setTimeCtrl(&rows);
            windows << w;
        }
        grid->setWindows(windows);
        grid->setTimeRows(&rows);
        tab.resize(800, 600);
        auto *l = new QGridLayout(&tab);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(container);
    }
    int shown() const
    {
        int n = 0;
        for (Widget_Playback_Video *w : windows)
            n += !w->isHidden();
        return n;
    }
    int positionOf(Widget_Playback_Video *w) const { return grid->windows().indexOf(w); }
};

class PlaybackGrid : public ::testing::Test {
protected:
    TestPlaybackEnv env;
};

TEST_F(PlaybackGrid, LayoutsShowTheirWindowsAndKeepOrMoveTheSelection)
{
    struct Case {
        int layout;
        int selectedBefore;
        int shown;
        int selectedAfter;
        bool singleRow;
    };
    const Case cases[] = {
        {0, 7, 1, 7, true},    // the current window alone
        {1, 7, 4, 0, false},   // 7 lies beyond the four windows
        {8, 7, 13, 7, false},  // 13 windows keep 7
        {10, 15, 16, 15, false},
        {1, 3, 4, 3, false},
    };
    for (const Case &c : cases) {
        Grid g;
        g.grid->applyLayout(c.layout == 1 ? 2 : 1); // a different layout first
        g.windows.at(c.selectedBefore)->setSelected(true);
        g.grid->applyLayout(c.layout);
        EXPECT_EQ(g.grid->layoutIndex(), c.layout);
        EXPECT_EQ(g.shown(), c.shown) << "layout " << c.layout;
        ASSERT_NE(g.current, nullptr);
        EXPECT_EQ(g.positionOf(g.current), c.selectedAfter) << "layout " << c.layout;
        EXPECT_EQ(g.container->currentWindow(), g.current);
        EXPECT_EQ(g.rows.singleRow(), c.singleRow);
        EXPECT_EQ(g.rows.height(), c.singleRow ? 60 : 150);
        if (c.layout == 0) {
            EXPECT_FALSE(g.windows.at(c.selectedBefore)->isHidden());
        }
    }
}

TEST_F(PlaybackGrid, TheSameLayoutIsNotBuiltTwice)
{
    // A rebuild deletes the old layout, and the new one may take its
    // address: what tells is whether the old one is gone.
    Grid g;
    g.grid->applyLayout(1);
    QPointer<QLayout> built = g.container->layout();
    g.grid->applyLayout(1);
    EXPECT_FALSE(built.isNull());
    EXPECT_EQ(g.container->layout(), built.data());
    g.grid->applyLayout(0);
    QPointer<QLayout> single = g.container->layout();
    g.grid->applyLayout(0);
    EXPECT_TRUE(single.isNull()) << "layout 0 is always built again";
    EXPECT_NE(g.container->layout(), nullptr);
}

TEST_F(PlaybackGrid, ADoubleClickTogglesBetweenOneWindowAndTheGrid)
{
    Grid g;
    g.grid->applyLayout(3);
    g.windows.at(5)->setSelected(true);
    g.grid->mouseDoubleRes();
    EXPECT_EQ(g.grid->layoutIndex(), 0);
    EXPECT_EQ(g.shown(), 1);
    EXPECT_FALSE(g.windows.at(5)->isHidden());
    g.grid->mouseDoubleRes();
    EXPECT_EQ(g.grid->layoutIndex(), 3);
    EXPECT_EQ(g.positionOf(g.current), 5);
    // Without a remembered layout the grid of four returns.
    Grid fresh;
    fresh.grid->applyLayout(0);
    fresh.grid->mouseDoubleRes();
    EXPECT_EQ(fresh.grid->layoutIndex(), 1);
}

TEST_F(PlaybackGrid, ADroppedWindowSwapsPlacesWithTheTarget)
{
    Grid g;
    g.grid->applyLayout(1);
    Widget_Playback_Video *a = g.windows.at(0), *b = g.windows.at(2);
    auto cellOf = [&](Widget_Playback_Video *w) {
        auto *grid = static_cast<QGridLayout *>(g.container->layout());
        int r = -1, c = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(w), &r, &c, &rs, &cs);
        return QPoint(c, r);
    };
    const QPoint aCell = cellOf(a), bCell = cellOf(b);
    // The window emits the swap when another window is dropped on it.
    QObject::connect(b, &Widget_Playback_Video::changeFramPosition, g.grid.get(),
                     &PlaybackGridController::changeFramPositionRsp);
    emit b->changeFramPosition(a, b);
    EXPECT_EQ(g.positionOf(a), 2);
    EXPECT_EQ(g.positionOf(b), 0);
    EXPECT_EQ(cellOf(a), bCell);
    EXPECT_EQ(cellOf(b), aCell);
    EXPECT_EQ(g.current, a) << "the destination's place is selected";
    // A window that is not in the list changes nothing.
    Widget_Playback_Video stranger(nullptr, &g.current);
    g.grid->changeFramPositionRsp(&stranger, b);
    EXPECT_EQ(g.positionOf(b), 0);
}

TEST_F(PlaybackGrid, TheMenuFollowsTheCurrentWindow)
{
    Grid g;
    g.grid->applyLayout(1);
    using A = Widget_Playback_Videos;
    auto enabled = [&](A::Action a) { return g.container->action(a)->isEnabled(); };
    // An empty window: everything off, full screen too.
    g.container->prepareMenu();
    for (A::Action a : {A::Play, A::Stop, A::Snapshot, A::Record, A::Fisheye, A::FullScreen})
        EXPECT_FALSE(enabled(a)) << a;
    // A window with a channel and segments, not playing.
    ydChannelData channel;
    Widget_Playback_Video *w = g.current;
    w->setChannel(&channel);
    g.rows.setRecordInfo(w->windowIndex(), segment("2026-12-01 08:00:00", "2026-12-01 09:00:00"));
    w->setHasRecords(true);
    struct Case {
        const char *name;
        bool sync, smart;
        bool play, stop, fullScreen;
    };
    const Case cases[] = {
        {"plain", false, false, true, false, true},
        {"sync", true, false, false, false, true},
        {"smart", false, true, true, false, false},
    };
    for (const Case &c : cases) {
        g.container->setSyncMode(c.sync);
        g.container->setSmartMode(c.smart);
        g.container->prepareMenu();
        EXPECT_EQ(enabled(A::Play), c.play) << c.name;
        EXPECT_EQ(enabled(A::Stop), c.stop) << c.name;
        EXPECT_FALSE(enabled(A::Snapshot)) << c.name;
        EXPECT_FALSE(enabled(A::Record)) << c.name;
        EXPECT_EQ(enabled(A::FullScreen), c.fullScreen) << c.name;
        EXPECT_FALSE(enabled(A::Fisheye)) << c.name;
    }
    EXPECT_FALSE(g.container->action(A::Fisheye)->isVisible()) << "no fisheye entry in the standard build";
}

// Play from the menu on a window whose day has no recording tells the
// operator so; a window with recordings that the device cannot open yet is
// not told "no recordings".
TEST_F(PlaybackGrid, MenuPlayOnAWindowWithoutRecordingsSaysSo)
{
    struct Case {
        const char *name;
        bool segments;
        int noRecordingToasts;
    };
    const Case cases[] = {{"no segments", false, 1}, {"segments, no device", true, 0}};
    for (const Case &c : cases) {
        env.toasts.clear();
        Grid g;
        g.grid->applyLayout(1);
        ydChannelData channel;
        Widget_Playback_Video *w = g.current;
        w->setChannel(&channel);
        if (c.segments)
            g.rows.setRecordInfo(w->windowIndex(), segment("2026-12-01 08:00:00", "2026-12-01 09:00:00"));
        w->setHasRecords(true);
        g.container->prepareMenu();
        ASSERT_TRUE(g.container->action(Widget_Playback_Videos::Play)->isEnabled()) << c.name;
        g.container->action(Widget_Playback_Videos::Play)->trigger();
        EXPECT_FALSE(w->m_open) << c.name;
        int n = 0;
        for (const auto &t : env.toasts)
            n += t.text == languageText(152) && !t.success;
        EXPECT_EQ(n, c.noRecordingToasts) << c.name;
    }
}

// The menu of a playing window offers a snapshot only with the capture
// right and a recording only with the record right (and not while paused).
TEST_F(PlaybackGrid, APlayingWindowsSnapshotAndRecordNeedTheirRights)
{
    Grid g;
    g.grid->applyLayout(1);
    using A = Widget_Playback_Videos;
    ydChannelData channel;
    Widget_Playback_Video *w = g.current;
    w->setChannel(&channel);
    g.rows.setRecordInfo(w->windowIndex(), segment("2026-12-01 08:00:00", "2026-12-01 09:00:00"));
    w->setHasRecords(true);
    struct Case {
        const char *name;
        QList<PlaybackRight> denied;
        bool paused;
        bool snapshot, record;
    };
    const Case cases[] = {
        {"every right", {}, false, true, true},
        {"no capture right", {PlaybackRight::Capture}, false, false, true},
        {"no record right", {PlaybackRight::Record}, false, true, false},
        {"neither", {PlaybackRight::Capture, PlaybackRight::Record}, false, false, false},
        {"paused", {}, true, true, false},
    };
    w->m_open = true;
    for (const Case &c : cases) {
        env.denied = c.denied;
        w->m_paused = c.paused;
        g.container->prepareMenu();
        EXPECT_EQ(g.container->action(A::Snapshot)->isEnabled(), c.snapshot) << c.name;
        EXPECT_EQ(g.container->action(A::Record)->isEnabled(), c.record) << c.name;
    }
    w->m_open = false;
    w->m_paused = false;
    env.denied.clear();
}

TEST_F(PlaybackGrid, UpdateActionsByPlayingAndPaused)
{
    env.options[int(PlaybackBuildOption::FisheyeEnabled)] = true; // a hidden entry counts as disabled
    Grid g;
    using A = Widget_Playback_Videos;
    struct Case {
        bool playing, paused;
        bool play, stop, snapshot, record;
    };
    const Case cases[] = {
        {true, false, false, true, true, true},
        {true, true, false, true, true, false},
        {false, false, true, false, false, true},
        {false, true, true, false, false, false},
    };
    for (const Case &c : cases) {
        g.container->updateActions(c.playing, c.paused);
        EXPECT_EQ(g.container->action(A::Play)->isEnabled(), c.play);
        EXPECT_EQ(g.container->action(A::Stop)->isEnabled(), c.stop);
        EXPECT_EQ(g.container->action(A::Snapshot)->isEnabled(), c.snapshot);
        EXPECT_EQ(g.container->action(A::Record)->isEnabled(), c.record);
        EXPECT_EQ(g.container->action(A::Fisheye)->isEnabled(), c.playing);
    }
}

TEST_F(PlaybackGrid, FullScreenLeavesTheStackAndEscapeOrCloseBringsItBack)
{
    QWidget top;
    auto *stack = new QStackedWidget(&top);
    auto *container = new Widget_Playback_Videos;
    stack->addWidget(container);
    top.show();
    QSignalSpy exited(container, &Widget_Playback_Videos::exitFullscreen);
    // Escape outside full screen is taken and does nothing.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(container, &esc);
    EXPECT_TRUE(esc.isAccepted());
    EXPECT_EQ(exited.count(), 0);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(container, &other);
    EXPECT_FALSE(other.isAccepted());

    container->toggleFullScreen();
    EXPECT_TRUE(container->isFullScreenMode());
    EXPECT_EQ(container->parentWidget(), nullptr);
    EXPECT_TRUE(container->isFullScreen());
    EXPECT_FALSE(top.isVisible());
    container->prepareMenu();
    EXPECT_EQ(container->action(Widget_Playback_Videos::FullScreen)->row()->textLabel()->text(), languageText(202));
    QKeyEvent esc2(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(container, &esc2);
    EXPECT_FALSE(container->isFullScreenMode());
    EXPECT_EQ(container->parentWidget(), stack);
    EXPECT_TRUE(top.isVisible());
    EXPECT_EQ(exited.count(), 1);
    // The window manager's close (Alt+F4) of the full-screen grid leaves full
    // screen and shows the main window again.
    container->toggleFullScreen();
    ASSERT_FALSE(top.isVisible());
    EXPECT_FALSE(container->close());
    EXPECT_FALSE(container->isFullScreenMode());
    EXPECT_EQ(container->parentWidget(), stack);
    EXPECT_TRUE(top.isVisible());
    EXPECT_TRUE(container->isVisible());
    EXPECT_EQ(exited.count(), 2);
    // A container outside a stack stays where it is.
    Widget_Playback_Videos loose;
    loose.toggleFullScreen();
    EXPECT_FALSE(loose.isFullScreenMode());
}

// ---- windows playing the simulated recorder -------------------------------------

class PlaybackGridSim : public PlaybackSim {};

TEST_F(PlaybackGridSim, FourAndSixteenWindowsPlayMovingPictures)
{
    QJsonArray more;
    for (int ch = 1; ch < 16; ++ch)
        more.append(QJsonObject{{"channel", ch}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"},
                                {"type", 1}});
    ASSERT_TRUE(startRecorder(16, more));
    struct Case {
        int layout;
        int windows;
        const char *shot;
    };
    for (const Case &c : {Case{1, 4, "playback_grid_4.png"}, Case{10, 16, "playback_grid_16.png"}}) {
        Grid g;
        g.tab.resize(c.windows == 4 ? 800 : 1280, c.windows == 4 ? 600 : 900);
        for (int i = 0; i < 16; ++i)
            prepare(g.windows.at(i), g.rows, i);
        g.grid->applyLayout(c.layout);
        g.tab.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.tab));
        QList<Widget_Playback_Video *> playing;
        for (Widget_Playback_Video *w : g.windows)
            if (!w->isHidden()) {
                ASSERT_TRUE(w->play());
                playing << w;
            }
        ASSERT_EQ(playing.size(), c.windows);
        QList<QImage> first;
        for (Widget_Playback_Video *w : playing) {
            QImage img;
            ASSERT_TRUE(waitUntil([&] {
                img = grabSurface(w);
                return w->videoSurface()->isPlaying() && distinctColours(img) > 8;
            }, 30000)) << "window " << w->windowIndex();
            first << img;
        }
        for (int i = 0; i < playing.size(); ++i)
            ASSERT_TRUE(waitUntil([&] { return grabSurface(playing[i]) != first[i]; }, 15000)) << "window " << i;
        ASSERT_TRUE(waitUntil([&] {
            for (Widget_Playback_Video *w : playing)
                if (!w->timeLabel()->text().startsWith("2026-12-01 10:00"))
                    return false;
            return true;
        }, 15000));
        g.tab.grab().save(screenshotDir() + "/" + c.shot);
        for (Widget_Playback_Video *w : playing)
            w->stop();
    }
}

} // namespace
