// The smart tab against the simulated recorder: the month marks of the
// smart-marked channel, a smart search whose stretches land on the one row,
// playing them, searching again with the marked area (the 18 words the
// device receives), the refusals of the Search button, the play states and
// enable rules of the control bar, and a search ended by its time-out.

#include "date_text.h"
#include "playback_fixture.h"
#include "record_times.h"
#include "test_clock.h"
#include "yd_clock.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "widget_playback_playcontrol.h"
#include "widget_playback_searchconfig.h"
#include "widget_playback_smart.h"
#include "widget_playback_smartrect.h"
#include "wrapper_api.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "yddevparamwrap.h"
#include "ydvolumewidget.h"

#include <QJsonArray>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

#include <malloc.h>

#include <cstdlib>

#include <functional>
#include <vector>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Declared in the file's own namespace, so that another test file's at()
// overloads in the same unity batch do not hide it.
using playbacktest::at;

using playbackrecords::DayResult;

TEST(SmartRows, ClippingToTheDayAndRangeScalesTheSize)
{
    struct Case {
        const char *name;
        const char *begin, *end;
        quint64 size;
        QTime from, to;
        bool kept;
        const char *keptBegin, *keptEnd;
        quint64 keptSize;
    };
    const QTime dayStart(0, 0, 0), dayEnd(23, 59, 59);
    const Case cases[] = {
        {"inside the range", "2026-12-01 10:00:00", "2026-12-01 10:10:00", 600, dayStart, dayEnd, true,
         "2026-12-01 10:00:00", "2026-12-01 10:10:00", 600},
        // The part on the searched day is kept with its share of the size.
        {"from the day before", "2026-11-30 23:50:00", "2026-12-01 00:20:00", 1800, dayStart, dayEnd, true,
         "2026-12-01 00:00:00", "2026-12-01 00:20:00", 1200},
        {"into the next day", "2026-12-01 23:50:00", "2026-12-02 00:20:00", 1800, dayStart, dayEnd, true,
         "2026-12-01 23:50:00", "2026-12-01 23:59:59", 599},
        {"begins before the range", "2026-12-01 09:00:00", "2026-12-01 11:00:00", 7200, QTime(10, 0), dayEnd, true,
         "2026-12-01 10:00:00", "2026-12-01 11:00:00", 3600},
        {"ends after the range", "2026-12-01 10:00:00", "2026-12-01 12:00:00", 1000, dayStart, QTime(11, 0), true,
         "2026-12-01 10:00:00", "2026-12-01 11:00:00", 500},
        {"both ends cut", "2026-12-01 08:00:00", "2026-12-01 12:00:00", 4000, QTime(9, 0), QTime(10, 0), true,
         "2026-12-01 09:00:00", "2026-12-01 10:00:00", 1000},
        // No division by a zero length, and nothing to play.
        {"of no length", "2026-12-01 10:00:00", "2026-12-01 10:00:00", 100, dayStart, dayEnd, false, "", "", 0},
        {"before the range", "2026-12-01 05:00:00", "2026-12-01 06:00:00", 100, QTime(10, 0), dayEnd, false, "", "",
         0},
        {"after the range", "2026-12-01 20:00:00", "2026-12-01 21:00:00", 100, dayStart, QTime(10, 0), false, "", "",
         0},
        {"another day", "2026-12-03 10:00:00", "2026-12-03 11:00:00", 100, dayStart, dayEnd, false, "", "", 0},
    };
    for (const Case &c : cases) {
        DayResult r;
        r.kind = DayResult::Record;
        r.begin = at(c.begin);
        r.end = at(c.end);
        r.size = c.size;
        const bool kept = Widget_Playback_Smart::clipToRange(r, QDate(2026, 12, 1), c.from, c.to);
        EXPECT_EQ(kept, c.kept) << c.name;
        if (!kept || !c.kept)
            continue;
        EXPECT_EQ(r.begin, at(c.keptBegin)) << c.name;
        EXPECT_EQ(r.end, at(c.keptEnd)) << c.name;
        EXPECT_EQ(r.size, c.keptSize) << c.name;
    }
}

