// Instant playback in a live cell: the slider arithmetic over the found
// records, and the widget on a live cell of a simulated recorder that
// recorded around the present: it searches the cell's last ten minutes,
// plays them, pauses, seeks, switches sound, follows the device's statuses
// and gives the cell back to live view.

#include "date_text.h"
#include "playback_fixture.h"
#include "record_times.h"

#include "devevents.h"
#include "language_text.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "simpplayback.h"
#include "widget_playback_video.h"
#include "wrapper_api.h"
#include "ydclientsvgpushbtn.h"
#include "yddevregistry.h"
#include "ydslider.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Declared in the file's own namespace, so that another test file's at()
// overloads in the same unity batch do not hide it.
using playbacktest::at;

using Found = simpPlayback::FoundRecord;

Found found(const char *b, const char *e) { return Found{at(b), at(e), 0, 0}; }

// ---- the arithmetic of the slider -------------------------------------------------------

TEST(InstantSlider, RecordsAreCutToTheWindowAndOnlyOverlappingOnesCount)
{
    struct Case {
        const char *name;
        QList<Found> records;
        qint64 total;
        QList<int> flags;
        QList<qint64> seconds;
        QString firstBegin, lastEnd;
    };
    // The window is 10:00:00 to 10:10:00.
    const QList<Case> cases{
        {"inside", {found("2026-12-01 10:01:00", "2026-12-01 10:03:00")}, 120, {1}, {120},
         "2026-12-01 10:01:00", "2026-12-01 10:03:00"},
        {"both ends stick out", {found("2026-12-01 09:00:00", "2026-12-01 11:00:00")}, 600, {1}, {600},
         "2026-12-01 10:00:00", "2026-12-01 10:10:00"},
        {"partly before, partly after",
         {found("2026-12-01 09:58:00", "2026-12-01 10:02:00"), found("2026-12-01 10:08:00", "2026-12-01 10:20:00")},
         240, {1, 1}, {120, 120}, "2026-12-01 10:00:00", "2026-12-01 10:10:00"},
        {"touching the edges only",
         {found("2026-12-01 09:50:00", "2026-12-01 10:00:00"), found("2026-12-01 10:10:00", "2026-12-01 10:15:00"),
          found("2026-12-01 10:04:00", "2026-12-01 10:05:00")},
         60, {0, 0, 1}, {0, 0, 60}, "2026-12-01 09:50:00", "2026-12-01 10:05:00"},
        {"none", {}, 0, {}, {}, "", ""},
    };
    for (const Case &c : cases) {
        QList<Found> records = c.records;
        EXPECT_EQ(simpPlayback::clipRecords(records, at("2026-12-01 10:00:00"), at("2026-12-01 10:10:00")), c.total)
            << c.name;
        QList<int> flags;
        QList<qint64> seconds;
        for (const Found &r : records) {
            flags << r.inWindow;
            seconds << r.seconds;
        }
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(seconds, c.seconds) << c.name;
        if (!records.isEmpty()) {
            EXPECT_EQ(formatDateTime(records.first().begin, "yyyy-MM-dd hh:mm:ss"), c.firstBegin) << c.name;
            EXPECT_EQ(formatDateTime(records.last().end, "yyyy-MM-dd hh:mm:ss"), c.lastEnd) << c.name;
        }
    }
}

