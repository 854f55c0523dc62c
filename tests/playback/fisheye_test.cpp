// The one-window playback: how found records are clipped to the search and
// play windows (and that none comes out with a negative length), the play
// window around an event and its 30-second steps; against the simulated
// recorder: a search that finds, plays and reports, one that finds nothing,
// one without the playback right, a new search and a closed view stopping
// their searches, the play window widened with the recording on the time
// line, and the download button's right.

#include "date_text.h"
#include "playback_fixture.h"

#include "app_utils.h"
#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "playbacktabvideo.h"
#include "recordcolours.h"
#include "skin_paths.h"
#include "playbacktimelinerows.h"
#include "widget_playback_fisheye.h"
#include "widget_playback_timectrl.h"
#include "wrapper_api.h"
#include "deviceiteminfo.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddevregistry.h"
#include "ydeventdownloadwidget.h"
#include "ydswitchcontrol.h"

#include "test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <malloc.h>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// All times in these tests go through one format with whole seconds, so an expected value can be
// compared for equality, with no milliseconds to allow for.
QDateTime fe(const char *text) { return parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss"); }

// The window is 09:50:00 .. 10:20:00, 1800 s long. The clamp cuts the span in place and scales its
// bytes by kept seconds over the record's own seconds: 09:40 .. 10:30 is 3000 s with 3000 bytes,
// so 1800 remain.
TEST(FisheyeClip, RecordsAreKeptInsideTheSearchWindowWithTheirShareOfBytes)
{
    // Most sizes equal the record's length in seconds, so the kept size can be read as the kept
    // seconds. The rows that differ are the zero-length record, whose 5000 bytes become 0, and the
    // huge one: 1800 of 3000 s is 0.6 of 18000000000000000000. Multiplying that size by 1800 first
    // would not fit in 64 bits.
    struct Case {
        const char *name;
        const char *begin, *end;
        quint64 size;
        bool kept;
        const char *keptBegin, *keptEnd;
        quint64 keptSize;
    } cases[] = {
        {"whole record inside", "2026-02-01 10:00:00", "2026-02-01 10:10:00", 600, true, "2026-02-01 10:00:00",
         "2026-02-01 10:10:00", 600},
        {"wider than the window on both sides", "2026-02-01 09:40:00", "2026-02-01 10:30:00", 3000, true,
         "2026-02-01 09:50:00", "2026-02-01 10:20:00", 1800},
        // Its length counts from midnight: 36000 s, of which 600 are kept.
        {"begins the day before: from midnight", "2026-01-31 23:50:00", "2026-02-01 10:00:00", 36000, true,
         "2026-02-01 09:50:00", "2026-02-01 10:00:00", 600},
        {"ends the day after, wholly after the window", "2026-02-01 23:50:00", "2026-02-02 00:10:00", 1200, false, "",
         "", 0},
        {"the day before only", "2026-01-31 09:50:00", "2026-01-31 10:10:00", 1200, false, "", "", 0},
        {"the day after only", "2026-02-02 09:50:00", "2026-02-02 10:10:00", 1200, false, "", "", 0},
        {"begin equals end: no bytes", "2026-02-01 10:00:00", "2026-02-01 10:00:00", 5000, true,
         "2026-02-01 10:00:00", "2026-02-01 10:00:00", 0},
        {"wholly before the window", "2026-02-01 08:00:00", "2026-02-01 08:30:00", 1800, false, "", "", 0},
        {"wholly after the window", "2026-02-01 11:00:00", "2026-02-01 11:30:00", 1800, false, "", "", 0},
        {"a size near the limit does not overflow", "2026-02-01 09:40:00", "2026-02-01 10:30:00",
         18000000000000000000ull, true, "2026-02-01 09:50:00", "2026-02-01 10:20:00", 10800000000000000000ull},
    };
    const QDateTime windowBegin = fe("2026-02-01 09:50:00"), windowEnd = fe("2026-02-01 10:20:00");
    for (const Case &c : cases) {
        FisheyeRecordSpan s{fe(c.begin), fe(c.end), c.size};
        // The return value says whether anything of the record is left. It is asserted because the
        // checks below read the cut span, which means nothing if the decision itself was wrong.
        ASSERT_EQ(Widget_Playback_Fisheye::clampToSearchWindow(s, windowBegin, windowEnd), c.kept) << c.name;
        // What a refused span holds afterwards is not checked, so callers should not rely on its
        // times or size.
        if (!c.kept)
            continue;
        EXPECT_EQ(s.begin, fe(c.keptBegin)) << c.name;
        EXPECT_EQ(s.end, fe(c.keptEnd)) << c.name;
        EXPECT_EQ(s.size, c.keptSize) << c.name;
        // Equality is allowed: the record that begins and ends at 10:00:00 is kept with zero
        // length.
        EXPECT_LE(s.begin, s.end) << c.name;
    }
    // A file running past midnight keeps the search day's part: an event at
    // 23:58 is on the recording 23:40 .. 00:40, whose hour holds 3600 bytes.
    FisheyeRecordSpan late{fe("2026-02-01 23:40:00"), fe("2026-02-02 00:40:00"), 3600};
    // This window ends at the last second of the day, so the part after midnight must be cut and
    // the part before it must survive, although begin and end lie on different dates.
    ASSERT_TRUE(
        Widget_Playback_Fisheye::clampToSearchWindow(late, fe("2026-02-01 23:50:00"), fe("2026-02-01 23:59:59")));
    EXPECT_EQ(late.begin, fe("2026-02-01 23:50:00"));
    EXPECT_EQ(late.end, fe("2026-02-01 23:59:59"));
    // Kept are 23:50:00 .. 23:59:59, 599 s, out of the full 3600 s up to 00:40, so 3600 * 599 /
    // 3600 = 599. Had the length been counted to the end of the day only, 1199 s, the share would
    // come out near 1798.
    EXPECT_EQ(late.size, 599u);
}

// The play window is 10:05:00 .. 10:06:00. A record that merely touches one of its edges is
// refused, so what this clip keeps has a length above zero, unlike the clamp above, which lets a
// zero-length record through. The bytes are worked out separately by scaledSize.
TEST(FisheyeClip, ThePlayWindowCutsRecordsAndTheirBytesFollow)
{
    struct Case {
        const char *begin, *end;
        bool kept;
        const char *keptBegin, *keptEnd;
    } cases[] = {
        {"2026-02-01 10:00:00", "2026-02-01 10:20:00", true, "2026-02-01 10:05:00", "2026-02-01 10:06:00"},
        {"2026-02-01 10:05:20", "2026-02-01 10:05:40", true, "2026-02-01 10:05:20", "2026-02-01 10:05:40"},
        {"2026-02-01 10:00:00", "2026-02-01 10:05:00", false, "", ""}, // ends at the begin
        {"2026-02-01 10:06:00", "2026-02-01 10:07:00", false, "", ""}, // begins at the end
    };
    for (const auto &c : cases) {
        // The size is 0 because these rows are about the times alone; the byte share is checked
        // after the loop.
        FisheyeRecordSpan s{fe(c.begin), fe(c.end), 0};
        ASSERT_EQ(Widget_Playback_Fisheye::clipToPlayWindow(s, fe("2026-02-01 10:05:00"), fe("2026-02-01 10:06:00")),
                  c.kept)
            << c.begin;
        if (c.kept) {
            EXPECT_EQ(s.begin, fe(c.keptBegin));
            EXPECT_EQ(s.end, fe(c.keptEnd));
        }
    }
    // A 20-minute record of 1200000 bytes cut to one minute keeps 60000.
    EXPECT_EQ(Widget_Playback_Fisheye::scaledSize(1200000, 60, 1200), 60000u);
    // The arguments are the bytes, the kept seconds and the whole seconds. Nothing kept means no
    // bytes.
    EXPECT_EQ(Widget_Playback_Fisheye::scaledSize(1200000, 0, 1200), 0u);
    EXPECT_EQ(Widget_Playback_Fisheye::scaledSize(1200000, -60, 1200), 0u) << "never a negative share";
    // A record of zero length would otherwise mean a division by zero; the share is defined as 0
    // instead.
    EXPECT_EQ(Widget_Playback_Fisheye::scaledSize(1200000, 60, 0), 0u);
}

// An event whose end equals its begin gets 30 s before and after, cut at 00:00:00 and 23:59:59 of
// its own day: 00:00:10 gives 00:00:00 .. 00:00:40, so the side that is cut is not made up on the
// other. An event with a length, such as 10:00 .. 10:03, is its own play window and gets no
// margin.
TEST(FisheyeWindow, AnInstantEventPlaysThirtySecondsEachSideWithinItsDay)
{
    struct Case {
        const char *begin, *end, *playBegin, *playEnd;
    } cases[] = {
        {"2026-02-01 10:00:00", "", "2026-02-01 09:59:30", "2026-02-01 10:00:30"},
        {"2026-02-01 00:00:10", "2026-02-01 00:00:10", "2026-02-01 00:00:00", "2026-02-01 00:00:40"},
        {"2026-02-01 23:59:50", "2026-02-01 23:59:50", "2026-02-01 23:59:20", "2026-02-01 23:59:59"},
        {"2026-02-01 10:00:00", "2026-02-01 10:03:00", "2026-02-01 10:00:00", "2026-02-01 10:03:00"},
    };
    for (const Case &c : cases) {
        // Both are output parameters, filled by the call from the event's begin and end.
        QDateTime b, e;
        Widget_Playback_Fisheye::playWindowOf(fe(c.begin), fe(c.end), b, e);
        EXPECT_EQ(b, fe(c.playBegin)) << c.begin << " " << c.end;
        EXPECT_EQ(e, fe(c.playEnd)) << c.begin << " " << c.end;
    }
}

// Fixture for views that need no recorder: the environment object collects the toasts, and the
// language table is there so that tooltips, legend labels and toasts can be compared by text. A
// new fixture object, and so a new environment, is built for each test.
class FisheyeSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table outlives a single test, so it is loaded only when it is missing or empty.
        if (!languageTextTable() || languageTextTable()->count == 0)
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    }
    TestPlaybackEnv env;
};