// A stretch of motion seen in one cell of the area grid.
QJsonObject motion(int channel, const char *begin, const char *end, int row, int column)
{
    QJsonArray cells;
    cells.append(QJsonArray{row, column});
    return QJsonObject{{"channel", channel}, {"begin", begin}, {"end", end}, {"type", 1}, {"size", 1000},
                       {"cells", cells}};
}

class SmartTabSim : public PlaybackSim {
protected:
    // A recorder whose channel 0 recorded 2026-12-01 10:00 to 10:10 and saw
    // motion in the cell (3, 4) at 10:01 and in the cell (10, 20) at 10:05.
    bool start(bool smartCapable = true)
    {
        pbEnv.folder = dir.path();
        QJsonObject extra{
            {"records", QJsonArray{QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"},
                                               {"end", "2026-12-01 10:10:00"}, {"type", 1}}}},
            {"motion", QJsonArray{motion(0, "2026-12-01 10:01:00", "2026-12-01 10:02:00", 3, 4),
                                  motion(0, "2026-12-01 10:05:00", "2026-12-01 10:06:00", 10, 20)}}};
        if (smartCapable)
            extra["device_info"] = QJsonObject{{"ControlBit", 1 << 28}};
        if (!startDevice(2, extra))
            return false;
        buildTree();
        tab = std::make_unique<Widget_Playback_Smart>(tree.get());
        tab->resize(1097, 807);
        tab->show();
        tab->calendar()->setSelectedDate(QDate(2026, 12, 1));
        return QTest::qWaitForWindowExposed(tab.get());
    }
    // Gives channel n the smart mark as the tree does once it found the
    // channel's device, and tells the tabs; the month marks follow.
    void setMark(int n, int value)
    {
        channel(n)->setCheckState(385, value);
        emit tree->UpdataSmartPlayback(channel(n));
    }
    bool markChannel(int n)
    {
        setMark(n, 2);
        return waitUntil([&] { return tab->calendar()->hasMarkedDays(); }, 20000);
    }
    bool search()
    {
        QSignalSpy stops(tab.get(), &Widget_Playback_Smart::smartStopDialog);
        QTest::mouseClick(tab->searchButton(), Qt::LeftButton);
        return waitUntil([&] { return stops.count() > 0; }, 20000);
    }
    QList<PlaybackRecordSegment> row() const { return tab->timeRows()->recordList(0); }
    // The masks the device received with its smart searches.
    QJsonArray regions() { return sim.command("sdk", "stats").value("smart_regions").toArray(); }
    static QJsonArray words(const std::array<quint32, 18> &m)
    {
        QJsonArray a;
        for (quint32 w : m)
            a.append(qint64(w));
        return a;
    }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    bool lastToastIs(int id) const { return !pbEnv.toasts.isEmpty() && pbEnv.toasts.last().text == languageText(id); }

    std::unique_ptr<Widget_Playback_Smart> tab;
};