TEST(InstantSlider, PlayedTimesAndClicksMapThroughTheRecordsInOrder)
{
    // 120 s and 240 s inside the window, with a gap between them and a
    // record outside the window that every step skips.
    QList<Found> records{found("2026-12-01 08:00:00", "2026-12-01 08:30:00"),
                         found("2026-12-01 10:00:00", "2026-12-01 10:02:00"),
                         found("2026-12-01 10:05:00", "2026-12-01 10:09:00")};
    const qint64 total = simpPlayback::clipRecords(records, at("2026-12-01 10:00:00"), at("2026-12-01 10:10:00"));
    ASSERT_EQ(total, 360);

    const struct {
        const char *played;
        int percent;
    } played[] = {
        {"2026-12-01 10:00:00", 1},   // the very start shows 1, never 0
        {"2026-12-01 10:00:01", 1},   // 1/360 truncates to 0: shown as 1
        {"2026-12-01 10:01:48", 30},  // 108 of 360
        {"2026-12-01 10:02:00", 33},  // end of the first record
        {"2026-12-01 10:03:00", 100}, // in the gap: past every record
        {"2026-12-01 10:06:00", 50},  // 120 + 60 of 360
        {"2026-12-01 10:09:00", 100},
    };
    for (const auto &p : played)
        EXPECT_EQ(simpPlayback::sliderPercent(records, total, at(p.played)), p.percent) << p.played;
    EXPECT_EQ(simpPlayback::sliderPercent(records, 0, at("2026-12-01 10:06:00")), 1) << "no recorded seconds";

    const struct {
        int percent;
        const char *target; // empty: nothing to seek to
    } clicks[] = {
        {0, "2026-12-01 10:00:00"},
        {10, "2026-12-01 10:00:36"},
        {50, "2026-12-01 10:06:00"}, // c = 180 s: 60 s into the second record
        {99, "2026-12-01 10:08:56"},
        {100, ""},
    };
    for (const auto &c : clicks)
        EXPECT_EQ(formatDateTime(simpPlayback::seekTarget(records, total, c.percent), "yyyy-MM-dd hh:mm:ss"),
                  QString::fromLatin1(c.target))
            << c.percent;
}

// ---- the widget on a live cell ----------------------------------------------------------

// The cells' instant playback as the program installs it.
class InstantTools : public YdPreviewCellTools {
public:
    PreviewInstantPlayback *createInstantPlayback(QWidget *parent) override
    {
        last = new simpPlayback(parent);
        return last;
    }
    QPointer<simpPlayback> last;
};

class InstantCell : public PlaybackSim {
protected:
    void SetUp() override
    {
        PlaybackSim::SetUp();
        m_now = QDateTime::currentDateTime();
        simpPlayback::setClock([this] { return m_now; });
        YdPreviewCellTools::install(&tools);
    }
    void TearDown() override
    {
        wall.reset();
        YdPreviewCellTools::install(nullptr);
        simpPlayback::setClock(nullptr);
        PlaybackSim::TearDown();
    }
    // A recorder whose channel 0 recorded from a day ago to a day ahead
    // (the live stream's clock and this computer's may differ in zone).
    bool startRecordingDevice(const QJsonObject &extra = {})
    {
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        QJsonObject config = extra;
        if (!config.contains("records"))
            config["records"] = QJsonArray{QJsonObject{
                {"channel", 0},
                {"begin", formatDateTime(utc.addDays(-1), "yyyy-MM-dd hh:mm:ss")},
                {"end", formatDateTime(utc.addDays(1), "yyyy-MM-dd hh:mm:ss")},
                {"type", 1}}};
        return startDevice(1, config);
    }
    // The channel plays live in the first cell of a one-cell wall.
    bool openLiveCell()
    {
        wall = std::make_unique<YdVideoScreen>();
        wall->resize(640, 480);
        wall->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
        wall->show();
        frame = wall->cells().at(0);
        frame->setChannel(channel(0), true, true);
        return waitUntil([&] { return frame->video()->session() && frame->video()->drawnFrames() > 0; }, 20000);
    }
    bool liveAgain()
    {
        return waitUntil([&] { return frame->video()->session() && frame->video()->drawnFrames() > 0; }, 20000);
    }
    // Starts the instant playback; true once its search has ended.
    simpPlayback *startInstant()
    {
        frame->startInstantPlayback();
        simpPlayback *player = tools.last;
        if (!player)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return player->searchHandle() == nullptr; }, 10000)) << "the search ends";
        return player;
    }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }
    int recordPlays() { return sim.command("sdk", "stats").value("record_plays").toArray().size(); }
    static void click(QWidget *w, QPoint pos = QPoint())
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos.isNull() ? w->rect().center() : pos);
    }
    // Clicks the slider at `percent` of its width.
    static void clickSlider(simpPlayback *p, int percent)
    {
        ydSlider *s = p->slider();
        click(s, QPoint(s->width() * percent / 100, s->height() / 2));
    }

    InstantTools tools;
    std::unique_ptr<YdVideoScreen> wall;
    PreviewVideoFrame *frame = nullptr;
    QDateTime m_now;
};

