// The ONVIF road: month marks are not asked of ONVIF devices; the basic
// search finds the recording the simulated camera replays through the
// RTSP server, and a window plays it to its end.

#include "road_playback_fixture.h"

#include "basicplaybacksearch.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "onvif_fixture.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "yd_clock.h"

#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>

using playbacktest::TestPlaybackEnv;
using yd::test::waitUntil;

namespace {

class OnvifPlayback : public playbacktest::RoadPlayback<onviftest::OnvifRoad> {
protected:
    // Logs the simulated camera in (its replay at `replay`) and lists it as
    // the device of the test's channel.
    void loginCamera(const QString &replay)
    {
        ASSERT_TRUE(startSim({{"replay_uri", replay}, {"recordings", QJsonArray{"Rec1"}}}));
        dev = yd_dev_create(onviftest::kOnvif);
        ydLoginParam login;
        login.receiver = &sink;
        login.json = QString("{\"ip or id\": \"127.0.0.1\", \"media port\": %1, \"user\": \"admin\", \"password\": \"admin\"}")
                         .arg(sim.port("onvif"))
                         .toUtf8();
        ASSERT_EQ(dev->login(login), 0);
        ASSERT_TRUE(waitUntil([&] { return sink.success; }, 10000));
        this->bindLoggedInDevice(13, onviftest::kOnvif);
    }
    // A day search of the test's channel into window `w`, for one second of 2024-03-05.
    void searchOneSecond(Widget_Playback_Video &w, PlaybackTimeRows &rows)
    {
        BasicPlaybackSearch search;
        search.setWindows({&w});
        search.setTimeRows(&rows);
        search.setSelectedDate(QDate(2024, 3, 5));
        search.setCurrentMonth(QDate(2024, 3, 5));
        search.setChosenChannels({&channel});
        BasicPlaybackSearch::Options o;
        o.beginTime = QTime(8, 0, 0);
        o.endTime = QTime(8, 0, 1);
        search.setOptions(o);
        QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(search.searchRecFilesByDay());
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
        ASSERT_EQ(rows.recordCount(0), 1);
    }

    rtsp_test::rtsp_server server;
};

TEST_F(OnvifPlayback, SearchAndPlayToTheEnd)
{
    ASSERT_TRUE(server.start());
    const QString replay = QString("rtsp://127.0.0.1:%1/h264?a=1&starttime=2024-01-01T00:00:00Z"
                                   "&endtime=2024-01-01T23:59:59Z")
                               .arg(server.port());
    ASSERT_NO_FATAL_FAILURE(loginCamera(replay));

    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    Widget_Playback_Video w(nullptr, &current);
    w.setWindowIndex(0);
    w.setTimeCtrl(&rows);
    w.show();
    BasicPlaybackSearch search;
    search.setWindows({&w});
    search.setTimeRows(&rows);
    search.setSelectedDate(QDate(2024, 3, 5));
    search.setCurrentMonth(QDate(2024, 3, 5));
    search.setChosenChannels({&channel});
    // An ONVIF device is not asked for month marks.
    search.searchRecFilesByMonth(&channel, true, true);
    EXPECT_EQ(search.startedCount(), 0);
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_EQ(env.toasts.first().text, languageText(2583));

    // The camera's recording runs the whole day; the search asks for the
    // second that the RTSP server's clip holds.
    ASSERT_NO_FATAL_FAILURE(searchOneSecond(w, rows));
    EXPECT_EQ(rows.recordList(0).first().begin, "2024-03-05 08:00:00");
    EXPECT_EQ(rows.recordList(0).first().end, "2024-03-05 08:00:01");

    const int sessions = yd_dev_session_count();
    ASSERT_TRUE(w.play());
    EXPECT_TRUE(w.videoSurface()->isPlaying());
    EXPECT_EQ(yd_dev_session_count(), sessions + 1);
    // The replay ends with the play window: the window stops by itself and
    // its session is closed.
    ASSERT_TRUE(waitUntil([&] { return !w.m_open; }, 20000));
    EXPECT_EQ(yd_dev_session_count(), sessions);
}

// A camera whose replay stream cannot be reached: the search still finds
// its recording (the camera names a replay address), but the playback gets
// no picture and no time. The window must end it with a message after a
// while instead of staying black at the idle time.
TEST_F(OnvifPlayback, APlaybackThatNeverTellsATimeEndsWithAMessage)
{
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        deadPort = probe.serverPort();
    }
    ASSERT_NO_FATAL_FAILURE(loginCamera(QString("rtsp://127.0.0.1:%1/h264?a=1&starttime=2024-01-01T00:00:00Z"
                                                "&endtime=2024-01-01T23:59:59Z")
                                            .arg(deadPort)));
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    Widget_Playback_Video w(nullptr, &current);
    w.setWindowIndex(0);
    w.setTimeCtrl(&rows);
    w.show();
    ASSERT_NO_FATAL_FAILURE(searchOneSecond(w, rows));

    yd::ManualClock clock;
    yd::ScopedClock installed(clock);
    ASSERT_TRUE(w.play());
    env.toasts.clear();
    w.refreshPlayedTime();
    clock.advance(9000);
    w.refreshPlayedTime();
    EXPECT_TRUE(w.m_open) << "a slow device still has time for its first picture";
    EXPECT_TRUE(env.toasts.isEmpty());

    clock.advance(1000);
    w.refreshPlayedTime();
    EXPECT_FALSE(w.m_open);
    EXPECT_EQ(w.m_session, nullptr);
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_EQ(env.toasts.first().text, languageText(1390));
    EXPECT_FALSE(env.toasts.first().success);
    EXPECT_EQ(w.timeLabel()->text(), "0000-00-00 00:00:00");
}

} // namespace
