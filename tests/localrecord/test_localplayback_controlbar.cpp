// The hover bar of the local playback cells, offscreen: shown over a cell
// that plays its files while the pointer is on it, hidden when the pointer
// leaves, buttons enabled by rights and play state, clicks forwarded to the
// cell; and the page's controller that follows the pointer between cells.
#include "localrecord_fixture.h"

#include "widget_localplayback_controlbar.h"
#include "widget_video_controlbar.h"
#include "ydclientsvgpushbtn.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QPointer>
#include <QTest>

using lrtest::LocalRecordTest;

namespace {

// A stand-alone cell with no player behind it. The bar asks it through the getters, which return
// the public flags a test sets, and commands it through the other methods, which leave their
// traces in flags and counters.
class BarCell : public QFrame, public LocalPlaybackBarCell {
public:
    explicit BarCell(QWidget *parent) : QFrame(parent) {}
    QWidget *barWidget() override { return this; }
    bool barHasFiles() const override { return files; }
    bool barIsPlaying() const override { return playing; }
    bool barIsPaused() const override { return paused; }
    bool barDigitalZoomOn() const override { return zoom; }
    bool barClipRecording() const override { return recording; }
    bool barOnOwnPlayer() const override { return ownPlayer; }
    bool barMayCapture() const override { return mayCapture; }
    bool barMayRecord() const override { return mayRecord; }
    void setSelected(bool s) override { selected = s; }
    void capturePicture() override { ++captures; }
    // Flips the flag that barClipRecording returns, so after a click the bar finds the new state
    // when it asks the cell again.
    void toggleClipRecord() override { recording = !recording; }
    void toggleDigitalZoom() override { zoom = !zoom; }
    // Counts every report, even one that repeats the current state, so a test can demand exactly
    // one.
    void setControlBarShown(bool shown, int) override { barShown = shown; ++barReports; }

    // The defaults describe a cell over which the bar appears with capture and record enabled:
    // files present, playing, not paused, both rights given.
    bool files = true, playing = true, paused = false, zoom = false, recording = false, ownPlayer = true;
    bool mayCapture = true, mayRecord = true, selected = false, barShown = false;
    int captures = 0, barReports = 0;
};

class LocalPlaybackBar : public LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        grid.resize(800, 600);
        for (int i = 0; i < 2; ++i) {
            cells[i] = new BarCell(&grid);
            // The cells lie side by side, x from 0 to 399 and from 400 to 799, down to y 299. The
            // strip below is free, and the tests send the pointer there to leave a cell.
            cells[i]->setGeometry(i * 400, 0, 400, 300);
            QPalette dark = cells[i]->palette();
            dark.setColor(QPalette::Window, QColor(20, 20, 20));
            cells[i]->setPalette(dark);
            cells[i]->setAutoFillBackground(true);
            // No parent is given, so nothing but TearDown frees these controllers.
            own[i] = new Widget_LocalPlayback_Controlbar(nullptr, cells[i]);
        }
        grid.show();
        // The global positions used by enter and leave are taken from the shown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    void TearDown() override
    {
        // The controllers go while their cells still exist; the cells are children of grid, which
        // is destroyed after TearDown.
        for (auto *c : own)
            delete c;
        LocalRecordTest::TearDown();
    }
    // Moves the real cursor and also sends the event. The event is delivered before the call
    // returns, so a check can follow at once, and the cursor agrees with it for code that asks
    // where the pointer is.
    void enter(QWidget *w)
    {
        QCursor::setPos(w->mapToGlobal(w->rect().center()));
        QEnterEvent e(w->rect().center(), w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &e);
    }
    void leave(QWidget *w, QPoint cursorInGrid)
    {
        // The cursor is moved first, so the pointer is already elsewhere when the cell handles the
        // Leave event. The position is in grid coordinates.
        QCursor::setPos(grid.mapToGlobal(cursorInGrid));
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
    // isHidden looks at the bar's own hidden flag and does not depend on whether its parents are
    // visible.
    static bool shown(Widget_LocalPlayback_Controlbar *c) { return !c->floatingBar()->isHidden(); }

    QWidget grid;
    BarCell *cells[2] = {};
    Widget_LocalPlayback_Controlbar *own[2] = {};
};

} // namespace