TEST_F(InstantCell, ReplaysTheLastTenMinutesSeeksPausesAndReturnsToLive)
{
    ASSERT_TRUE(startRecordingDevice());
    ASSERT_TRUE(openLiveCell());
    const int liveSessions = yd_dev_session_count();

    frame->startInstantPlayback();
    QPointer<simpPlayback> player = tools.last;
    ASSERT_FALSE(player.isNull());
    EXPECT_EQ(player->parentWidget(), frame);
    EXPECT_EQ(player->windowBegin().msecsTo(player->windowEnd()), 600000);
    EXPECT_TRUE(player->isActive());
    EXPECT_NE(player->searchHandle(), nullptr);
    EXPECT_TRUE(player->loadingShown());
    EXPECT_FALSE(player->playButton()->isVisible()) << "only the return button while searching";
    EXPECT_FALSE(player->slider()->isVisible());
    EXPECT_TRUE(player->returnButton()->isVisible());
    EXPECT_EQ(player->timer().interval(), 3000);
    QDir().mkpath(screenshotDir());
    EXPECT_TRUE(frame->grab().save(QDir(screenshotDir()).filePath("instant_playback_searching.png")));

    // The search ends at once; the loading page stays up its three seconds.
    ASSERT_TRUE(waitUntil([&] { return player->searchHandle() == nullptr; }));
    ASSERT_FALSE(player->records().isEmpty());
    EXPECT_EQ(player->playId(), nullptr);
    EXPECT_TRUE(player->loadingShown());
    advance(3000);
    player->OnTimer();
    ASSERT_NE(player->playId(), nullptr);
    EXPECT_FALSE(player->loadingShown());
    EXPECT_EQ(player->totalSeconds(), 600) << "the recording covers the whole window";
    EXPECT_EQ(player->timer().interval(), 1000);
    EXPECT_TRUE(player->playButton()->isVisible());
    EXPECT_TRUE(player->slider()->isVisible());
    EXPECT_EQ(player->playImage(), "playback/Controlbar_pause");
    EXPECT_EQ(player->playButton()->toolTip(), languageText(175));
    ASSERT_TRUE(waitUntil([&] { return recordPlays() == 1; }));
    const QJsonObject asked = sim.command("sdk", "stats").value("record_plays").toArray().at(0).toObject();
    EXPECT_EQ(asked.value("begin").toString(), formatDateTime(player->windowBegin(), "yyyy-MM-dd hh:mm:ss"));
    EXPECT_EQ(asked.value("end").toString(), formatDateTime(player->windowEnd(), "yyyy-MM-dd hh:mm:ss"));
    EXPECT_EQ(asked.value("channel").toInt(), 0);

    // The player draws (its draw callback reaches the widget) and says so.
    ASSERT_TRUE(waitUntil([&] { return player->surface()->isPlaying() && player->drawnFrames() > 0; }, 20000));

    // A click in the middle of the slider seeks five minutes in; the timer
    // then shows the session's time there.
    clickSlider(player, 50);
    ASSERT_TRUE(waitUntil([&] { return player->slider()->value() >= 49 && player->slider()->value() <= 53; }, 15000))
        << player->slider()->value();

    // Pause and resume by the play button.
    click(player->playButton());
    EXPECT_EQ(player->playState(), 2);
    EXPECT_EQ(player->playImage(), "playback/Controlbar_play");
    EXPECT_EQ(player->playButton()->toolTip(), languageText(190));
    click(player->playButton());
    EXPECT_EQ(player->playState(), 0);
    EXPECT_EQ(player->playImage(), "playback/Controlbar_pause");

    // Sound on and off; each press makes the cell the selected one.
    QSignalSpy selected(player.data(), &PreviewInstantPlayback::selCurChannel);
    click(player->soundButton());
    EXPECT_TRUE(player->soundOn());
    EXPECT_EQ(player->soundImage(), "playback/Controlbar_volume");
    click(player->soundButton());
    EXPECT_FALSE(player->soundOn());
    EXPECT_EQ(player->soundImage(), "playback/Controlbar_mute");
    EXPECT_EQ(selected.count(), 2);

    EXPECT_TRUE(frame->grab().save(QDir(screenshotDir()).filePath("instant_playback.png")));

    // Return: the session closes and the cell plays live again.
    click(player->returnButton());
    EXPECT_FALSE(PreviewVideoFrame::isInstantPlaybackOpen(frame, false));
    EXPECT_EQ(player->playId(), nullptr);
    EXPECT_EQ(player->channel(), nullptr);
    EXPECT_FALSE(player->isActive());
    ASSERT_TRUE(liveAgain());
    EXPECT_EQ(frame->channel(), channel(0));
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == liveSessions; }))
        << "the playback session closed";
}