// The window's free time ahead of or behind `now` decides what a step does. Around an event at
// 10:05:00 the window is 10:04:30 .. 10:05:30: at 10:04:39 there are 51 s ahead and +30 just
// jumps, at 10:04:40 there are 50 s and the end moves to 10:06:00. The limit is 600 s, counted
// from the event's begin when going forward and from its end when going back.
TEST_F(FisheyeSteps, ThirtySecondStepsWidenThePlayWindowUpToItsLimit)
{
    // The view's time line stands at `now`; a step either jumps inside the
    // play window (no change of it) or widens it.
    struct Case {
        const char *name;
        bool forward;
        const char *eventBegin, *eventEnd, *now;
        const char *playBegin, *playEnd; // afterwards
        // Being refused at the 600 s limit shows a toast and leaves the window as it was; being
        // cut at midnight is no refusal and shows none.
        bool limitToast;
    } cases[] = {
        {"+30 with 51 s left jumps", true, "2026-02-01 10:05:00", "", "2026-02-01 10:04:39", "2026-02-01 10:04:30",
         "2026-02-01 10:05:30", false},
        {"+30 with 50 s left grows by 30 s", true, "2026-02-01 10:05:00", "", "2026-02-01 10:04:40",
         "2026-02-01 10:04:30", "2026-02-01 10:06:00", false},
        {"+30 with 9 s left grows by 40 s", true, "2026-02-01 10:05:00", "", "2026-02-01 10:05:21",
         "2026-02-01 10:04:30", "2026-02-01 10:06:10", false},
        {"+30 up to 600 s after the event is accepted", true, "2026-02-01 10:05:00", "2026-02-01 10:14:30",
         "2026-02-01 10:14:10", "2026-02-01 10:05:00", "2026-02-01 10:15:00", false},
        {"+30 to 601 s after the event is refused", true, "2026-02-01 10:05:00", "2026-02-01 10:14:31",
         "2026-02-01 10:14:11", "2026-02-01 10:05:00", "2026-02-01 10:14:31", true},
        {"+30 past midnight stops at the day's end", true, "2026-02-01 23:59:40", "", "2026-02-01 23:59:50",
         "2026-02-01 23:59:10", "2026-02-01 23:59:59", false},
        {"-30 with 31 s behind jumps", false, "2026-02-01 10:05:00", "", "2026-02-01 10:05:01",
         "2026-02-01 10:04:30", "2026-02-01 10:05:30", false},
        {"-30 with 30 s behind moves the begin back", false, "2026-02-01 10:05:00", "", "2026-02-01 10:05:00",
         "2026-02-01 10:04:00", "2026-02-01 10:05:30", false},
        {"-30 to 600 s before the event's end is accepted", false, "2026-02-01 10:05:30", "2026-02-01 10:15:00",
         "2026-02-01 10:05:30", "2026-02-01 10:05:00", "2026-02-01 10:15:00", false},
        {"-30 to 601 s before the event's end is refused", false, "2026-02-01 10:05:29", "2026-02-01 10:15:00",
         "2026-02-01 10:05:29", "2026-02-01 10:05:29", "2026-02-01 10:15:00", true},
        {"-30 before midnight stops at the day's start", false, "2026-02-01 00:00:10", "", "2026-02-01 00:00:10",
         "2026-02-01 00:00:00", "2026-02-01 00:00:40", false},
    };
    for (const Case &c : cases) {
        // A view is made for each row because a step changes the play window kept in it, and the
        // next row must start from its own event.
        Widget_Playback_Fisheye view(nullptr, 3);
        view.setPlayMode(3);
        // This sets the play window the step starts from. For an event 10:05:00 .. 10:14:31 it is
        // the event itself; +30 at 10:14:11 finds 20 s left and would end at 10:15:01, which is
        // 601 s after the begin and so refused.
        view.setTimeRange(fe(c.eventBegin), fe(c.eventEnd));
        // The row takes hour, minute and second without a date, so the expected date has to come
        // from the time range set before.
        const QTime now = fe(c.now).time();
        view.rows()->setCurTime(0, now.hour(), now.minute(), now.second(), false);
        // Toasts pile up in the shared environment; without clearing, the row after a refused step
        // would still see the limit toast.
        env.toasts.clear();
        if (c.forward)
            view.changeAdd30();
        else
            view.changeMinus30();
        EXPECT_EQ(view.playWindowBegin(), fe(c.playBegin)) << c.name;
        EXPECT_EQ(view.playWindowEnd(), fe(c.playEnd)) << c.name;
        // Compared with the expected flag rather than merely expected to be seen, so a toast on an
        // accepted step fails as well.
        EXPECT_EQ(env.sawToast(languageText(2756)), c.limitToast) << c.name;
    }
}