TEST_F(LocalPlaybackBar, TheBarShowsOnlyOverACellThatPlaysItsFiles)
{
    // Both conditions are needed: files without playing, or playing without files, show no bar.
    struct Case {
        bool files, playing, shows;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const Case &c : cases) {
        cells[0]->files = c.files;
        cells[0]->playing = c.playing;
        enter(cells[0]);
        EXPECT_EQ(shown(own[0]), c.shows) << c.files << c.playing;
        // The cell must be told the same state that the bar really has.
        EXPECT_EQ(cells[0]->barShown, c.shows);
        leave(cells[0], {600, 500});
        EXPECT_FALSE(shown(own[0])) << "leaving hides at once";
        EXPECT_FALSE(cells[0]->barShown);
    }
    cells[0]->files = cells[0]->playing = true;
    enter(cells[0]);
    ASSERT_TRUE(shown(own[0]));
    Widget_Video_Controlbar *bar = own[0]->floatingBar();
    EXPECT_EQ(bar->parentWidget(), cells[0]);
    // For the 400 by 300 cell the bar is 398 wide and ends one pixel above the lower edge.
    EXPECT_EQ(bar->width(), 400 - 2);
    EXPECT_EQ(bar->y(), 300 - bar->height() - 1);
    EXPECT_EQ(bar->objectName(), "previewControlBar");
    const QString out = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
    QDir().mkpath(out);
    EXPECT_TRUE(grid.grab().save(out + QStringLiteral("/localplayback_cell_bar.png")));
}

TEST_F(LocalPlaybackBar, ButtonsFollowRightsPlayStateAndThePlayer)
{
    // Capture depends on its right alone and stays enabled during a pause. Record needs its right
    // and a cell that is not paused. The zoom button is shown only for a cell on its own player.
    struct Case {
        bool mayCapture, mayRecord, paused, ownPlayer;
        bool capture, record, zoomShown;
    } cases[] = {
        {true, true, false, true, true, true, true},     {false, true, false, true, false, true, true},
        {true, false, false, true, true, false, true},   {true, true, true, true, true, false, true},
        {true, true, false, false, true, true, false},
    };
    for (const Case &c : cases) {
        BarCell *cell = cells[1];
        cell->mayCapture = c.mayCapture;
        cell->mayRecord = c.mayRecord;
        cell->paused = c.paused;
        cell->ownPlayer = c.ownPlayer;
        // The flags are set before the pointer enters, since that is when the buttons have to
        // match them.
        enter(cell);
        EXPECT_EQ(own[1]->captureButton()->isEnabled(), c.capture);
        EXPECT_EQ(own[1]->recordButton()->isEnabled(), c.record);
        // Asks whether the button would be visible within its bar, whatever the windows above it
        // do.
        EXPECT_EQ(own[1]->zoomButton()->isVisibleTo(own[1]->floatingBar()), c.zoomShown);
        // Leaving hides the bar, so the next case starts with a new entry and cannot pass on old
        // button states.
        leave(cell, {10, 500});
    }
}

TEST_F(LocalPlaybackBar, ClicksReachTheCellAndTheButtonsFollowItsState)
{
    BarCell *cell = cells[0];
    enter(cell);
    own[0]->captureButton()->click();
    // A click on a button also selects the cell, as the operator would expect from a click inside
    // it.
    EXPECT_TRUE(cell->selected);
    EXPECT_EQ(cell->captures, 1);

    own[0]->recordButton()->click();
    EXPECT_TRUE(cell->recording);
    // The cell flips its recording flag during the click, and the picture must already show the
    // new state.
    EXPECT_EQ(own[0]->recordPicture(), "playback/Controlbar_recording");
    own[0]->recordButton()->click();
    EXPECT_EQ(own[0]->recordPicture(), "playback/Controlbar_record");

    leave(cell, {600, 500});
    // Zoom changes while the bar is away, so the button can be right only if the next entry asks
    // the cell again.
    cell->zoom = true;
    enter(cell);
    EXPECT_TRUE(own[0]->zoomButton()->isChecked());
    own[0]->zoomButton()->click();
    EXPECT_FALSE(cell->zoom);
    EXPECT_FALSE(own[0]->zoomButton()->isChecked()) << "zoom turned off unchecks the button";
}