TEST_F(InstantCell, TheDevicesEndStatusesGiveTheCellBackAndABusyDeviceOnlySaysSo)
{
    struct Case {
        const char *name;
        int recordedSeconds; // before the live picture; 0: a whole day
        int playStatus;      // the status the device ends the stream with after a second; 0: none
        bool back;
        int toast;
        int openCode;        // the device answers the open with it; 0: its own
    };
    const QList<Case> cases{
        {"the device has nothing", 0, 301, true, 0, 0},
        {"another client plays back on the device", 0, 306, false, 1038, 0},
        {"the device refuses the open", 0, 0, true, 895, 305},
        {"no right to play back", 0, 0, true, 180, 310},
        {"too many playbacks", 0, 0, true, 282, 325},
    };
    ASSERT_TRUE(startRecordingDevice());
    ASSERT_TRUE(openLiveCell());
    for (const Case &c : cases) {
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        const QDateTime begin = c.recordedSeconds ? utc.addSecs(-c.recordedSeconds) : utc.addDays(-1);
        QJsonObject status;
        if (c.playStatus)
            status["0"] = c.playStatus;
        sim.command(
            "sdk", "set",
            QJsonObject{
                {"config", QJsonObject{{"play_status", status},
                                       {"play_open_code", c.openCode ? QJsonObject{{"0", c.openCode}} : QJsonObject{}},
                                       {"records", QJsonArray{QJsonObject{
                                                       {"channel", 0},
                                                       {"begin", formatDateTime(begin, "yyyy-MM-dd hh:mm:ss")},
                                                       {"end", formatDateTime(utc.addDays(1), "yyyy-MM-dd hh:mm:ss")},
                                                       {"type", 1}}}}}}});
        pbEnv.toasts.clear();
        simpPlayback *player = startInstant();
        ASSERT_NE(player, nullptr) << c.name;
        advance(3000);
        player->OnTimer();
        ASSERT_NE(player->playId(), nullptr) << c.name;
        QSignalSpy back(player, &PreviewInstantPlayback::restorePreviewSig);
        if (c.back) {
            ASSERT_TRUE(waitUntil([&] { return back.count() > 0; }, 30000)) << c.name;
            EXPECT_EQ(player->playId(), nullptr) << c.name;
            if (c.toast) {
                EXPECT_TRUE(pbEnv.sawToast(languageText(c.toast))) << c.name;
            }
            EXPECT_FALSE(PreviewVideoFrame::isInstantPlaybackOpen(frame, false)) << c.name;
        } else {
            ASSERT_TRUE(waitUntil([&] { return pbEnv.sawToast(languageText(c.toast)); }, 20000)) << c.name;
            EXPECT_NE(player->playId(), nullptr) << c.name << ": the session stays";
            EXPECT_EQ(back.count(), 0) << c.name;
            click(player->returnButton());
        }
        ASSERT_TRUE(liveAgain()) << c.name;
    }
}

