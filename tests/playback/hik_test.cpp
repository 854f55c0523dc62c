// The Hikvision road: the basic search and a playback window over a device
// of login type 1 of the Hikvision SDK stand-in.

#include "road_playback_fixture.h"

#include "basicplaybacksearch.h"
#include "deviceiteminfo.h"
#include "hik_fixture.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevregistry.h"

#include <QJsonDocument>
#include <QSignalSpy>

using playbacktest::TestPlaybackEnv;
using yd::test::waitUntil;

namespace {

class HikPlayback : public playbacktest::RoadPlayback<hiktest::HikRoad> {
};

TEST_F(HikPlayback, SearchPlayAndStop)
{
    hiksdk::device d = hiktest::nvr(0, 2);
    hiksdk::record r;
    r.channel = 33; // the recorder's first IP channel, channel 0 of the program
    r.begin = hiktest::at(2024, 3, 5, 8, 0, 0);
    r.end = hiktest::at(2024, 3, 5, 8, 0, 3);
    r.name = "ch01_a";
    r.media = hiktest::media().rec1.toStdString();
    r.type = 0;
    r.size = 4096;
    d.records = {r};
    hiksdk::add_device(d);
    dev = yd_dev_create(hiktest::kHik);
    ydLoginParam login;
    login.receiver = &sink;
    login.json = "{\"ip or id\": \"127.0.0.1\", \"media port\": 8000, \"user\": \"admin\", \"password\": \"12345\"}";
    ASSERT_EQ(dev->login(login), 0);
    ASSERT_TRUE(waitUntil([&] { return sink.success; }, 20000));
    this->bindLoggedInDevice(11, hiktest::kHik);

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
    search.setChosenChannels({&channel});
    // The search window is the recording's.
    BasicPlaybackSearch::Options o;
    o.beginTime = QTime(8, 0, 0);
    o.endTime = QTime(8, 0, 3);
    search.setOptions(o);
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    const bool started = search.searchRecFilesByDay();
    ASSERT_TRUE(started);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    ASSERT_EQ(rows.recordCount(0), 1);
    EXPECT_EQ(rows.recordList(0).first().begin, "2024-03-05 08:00:00");
    EXPECT_EQ(rows.recordList(0).first().end, "2024-03-05 08:00:03");

    const int sessions = yd_dev_session_count();
    ASSERT_TRUE(w.play());
    EXPECT_TRUE(w.videoSurface()->isPlaying());
    bool decoded = false;
    for (const hiksdk::stream_info &s : hiksdk::streams())
        if (s.kind == "playback")
            decoded |= hiksdk::wait_pictures(s.handle, 5, 20000);
    EXPECT_TRUE(decoded) << "the recording is decoded";
    void *handle = w.m_session;
    w.stop();
    EXPECT_FALSE(yd_dev_session_exists(handle));
    EXPECT_EQ(yd_dev_session_count(), sessions);
}

} // namespace