TEST_F(SmartTabSim, TheFoundMotionPlaysAndTheMarkedAreaNarrowsTheSearch)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0)) << "the month marks come";
    EXPECT_EQ(tab->monthMarks().size(), 1);
    EXPECT_EQ(tab->openSearches(), 0) << "the end of the month search stops it";

    QSignalSpy starts(tab.get(), &Widget_Playback_Smart::smartStartDialog);
    ASSERT_TRUE(search());
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(tab->searchMode(), 1);
    ASSERT_EQ(row().size(), 2) << "the whole picture finds both stretches";
    EXPECT_EQ(row().at(0).begin, "2026-12-01 10:01:00");
    EXPECT_EQ(row().at(1).end, "2026-12-01 10:06:00");
    EXPECT_EQ(row().at(0).colour, QColor(0, 85, 255));
    std::array<quint32, 18> whole;
    whole.fill(4294967295u);
    ASSERT_FALSE(regions().isEmpty());
    EXPECT_EQ(regions().last().toArray(), words(whole));
    EXPECT_TRUE(tab->window()->hasRecords());
    EXPECT_TRUE(tab->searchButton()->isEnabled());
    EXPECT_TRUE(tab->playButton()->isEnabled());
    EXPECT_FALSE(tab->singleButton()->isEnabled()) << "nothing plays yet";

    Widget_Playback_Video *w = tab->window();
    QSignalSpy smartPlay(tab.get(), &Widget_Playback_Smart::emitSmartPlaySig);
    click(tab->playButton());
    ASSERT_TRUE(w->m_open);
    EXPECT_EQ(tab->playState(), 2);
    EXPECT_EQ(tab->playIcon(), "playback/Pause");
    EXPECT_FALSE(tab->calendar()->isEnabled());
    EXPECT_TRUE(tab->singleButton()->isEnabled());
    ASSERT_GE(smartPlay.count(), 1);
    EXPECT_TRUE(smartPlay.last().at(0).toBool());
    EXPECT_TRUE(w->smartRect()->isVisible()) << "the area grid lies over the picture";
    ASSERT_TRUE(waitUntil([&] { return distinctColours(grabSurface(w)) > 8; }, 20000)) << "pictures show";
    tab->grab().save(screenshotDir() + "/smart_tab.png");

    // Search again without a marked cell: the whole picture once more.
    click(tab->smartButton());
    ASSERT_TRUE(waitUntil([&] { return tab->openSearches() == 0 && row().size() == 2; }, 20000));
    EXPECT_EQ(regions().last().toArray(), words(whole));
    ASSERT_TRUE(waitUntil([&] { return w->m_open; }, 20000)) << "playback starts on what was found";

    // Mark the cells (3, 4) to (4, 5) and search again.
    w->placeSmartRect();
    const QSize surface = w->videoSurface()->size();
    auto cellCentre = [&](int r, int c) {
        return QPoint(int((c + 0.5) * surface.width() / 22), 20 + int((r + 0.5) * surface.height() / 15));
    };
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, cellCentre(3, 4));
    QMouseEvent move(QEvent::MouseMove, cellCentre(4, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, cellCentre(4, 5));
    const std::array<quint32, 18> marked = w->smartArea();
    EXPECT_EQ(marked[3], (1u << 4) | (1u << 5));
    EXPECT_EQ(marked[4], (1u << 4) | (1u << 5));
    EXPECT_EQ(marked[10], 0u);
    click(tab->smartButton());
    ASSERT_TRUE(waitUntil([&] { return tab->openSearches() == 0; }, 20000));
    EXPECT_EQ(regions().last().toArray(), words(marked)) << "the device received the marked cells";
    ASSERT_EQ(row().size(), 1) << "only the motion inside the area";
    EXPECT_EQ(row().first().begin, "2026-12-01 10:01:00");
    EXPECT_EQ(tab->searchMode(), 1) << "searching again keeps the mode";
    ASSERT_TRUE(waitUntil([&] { return w->m_open; }, 20000));

    // Clear forgets the area and searches nothing.
    const int sent = regions().size();
    click(tab->clearButton());
    EXPECT_EQ(w->smartArea()[3], 0u);
    EXPECT_EQ(tab->openSearches(), 0);
    EXPECT_EQ(regions().size(), sent);

    click(tab->stopButton());
    EXPECT_FALSE(w->m_open);
    EXPECT_FALSE(w->smartRect()->isVisible());
    EXPECT_FALSE(smartPlay.last().at(0).toBool());
}

// The tab never downloads a row: each found stretch keeps its detail bytes
// and gives the device layer's copy back at once, whichever search found it.
TEST_F(SmartTabSim, FoundStretchesKeepTheirDetailAndGiveTheirCopiesBack)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    const size_t copies = wrapper_record_copy_count();
    auto checkRow = [&](const char *what, int segments) {
        ASSERT_EQ(row().size(), segments) << what;
        for (const PlaybackRecordSegment &s : row()) {
            const int block = playbackrecords::detailBlockSize(s.unionFlag);
            ASSERT_GT(block, 0) << what;
            EXPECT_EQ(s.detail.size(), block) << what;
            EXPECT_NE(s.detail.count('\0'), block) << what << ": the record's bytes were read";
            EXPECT_EQ(s.copyNumber, 0u) << what;
        }
        EXPECT_EQ(wrapper_record_copy_count(), copies) << what;
    };
    ASSERT_TRUE(search());
    checkRow("the search button", 2);
    ASSERT_TRUE(search());
    checkRow("the search button again", 2);
    click(tab->playButton());
    ASSERT_TRUE(tab->window()->m_open);
    click(tab->smartButton());
    ASSERT_TRUE(waitUntil([&] { return tab->openSearches() == 0 && row().size() == 2; }, 20000));
    checkRow("searching again from the window", 2);
    click(tab->stopButton());
    tab.reset();
    EXPECT_EQ(wrapper_record_copy_count(), copies);
}