// The recorder's recording stops three seconds into the replayed window
// (it was found whole, and has since been cut short): the stream's end gives
// the cell back to live view without the operator.
TEST_F(InstantCell, TheEndOfTheRecordingGivesTheCellBackToLive)
{
    ASSERT_TRUE(startRecordingDevice());
    ASSERT_TRUE(openLiveCell());
    const int liveSessions = yd_dev_session_count();
    simpPlayback *player = startInstant();
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(player->records().isEmpty());
    const QDateTime begin = player->windowBegin();
    sim.command(
        "sdk", "set",
        QJsonObject{
            {"config", QJsonObject{{"records", QJsonArray{QJsonObject{
                                                   {"channel", 0},
                                                   {"begin", formatDateTime(begin.addDays(-1), "yyyy-MM-dd hh:mm:ss")},
                                                   {"end", formatDateTime(begin.addSecs(3), "yyyy-MM-dd hh:mm:ss")},
                                                   {"type", 1}}}}}}});
    QSignalSpy back(player, &PreviewInstantPlayback::restorePreviewSig);
    advance(3000);
    player->OnTimer();
    ASSERT_NE(player->playId(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return player->surface()->isPlaying() && player->drawnFrames() > 0; }, 20000))
        << "it replays first";
    ASSERT_TRUE(waitUntil([&] { return back.count() > 0; }, 20000)) << "the end of the recording";
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(player->playId(), nullptr);
    EXPECT_FALSE(player->isActive());
    EXPECT_FALSE(PreviewVideoFrame::isInstantPlaybackOpen(frame, false));
    ASSERT_TRUE(liveAgain());
    EXPECT_EQ(frame->channel(), channel(0));
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == liveSessions; })) << "the playback session closed";
}

// The instant playback only needs the times of what it found: every row's
// record copy goes back to the device layer as the row comes, through every
// new start in the cell.
TEST_F(InstantCell, FoundRowsGiveTheirRecordCopiesBack)
{
    ASSERT_TRUE(startRecordingDevice());
    ASSERT_TRUE(openLiveCell());
    const size_t copies = wrapper_record_copy_count();
    for (int round = 0; round < 3; ++round) {
        simpPlayback *player = startInstant();
        ASSERT_NE(player, nullptr) << round;
        ASSERT_FALSE(player->records().isEmpty()) << round << ": the search found the recording";
        EXPECT_EQ(wrapper_record_copy_count(), copies) << round;
        click(player->returnButton());
        ASSERT_TRUE(liveAgain()) << round;
    }
    EXPECT_EQ(wrapper_record_copy_count(), copies);
}

TEST_F(InstantCell, LeavingDuringTheSearchStopsItAndLaterAnswersOpenNothing)
{
    ASSERT_TRUE(startRecordingDevice());
    ASSERT_TRUE(openLiveCell());
    frame->startInstantPlayback();
    QPointer<simpPlayback> player = tools.last;
    ASSERT_FALSE(player.isNull());
    ASSERT_NE(player->searchHandle(), nullptr);
    // Back before any row arrived.
    click(player->returnButton());
    EXPECT_EQ(player->searchHandle(), nullptr) << "leaving stops the search";
    EXPECT_EQ(player->channel(), nullptr);
    EXPECT_FALSE(player->timer().isActive());
    ASSERT_TRUE(liveAgain());
    // Whatever the search had sent, the video coming back, or a timer tick
    // later, nothing opens in the hidden widget.
    QCoreApplication::processEvents();
    advance(4000);
    player->OnTimer();
    emit channel(0)->videoState(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(player->playId(), nullptr);
    EXPECT_EQ(recordPlays(), 0);
}

TEST_F(InstantCell, ANewOpenClosesTheSessionBefore)
{
    ASSERT_TRUE(startRecordingDevice());
    ASSERT_TRUE(openLiveCell());
    simpPlayback *player = startInstant();
    ASSERT_NE(player, nullptr);
    advance(3000);
    player->OnTimer();
    ASSERT_NE(player->playId(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return recordPlays() == 1 && player->surface()->isPlaying(); }, 20000));
    const int sessions = yd_dev_session_count();
    // The channel's video comes back: the playback opens again from the
    // window's start, in place of the open one.
    emit channel(0)->videoState(false);
    ASSERT_NE(player->playId(), nullptr);
    EXPECT_EQ(yd_dev_session_count(), sessions) << "the old session closed";
    ASSERT_TRUE(waitUntil([&] { return recordPlays() == 2; })) << recordPlays();
    // Video lost while playing pauses, and lost again resumes.
    emit channel(0)->videoState(true);
    EXPECT_EQ(player->playState(), 2);
    emit channel(0)->videoState(true);
    EXPECT_EQ(player->playState(), 0);
    click(player->returnButton());
    ASSERT_TRUE(liveAgain());
}