// The mode given to the constructor, together with the play mode, decides which controls are
// there. Download needs mode 2 or 3, the 30-second steps 1, 2 or 3, the speed button every mode
// but 0, and modes 1 and 4 have no side panel.
TEST_F(FisheyeSteps, EveryModeShowsItsControlsAndEveryShownControlHasAPictureAndText)
{
    struct Case {
        qint64 mode, playMode;
        bool download, steps, speed, sidePanel;
    } cases[] = {
        {0, 5, false, false, false, true}, {1, 1, false, true, true, false}, {2, 2, true, true, true, true},
        {3, 3, true, true, true, true},    {4, -1, false, false, true, false}, {5, 5, false, false, true, true},
    };
    for (const Case &c : cases) {
        Widget_Playback_Fisheye view(nullptr, c.mode);
        // The value -1 marks the row whose view is left without a play mode call.
        if (c.playMode >= 0)
            view.setPlayMode(c.playMode);
        view.show();
        // isVisible() is true only when the parents are shown too, so the checks below would all
        // read false on a view that is not on the screen yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(view.button("downloadBtn")->isVisible(), c.download) << c.mode;
        EXPECT_EQ(view.button("m_pBtnAdd30")->isVisible(), c.steps) << c.mode;
        EXPECT_EQ(view.button("m_pBtnMinus30")->isVisible(), c.steps) << c.mode;
        EXPECT_EQ(view.button("m_pBtnPlayControl")->isVisible(), c.speed) << c.mode;
        EXPECT_EQ(view.sidePanel() != nullptr, c.sidePanel) << c.mode << " side panel kept in the layout";
        // These five are hidden in every mode of the table. With no recording open the play button
        // stands in for pause, as it changes its own picture.
        for (const char *hidden : {"zoomBtn", "recordBtn", "captureBtn", "pauseBtn", "clipVideoBtn"})
            EXPECT_FALSE(view.button(hidden)->isVisible()) << c.mode << " " << hidden;
        for (const char *name : {"downloadBtn", "clipVideoBtn", "slowBtn", "playBtn", "pauseBtn", "stopBtn",
                                 "fastBtn", "single_stepBtn", "m_pBtnPlayControl", "fisheyeBtn", "soundBtn",
                                 "captureBtn", "recordBtn", "zoomBtn", "m_pBtnMinus30", "m_pBtnAdd30"}) {
            YdClientSvgPushBtn *b = view.button(name);
            // A misspelt or removed name must end the test here, before the pointer is used.
            ASSERT_NE(b, nullptr) << name;
            if (!b->isVisible())
                continue;
            EXPECT_FALSE(view.buttonPicture(name).isEmpty()) << c.mode << " " << name;
            // The buttons carry no text: the skin must hold the picture.
            EXPECT_TRUE(QFile::exists(imagePath(view.buttonPicture(name)))) << c.mode << " " << name;
            // The speed button is the one exception: it must have a picture, but a tooltip is not
            // asked of it.
            if (QLatin1String(name) != QLatin1String("m_pBtnPlayControl")) {
                EXPECT_FALSE(b->toolTip().isEmpty()) << c.mode << " " << name;
            }
        }
        int marks = 0;
        for (Widget_Playback_CheckBox *m : view.legendMarks())
            marks += m->isVisible() ? 1 : 0;
        // The visible marks are counted, not the list's length, because the list also holds marks
        // that this build hides.
        EXPECT_EQ(marks, 9) << "the standard build shows nine legend marks";
    }
    // That customer's build shows its sensor and vehicle marks instead of I/O, ANR and thermal.
    playbackControlFlags().customerKoral = true;
    Widget_Playback_Fisheye koral(nullptr, 1);
    koral.show();
    QStringList shown;
    for (Widget_Playback_CheckBox *m : koral.legendMarks())
        if (m->isVisible())
            shown << m->objectName();
    // The flags are shared by the whole process, so the flag goes back before the check to leave
    // the standard build to the tests that follow. Nine marks less three plus two make the eight
    // expected below.
    playbackControlFlags().customerKoral = false;
    EXPECT_EQ(shown, (QStringList{"m_pChkNormal", "m_pChkMotion", "m_pChkPIR", "m_pChkAI", "m_pChkAlarm",
                                  "m_pChkSensor", "m_pChkVehicle", "m_pChkManual"}));
}