// Every found row that hands over a record copy gives it back once, kept
// or dropped, also a row that names no detail layout.
TEST_F(SmartTabSim, EveryRowGivesItsCopyBackOnceKeptOrDropped)
{
    NotedRecordCopies copies(true);
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    struct Case {
        const char *name;
        const char *extra; // the crafted row's detail fields
        bool kept;
    };
    const Case cases[] = {
        {"a known layout", "\"union flag\": 1, \"rsp\": 987654311", true},
        {"no layout named", "\"rsp\": 987654312", true},
        {"an unknown layout", "\"union flag\": 4, \"rsp\": 987654313", false},
    };
    for (const Case &c : cases) {
        const quint64 number = QByteArray(c.extra).split(' ').last().toULongLong();
        const QByteArray text = QByteArray("{\"time\": \"2026-12-01 10:03:00 - 2026-12-01 10:04:00\", \"type\": 1, "
                                           "\"size\": 100, \"index\": 5, ") +
                                c.extra + "}";
        // The crafted row travels with the search's own first answer.
        CraftedDayRow inject(text);
        tab->installEventFilter(&inject);
        copies.released.clear();
        ASSERT_TRUE(search()) << c.name;
        tab->removeEventFilter(&inject);
        ASSERT_TRUE(inject.sent()) << c.name;
        QStringList begins;
        for (const PlaybackRecordSegment &s : row()) {
            begins << s.begin;
            EXPECT_EQ(s.copyNumber, 0u) << c.name;
        }
        EXPECT_EQ(begins.contains("2026-12-01 10:03:00"), c.kept) << c.name;
        EXPECT_EQ(copies.released.count(number), 1) << c.name;
    }
}

TEST_F(SmartTabSim, TheSearchButtonRefusesWhatItCannotSearch)
{
    ASSERT_TRUE(start());
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int toast;
    };
    const Case cases[] = {
        {"no channel marked", [] {}, 1115},
        {"no day with recordings", [&] { ASSERT_TRUE(markChannel(0)); tab->calendar()->clearRecordMarks(); }, 767},
        {"an empty time range",
         [&] {
             tab->calendar()->markRecordDay(QDate(2026, 12, 1));
             auto *option = qobject_cast<Widget_Playback_Option *>(tab->searchOption());
             ASSERT_NE(option, nullptr);
             option->beginEdit()->setTime(QTime(12, 0, 0));
             option->endEdit()->setTime(QTime(11, 0, 0));
         },
         473},
        {"a device without smart search",
         [&] {
             auto *option = qobject_cast<Widget_Playback_Option *>(tab->searchOption());
             option->beginEdit()->setTime(QTime(0, 0, 0));
             option->endEdit()->setTime(QTime(23, 59, 59));
             device->paramWrap()->loginReply["ControlBit"] = 0;
         },
         1316},
    };
    for (const Case &c : cases) {
        pbEnv.toasts.clear();
        c.arrange();
        click(tab->searchButton());
        EXPECT_TRUE(lastToastIs(c.toast)) << c.name;
        EXPECT_TRUE(tab->searchButton()->isEnabled()) << c.name;
        EXPECT_EQ(tab->openSearches(), 0) << c.name;
        EXPECT_EQ(tab->timeRows()->recordCount(0), 0) << c.name;
    }
    // A playing window is stopped first.
    device->paramWrap()->loginReply["ControlBit"] = 1 << 28;
    ASSERT_TRUE(search());
    click(tab->playButton());
    ASSERT_TRUE(tab->window()->m_open);
    pbEnv.toasts.clear();
    click(tab->searchButton());
    EXPECT_TRUE(lastToastIs(768));
    EXPECT_TRUE(tab->window()->m_open);
}

