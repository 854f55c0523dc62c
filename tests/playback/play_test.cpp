// Playing what the basic search found: sixteen windows bound into one
// synchronous session of the simulated recorder stay within a second of
// each other, seek together and close together; the end of the session and
// the stop rules.

#include "basic_play_fixture.h"

#include "devevents.h"
#include "yddevregistry.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

TEST_F(BasicPlaySim, SixteenSyncedWindowsStayWithinASecondAndStopTogether)
{
    ASSERT_TRUE(start(16));
    const int sessions = yd_dev_session_count();
    play.setSyncMode(true);
    QSignalSpy calendar(&play, &BasicPlaybackPlay::calendarEnabled);
    ASSERT_TRUE(play.playAll());
    ASSERT_NE(play.syncSession(), nullptr);
    EXPECT_TRUE(play.pollActive());
    EXPECT_EQ(yd_dev_session_count(), sessions + 17) << "sixteen windows and their synchronous session";
    ASSERT_FALSE(calendar.isEmpty());
    EXPECT_FALSE(calendar.last().first().toBool());
    for (Widget_Playback_Video *w : list)
        EXPECT_TRUE(w->m_sync);
    auto together = [&](int from) {
        const QList<int> s = shownSeconds();
        const int lo = *std::min_element(s.begin(), s.end()), hi = *std::max_element(s.begin(), s.end());
        return lo >= from && hi - lo <= 1;
    };
    ASSERT_TRUE(waitUntil([&] { return together(10 * 3600); }, 30000)) << "all within one second";
    ASSERT_TRUE(waitUntil([&] { return rows.curTime(5) >= QTime(10, 0, 0); }, 10000)) << "the rows move together";
    // A seek from the time line moves the whole session.
    play.changePlayPos(QTime(10, 5, 0), 3, true);
    ASSERT_TRUE(waitUntil([&] { return together(10 * 3600 + 5 * 60); }, 30000));
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(1000);
        EXPECT_TRUE(together(10 * 3600 + 5 * 60)) << "still together after " << i + 1 << " s";
    }
    QSignalSpy button(&play, &BasicPlaybackPlay::playButtonState);
    play.stopAll();
    EXPECT_EQ(play.syncSession(), nullptr);
    EXPECT_FALSE(play.pollActive());
    EXPECT_EQ(yd_dev_session_count(), sessions) << "every session is closed";
    for (Widget_Playback_Video *w : list)
        EXPECT_FALSE(w->m_open);
    ASSERT_FALSE(button.isEmpty());
    EXPECT_EQ(button.last().first().toInt(), 0);
    EXPECT_TRUE(calendar.last().first().toBool());
    // Nothing follows the stop.
    QTest::qWait(1500);
    for (Widget_Playback_Video *w : list)
        EXPECT_EQ(w->timeLabel()->text(), "0000-00-00 00:00:00");
}

TEST_F(BasicPlaySim, TheEndOfTheSynchronousSessionStopsEveryWindow)
{
    ASSERT_TRUE(start(2));
    // While sync mode is off the session's end is not the tab's business.
    QDevDataEvent early(DevEventType::RemotePlaybackStatus, "{\"status\": \"file play end\"}", &play);
    QCoreApplication::sendEvent(&play, &early);
    play.setSyncMode(true);
    ASSERT_TRUE(play.playAll());
    const int sessions = yd_dev_session_count();
    struct Case {
        const char *status;
        bool ends;
    };
    // Another status changes nothing; the end statuses close the session.
    for (const Case &c : {Case{"render picture", false}, Case{"file play end", true}}) {
        QDevDataEvent e(DevEventType::RemotePlaybackStatus,
                        QByteArray("{\"status\": \"") + c.status + "\"}", &play);
        QCoreApplication::sendEvent(&play, &e);
        EXPECT_EQ(play.syncSession() == nullptr, c.ends) << c.status;
        EXPECT_EQ(list[0]->m_open, !c.ends) << c.status;
    }
    EXPECT_EQ(yd_dev_session_count(), sessions - 3);
}