// The views of the pop-ups and the live face list take their side panel
// out when they are made; a search or an event played once it is gone (a
// second search, a view an opener keeps) must not reach its pieces.
TEST_F(FisheyeSteps, ViewsWithoutASidePanelSearchAndPlayOnceItIsGone)
{
    // An unregistered channel is enough here: the point is that both calls survive without the
    // panel, not that anything is found.
    ydChannelData orphan; // no device record knows it: the search stops early
    orphan.row.Name = QStringLiteral("orphan");
    recordInfo event;
    event.size = 6000;
    for (qint64 mode : {1, 4}) {
        Widget_Playback_Fisheye view(nullptr, mode);
        ASSERT_EQ(view.sidePanel(), nullptr) << mode;
        // Freed memory is filled: a read through a freed piece finds a wild pointer.
        mallopt(M_PERTURB, 0xA5);
        // Widgets given to deleteLater() stay alive until their DeferredDelete event is delivered.
        // Sending it here frees the panel at a known moment, after the memory filling was switched
        // on and before the two calls that might still reach into it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The result is not looked at; reaching the next line without a crash is the check.
        view.searchRecFile(&orphan, 0, fe("2026-12-01 09:55:00"), fe("2026-12-01 10:15:00"), 1);
        view.playEventRecord(&orphan, event, fe("2026-12-01 10:00:00"), fe("2026-12-01 10:01:00"), nullptr);
        view.hideSidePanel();
        // The filling applies to the whole process, so it is switched off again before the next
        // view and the later tests.
        mallopt(M_PERTURB, 0);
        EXPECT_FALSE(view.button("fisheyeBtn")->isVisible()) << mode;
        // The one entry comes from playEventRecord, which puts the event in the row even though no
        // device is known for its channel.
        EXPECT_EQ(view.recordList().size(), 1) << mode << " the event is on the time line";
    }
}

// Each flag alone hides marks: the first takes I/O, ANR and thermal and adds sensor and vehicle,
// the second takes PIR. They do not simply add up, since with both set I/O, ANR and thermal stay
// and ten marks are shown. The texts of motion and AI depend on the first flag alone.
TEST_F(FisheyeSteps, TheLegendFollowsTheCustomerFlags)
{
    struct Case {
        bool koral, dorvel;
        QStringList shown;
        int motionText, aiText;
    } cases[] = {
        {false, false,
         {"m_pChkNormal", "m_pChkMotion", "m_pChkIO", "m_pChkPIR", "m_pChkAI", "m_pChkAlarm", "m_pChkManual",
          "m_pChkANR", "m_pChkThermal"},
         2059, 2291},
        {true, false,
         {"m_pChkNormal", "m_pChkMotion", "m_pChkPIR", "m_pChkAI", "m_pChkAlarm", "m_pChkSensor", "m_pChkVehicle",
          "m_pChkManual"},
         2225, 2684},
        {false, true,
         {"m_pChkNormal", "m_pChkMotion", "m_pChkIO", "m_pChkAI", "m_pChkAlarm", "m_pChkManual", "m_pChkANR",
          "m_pChkThermal"},
         2059, 2291},
        // Only the PIR mark goes, whatever the other flag says; sensor and vehicle follow it.
        {true, true,
         {"m_pChkNormal", "m_pChkMotion", "m_pChkIO", "m_pChkAI", "m_pChkAlarm", "m_pChkSensor", "m_pChkVehicle",
          "m_pChkManual", "m_pChkANR", "m_pChkThermal"},
         2225, 2684},
    };
    for (const Case &c : cases) {
        playbackControlFlags().customerKoral = c.koral;
        playbackControlFlags().customerDorvel = c.dorvel;
        Widget_Playback_Fisheye view(nullptr, 1);
        // The flags are put back right after construction and before show(), so the legend must
        // have been settled by the constructor. A view that read them later would show the
        // standard marks and fail.
        playbackControlFlags().customerKoral = false;
        playbackControlFlags().customerDorvel = false;
        view.show();
        QStringList shown;
        for (Widget_Playback_CheckBox *m : view.legendMarks())
            if (m->isVisible())
                shown << m->objectName();
        EXPECT_EQ(shown, c.shown) << c.koral << " " << c.dorvel;
        // Index 1 is the motion mark and 4 the AI mark in every row, because hidden marks keep
        // their place in the list. With the first flag alone, AI is only the fourth visible mark
        // but still stands at index 4.
        EXPECT_EQ(view.legendMarks().at(1)->label()->text(), languageText(c.motionText)) << c.koral << " " << c.dorvel;
        EXPECT_EQ(view.legendMarks().at(4)->label()->text(), languageText(c.aiText)) << c.koral << " " << c.dorvel;
    }
}

// ---- against the simulated recorder --------------------------------------