// The play button follows the play state; the speed picture and the pop-up
// follow the window's speed; stop resets all of it.
TEST_F(SmartTabSim, PlayStatesSpeedsAndEnableRules)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    ASSERT_TRUE(search());
    Widget_Playback_Video *w = tab->window();
    struct Step {
        const char *name;
        std::function<void()> act;
        int state;
        const char *playIcon;
        const char *speedIcon;
        bool open;
        bool speedButtonsEnabled;
    };
    const Step steps[] = {
        {"play", [&] { click(tab->playButton()); }, 2, "playback/Pause", "playback/faster_nor", true, true},
        {"pause", [&] { click(tab->playButton()); }, 1, "playback/Play", "playback/faster_nor", true, true},
        {"back to normal", [&] { click(tab->playButton()); }, 2, "playback/Pause", "playback/faster_nor", true, true},
        // The window's step commands do not report a speed: the speed picture
        // (shown in device-login mode) is left as it was.
        {"faster", [&] { click(tab->fasterButton()); }, 1, "playback/Play", nullptr, true, true},
        {"slower", [&] { click(tab->slowerButton()); }, 1, "playback/Play", nullptr, true, true},
        {"slower from the pop-up", [&] { tab->speedPopup()->button(3)->click(); }, 1, "playback/Play",
         "playback/slower_4", true, true},
        // Normal speed from the pop-up shows pause but keeps state 1 ...
        {"normal from the pop-up", [&] { tab->speedPopup()->button(5)->click(); }, 1, "playback/Pause",
         "playback/faster_nor", true, true},
        // ... so the play button first asks for normal play ...
        {"play after the pop-up", [&] { click(tab->playButton()); }, 2, "playback/Pause", "playback/faster_nor", true,
         true},
        // ... and only the next press pauses.
        {"pause after the pop-up", [&] { click(tab->playButton()); }, 1, "playback/Play", "playback/faster_nor", true,
         true},
        {"single frame", [&] { click(tab->singleButton()); }, 1, "playback/Play", nullptr, true, true},
        {"stop", [&] { click(tab->stopButton()); }, 0, "playback/Play", "playback/faster_nor", false, false},
    };
    for (const Step &s : steps) {
        s.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(tab->playState(), s.state) << s.name;
        EXPECT_EQ(tab->playIcon().toStdString(), s.playIcon) << s.name;
        if (s.speedIcon) {
            EXPECT_EQ(tab->speedIcon().toStdString(), s.speedIcon) << s.name;
        }
        EXPECT_EQ(w->m_open, s.open) << s.name;
        for (QWidget *b : {static_cast<QWidget *>(tab->fasterButton()), static_cast<QWidget *>(tab->slowerButton()),
                           static_cast<QWidget *>(tab->singleButton()), static_cast<QWidget *>(tab->soundButton())})
            EXPECT_EQ(b->isEnabled(), s.speedButtonsEnabled) << s.name << " " << b->objectName().toStdString();
        // Play and stop stay usable while the row holds segments.
        EXPECT_TRUE(tab->playButton()->isEnabled()) << s.name;
        EXPECT_TRUE(tab->stopButton()->isEnabled()) << s.name;
    }
    EXPECT_EQ(tab->speedPopup()->currentSpeed(), 5);
    EXPECT_EQ(tab->soundIcon(), "playback/Mute");
    EXPECT_TRUE(tab->calendar()->isEnabled());
}

// The window stops by itself (the end of its range, the end of the file,
// the relay's limit, a logout all end in its own stop): the calendar the
// play disabled is given back as by the Stop button.
TEST_F(SmartTabSim, AWindowThatStopsByItselfGivesTheCalendarBack)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    ASSERT_TRUE(search());
    click(tab->playButton());
    ASSERT_TRUE(tab->window()->m_open);
    ASSERT_FALSE(tab->calendar()->isEnabled());
    tab->window()->stop();
    EXPECT_FALSE(tab->window()->m_open);
    EXPECT_EQ(tab->playState(), 0);
    EXPECT_TRUE(tab->calendar()->isEnabled());
}