TEST_F(LocalPlaybackBar, TheTimedCheckHidesABarThePointerHasLeft)
{
    enter(cells[0]);
    ASSERT_TRUE(shown(own[0]));
    // Only the cursor moves here and no Leave event is sent, so the check has to find out by
    // itself. x 200 is inside the first cell, x 600 inside the second.
    QCursor::setPos(grid.mapToGlobal(QPoint(200, 150)));
    own[0]->checkHide();
    EXPECT_TRUE(shown(own[0])) << "the pointer is still over its cell";
    QCursor::setPos(grid.mapToGlobal(QPoint(600, 150)));
    own[0]->checkHide();
    EXPECT_FALSE(shown(own[0]));
    EXPECT_FALSE(cells[0]->barShown);
}

TEST_F(LocalPlaybackBar, ThePageControllerFollowsThePointerAndNeverEatsEvents)
{
    // This controller is tied to no cell of its own. It learns where the pointer is from the
    // events of the cells it is installed on as a filter.
    Widget_LocalPlayback_Controlbar page(&grid);
    page.setVideosWidget(&grid);
    for (BarCell *c : cells)
        c->installEventFilter(&page);
    QWidget other(&grid);

    cells[0]->files = false;
    enter(cells[0]);
    EXPECT_EQ(page.cell(), nullptr) << "a cell without files is not served";
    cells[0]->files = true;
    enter(cells[0]);
    EXPECT_EQ(page.cell(), cells[0]);
    // Set back to zero so that only reports caused by the move to the other cell are counted.
    cells[0]->barReports = 0;
    enter(cells[1]);
    EXPECT_EQ(page.cell(), cells[1]);
    EXPECT_EQ(cells[0]->barReports, 1) << "the cell left behind is told its bar is gone";
    EXPECT_FALSE(cells[0]->barShown);

    // The filter is called directly here to see its return value: false lets the event go on to
    // the widget. The widget is no cell, so the served cell must not change.
    QEvent e(QEvent::Enter);
    EXPECT_FALSE(page.eventFilter(&other, &e));
    EXPECT_EQ(page.cell(), cells[1]);
    // When the served cell is hidden, its bar has to go too, although no Leave event came.
    QEvent hide(QEvent::Hide);
    EXPECT_FALSE(page.eventFilter(cells[1], &hide));
    EXPECT_TRUE(page.floatingBar()->isHidden());
}

// The page's controller moves its floating bar into the cell under the
// pointer; at shut-down the cells and the controller go in either order, and
// the bar is freed once, by whichever goes first.
TEST_F(LocalPlaybackBar, ThePageBarIsFreedOnceWhicheverGoesFirst)
{
    for (const bool cellFirst : {true, false}) {
        SCOPED_TRACE(cellFirst ? "cell first" : "controller first");
        // Created on the heap because the loop deletes it by hand, in both orders. It takes the
        // free place below the first cell.
        auto *host = new BarCell(&grid);
        host->setGeometry(0, 300, 400, 300);
        host->show();
        auto *page = new Widget_LocalPlayback_Controlbar(&grid);
        page->setVideosWidget(&grid);
        host->installEventFilter(page);
        enter(host);
        ASSERT_EQ(page->cell(), host);
        // QPointer turns null when the widget is destroyed, so the check at the end can ask
        // without touching freed memory.
        QPointer<QWidget> bar = page->floatingBar();
        ASSERT_EQ(bar->parentWidget(), host) << "the bar sits on the cell it serves";
        if (cellFirst) {
            // Qt deletes children with their parent, so the bar dies with the cell here, and the
            // controller must not delete it a second time. In the other order the controller frees
            // the bar, which takes it out of the cell's children.
            delete host;
            delete page;
        } else {
            delete page;
            delete host;
        }
        EXPECT_TRUE(bar.isNull());
    }
}