class FisheyeSim : public PlaybackSim {
protected:
    // Channel 0 recorded 2026-12-01 10:00:00 to 10:10:00.
    bool start()
    {
        // The recorder must be running before the channel is tied to its device; on failure
        // nothing is registered, and the caller's ASSERT ends the test.
        if (!startRecorder(1))
            return false;
        // The environment is asked for a channel's device through this map, so a test that starts
        // the recorder itself has to make this entry too.
        pbEnv.deviceFor[channel(0)] = device.get();
        return true;
    }
    // A mode-3 view around an event at `at`, searched ten minutes each side.
    std::unique_ptr<Widget_Playback_Fisheye> search(const char *at, const char *from, const char *to,
                                                    QSignalSpy **spy)
    {
        auto view = std::make_unique<Widget_Playback_Fisheye>(nullptr, 3);
        view->setPlayMode(3);
        // Begin and end are the same instant, so the play window becomes 30 s on each side:
        // 10:05:00 gives 10:04:30 .. 10:05:30, much narrower than the searched range.
        view->setTimeRange(fe(at), fe(at));
        view->resize(1028, 768);
        *spy = new QSignalSpy(view.get(), &Widget_Playback_Fisheye::getRecSuccess);
        // The spy is attached before the search starts so that no report can be missed. It is
        // handed out as a plain pointer and belongs to the caller.
        view->searchRecFile(channel(0), 0, fe(from), fe(to), 1);
        view->hideSidePanel();
        return view;
    }
};

// Follows one search from the answer to the stop: the found record is kept whole in received(), a
// copy cut to the play window goes to recordList() and the time line, and the session is opened.
// Later steps rely on the state the earlier ones leave.
TEST_F(FisheyeSim, ASearchDrawsTheRecordInThePlayWindowAndPlaysIt)
{
    ASSERT_TRUE(start());
    QSignalSpy *raw = nullptr;
    auto view = search("2026-12-01 10:05:00", "2026-12-01 09:55:00", "2026-12-01 10:15:00", &raw);
    // Takes over the spy made in search(), so it is freed even when an ASSERT leaves the test
    // early.
    std::unique_ptr<QSignalSpy> spy(raw);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return spy->count() > 0; }, 20000));
    EXPECT_TRUE(spy->first().at(0).toBool());
    EXPECT_EQ(view->pendingSearches(), 0) << "the finished search is stopped";
    ASSERT_EQ(view->received().size(), 1);
    EXPECT_EQ(view->received().first().beginTime(), fe("2026-12-01 10:00:00")) << "received records stay whole";
    const QList<PlaybackRecordSegment> row = view->recordList();
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.first().beginTime(), fe("2026-12-01 10:04:30"));
    EXPECT_EQ(row.first().endTime(), fe("2026-12-01 10:05:30"));
    EXPECT_EQ(view->timeLine()->recordCount(0), 1) << "the time line draws it";
    // The play window covers 60 s of the 600 s record, so a tenth of its bytes. The cast keeps the
    // multiplication in 64 bits.
    EXPECT_EQ(row.first().rsp.recordSize, quint64(view->received().first().rsp.recordSize) * 60 / 600);
    EXPECT_TRUE(view->window()->m_open);
    EXPECT_TRUE(view->playButtonShowsPause());
    EXPECT_EQ(view->streamText(), "main stream");
    EXPECT_EQ(view->streamTypeIndex(), 0);
    EXPECT_NE(view->playbackHandle(), nullptr);
    EXPECT_EQ(view->channelName(), channel(0)->name());
    QJsonArray plays;
    // The recorder notes a play request some time after the view has opened its window, so its
    // statistics are asked repeatedly until one appears.
    ASSERT_TRUE(waitUntil(
        [&] { return !(plays = sim.command("sdk", "stats").value("record_plays").toArray()).isEmpty(); }, 20000));
    const QJsonObject play = plays.first().toObject();
    // The session is opened for the whole searched range, not for the play window or the record,
    // which is why the play window can later be widened inside it.
    EXPECT_EQ(play.value("begin").toString(), "2026-12-01 09:55:00");
    EXPECT_EQ(play.value("end").toString(), "2026-12-01 10:15:00");
    // The pictures arrive, then the view is shown to the operator.
    ASSERT_TRUE(waitUntil([&] { return view->window()->drawnFrames() > 3; }, 20000));
    view->grab().save(screenshotDir() + "/one_window_playback.png");

    // Pause and play again with the play button.
    QTest::mouseClick(view->button("playBtn"), Qt::LeftButton);
    EXPECT_FALSE(view->playButtonShowsPause());
    // In m_playState, 1 is paused and 2 is playing, as the two clicks show.
    EXPECT_EQ(view->window()->m_playState, 1);
    QTest::mouseClick(view->button("playBtn"), Qt::LeftButton);
    EXPECT_TRUE(view->playButtonShowsPause());
    EXPECT_EQ(view->window()->m_playState, 2);
    // Faster leaves the play button on Play; pressing it returns to normal speed.
    QTest::mouseClick(view->button("fastBtn"), Qt::LeftButton);
    EXPECT_FALSE(view->playButtonShowsPause());
    EXPECT_EQ(view->buttonPicture("m_pBtnPlayControl"), "playback/faster_2");
    QTest::mouseClick(view->button("playBtn"), Qt::LeftButton);
    EXPECT_TRUE(view->playButtonShowsPause());
    EXPECT_EQ(view->buttonPicture("m_pBtnPlayControl"), "playback/faster_nor");

    // Widening the play window draws more of the record.
    view->rows()->setCurTime(0, 10, 4, 40, false);
    // Playback has moved the time on by an unknown amount, so the row and the time line are both
    // set to 10:04:40. That leaves 50 s up to 10:05:30, the largest rest in the step table that
    // still widens the window instead of jumping.
    view->timeLine()->setCurTime(0, 10, 4, 40, false);
    QTest::mouseClick(view->button("m_pBtnAdd30"), Qt::LeftButton);
    EXPECT_EQ(view->playWindowEnd(), fe("2026-12-01 10:06:00"));
    ASSERT_EQ(view->recordList().size(), 1);
    EXPECT_EQ(view->recordList().first().endTime(), fe("2026-12-01 10:06:00"));
    // The window is now 10:04:30 .. 10:06:00, 90 of the record's 600 s. The share is taken from
    // the whole record in received(), not from the piece already cut, so rounding does not build
    // up.
    EXPECT_EQ(view->recordList().first().rsp.recordSize,
              quint64(view->received().first().rsp.recordSize) * 90 / 600);
    EXPECT_TRUE(view->window()->m_open) << "playback runs after the play window changed";

    // Stop clears nothing of the row but ends the session.
    QTest::mouseClick(view->button("stopBtn"), Qt::LeftButton);
    EXPECT_FALSE(view->window()->m_open);
    EXPECT_FALSE(view->playButtonShowsPause());
}