TEST_F(SmartTabSim, SoundFollowsThePopupAndStopTurnsItOff)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    ASSERT_TRUE(search());
    click(tab->playButton());
    ASSERT_TRUE(tab->window()->m_open);
    click(tab->soundButton());
    EXPECT_TRUE(tab->volumeShown());
    EXPECT_TRUE(tab->volumePopup()->isVisible());
    tab->volumePopup()->soundButton()->click();
    EXPECT_TRUE(tab->window()->m_soundOpen);
    EXPECT_EQ(tab->soundIcon(), "playback/Volume");
    // A second press closes the pop-up and does not open it again.
    click(tab->soundButton());
    EXPECT_FALSE(tab->volumeShown());
    EXPECT_FALSE(tab->volumePopup()->isVisible());
    click(tab->stopButton());
    EXPECT_FALSE(tab->window()->m_soundOpen);
    EXPECT_EQ(tab->soundIcon(), "playback/Mute");
    EXPECT_FALSE(tab->volumePopup()->isOn());
    EXPECT_EQ(tab->volumePopup()->value(), 25);
}

// A channel dropped on the window (the window has moved the smart mark and
// asks for it): the whole picture is searched and what is found plays.
TEST_F(SmartTabSim, AChannelDroppedOnTheWindowIsSearchedAndPlayed)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    QSignalSpy starts(tab.get(), &Widget_Playback_Smart::smartStartDialog);
    QSignalSpy stops(tab.get(), &Widget_Playback_Smart::smartStopDialog);
    Widget_Playback_Video *w = tab->window();
    emit w->searhRequest(channel(0), w, true);
    EXPECT_EQ(tab->searchMode(), 2);
    EXPECT_GE(starts.count(), 1);
    EXPECT_EQ(tab->openSearches(), 1) << "the month search it sent is stopped again";
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0 && w->m_open; }, 20000)) << "what was found plays";
    EXPECT_EQ(w->getChannel(), channel(0));
    EXPECT_EQ(tab->timeRows()->recordCount(0), 2);
    EXPECT_FALSE(tab->calendar()->isEnabled());
    // A channel that recorded nothing: the message, and nothing plays.
    tab->stopVideo();
    pbEnv.toasts.clear();
    stops.clear();
    setMark(0, 0);
    emit w->searhRequest(channel(1), w, true);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    EXPECT_TRUE(lastToastIs(152));
    EXPECT_FALSE(w->m_open);
    EXPECT_TRUE(tab->calendar()->isEnabled());
}

// A month search of another channel leaves the playing window alone; a
// channel dropped on it stops the old session as that session's own channel.
TEST_F(SmartTabSim, AnotherChannelsMonthSearchLeavesThePlayingWindowAlone)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    ASSERT_TRUE(search());
    Widget_Playback_Video *w = tab->window();
    click(tab->playButton());
    ASSERT_TRUE(w->m_open);
    const QString stopOfFirst = QStringLiteral("remote stop %1").arg(channel(0)->row.ID);
    const QString stopOfSecond = QStringLiteral("remote stop %1").arg(channel(1)->row.ID);

    // The tree's mark moves to channel 1: only the calendar follows it.
    pbEnv.logs.clear();
    setMark(0, 0);
    setMark(1, 2);
    ASSERT_TRUE(waitUntil([&] { return tab->openSearches() == 0; }, 20000));
    EXPECT_EQ(w->getChannel(), channel(0)) << "the window keeps the channel it plays";
    EXPECT_TRUE(w->m_open);
    EXPECT_FALSE(pbEnv.logs.contains(stopOfSecond));

    // Channel 1 dropped on the window: channel 0's session is the one stopped.
    pbEnv.logs.clear();
    emit w->searhRequest(channel(1), w, true);
    EXPECT_TRUE(pbEnv.logs.contains(stopOfFirst)) << pbEnv.logs.join(", ").toStdString();
    EXPECT_FALSE(pbEnv.logs.contains(stopOfSecond)) << pbEnv.logs.join(", ").toStdString();
    EXPECT_EQ(w->getChannel(), channel(1));
}