TEST_F(InstantCell, ADeviceLogoutOfItsChannelStopsThePlayback)
{
    ASSERT_TRUE(startRecordingDevice());
    ASSERT_TRUE(openLiveCell());
    simpPlayback *player = startInstant();
    ASSERT_NE(player, nullptr);
    advance(3000);
    player->OnTimer();
    ASSERT_NE(player->playId(), nullptr);
    // The open goes to the device on the device worker: once the device has
    // counted it, a later count can only come from a new open.
    ASSERT_TRUE(waitUntil([&] { return recordPlays() == 1 && player->surface()->isPlaying(); }, 20000))
        << recordPlays();
    const int sessions = yd_dev_session_count();
    const qulonglong id = qulonglong(device->m_id);
    // Another device, or another channel of this one: nothing changes.
    emit device->DevLogout(id + 1, -1);
    emit device->DevLogout(id, 3);
    EXPECT_NE(player->playId(), nullptr);
    EXPECT_EQ(player->playState(), 0);
    // This channel: stopped, the play picture, and the channel let go.
    emit device->DevLogout(id, 0);
    EXPECT_EQ(player->playId(), nullptr);
    EXPECT_EQ(player->playState(), 3);
    EXPECT_EQ(player->playImage(), "playback/Controlbar_play");
    EXPECT_EQ(player->slider()->value(), 0);
    EXPECT_EQ(player->channel(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == sessions - 1; })) << "the playback session closed";
    // Play then opens nothing: there is no channel to open, and the
    // picture does not claim a playback that is not there.
    const int plays = recordPlays();
    EXPECT_EQ(plays, 1);
    click(player->playButton());
    EXPECT_EQ(player->playImage(), "playback/Controlbar_play");
    EXPECT_EQ(player->playState(), 3);
    EXPECT_EQ(player->playId(), nullptr);
    EXPECT_EQ(recordPlays(), plays);
    click(player->returnButton());
    ASSERT_TRUE(liveAgain());
}

// The logout comes while the open is still on its way to the device: the
// session that the device then opens is closed again, not left playing.
TEST_F(InstantCell, ALogoutWhileThePlaybackOpensLeavesNoSession)
{
    ASSERT_TRUE(startRecordingDevice());
    ASSERT_TRUE(openLiveCell());
    simpPlayback *player = startInstant();
    ASSERT_NE(player, nullptr);
    const int sessions = yd_dev_session_count();
    advance(3000);
    player->OnTimer();
    ASSERT_NE(player->playId(), nullptr);
    emit device->DevLogout(qulonglong(device->m_id), 0);
    EXPECT_EQ(player->playId(), nullptr);
    // The logout may stop the live cell's session too: no more than the
    // sessions before the playback may remain.
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() <= sessions; })) << yd_dev_session_count();
    EXPECT_LE(recordPlays(), 1);
    EXPECT_FALSE(player->surface()->isPlaying());
    click(player->returnButton());
    ASSERT_TRUE(liveAgain());
}