// The view downloads by time only: it keeps the detail bytes of every found
// record and hands the device layer's copies back as they come, drawn or not,
// so repeated searches leave no copies behind.
TEST_F(FisheyeSim, FoundRecordsKeepTheirDetailAndGiveTheirCopiesBack)
{
    // A second record is added at 10:12 .. 10:14: inside the searched range but outside the play
    // window 10:04:30 .. 10:05:30, so it is found without being drawn.
    ASSERT_TRUE(startRecorder(1, QJsonArray{QJsonObject{{"channel", 0},
                                                         {"begin", "2026-12-01 10:12:00"},
                                                         {"end", "2026-12-01 10:14:00"},
                                                         {"type", 1}}}));
    pbEnv.deviceFor[channel(0)] = device.get();
    // Other code in the process may hold copies, so the count is compared with this starting value
    // instead of zero.
    const size_t copies = wrapper_record_copy_count();
    QSignalSpy *raw = nullptr;
    auto view = search("2026-12-01 10:05:00", "2026-12-01 09:55:00", "2026-12-01 10:15:00", &raw);
    std::unique_ptr<QSignalSpy> spy(raw);
    for (int round = 0; round < 3; ++round) {
        if (round > 0) { // an opener searching again in the view it keeps
            view->stopPlayback();
            // Without this the wait below would be satisfied by the report of the round before.
            spy->clear();
            view->searchRecFile(channel(0), 0, fe("2026-12-01 09:55:00"), fe("2026-12-01 10:15:00"), 1);
        }
        ASSERT_TRUE(waitUntil([&] { return spy->count() > 0; }, 20000)) << round;
        ASSERT_TRUE(spy->first().at(0).toBool()) << round;
        ASSERT_EQ(view->received().size(), 2) << round << ": the one outside the play window too";
        ASSERT_EQ(view->recordList().size(), 1) << round;
        for (const PlaybackRecordSegment &s : view->received() + view->recordList()) {
            // The size of the detail block depends on the record's union flag, so it is worked out
            // for each record.
            const int block = playbackrecords::detailBlockSize(s.unionFlag);
            ASSERT_GT(block, 0) << round;
            EXPECT_EQ(s.detail.size(), block) << round;
            // A block of the right size that holds nothing but zero bytes would mean the memory
            // was reserved but not filled.
            EXPECT_NE(s.detail.count('\0'), block) << round << ": the record's bytes were read";
            EXPECT_EQ(s.copyNumber, 0u) << round << ": no number that names nothing";
        }
        // Checked in every round while the view still lives, so copies that are only given back on
        // closing would be noticed.
        EXPECT_EQ(wrapper_record_copy_count(), copies) << round;
    }
    view.reset();
    // Closing the view must not change the count either: a drop below the start would mean a copy
    // was given back twice.
    EXPECT_EQ(wrapper_record_copy_count(), copies);
}

// A search without a result ends with a toast and a report of false. A missing playback right is
// different: it shows its own toast and sends no report, so an opener waiting for the signal gets
// none.
TEST_F(FisheyeSim, NothingFoundOrNoRightReportsAsItMust)
{
    ASSERT_TRUE(start());
    struct Case {
        const char *name, *at, *from, *to;
        bool denyPlayback;
        int toast;
        int reports;
    } cases[] = {
        {"no record on that day", "2026-12-02 10:05:00", "2026-12-02 09:55:00", "2026-12-02 10:15:00", false, 151, 1},
        {"no record in the play window", "2026-12-01 11:00:00", "2026-12-01 10:50:00", "2026-12-01 11:10:00", false,
         151, 1},
        {"no playback right", "2026-12-01 10:05:00", "2026-12-01 09:55:00", "2026-12-01 10:15:00", true, 252, 0},
    };
    for (const Case &c : cases) {
        // The refused right and the toasts live in the environment shared by the rows, so both are
        // reset before each search.
        pbEnv.denied.clear();
        if (c.denyPlayback)
            pbEnv.denied = {PlaybackRight::Playback};
        pbEnv.toasts.clear();
        QSignalSpy *raw = nullptr;
        auto view = search(c.at, c.from, c.to, &raw);
        std::unique_ptr<QSignalSpy> spy(raw);
        // The wait is on the pending searches and not on the signal, since the row without the
        // right sends none and would run into the time limit.
        ASSERT_TRUE(waitUntil([&] { return view->pendingSearches() == 0; }, 20000)) << c.name;
        EXPECT_TRUE(pbEnv.sawToast(languageText(c.toast))) << c.name;
        // Asserted because first() below needs an entry in the list.
        ASSERT_EQ(spy->count(), c.reports) << c.name;
        if (c.reports) {
            EXPECT_FALSE(spy->first().at(0).toBool()) << c.name;
        }
        EXPECT_FALSE(view->window()->m_open) << c.name;
    }
}

TEST_F(FisheyeSim, ANewSearchAndAClosedViewStopTheirSearches)
{
    ASSERT_TRUE(start());
    // The count before any search is the mark that both closed views must come back to.
    const int sessions = yd_dev_session_count();
    {
        QSignalSpy *raw = nullptr;
        auto view = search("2026-12-01 10:05:00", "2026-12-01 09:55:00", "2026-12-01 10:15:00", &raw);
        std::unique_ptr<QSignalSpy> spy(raw);
        // The answer is delivered later, so right after the call the search is still pending and
        // the second one really meets a running search.
        ASSERT_EQ(view->pendingSearches(), 1);
        // A second search first stops the first: one is pending, one answers.
        view->searchRecFile(channel(0), 0, fe("2026-12-01 09:55:00"), fe("2026-12-01 10:15:00"), 1);
        EXPECT_EQ(view->pendingSearches(), 1);
        ASSERT_TRUE(waitUntil([&] { return spy->count() > 0; }, 20000));
        // Gives a late answer of the stopped search time to arrive; it would show as a second
        // report or a second record.
        QTest::qWait(200);
        EXPECT_EQ(spy->count(), 1);
        EXPECT_EQ(view->received().size(), 1) << "the stopped search's record did not land";
        view->stopPlayback();
        EXPECT_EQ(view->recordList().size(), 0);
    }
    // The view is gone with the block above, and with it the sessions it had opened.
    EXPECT_EQ(yd_dev_session_count(), sessions);
    // Closed while its search runs: the search goes with it.
    {
        QSignalSpy *raw = nullptr;
        auto view = search("2026-12-01 10:05:00", "2026-12-01 09:55:00", "2026-12-01 10:15:00", &raw);
        delete raw;
        // Shows that the search really holds a session at this point; otherwise the equality after
        // the block would prove nothing.
        EXPECT_GT(yd_dev_session_count(), sessions);
    }
    // There is no wait before this check, so the session must be given up by the destructor itself
    // and not by some later event.
    EXPECT_EQ(yd_dev_session_count(), sessions);
    QTest::qWait(300); // late answers of the closed view find nobody
}