// The same end as the recorder's synchronous session reaches it.
TEST_F(BasicPlaySim, RecordingsThatEndCloseTheSynchronousSessionOnTheirOwn)
{
    ASSERT_TRUE(start(2, "2026-12-01 10:00:03"));
    const int sessions = yd_dev_session_count();
    play.setSyncMode(true);
    QSignalSpy calendar(&play, &BasicPlaybackPlay::calendarEnabled);
    QSignalSpy button(&play, &BasicPlaybackPlay::playButtonState);
    ASSERT_TRUE(play.playAll());
    ASSERT_NE(play.syncSession(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return play.syncSession() == nullptr; }, 20000)) << "the end closes the session";
    EXPECT_FALSE(play.pollActive());
    for (Widget_Playback_Video *w : list)
        EXPECT_FALSE(w->m_open);
    EXPECT_EQ(yd_dev_session_count(), sessions) << "every session is closed";
    ASSERT_FALSE(calendar.isEmpty());
    EXPECT_TRUE(calendar.last().first().toBool()) << "the calendar is enabled again";
    ASSERT_FALSE(button.isEmpty());
    EXPECT_EQ(button.last().first().toInt(), 0);
}

// The operator stops and plays again as the synchronous session's
// recordings end: the first session's end, delivered after its close, leaves
// the second playing; the second's own end closes it.
TEST_F(BasicPlaySim, TheLateEndOfTheSynchronousSessionBeforeLeavesTheNextOnePlaying)
{
    ASSERT_TRUE(start(2, "2026-12-01 10:00:03"));
    const int sessions = yd_dev_session_count();
    play.setSyncMode(true);
    void *second = nullptr;
    ActBeforeTheEnd again(&play, DevEventType::RemotePlaybackStatus, [&] {
        play.stopAll();
        if (play.playAll())
            second = play.syncSession();
    });
    ASSERT_TRUE(play.playAll());
    ASSERT_TRUE(waitUntil([&] { return again.acted; }, 20000)) << "no end of the first session";
    ASSERT_NE(second, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(play.syncSession(), second) << "the first session's end closed the second";
    EXPECT_TRUE(play.pollActive());
    for (Widget_Playback_Video *w : list)
        EXPECT_TRUE(w->m_open);

    ASSERT_TRUE(waitUntil([&] { return play.syncSession() == nullptr; }, 20000)) << "no end of the second session";
    for (Widget_Playback_Video *w : list)
        EXPECT_FALSE(w->m_open);
    EXPECT_EQ(yd_dev_session_count(), sessions);
}

TEST_F(BasicPlaySim, StopInSyncModeWithoutASessionLeavesSeparateWindowsPlaying)
{
    ASSERT_TRUE(start(2));
    ASSERT_TRUE(play.playAll());
    EXPECT_EQ(play.syncSession(), nullptr);
    EXPECT_TRUE(list[0]->m_open && list[1]->m_open);
    EXPECT_FALSE(list[0]->m_sync);
    play.setSyncMode(true);
    QSignalSpy button(&play, &BasicPlaybackPlay::playButtonState);
    play.stopAll();
    EXPECT_TRUE(list[0]->m_open && list[1]->m_open);
    ASSERT_EQ(button.count(), 1);
    EXPECT_EQ(button.first().first().toInt(), 0);
    EXPECT_EQ(play.fastStep(), 6);
    EXPECT_EQ(play.slowStep(), 4);
    // In separate mode a seek goes to the window with that index only.
    play.setSyncMode(false);
    play.changePlayPos(QTime(10, 7, 0), 1, true);
    ASSERT_TRUE(waitUntil([&] { return list[1]->timeLabel()->text().startsWith("2026-12-01 10:07"); }, 20000));
    EXPECT_FALSE(list[0]->timeLabel()->text().startsWith("2026-12-01 10:07"));
    play.stopAndClear(true);
    EXPECT_FALSE(list[0]->m_open || list[1]->m_open);
    EXPECT_EQ(rows.recordCount(0), 0);
    EXPECT_FALSE(list[1]->hasRecords());
}

} // namespace