// The page's time-out ends a search as its answers would, and answers that
// come after it land nowhere.
// A recorder that refuses the smart search or answers it late: the refusal
// says so and draws nothing; a late answer after the time-out lands nowhere.
TEST_F(SmartTabSim, ARefusingOrLateRecorderDrawsNothingAndSaysWhy)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    struct Case {
        const char *name;
        QJsonObject config;
        bool timeOut;
        int toast;
    };
    // The refusal ends the search at once; a late answer waits for the time-out.
    const Case cases[] = {
        {"refused", QJsonObject{{"no_authority", true}}, false, 180},
        {"late", QJsonObject{{"no_authority", false}, {"search_late_ms", QJsonObject{{"0", 1500}}}}, true, 152},
    };
    for (const Case &c : cases) {
        sim.command("sdk", "set", QJsonObject{{"config", c.config}});
        pbEnv.toasts.clear();
        QSignalSpy stops(tab.get(), &Widget_Playback_Smart::smartStopDialog);
        click(tab->searchButton());
        if (c.timeOut)
            tab->searchTimeOut();
        // Far less than the page's 30 s time-out.
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 5000)) << c.name;
        QTest::qWait(2000); // past a late answer (sent 1.5 s after the request)
        EXPECT_EQ(tab->timeRows()->recordCount(0), 0) << c.name;
        EXPECT_FALSE(tab->playButton()->isEnabled()) << c.name;
        EXPECT_EQ(tab->openSearches(), 0) << c.name;
        bool said = false;
        for (const auto &t : pbEnv.toasts) {
            EXPECT_FALSE(t.success) << c.name;
            said |= t.text == languageText(c.toast);
        }
        EXPECT_TRUE(said) << c.name;
    }
}

TEST_F(SmartTabSim, ASearchEndedByItsTimeOutIgnoresLateAnswers)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    QSignalSpy stops(tab.get(), &Widget_Playback_Smart::smartStopDialog);
    pbEnv.toasts.clear();
    click(tab->searchButton());
    ASSERT_EQ(tab->openSearches(), 1);
    tab->searchTimeOut();
    EXPECT_EQ(stops.count(), 1);
    EXPECT_TRUE(lastToastIs(152));
    EXPECT_EQ(tab->openSearches(), 0);
    EXPECT_TRUE(tab->searchButton()->isEnabled());
    QTest::qWait(1500);
    EXPECT_EQ(tab->timeRows()->recordCount(0), 0);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_FALSE(tab->playButton()->isEnabled());
}

// The device list deletes a device while a smart search on it is open: the
// search's end does not reach the deleted record to stop its session.
TEST_F(SmartTabSim, ADeviceDeletedWhileItsSearchIsOpenIsNotReachedWhenTheSearchEnds)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    QSignalSpy stops(tab.get(), &Widget_Playback_Smart::smartStopDialog);
    click(tab->searchButton());
    ASSERT_EQ(tab->openSearches(), 1);
    // Freed memory is filled, so that a read through the deleted record
    // finds no stale null but a wild pointer (records of its size skip the
    // per-thread cache of freed blocks once that is full).
    std::vector<void *> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(std::malloc(sizeof(DeviceIteminfo)));
    for (void *b : blocks)
        std::free(b);
    mallopt(M_PERTURB, 0xA5);
    env.removeDevice(device.get());
    device.reset();
    tab->searchTimeOut();
    mallopt(M_PERTURB, 0);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(tab->openSearches(), 0);
    EXPECT_TRUE(tab->searchButton()->isEnabled());
}

// The calendar's month change asks for the shown month, and under the
// Persian interface for the month before as well.
TEST_F(SmartTabSim, AMonthChangeAsksForOneMonthOrTwoUnderPersian)
{
    // The marks asked for are of December 2026, and a calendar shows the
    // month of the clock's today.
    yd::ScopedClock december{yd::test::clockOn(QDate(2026, 12, 10))};
    struct Case {
        bool persian;
        int requests;
    };
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    for (const Case c : {Case{false, 1}, Case{true, 2}}) {
        env.settings["function-customize/LanguageCurrent"] = c.persian ? 0x200000 : 1;
        Widget_Playback_Smart other(tree.get());
        EXPECT_EQ(other.persian(), c.persian);
        // The new tab cleared the marks: mark the channel again.
        setMark(0, 2);
        EXPECT_EQ(other.openSearches(), c.requests) << c.persian;
        ASSERT_TRUE(waitUntil([&] { return other.openSearches() == 0; }, 20000));
        EXPECT_TRUE(other.calendar()->hasMarkedDays() || c.persian) << "the shown month has its mark";
        setMark(0, 0);
    }
}