TEST_F(FisheyeSim, TheDownloadButtonNeedsTheDownloadRight)
{
    ASSERT_TRUE(start());
    QSignalSpy *raw = nullptr;
    auto view = search("2026-12-01 10:05:00", "2026-12-01 09:55:00", "2026-12-01 10:15:00", &raw);
    std::unique_ptr<QSignalSpy> spy(raw);
    ASSERT_TRUE(waitUntil([&] { return spy->count() > 0; }, 20000));
    view->show();
    QSignalSpy downloads(view.get(), &Widget_Playback_Fisheye::sendDownloadSig);
    // Refused only after the search has finished, and for download alone, so playback is untouched
    // and the click is what meets the missing right.
    pbEnv.denied = {PlaybackRight::Download};
    QTest::mouseClick(view->button("downloadBtn"), Qt::LeftButton);
    EXPECT_EQ(downloads.count(), 0);
    // The toast's text has a place for the channel's name, which must be filled in for the
    // comparison to hold.
    EXPECT_TRUE(pbEnv.sawToast(languageText(2426).arg(channel(0)->name())));
    pbEnv.denied.clear();
    QTest::mouseClick(view->button("downloadBtn"), Qt::LeftButton);
    EXPECT_EQ(downloads.count(), 1);
    // The clip is built from the play window, so its times are 10:04:30 .. 10:05:30 while the
    // record in the recorder is ten minutes long.
    const YdDownload_Cut clip = view->downloadClip(view->playWindowBegin(), view->playWindowEnd());
    EXPECT_EQ(devTimeToDateTime(clip.beginTime), fe("2026-12-01 10:04:30"));
    EXPECT_EQ(devTimeToDateTime(clip.endTime), fe("2026-12-01 10:05:30"));
    EXPECT_EQ(clip.channel, channel(0));
    EXPECT_EQ(clip.segments.size(), 1);
    // The download needs a live device session, and 0 stands for none.
    EXPECT_NE(clip.session, 0u);
}

// Mode 0 has no play window, so the search range alone limits the row. The test then opens the
// picker for one login type, has it refused for another, and finally leaves the view with the
// fisheye button.
TEST_F(FisheyeSim, TheFisheyePickerServesTheMakersDevicesAndModeZeroRestoresThePage)
{
    ASSERT_TRUE(start());
    auto view = std::make_unique<Widget_Playback_Fisheye>(nullptr, 0);
    QSignalSpy found(view.get(), &Widget_Playback_Fisheye::getRecSuccess);
    QSignalSpy restored(view.get(), &Widget_Playback_Fisheye::restoreRequest);
    view->searchRecFile(channel(0), 0, fe("2026-12-01 09:55:00"), fe("2026-12-01 10:15:00"), 1);
    ASSERT_TRUE(waitUntil([&] { return found.count() > 0; }, 20000));
    // Small enough that the picker's first place lies on the screen.
    view->resize(700, 500);
    view->move(20, 20);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(view->window()->m_open);
    // value(0) gives an empty segment when the row is empty, so a failure shows as a wrong time
    // and not as a crash.
    EXPECT_EQ(view->recordList().value(0).beginTime(), fe("2026-12-01 10:00:00")) << "mode 0 shows the whole window";
    EXPECT_EQ(view->recordList().value(0).endTime(), fe("2026-12-01 10:10:00"));

    // The maker's device: the picker opens; any other road: a toast.
    view->onBtnFisheyeClicked();
    EXPECT_TRUE(view->fisheyeDialog()->isVisible());
    EXPECT_TRUE(view->window()->ownsFisheyePanel());
    // Its first place: its bottom-left on the bottom-left of the view's
    // top-level window (not of the playback window inside it).
    const QPoint corner = view->mapToGlobal(QPoint(0, view->height()));
    EXPECT_EQ(view->fisheyeDialog()->x(), corner.x());
    EXPECT_EQ(view->fisheyeDialog()->y() + view->fisheyeDialog()->height(), corner.y());
    // The picker is hidden first so that the later visibility check tells whether the refused
    // click opened it.
    view->fisheyeDialog()->hide();
    // The device is shared with the rest of the test, so its login type is kept here and put back
    // before the last step.
    const int loginType = device->m_loginType;
    device->m_loginType = 3;
    pbEnv.toasts.clear();
    view->onBtnFisheyeClicked();
    EXPECT_FALSE(view->fisheyeDialog()->isVisible());
    EXPECT_TRUE(pbEnv.sawToast(languageText(1039)));
    device->m_loginType = loginType;

    // Mode 0's fisheye button leaves the view: playback stops, the row empties.
    view->button("fisheyeBtn")->show();
    QApplication::processEvents(); // the bar lays the shown button out
    QTest::mouseClick(view->button("fisheyeBtn"), Qt::LeftButton);
    EXPECT_EQ(restored.count(), 1);
    EXPECT_FALSE(view->window()->m_open);
    EXPECT_TRUE(view->recordList().isEmpty());
    // Leaving the view also puts the sound button back to its muted picture.
    EXPECT_EQ(view->buttonPicture("soundBtn"), "playback/Mute");
}

