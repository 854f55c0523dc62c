// The playback windows' hover bar: which buttons it carries per build, the
// enable rules from the window's state, following the mouse between
// windows, the click handlers and the questions before a picture mode gives
// way to another. Windows are stand-ins that record what they are asked.
#include "controls_fixture.h"
#include "language_text.h"
#include "test_support.h"
#include "widget_playback_controlbar.h"
#include "widget_video_controlbar.h"
#include "ydclientsvgpushbtn.h"

#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Plays both parts the bar needs: the QWidget it parents its hover bar to, and the interface it
// reads state from. Tests set the public flags directly, then call enter() or applyWindowState()
// so that the bar reads them.
class FakeWindow : public QWidget, public PlaybackBarWindow {
public:
    // The defaults describe a window that plays records outside a smart page, so a plain enter()
    // is enough to bring the hover bar up; tests change only the flag they are about.
    bool playing = true, paused = false, recording = false, zoom = false, region = false, sound = false,
         records = true, fisheye = false, ownsPanel = false, smartPage = false, selected = false;
    // Actions in the order they were asked for. Several tests compare the whole list, so a new
    // entry in a fake method changes their expected values; setSelected() and
    // setOwnsFisheyePanel() set a flag without logging.
    QStringList calls;
    QList<QPair<bool, int>> barShown;

    QWidget *barWidget() override { return this; }
    bool isPlaying() const override { return playing; }
    bool isPaused() const override { return paused; }
    bool isRecording() const override { return recording; }
    bool isDigitalZoom() const override { return zoom; }
    bool isRegionCapture() const override { return region; }
    bool isSoundOn() const override { return sound; }
    bool hasRecords() const override { return records; }
    bool isFisheyeMode() const override { return fisheye; }
    bool ownsFisheyePanel() const override { return ownsPanel; }
    void setOwnsFisheyePanel(bool owns) override { ownsPanel = owns; }
    bool isSmartPageWindow() const override { return smartPage; }
    // No channel is needed, because RecordingEnv answers from its own flags and ignores the
    // channel argument.
    ydChannelData *barChannel() const override { return nullptr; }
    void setSelected(bool s) override { selected = s; }
    void addTag(bool d) override { calls << (d ? "tag default" : "tag custom"); }
    void capture() override { calls << "capture"; }
    void toggleRecord() override { recording = !recording; calls << "record"; }
    void OpenOrCloseZoom() override { zoom = !zoom; calls << "zoom"; }
    void OpenOrCloseScreenShot() override { region = !region; calls << "region"; }
    void openSound() override { sound = true; calls << "sound on"; }
    void closeSound() override { sound = false; calls << "sound off"; }
    // Any operation except "normal" counts as a pause, so "pause" sets paused and is logged as
    // "control pause".
    void playControl(const QString &op) override { paused = op != "normal"; calls << "control " + op; }
    void play() override { paused = false; calls << "play"; }
    // Clears only playing; recording and sound keep their values, which matters to the picture
    // checks after a stop in ClicksActOnTheCurrentWindow.
    void stop() override { playing = false; calls << "stop"; }
    void singleFrame() override { calls << "single"; }
    void faster() override { calls << "faster"; }
    void slower() override { calls << "slower"; }
    // Mode 41 is the one value that clears the fisheye flag. Nothing else in this class does so,
    // so a flag that went from true to false during a click proves this call was made.
    void setFisheyeMode(int mode) override { fisheye = mode != 41; calls << QString("fisheye %1").arg(mode); }
    // Logs the request without entering fisheye mode, which is why the switch table can expect a
    // requested panel together with fisheyeAfter false.
    void requestFisheyePanel() override { calls << "fisheye panel"; }
    void setControlBarShown(bool shown, int h) override { barShown.append({shown, h}); }
};

