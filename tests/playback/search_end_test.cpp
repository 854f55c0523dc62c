// The basic tab's search road on the page, against the simulated recorder:
// a Persian interface's month marks asking the month before too, a drop on
// another day than the last search's starting afresh, a channel's month
// search taking back the time corrections its window made, a double click
// on a playing window toggling the layout and, with the build option,
// switching the one window to the main stream and back, and at the
// end of a day search, a clip being chosen over the rows stays when the
// search found rows to clip from, and ends when it found nothing.

#include "playback_fixture.h"

#include "language_text.h"
#include "widget_basic_playback.h"
#include "yddatetimeedit.h"
#include "widget_playback.h"
#include "widget_playback_searchconfig.h"
#include "widget_playback_timectrl.h"
#include "playbacktimelinerows.h"
#include "yditemdata.h"
#include "ydclientsvgpushbtn.h"
#include "ydtreemodel.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

class SearchEndSim : public PlaybackSim {
protected:
    // Four channels of which 0 and 1 recorded on 2026-12-01; the page's
    // other tabs and its busy indicator stay out of the way.
    void startPage()
    {
        ASSERT_TRUE(startRecorder(4, QJsonArray{QJsonObject{{"channel", 1},
                                                            {"begin", "2026-12-01 10:00:00"},
                                                            {"end", "2026-12-01 10:10:00"},
                                                            {"type", 1}}}));
        buildTree();
        openPage();
    }
    void openPage()
    {
        ydTreeModel *model = tree.get();
        Widget_Playback::hooks().tree = [model] { return model; };
        Widget_Playback::hooks().showBusyAt = [](QPoint, int) {};
        Widget_Playback::hooks().hideBusy = [] {};
        page = std::make_unique<Widget_Playback>();
        basic = showBasicTab(*page, QDate(2026, 12, 1));
        ASSERT_NE(basic, nullptr);
    }
    void TearDown() override
    {
        page.reset();
        Widget_Playback::hooks() = PlaybackPageHooks();
        PlaybackSim::TearDown();
    }
    void setChecked(int n, bool on)
    {
        tree->setData(tree->indexOfItem(channel(n)), on ? 2 : 0, YdCheckRole::Playback);
    }
    // Presses Search and waits for the search's end.
    bool search()
    {
        QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
        QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
        return waitUntil([&] { return stops.count() > 0; }, 20000);
    }
    std::unique_ptr<Widget_Playback> page;
    widget_basic_playback *basic = nullptr;
};

TEST_F(SearchEndSim, ClipModeStaysOverFoundRowsAndEndsWhenNothingIsFound)
{
    startPage();
    setChecked(0, true);
    ASSERT_TRUE(waitUntil([&] { return basic->calendar()->isSelectedDayMarked(); }, 20000));
    ASSERT_TRUE(search());
    ASSERT_EQ(basic->timeLine()->recordCount(0), 1);
    const struct {
        const char *what;
        QList<int> checked;   // the channels checked for the search
        bool clipModeAfter;
    } cases[] = {
        {"both channels found", {0, 1}, true},
        {"one of two found", {0, 3}, true},
        {"nothing found", {3}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Unchecks first: each check or uncheck starts the month count
        // afresh, and the last check's month searches are the ones counted.
        for (int n = 0; n < 4; ++n)
            if (!c.checked.contains(n))
                setChecked(n, false);
        for (int n : c.checked)
            setChecked(n, true);
        // The month searches of the checks end before clip mode starts.
        ASSERT_TRUE(waitUntil([&] { return basic->search()->openRequests() == 0; }, 20000));
        basic->rows()->setCurTime(0, 10, 5, 0, false);
        basic->windows()[0]->setSelected(true);
        QTest::mouseClick(basic->button(widget_basic_playback::ClipVideo), Qt::LeftButton);
        ASSERT_TRUE(basic->clipMode());
        ASSERT_TRUE(basic->searchButton()->isEnabled());
        ASSERT_TRUE(search());
        EXPECT_EQ(basic->clipMode(), c.clipModeAfter);
        EXPECT_EQ(basic->clipIconShown(), c.clipModeAfter ? "preview/SaveView" : "playback/Cut");
        // Out of clip mode without saving a clip, for the next case.
        basic->resetVideoClipRespone();
    }
}

// A checked channel asks its device for the calendar's month and, with the
// Persian calendar (its month spans two Gregorian ones), for the month before.
TEST_F(SearchEndSim, APersianMonthAsksTheMonthBeforeToo)
{
    ASSERT_TRUE(startRecorder(1, QJsonArray{QJsonObject{{"channel", 0},
                                                        {"begin", "2026-11-20 08:00:00"},
                                                        {"end", "2026-11-20 08:10:00"},
                                                        {"type", 1}}}));
    buildTree();
    for (const bool persian : {false, true}) {
        SCOPED_TRACE(persian ? "Persian" : "Gregorian");
        env.settings["function-customize/LanguageCurrent"] = persian ? 0x200000 : 1;
        openPage();
        setChecked(0, false);
        setChecked(0, true);
        EXPECT_EQ(basic->search()->startedCount(), persian ? 2 : 1);
        ASSERT_TRUE(waitUntil([&] { return basic->search()->openRequests() == 0; }, 20000));
        QList<QDate> days;
        for (const auto &m : basic->search()->monthMarks())
            days << m.second;
        EXPECT_TRUE(days.contains(QDate(2026, 12, 1)));
        EXPECT_EQ(days.contains(QDate(2026, 11, 20)), persian) << "the month before, asked only for a Persian month";
        setChecked(0, false);
        page.reset();
    }
}

// A channel dropped after a search of another day starts afresh, also when
// that search found nothing: the earlier checks and the calendar's marks go.
TEST_F(SearchEndSim, ADropOnAnotherDayThanAnEmptySearchStartsAfresh)
{
    startPage();
    setChecked(3, true);
    ASSERT_TRUE(waitUntil([&] { return basic->search()->openRequests() == 0; }, 20000));
    pbEnv.toasts.clear();
    ASSERT_TRUE(search());
    ASSERT_EQ(basic->timeLine()->recordCount(0), 0);
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_EQ(pbEnv.toasts.last().text, languageText(152));
    EXPECT_EQ(basic->chosenChannels(), QList<ydChannelData *>{channel(3)});
    basic->calendar()->markRecordDay(QDate(2026, 12, 3));
    basic->calendar()->setSelectedDate(QDate(2026, 12, 2));
    const QList<Widget_Playback_Video *> ws = basic->windows();
    QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
    emit ws[1]->searhRequest(channel(0), ws[1], false);
    EXPECT_EQ(basic->chosenChannels(), QList<ydChannelData *>{channel(0)});
    EXPECT_FALSE(basic->calendar()->hasMarkedDays()) << "the earlier day's marks went before the drop's month search";
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_EQ(ws[1]->getChannel(), channel(0));
}

// A drop whose device is asked for no month marks (an ONVIF camera) starts
// no wait of its own: only the drop's day search shows the busy indicator,
// and that search ends it.
TEST_F(SearchEndSim, ADropOfAChannelWithoutMonthMarksWaitsOnlyForItsDaySearch)
{
    startPage();
    device->m_loginType = 3;
    const QList<Widget_Playback_Video *> ws = basic->windows();
    pbEnv.toasts.clear();
    QSignalSpy starts(basic, &widget_basic_playback::basicStartDialog);
    emit ws[1]->searhRequest(channel(1), ws[1], false);
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(2583));
    EXPECT_EQ(basic->search()->startedCount(), 1) << "the day search alone";
    EXPECT_EQ(starts.count(), 1) << "one wait, which the day search ends";
    device->m_loginType = 0;
}