// A month search that ends while the window plays leaves its controls on.
TEST_F(SmartTabSim, AMonthSearchEndingWhileTheWindowPlaysKeepsItsControls)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(markChannel(0));
    ASSERT_TRUE(search());
    click(tab->playButton());
    ASSERT_TRUE(tab->window()->m_open);
    QSignalSpy stops(tab.get(), &Widget_Playback_Smart::smartStopDialog);
    emit tree->UpdataSmartPlayback(channel(0));
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    ASSERT_TRUE(tab->window()->m_open);
    for (QWidget *b : {static_cast<QWidget *>(tab->fasterButton()), static_cast<QWidget *>(tab->slowerButton()),
                       static_cast<QWidget *>(tab->singleButton()), static_cast<QWidget *>(tab->soundButton())})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    click(tab->stopButton());
}

// Under the Persian interface the shown month spans two Gregorian ones: the
// month search ends when both have answered, and the days of both are marked.
TEST_F(SmartTabSim, APersianMonthMarksTheDaysOfBothGregorianMonths)
{
    yd::ScopedClock december{yd::test::clockOn(QDate(2026, 12, 10))};
    ASSERT_TRUE(start());
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"records", QJsonArray{
        QJsonObject{{"channel", 0}, {"begin", "2026-11-25 10:00:00"}, {"end", "2026-11-25 10:10:00"}, {"type", 1}},
        QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"}, {"type", 1}},
    }}}}});
    env.settings["function-customize/LanguageCurrent"] = 0x200000;
    Widget_Playback_Smart persian(tree.get());
    ASSERT_TRUE(persian.persian());
    QSignalSpy stops(&persian, &Widget_Playback_Smart::smartStopDialog);
    setMark(0, 2);
    ASSERT_EQ(persian.openSearches(), 2);
    ASSERT_TRUE(waitUntil([&] { return persian.openSearches() == 0; }, 20000));
    QList<QDate> days;
    for (const auto &m : persian.monthMarks())
        days << m.second;
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, (QList<QDate>{QDate(2026, 11, 25), QDate(2026, 12, 1)}));
    EXPECT_EQ(stops.count(), 1) << "one end for the two requests";
    setMark(0, 0);
    env.settings["function-customize/LanguageCurrent"] = 1;
}

} // namespace

namespace {

// A month answer whose text is no JSON object ends the month search as an
// empty object does; an object that names no day is only passed over.
TEST_F(SmartTabSim, AnUnreadableMonthAnswerEndsTheMonthSearch)
{
    struct Case {
        const char *name;
        const char *text;
        bool ends;
    };
    const Case cases[] = {
        {"not JSON", "day 17", true},
        {"an array", "[17]", true},
        {"a day out of any month", "{\"day\": 40}", false},
    };
    ASSERT_TRUE(start());
    for (const Case &c : cases) {
        setMark(0, 0);
        QSignalSpy stops(tab.get(), &Widget_Playback_Smart::smartStopDialog);
        setMark(0, 2);
        ASSERT_EQ(tab->openSearches(), 1) << c.name;
        QDevDataEvent answer(DevEventType::RecordSearchByMonth, c.text, tab->openSearchTag(0));
        QCoreApplication::sendEvent(tab.get(), &answer);
        EXPECT_EQ(stops.count(), c.ends ? 1 : 0) << c.name;
        EXPECT_EQ(tab->openSearches(), c.ends ? 0 : 1) << c.name;
        ASSERT_TRUE(waitUntil([&] { return tab->openSearches() == 0; }, 20000)) << c.name;
    }
}

} // namespace