// Replaces the bar's view of abilities, build and user dialogs. Abilities come from flags, while
// questions and failure messages are collected instead of shown, so no test waits for a person.
class RecordingEnv : public PlaybackBarEnv {
public:
    bool capture = true, record = true, captureBlock = false, recordBlock = false, tags = true, ownPlayer = true,
         lowType = false;
    QList<bool> answers; // next confirmation answers; yes when empty
    QStringList questions;
    QStringList failures;
    bool canCapture(const ydChannelData *) override { return capture; }
    bool canRecord(const ydChannelData *) override { return record; }
    bool captureBlocked() override { return captureBlock; }
    bool recordBlocked() override { return recordBlock; }
    bool supportsRecordTag(const ydChannelData *) override { return tags; }
    bool usesOwnPlayer(const ydChannelData *) override { return ownPlayer; }
    bool loginDeviceLowTypeGroup() override { return lowType; }
    bool confirmModeSwitch(QWidget *, const QString &from, const QString &to) override
    {
        // Recorded before the answer is picked, so a refused question shows up in the list as
        // well.
        questions << from + ">" + to;
        // Each question uses up one answer: with {true, false} the first is accepted, the second
        // refused and a third accepted again. The empty check has to come first, as takeFirst()
        // needs a non-empty list.
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    void showFailure(const QString &text) override { failures << text; }
};

// Puts two fake windows side by side on one grid, with a bar that filters the events of both.
// Tests that change build flags must call make() again afterwards.
class ControlBarTest : public PlaybackControlsTest {
protected:
    RecordingEnv env;
    QWidget grid;
    std::unique_ptr<Widget_Playback_Controlbar> bar;
    // Both windows belong to grid once they are parented to it, so the fixture holds plain
    // pointers and never deletes them.
    FakeWindow *a = nullptr;
    FakeWindow *b = nullptr;