TEST_F(InstantCell, NothingFoundGivesTheCellBackAfterFifteenSeconds)
{
    // Recordings only of yesterday, or a search the device refuses.
    struct Case {
        const char *name;
        QJsonObject config;
        int extraToast; // 0 for none
    };
    const QDateTime utc = QDateTime::currentDateTimeUtc().addDays(-2);
    const QList<Case> cases{
        {"nothing in the window",
         QJsonObject{{"records", QJsonArray{QJsonObject{{"channel", 0},
                                                        {"begin", formatDateTime(utc, "yyyy-MM-dd hh:mm:ss")},
                                                        {"end", formatDateTime(utc.addSecs(60), "yyyy-MM-dd hh:mm:ss")},
                                                        {"type", 1}}}}},
         0},
        {"no authority", QJsonObject{{"records", QJsonArray{}}, {"no_authority", true}}, 180},
    };
    bool started = false;
    for (const Case &c : cases) {
        if (!started) {
            ASSERT_TRUE(startRecordingDevice(c.config)) << c.name;
            ASSERT_TRUE(openLiveCell());
            started = true;
        } else {
            sim.command("sdk", "set", QJsonObject{{"config", c.config}});
        }
        pbEnv.toasts.clear();
        frame->startInstantPlayback();
        simpPlayback *player = tools.last;
        ASSERT_NE(player, nullptr);
        QSignalSpy back(player, &PreviewInstantPlayback::restorePreviewSig);
        ASSERT_TRUE(waitUntil([&] { return player->searchHandle() == nullptr || !pbEnv.toasts.isEmpty(); }))
            << c.name;
        if (c.extraToast) {
            EXPECT_TRUE(waitUntil([&] { return pbEnv.sawToast(languageText(c.extraToast)); })) << c.name;
        }
        advance(3000);
        player->OnTimer();
        EXPECT_TRUE(player->records().isEmpty()) << c.name;
        EXPECT_EQ(back.count(), 0) << c.name << ": still waiting";
        EXPECT_TRUE(player->loadingShown()) << c.name;
        advance(12000);
        player->OnTimer();
        EXPECT_EQ(back.count(), 1) << c.name;
        EXPECT_TRUE(pbEnv.sawToast(languageText(152))) << c.name;
        EXPECT_EQ(player->searchHandle(), nullptr) << c.name;
        EXPECT_FALSE(PreviewVideoFrame::isInstantPlaybackOpen(frame, false)) << c.name;
        ASSERT_TRUE(liveAgain()) << c.name;
        EXPECT_EQ(recordPlays(), 0) << c.name;
    }
}

// A slow device: rows of the search are in at the three-second tick, but
// the search still runs. The playback opens once, at the search's end, with
// every row; a search still running at the give-up time plays what came.
TEST_F(InstantCell, RowsOfASearchStillRunningWaitForItsEnd)
{
    ASSERT_TRUE(startRecordingDevice(QJsonObject{{"search_silent_channels", QJsonArray{0}}}));
    ASSERT_TRUE(openLiveCell());
    auto row = [](simpPlayback *p, const QByteArray &text) {
        QDevDataEvent e(DevEventType::RecordSearchByDay, text.isEmpty() ? nullptr : text.constData(),
                        reinterpret_cast<void *>(p->searchSerial()));
        QCoreApplication::sendEvent(p, &e);
    };
    auto span = [](simpPlayback *p, int fromSecs, int toSecs) {
        const QString t = formatDateTime(p->windowBegin().addSecs(fromSecs), "yyyy-MM-dd hh:mm:ss") + " - " +
                          formatDateTime(p->windowBegin().addSecs(toSecs), "yyyy-MM-dd hh:mm:ss");
        return QJsonDocument(QJsonObject{{"time", t}, {"type", 1}}).toJson(QJsonDocument::Compact);
    };
    for (bool endsLate : {true, false}) {
        SCOPED_TRACE(endsLate ? "the search ends after the tick" : "the search never ends");
        const int plays = recordPlays();
        frame->startInstantPlayback();
        simpPlayback *player = tools.last;
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->searchHandle(), nullptr);
        row(player, span(player, 0, 200));
        ASSERT_EQ(player->records().size(), 1);
        advance(3000);
        player->OnTimer();
        EXPECT_EQ(player->playId(), nullptr) << "the search still runs";
        EXPECT_TRUE(player->loadingShown());
        row(player, span(player, 300, 600));
        if (endsLate) {
            advance(1000);
            row(player, QByteArray());
        } else {
            for (int i = 0; i < 4; ++i) {
                advance(3000);
                player->OnTimer();
            }
        }
        EXPECT_EQ(player->searchHandle(), nullptr);
        void *session = player->playId();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(player->records().size(), 2);
        EXPECT_GT(player->totalSeconds(), 450) << "both rows count (200 s and 300 s)";
        advance(1000);
        player->OnTimer();
        EXPECT_EQ(player->playId(), session) << "one session";
        ASSERT_TRUE(waitUntil([&] { return recordPlays() == plays + 1; }));
        click(player->returnButton());
        ASSERT_TRUE(liveAgain());
        EXPECT_EQ(recordPlays(), plays + 1);
    }
}