// A window whose local files' times had to be corrected keeps the sync
// button off; the device's month search of its channel takes that back.
TEST_F(SearchEndSim, AMonthSearchOfTheChannelTakesBackItsWindowsTimeCorrection)
{
    startPage();
    Widget_Playback_Video *w = basic->windows()[0];
    w->setChannel(channel(0));
    w->setRecordMode(false);
    PlaybackLocalFile f;
    f.channelId = qint64(channel(0)->id());
    f.filePath = QStringLiteral("/nonexistent/ch0.rf");
    f.StartTime = QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0));
    f.EndTime = f.SaveTime = QDateTime(QDate(2026, 12, 1), QTime(10, 5, 0));
    f.SaveStartTime = f.StartTime.addSecs(-60);
    w->localFiles() << f;
    w->repairToUISlot();
    ASSERT_TRUE(w->timeRepaired());
    w->setRecordMode(true);
    QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
    setChecked(0, true);
    EXPECT_FALSE(w->timeRepaired());
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_TRUE(basic->button(widget_basic_playback::PlaySynchronize)->isEnabled());
    basic->rows()->clearRecords(0);
}

// A double click on a window that plays its found recordings fills the grid
// with it and the next one restores the grid; the window plays on, and
// without the build option its stream stays.
TEST_F(SearchEndSim, ADoubleClickOnAPlayingWindowTogglesTheLayout)
{
    startPage();
    setChecked(0, true);
    ASSERT_TRUE(waitUntil([&] { return basic->search()->openRequests() == 0; }, 20000));
    ASSERT_TRUE(search());
    Widget_Playback_Video *w = basic->windows()[0];
    w->setSelected(true);
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    ASSERT_TRUE(w->m_open);
    ASSERT_TRUE(w->hasRecords());
    for (const int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        emit w->mouseDoubleClickSignal();
        EXPECT_EQ(basic->layoutIndex(), layout);
        EXPECT_TRUE(w->m_open);
        EXPECT_EQ(w->streamType(), "main stream");
        EXPECT_EQ(basic->search()->openRequests(), 0) << "no search";
    }
    QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
}

// With the build option, a double click that fills the grid with the
// current window switches it to the main stream; the next one restores the
// grid and the window's stream. The window plays on after each switch.
TEST_F(SearchEndSim, ADoubleClickSwitchesTheOneWindowToTheMainStreamAndBack)
{
    pbEnv.options[int(PlaybackBuildOption::SingleWindowMainStream)] = true;
    startPage();
    auto *options = dynamic_cast<Widget_Playback_Option *>(basic->searchOptions());
    ASSERT_NE(options, nullptr);
    options->subStreamButton()->setChecked(true);
    setChecked(0, true);
    ASSERT_TRUE(waitUntil([&] { return basic->search()->openRequests() == 0; }, 20000));
    ASSERT_TRUE(search());
    Widget_Playback_Video *w = basic->windows()[0];
    ASSERT_EQ(w->streamType(), "sub stream");
    w->setSelected(true);
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    ASSERT_TRUE(w->m_open);
    const struct {
        int layout;
        const char *stream;
    } steps[] = {{0, "main stream"}, {1, "sub stream"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.stream);
        QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
        emit w->mouseDoubleClickSignal();
        EXPECT_EQ(basic->layoutIndex(), step.layout);
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
        EXPECT_EQ(w->streamType(), step.stream);
        EXPECT_TRUE(w->m_open);
        EXPECT_EQ(basic->timeLine()->recordCount(0), 1);
    }
    QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
    pbEnv.options.remove(int(PlaybackBuildOption::SingleWindowMainStream));
}

} // namespace