    void SetUp() override
    {
        // The static initializer loads the table once per process, however many tests run. The
        // comma expression drops the loader's result and yields true, so a failed load is not
        // reported here.
        static const bool texts =
            (loadLanguageTable(yd::test::binDir() + QStringLiteral("/Language/ENU.xml")), true);
        (void)texts;
        // Installed before make(), because the choice of buttons depends on env answers such as
        // lowType.
        PlaybackBarEnv::install(&env);
        // Two windows of 400 by 300 fill the grid exactly; the geometry checks and the mouse
        // points in the tests rely on these sizes.
        grid.resize(800, 300);
        a = new FakeWindow;
        b = new FakeWindow;
        a->setParent(&grid);
        b->setParent(&grid);
        a->setGeometry(0, 0, 400, 300);
        b->setGeometry(400, 0, 400, 300);
        make();
        grid.show();
        // The tests map points to global coordinates and check visibility, so the grid must really
        // be on screen before they start.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    void TearDown() override
    {
        // The bar is a child of grid and also owned by the unique_ptr. Deleting it here, while
        // grid is alive, takes it off grid's child list, so it is not deleted a second time. The
        // env is uninstalled next, before the member it points to goes away.
        bar.reset();
        PlaybackBarEnv::install(nullptr);
        PlaybackControlsTest::TearDown();
    }
    // Builds a fresh bar under the current flags. Qt drops an event filter when the filter object
    // is destroyed, so repeated calls leave one active filter per window.
    void make()
    {
        bar.reset(new Widget_Playback_Controlbar(&grid));
        // An explicit hide keeps the control bar itself from appearing when SetUp() shows the
        // grid.
        bar->hide();
        bar->setVideoArea(&grid);
        a->installEventFilter(bar.get());
        b->installEventFilter(bar.get());
    }
    // The mouse enters `w` at `p` (window coordinates).
    void enter(FakeWindow *w, const QPoint &p = QPoint(200, 150))
    {
        // The real cursor is moved first, so that code asking QCursor::pos() sees the same place
        // as the event reports.
        QCursor::setPos(w->mapToGlobal(p));
        QEnterEvent e(p, p, w->mapToGlobal(p));
        // sendEvent() delivers at once and passes through the installed filter, so the bar has
        // reacted by the time enter() returns.
        QApplication::sendEvent(w, &e);
    }
    void leave(FakeWindow *w, const QPoint &globalTo)
    {
        // A leave event carries no position. The cursor is the only thing that tells moving onto
        // the bar from moving away, so it has to be in place before the event is sent.
        QCursor::setPos(globalTo);
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
    // Names the buttons in bar order, so comparing lists checks both the selection and the
    // sequence. A widget that matches no accessor becomes "?" and fails the comparison.
    QStringList barButtonNames()
    {
        QStringList out;
        for (QWidget *w : bar->hoverBar()->buttons()) {
            if (w == bar->snapshotButton()) out << "snapshot";
            else if (w == bar->recordButton()) out << "record";
            else if (w == bar->zoomButton()) out << "zoom";
            else if (w == bar->defaultTagButton()) out << "default tag";
            else if (w == bar->customTagButton()) out << "custom tag";
            else if (w == bar->fisheyeButton()) out << "fisheye";
            else if (w == bar->regionCaptureButton()) out << "region";
            else out << "?";
        }
        return out;
    }
};

struct BuildCase {
    const char *what;
    bool fisheye, koral, deviceLogin, lowType;
    QStringList buttons;
};

TEST_F(ControlBarTest, HoverBarCarriesTheButtonsOfTheBuild)
{
    const QStringList base{"snapshot", "record", "zoom", "default tag", "custom tag"};
    // The last two rows differ only in lowType: with device login, a low type group loses the
    // fisheye button. The koral row keeps fisheye but loses region capture.
    const BuildCase cases[] = {
        {"fisheye turned off by the customer", false, false, false, false, base + QStringList{"region"}},
        {"standard", true, false, false, false, base + QStringList{"fisheye", "region"}},
        {"koral", true, true, false, false, base + QStringList{"fisheye"}},
        {"device login, low type", true, false, true, true, base + QStringList{"region"}},
        {"device login", true, false, true, false, base + QStringList{"fisheye", "region"}},
    };
    for (const BuildCase &c : cases) {
        PlaybackControlFlags &f = playbackControlFlags();
        setFisheyeFlag(c.fisheye);
        f.customerKoral = c.koral;
        setDeviceLoginMode(c.deviceLogin);
        env.lowType = c.lowType;
        // The button set is decided while the bar is built, so all four flags must be set before
        // this call.
        make();
        EXPECT_EQ(barButtonNames(), c.buttons) << c.what;
        EXPECT_EQ(bar->hoverBar()->objectName(), QStringLiteral("previewControlBar"));
        EXPECT_TRUE(bar->hoverBar()->isHidden());
        // A button left out of the bar still exists as a hidden widget, so its accessor can be
        // used in every build.
        EXPECT_EQ(bar->regionCaptureButton()->isHidden(), c.koral) << c.what;
        // Every button shows a picture and says what it does.
        for (QWidget *w : bar->hoverBar()->buttons())
            EXPECT_FALSE(w->toolTip().isEmpty()) << c.what;
    }
}

TEST_F(ControlBarTest, RebuiltHoverBarKeepsTheButtons)
{
    // Kept only to compare addresses; it must not be dereferenced after the rebuild, when the old
    // bar may already be gone.
    Widget_Video_Controlbar *old = bar->hoverBar();
    const QStringList before = barButtonNames();
    bar->rebuildHoverBar();
    EXPECT_NE(bar->hoverBar(), old);
    // Runs pending deleteLater() calls now. Without it the old bar could outlive the checks, and
    // buttons wrongly left as its children would still look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(barButtonNames(), before);
    QTest::mouseClick(bar->snapshotButton(), Qt::LeftButton); // still alive
}

// The one-window tag playback takes the two tag buttons off the bar: neither
// a state update nor the mouse coming back shows them again.
TEST_F(ControlBarTest, RemovedTagButtonsStayHiddenWhenTheBarIsShownAgain)
{
    bar->removeTagButtons();
    EXPECT_FALSE(barButtonNames().contains("default tag"));
    a->playing = true;
    bar->applyWindowState(a);
    // Going to the other window and back makes the bar change parent twice, giving it every chance
    // to show the tag buttons again.
    enter(a);
    enter(b);
    enter(a);
    bar->applyWindowState(a);
    ASSERT_TRUE(bar->hoverBar()->isVisible());
    EXPECT_TRUE(bar->defaultTagButton()->isHidden());
    EXPECT_TRUE(bar->customTagButton()->isHidden());
}

// One row of inputs and the expected enabled state of eight buttons, in the order given above the
// array.
struct StateCase {
    bool sync, playing, paused, capture, record;
    // snapshot, record, zoom, play/pause, stop, single, faster, slower
    std::array<bool, 8> enabled;
    // Compared only outside sync play; the false in the sync rows is a filler.
    bool offersPause;
};

TEST_F(ControlBarTest, ButtonsFollowTheWindowState)
{
    // Pausing disables record alone. A stopped window leaves only play/pause. Missing abilities
    // disable snapshot and record but not the transport buttons. Sync play disables all five
    // transport buttons, and together with a stopped window nothing stays enabled.
    const StateCase cases[] = {
        {false, true, false, true, true, {1, 1, 1, 1, 1, 1, 1, 1}, true},
        {false, true, true, true, true, {1, 0, 1, 1, 1, 1, 1, 1}, false},
        {false, false, false, true, true, {0, 0, 0, 1, 0, 0, 0, 0}, false},
        {false, true, false, false, false, {0, 0, 1, 1, 1, 1, 1, 1}, true},
        {true, true, false, true, true, {1, 1, 1, 0, 0, 0, 0, 0}, false},
        {true, false, false, true, true, {0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const StateCase &c : cases) {
        env.capture = c.capture;
        env.record = c.record;
        a->playing = c.playing;
        a->paused = c.paused;
        // Sync play is set before applyWindowState(), which then works out the buttons from both.
        // The window is passed in directly, so no mouse entry is needed.
        bar->setSyncPlay(c.sync);
        bar->applyWindowState(a);
        const std::array<bool, 8> got{bar->snapshotButton()->isEnabled(), bar->recordButton()->isEnabled(),
                                      bar->zoomButton()->isEnabled(),     bar->playPauseButton()->isEnabled(),
                                      bar->stopButton()->isEnabled(),     bar->singleFrameButton()->isEnabled(),
                                      bar->fasterButton()->isEnabled(),   bar->slowerButton()->isEnabled()};
        EXPECT_EQ(got, c.enabled) << c.sync << c.playing << c.paused << c.capture << c.record;
        if (!c.sync) {
            EXPECT_EQ(bar->showingPause(), c.offersPause);
        }
    }
    // The last row left sync play on, both abilities granted and the window not paused; only the
    // flags set here differ from it.
    a->playing = true;
    a->recording = true;
    a->sound = true;
    a->zoom = true;
    bar->applyWindowState(a);
    EXPECT_EQ(bar->recordPicture(), Widget_Playback_Controlbar::picturePath("playback/Controlbar_recording"));
    EXPECT_EQ(bar->soundPicture(), Widget_Playback_Controlbar::picturePath("playback/Controlbar_volume"));
    EXPECT_TRUE(bar->zoomButton()->isChecked());
    EXPECT_EQ(bar->playPauseButton()->toolTip(), languageText(175));
}

TEST_F(ControlBarTest, EnterShowsTheBarOverThePlayingWindowsBottomEdge)
{
    enter(a);
    ASSERT_EQ(bar->currentWindow(), a);
    Widget_Video_Controlbar *hb = bar->hoverBar();
    EXPECT_TRUE(hb->isVisible());
    EXPECT_EQ(hb->parentWidget(), a);
    // One pixel stays free on each side: 400 - 2 = 398. The same gap is kept at the bottom, so a
    // bar 40 high would sit at y = 300 - 40 - 1 = 259.
    EXPECT_EQ(hb->width(), 398);
    EXPECT_EQ(hb->pos(), QPoint(1, 300 - hb->height() - 1));
    ASSERT_FALSE(a->barShown.isEmpty());
    EXPECT_EQ(a->barShown.last(), qMakePair(true, hb->height()));
    // On to B: A is told the bar left it.
    enter(b);
    EXPECT_EQ(bar->currentWindow(), b);
    // hb is still the pointer taken over A, so this also shows that the same hover bar moved
    // across instead of a second one being built.
    EXPECT_EQ(hb->parentWidget(), b);
    EXPECT_EQ(a->barShown.last().first, false);
    EXPECT_TRUE(hb->isVisible());
}

TEST_F(ControlBarTest, WindowsThatDoNotPlayRecordsAreIgnored)
{
    // Each row breaks exactly one condition: the window must be playing, must have records and
    // must not be a smart page window.
    const struct {
        bool playing, records, smart;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto &c : cases) {
        make();
        a->playing = c.playing;
        a->records = c.records;
        a->smartPage = c.smart;
        enter(a);
        EXPECT_FALSE(bar->hoverBar()->isVisible()) << c.playing << c.records << c.smart;
    }
}

TEST_F(ControlBarTest, LeavingOntoTheBarKeepsItLeavingTheWindowHidesIt)
{
    enter(a);
    // The bar's lowest row is y = 298, so y = 290 lies on it as long as the bar is at least 9
    // pixels high.
    const QPoint onBar = a->mapToGlobal(QPoint(200, 290));
    leave(a, onBar);
    EXPECT_TRUE(bar->hoverBar()->isVisible());
    EXPECT_EQ(bar->currentWindow(), a);
    // This point is inside B, but the helper sends B no enter event, so the hiding comes from A's
    // leave alone.
    leave(a, grid.mapToGlobal(QPoint(600, 150)));
    EXPECT_FALSE(bar->hoverBar()->isVisible());
    EXPECT_EQ(a->barShown.last().first, false);
}

TEST_F(ControlBarTest, FisheyePanelMovesWithTheMouseAndEndsTheNewWindowsModes)
{
    a->ownsPanel = true;
    enter(a);
    // Set before the mouse arrives, because taking over the fisheye panel on entry is what ends
    // these modes.
    b->zoom = true;
    b->region = true;
    enter(b);
    EXPECT_FALSE(a->ownsPanel);
    EXPECT_TRUE(b->ownsPanel);
    EXPECT_FALSE(b->zoom);
    EXPECT_FALSE(b->region);
}

TEST_F(ControlBarTest, TagButtonsNeedTheDeviceAbilityOutsideDeviceLogin)
{
    // Device login wins over the ability: the third row has tag support and still expects no tag
    // buttons.
    const struct {
        bool deviceLogin, tags, shown;
    } cases[] = {{false, true, true}, {false, false, false}, {true, true, false}};
    for (const auto &c : cases) {
        setDeviceLoginMode(c.deviceLogin);
        env.tags = c.tags;
        make();
        enter(a);
        // isHidden() reports the button's own state, whereas isVisible() would also depend on its
        // parents being shown.
        EXPECT_EQ(!bar->defaultTagButton()->isHidden(), c.shown);
        EXPECT_EQ(!bar->customTagButton()->isHidden(), c.shown);
        bar->hideHoverBar();
    }
    // The last row left device login on, which hides the tag buttons, so the click check needs a
    // bar built without it.
    setDeviceLoginMode(false);
    env.tags = true;
    make();
    enter(a);
    bar->defaultTagButton()->click();
    bar->customTagButton()->click();
    EXPECT_EQ(a->calls, (QStringList{"tag default", "tag custom"}));
}

TEST_F(ControlBarTest, ZoomButtonOnlyForChannelsOfTheOwnPlayer)
{
    env.ownPlayer = false;
    enter(a);
    EXPECT_TRUE(bar->zoomButton()->isHidden());
    bar->hideHoverBar();
    env.ownPlayer = true;
    // The same bar now serves another window, so the zoom button has to be decided on each entry
    // and not once at build time.
    enter(b);
    EXPECT_FALSE(bar->zoomButton()->isHidden());
}

TEST_F(ControlBarTest, ClicksActOnTheCurrentWindow)
{
    enter(a);
    QTest::mouseClick(bar->snapshotButton(), Qt::LeftButton);
    QTest::mouseClick(bar->recordButton(), Qt::LeftButton);
    EXPECT_EQ(bar->recordPicture(), Widget_Playback_Controlbar::picturePath("playback/Controlbar_recording"));
    bar->soundButton()->click();
    EXPECT_EQ(bar->soundPicture(), Widget_Playback_Controlbar::picturePath("playback/Controlbar_volume"));
    bar->applyWindowState(a);
    ASSERT_TRUE(bar->showingPause());
    // The first click pauses through playControl("pause"); the second resumes through play(), not
    // through a "normal" operation. The expected call list depends on that difference.
    bar->playPauseButton()->click();
    EXPECT_FALSE(bar->showingPause());
    bar->playPauseButton()->click();
    EXPECT_TRUE(bar->showingPause());
    bar->singleFrameButton()->click();
    bar->fasterButton()->click();
    bar->slowerButton()->click();
    // Stop comes last because a stopped window disables the other transport buttons, and click()
    // on a disabled button does nothing.
    bar->stopButton()->click();
    EXPECT_EQ(a->calls, (QStringList{"capture", "record", "sound on", "control pause", "play", "single", "faster",
                                     "slower", "stop"}));
    EXPECT_TRUE(a->selected);
    // The fake still has sound and recording set after stop(), and no "sound off" was logged, so
    // the mute and record pictures are the bar's own reset.
    EXPECT_EQ(bar->soundPicture(), Widget_Playback_Controlbar::picturePath("playback/Controlbar_mute"));
    EXPECT_EQ(bar->recordPicture(), Widget_Playback_Controlbar::picturePath("playback/Controlbar_record"));
    EXPECT_TRUE(b->calls.isEmpty());
}

TEST_F(ControlBarTest, BlockedSnapshotOrRecordOnlySaysSo)
{
    env.captureBlock = true;
    env.recordBlock = true;
    bar->snapshotButton()->click(); // no window yet: the toast all the same
    enter(a);
    QTest::mouseClick(bar->snapshotButton(), Qt::LeftButton);
    QTest::mouseClick(bar->recordButton(), Qt::LeftButton);
    // One message from the click without a window and two from the clicks over A, which shows the
    // block is checked before the current window is.
    EXPECT_EQ(env.failures, (QStringList{languageText(1130), languageText(1130), languageText(1130)}));
    EXPECT_TRUE(a->calls.isEmpty());
}

TEST_F(ControlBarTest, WithoutAWindowHandlersDoNothing)
{
    for (YdClientSvgPushBtn *btn : {bar->recordButton(), bar->zoomButton(), bar->regionCaptureButton(),
                                    bar->soundButton(), bar->playPauseButton(), bar->stopButton(),
                                    bar->fisheyeButton(), bar->fasterButton(), bar->defaultTagButton()})
        btn->click();
    EXPECT_TRUE(a->calls.isEmpty());
    EXPECT_TRUE(env.questions.isEmpty());
}

TEST_F(ControlBarTest, WindowDeletedWhileCarryingTheBarLeavesTheBarUsable)
{
    auto *c = new FakeWindow;
    c->setParent(&grid);
    c->setGeometry(0, 0, 400, 300);
    c->installEventFilter(bar.get());
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    c->show();
    enter(c);
    ASSERT_EQ(bar->currentWindow(), c);
    ASSERT_EQ(bar->hoverBar()->parentWidget(), c);
    const int buttons = bar->hoverBar()->buttons().size();
    // Qt deletes children along with their parent, and the hover bar is a child of c at this
    // moment. The bar has to come out of this with a usable hover bar on the grid and the same
    // number of buttons.
    delete c; // it carried the bar
    EXPECT_EQ(bar->currentWindow(), nullptr);
    ASSERT_NE(bar->hoverBar(), nullptr);
    EXPECT_EQ(bar->hoverBar()->parentWidget(), &grid);
    EXPECT_EQ(bar->hoverBar()->buttons().size(), buttons);
    bar->snapshotButton()->click();
    enter(a);
    EXPECT_EQ(bar->hoverBar()->parentWidget(), a);
    bar->hoverBar()->relayout();
    EXPECT_TRUE(bar->hoverBar()->barButtons().contains(bar->snapshotButton()));
}

// One click on a picture mode button: the modes before it, the answers given, and the questions
// and modes expected afterwards.
struct SwitchCase {
    const char *what;
    // window before
    bool zoom, region, fisheye, ownsPanel;
    const char *button; // "zoom", "region", "fisheye"
    QList<bool> answers;
    // expected
    QStringList questions;
    bool zoomAfter, regionAfter, fisheyeAfter;
    // Whether setHideFisheye is expected, which is the case only when an owned fisheye panel is
    // given up after a yes.
    bool hidePanel;
    bool panelRequested;
};

TEST_F(ControlBarTest, PictureModesGiveWayOnlyAfterAYes)
{
    // Questions read "from>to", so R + ">" + Z asks whether region capture may give way to zoom.
    const QString F = languageText(88), Z = languageText(315), R = languageText(1334);
    // Fisheye asks about region first, then zoom, and a no ends the chain. In the last row the yes
    // has already closed region when zoom is refused: region ends false, zoom stays true and no
    // panel is requested. A yes is not undone by a later no.
    const SwitchCase cases[] = {
        {"zoom on", false, false, false, false, "zoom", {}, {}, true, false, false, false, false},
        {"zoom off", true, false, false, false, "zoom", {}, {}, false, false, false, false, false},
        {"zoom over region, yes", false, true, false, false, "zoom", {true}, {R + ">" + Z}, true, false, false, false,
         false},
        {"zoom over region, no", false, true, false, false, "zoom", {false}, {R + ">" + Z}, false, true, false, false,
         false},
        {"zoom over fisheye mode, yes", false, false, true, false, "zoom", {true}, {F + ">" + Z}, true, false, false,
         false, false},
        {"zoom over fisheye mode, no", false, false, true, false, "zoom", {false}, {F + ">" + Z}, false, false, true,
         false, false},
        {"zoom over fisheye panel, yes", false, false, true, true, "zoom", {true}, {F + ">" + Z}, true, false, false,
         true, false},
        {"zoom over fisheye panel, no", false, false, true, true, "zoom", {false}, {F + ">" + Z}, false, false, true,
         false, false},
        {"region over zoom, yes", true, false, false, false, "region", {true}, {Z + ">" + R}, false, true, false,
         false, false},
        {"region over zoom, no", true, false, false, false, "region", {false}, {Z + ">" + R}, true, false, false,
         false, false},
        {"region over fisheye, yes", false, false, true, false, "region", {true}, {F + ">" + R}, false, true, false,
         false, false},
        {"fisheye over zoom and region", true, true, false, false, "fisheye", {true, true}, {R + ">" + F, Z + ">" + F},
         false, false, false, false, true},
        {"fisheye, region kept", true, true, false, false, "fisheye", {false}, {R + ">" + F}, true, true, false,
         false, false},
        {"fisheye, region left, zoom kept", true, true, false, false, "fisheye", {true, false},
         {R + ">" + F, Z + ">" + F}, true, false, false, false, false},
    };
    for (const SwitchCase &c : cases) {
        make();
        a->zoom = c.zoom;
        a->region = c.region;
        a->fisheye = c.fisheye;
        a->ownsPanel = c.ownsPanel;
        a->calls.clear();
        // The modes are set before entering, so the bar starts from them; answers, questions and
        // the signal spy are set up afterwards, so only the click is measured.
        enter(a);
        env.answers = c.answers;
        env.questions.clear();
        QSignalSpy hide(bar.get(), &Widget_Playback_Controlbar::setHideFisheye);
        const QString which = QLatin1String(c.button);
        if (which == "zoom")
            bar->zoomButton()->click();
        else if (which == "region")
            bar->regionCaptureButton()->click();
        else
            bar->fisheyeButton()->click();
        EXPECT_EQ(env.questions, c.questions) << c.what;
        EXPECT_EQ(a->zoom, c.zoomAfter) << c.what;
        EXPECT_EQ(a->region, c.regionAfter) << c.what;
        EXPECT_EQ(a->fisheye, c.fisheyeAfter) << c.what;
        EXPECT_EQ(hide.count(), c.hidePanel ? 1 : 0) << c.what;
        EXPECT_EQ(a->calls.contains("fisheye panel"), c.panelRequested) << c.what;
        if (which == "zoom") {
            // A checkable button flips itself when clicked. After a refusal the mark must be set
            // back, or it would show a mode that the window is not in.
            EXPECT_EQ(bar->zoomButton()->isChecked(), a->zoom) << c.what;
        }
        if (which == "region") {
            EXPECT_EQ(bar->regionCaptureButton()->isChecked(), a->region) << c.what;
        }
    }
}

TEST_F(ControlBarTest, Screenshot)
{
    a->setStyleSheet(QStringLiteral("background-color:#203040;"));
    // Without this attribute a plain QWidget subclass does not paint the style sheet background,
    // and the picture would lack the window's colour.
    a->setAttribute(Qt::WA_StyledBackground);
    enter(a);
    bar->hoverBar()->relayout(); // what its first show does a moment later
    QCoreApplication::processEvents();
    const QList<QWidget *> shown = bar->hoverBar()->barButtons();
    EXPECT_TRUE(shown.contains(bar->snapshotButton()));
    EXPECT_TRUE(shown.contains(bar->recordButton()));
    EXPECT_TRUE(shown.contains(bar->regionCaptureButton()));
    for (QWidget *w : shown)
        EXPECT_TRUE(w->isVisible());
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots/playback");
    // QPixmap::save() does not create directories, so the path is made first; mkpath() also
    // succeeds when it already exists.
    QDir().mkpath(dir);
    EXPECT_TRUE(grid.grab().save(dir + QStringLiteral("/controlbar.png")));
}

} // namespace