TEST_F(FisheyeSim, RecordsTakeTheColourOfTheirKind)
{
    // Both records have the plain type 1; only the first of the new record's four new types
    // differs, so a difference in colour can come from nowhere else.
    const QJsonArray more{
        QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:20:00"}, {"end", "2026-12-01 10:25:00"}, {"type", 1},
                    {"new type", QJsonArray{4, 0, 0, 0}}}};
    ASSERT_TRUE(startRecorder(1, more));
    pbEnv.deviceFor[channel(0)] = device.get();
    // Mode 0 does not clip to a play window, so a search over the whole day brings both records
    // into the row.
    Widget_Playback_Fisheye view(nullptr, 0);
    QSignalSpy spy(&view, &Widget_Playback_Fisheye::getRecSuccess);
    view.searchRecFile(channel(0), 0, fe("2026-12-01 00:00:00"), fe("2026-12-01 23:59:59"), 1);
    ASSERT_TRUE(waitUntil([&] { return spy.count() > 0; }, 20000));
    const QList<PlaybackRecordSegment> row = view.recordList();
    ASSERT_EQ(row.size(), 2);
    // Keyed by begin time, so the test does not depend on the order of the row.
    QMap<QString, QColor> colours;
    for (const PlaybackRecordSegment &s : row)
        colours[formatDateTime(s.beginTime(), "hh:mm")] = s.colour;
    EXPECT_EQ(colours.value("10:00"), recordTypeColor(1, RecordSubTypes{{0, 0, 0, 0}}));
    EXPECT_EQ(colours.value("10:20"), RecordColour::SmartBlue) << "a new type of 4 is a smart record";
    view.stopPlayback();
}

// Without the customer flag the choice alone decides: 1 is main and 2 is sub. With the flag, a
// device stream of 1 swaps the two, so choice 1 searches sub and choice 2 searches main.
TEST_F(FisheyeSim, TheStreamSearchedFollowsTheChoiceAndTheDevicesWish)
{
    ASSERT_TRUE(start());
    struct Case {
        bool koral;
        int choice, deviceStream;
        const char *stream;
    } cases[] = {
        {false, 1, 0, "main stream"}, {false, 2, 0, "sub stream"}, {false, 1, 1, "main stream"},
        {true, 1, 0, "main stream"},  {true, 1, 1, "sub stream"},  {true, 2, 0, "sub stream"},
        {true, 2, 1, "main stream"},
    };
    for (const Case &c : cases) {
        playbackControlFlags().customerKoral = c.koral;
        device->m_aiPlaybackStreamType = c.deviceStream;
        Widget_Playback_Fisheye view(nullptr, 5);
        view.searchRecFile(channel(0), 0, fe("2026-12-01 09:55:00"), fe("2026-12-01 10:15:00"), c.choice);
        // Read straight after the call, with no wait: the stream is settled when the search
        // starts, not when it answers.
        EXPECT_EQ(view.streamText(), c.stream) << c.koral << " " << c.choice << " " << c.deviceStream;
        EXPECT_EQ(view.streamTypeIndex(), QLatin1String(c.stream) == QLatin1String("sub stream") ? 1 : 0);
    }
    playbackControlFlags().customerKoral = false;
    // Both the flag and the device's stream go back to standard here, as the mode-4 search below
    // has to start on the main stream.
    device->m_aiPlaybackStreamType = 0;

    // The live face list tries the sub stream when the main stream has nothing.
    Widget_Playback_Fisheye face(nullptr, 4);
    QSignalSpy spy(&face, &Widget_Playback_Fisheye::getRecSuccess);
    pbEnv.toasts.clear();
    face.searchRecFile(channel(0), 0, fe("2026-12-02 09:55:00"), fe("2026-12-02 10:15:00"), 1);
    ASSERT_TRUE(waitUntil([&] { return spy.count() > 0; }, 20000));
    // Leaves time for a second report, which would come if each of the two searches reported for
    // itself.
    QTest::qWait(100);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.first().at(0).toBool());
    EXPECT_EQ(face.streamText(), "sub stream");
    const QJsonArray plays = sim.command("sdk", "stats").value("record_plays").toArray();
    // Nothing was found on either stream, so no playback may have been requested from the
    // recorder.
    EXPECT_TRUE(plays.isEmpty());
    EXPECT_EQ(pbEnv.toasts.size(), 1) << "one toast after both searches";
}

// playEventRecord builds the row from the given record and times alone. It reports before it
// returns, which is why the signal is counted without any wait. An event that ends on another day
// is dropped without a report.
TEST_F(FisheyeSim, OneEventPlaysWithoutASearch)
{
    ASSERT_TRUE(start());
    struct Case {
        const char *name, *begin, *end;
        bool shown;
    } cases[] = {
        {"an event inside the recording", "2026-12-01 10:02:00", "2026-12-01 10:03:00", true},
        {"an event ending on the next day", "2026-12-01 23:59:00", "2026-12-02 00:01:00", false},
    };
    for (const Case &c : cases) {
        Widget_Playback_Fisheye view(nullptr, 2);
        view.setPlayMode(2);
        view.setTimeRange(fe(c.begin), fe(c.end));
        QSignalSpy spy(&view, &Widget_Playback_Fisheye::getRecSuccess);
        recordInfo record;
        record.recordType = 1;
        // The event 10:02 .. 10:03 is its own play window, so nothing is cut and all 120000 bytes
        // must still be there afterwards.
        record.size = 120000;
        view.playEventRecord(channel(0), record, fe(c.begin), fe(c.end), nullptr);
        if (!c.shown) {
            EXPECT_EQ(spy.count(), 0) << c.name << ": reports nothing";
            EXPECT_EQ(view.recordList().size(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(spy.count(), 1) << c.name;
        EXPECT_TRUE(spy.first().at(0).toBool()) << c.name;
        ASSERT_EQ(view.recordList().size(), 1) << c.name;
        EXPECT_EQ(view.recordList().first().beginTime(), fe(c.begin)) << c.name;
        EXPECT_EQ(view.recordList().first().rsp.recordSize, 120000u) << c.name;
        EXPECT_TRUE(view.window()->m_open) << c.name;
        view.stopPlayback();
    }
}

} // namespace