TEST_F(InstantCell, AnEmptyEndAfterThreeSecondsSaysSoAndGivesTheCellBack)
{
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-2);
    ASSERT_TRUE(startRecordingDevice(QJsonObject{
        {"records", QJsonArray{QJsonObject{{"channel", 0},
                                           {"begin", formatDateTime(old, "yyyy-MM-dd hh:mm:ss")},
                                           {"end", formatDateTime(old.addSecs(60), "yyyy-MM-dd hh:mm:ss")},
                                           {"type", 1}}}}}));
    ASSERT_TRUE(openLiveCell());
    frame->startInstantPlayback();
    simpPlayback *player = tools.last;
    ASSERT_NE(player, nullptr);
    // The end arrives more than three seconds after the start.
    advance(4000);
    pbEnv.toasts.clear();
    QSignalSpy back(player, &PreviewInstantPlayback::restorePreviewSig);
    ASSERT_TRUE(waitUntil([&] { return player->searchHandle() == nullptr; }));
    EXPECT_FALSE(player->loadingShown());
    EXPECT_FALSE(player->timer().isActive());
    EXPECT_EQ(player->playId(), nullptr);
    // As when nothing is found in time: the toast, and live again.
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(pbEnv.sawToast(languageText(152)));
    ASSERT_TRUE(liveAgain());
    EXPECT_EQ(recordPlays(), 0);
}

TEST_F(InstantCell, ASearchThatCouldNotStartOnlyChangesPicturesAndStartsNoTimer)
{
    // A channel no device record knows: the search cannot start.
    ydChannelData orphan;
    orphan.row.Name = QStringLiteral("orphan");
    simpPlayback player;
    player.resize(416, 277);
    player.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
    const QDateTime end = QDateTime::currentDateTime(), begin = end.addSecs(-600);
    player.startInstantPlayback(nullptr, &orphan, begin, end);
    ASSERT_EQ(player.searchHandle(), nullptr);
    EXPECT_FALSE(player.loadingShown());
    EXPECT_TRUE(player.slider()->isVisible()) << "the full bar stays";

    // The slider has no records to seek in: a click leaves the timer off
    // (it would spin with no interval and nothing to follow).
    clickSlider(&player, 50);
    EXPECT_FALSE(player.timer().isActive());
    player.videoSliderReleased();
    EXPECT_FALSE(player.timer().isActive());

    // Play and sound change only their pictures.
    click(player.playButton());
    EXPECT_EQ(player.playImage(), "playback/Controlbar_play");
    EXPECT_EQ(player.playId(), nullptr);
    QSignalSpy back(&player, &PreviewInstantPlayback::restorePreviewSig);
    click(player.returnButton());
    EXPECT_EQ(back.count(), 1);
}

} // namespace
