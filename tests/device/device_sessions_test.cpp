// The device object's playback, download, talk, face and P2P tunnel sessions
// and the local playback sessions, against the simulated device: their
// status texts arrive as events of their kind with the caller's user value,
// a closed session posts nothing more, and refused opens leave no entry.

#include "date_text.h"
#include "device_fixture.h"
#include "session_fixture.h"

#include "localsession.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "wrapper_api.h"
#include "wrapper_context.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <fstream>
#include <thread>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// A remote playback of the recorded ten minutes on channel 0.
constexpr const char *kTenMinutes =
    "{\"channel\": 0, \"begin time\": \"2026-12-01 10:00:00\", \"end time\": \"2026-12-01 10:10:00\"}";

class DeviceSessions : public SimDevice {
protected:
    bool startDevice(const QJsonObject &extra = {})
    {
        if (!startRecordedSim(extra))
            return false;
        device = yd_dev_create(0);
        ydLoginParam p;
        p.receiver = &sink;
        p.json = QByteArray::fromStdString(loginJson());
        device->login(p);
        return waitUntil([&] {
            for (const auto &e : sink.ofType(DevEventType::LoginResult))
                if (QJsonDocument::fromJson(e.payload).object().value("status").toString() == "success")
                    return true;
            return false;
        });
    }
    // A request whose answers come to `sink` carrying `user`.
    template <class Param>
    Param request(void *user, const QByteArray &json = {})
    {
        Param p;
        p.receiver = &sink;
        p.user = user;
        p.json = json;
        return p;
    }
    // The "status" texts of the events of one kind for one user value.
    QStringList statuses(int kind, void *user)
    {
        QStringList out;
        for (const auto &e : sink.ofType(kind))
            if (e.user == user)
                out << QJsonDocument::fromJson(e.payload).object().value("status").toString();
        return out;
    }
    void TearDown() override
    {
        devBase *d = device;
        yd_dev_destroy(&d);
        SimDevice::TearDown();
    }

    EventSink sink;
    ydDev *device = nullptr;
    yd::test::TempDir dir;
    int user1 = 0, user2 = 0;
};

TEST_F(DeviceSessions, DownloadByTimeReportsProgressUntilItIsStopped)
{
    ASSERT_TRUE(startDevice());
    const int sessions = yd_dev_session_count();
    const QByteArray byTime = QJsonDocument(QJsonObject{{"channel", 0}, {"streamtype", 1}, {"union flag", 1},
                                                        {"type", 1}, {"begin time", "2026-12-01 10:00:00"},
                                                        {"end time", "2026-12-01 10:00:06"},
                                                        {"file name", dir.file("by_time.ts")}})
                                  .toJson();
    ydTaskParam t = request<ydTaskParam>(&user1, byTime);
    void *d = device->downloadByTime(t);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return statuses(DevEventType::DownloadByTime, &user1).contains("download ok"); }, 30000));
    EXPECT_TRUE(statuses(DevEventType::DownloadByTime, &user1).contains("download percent"));
    device->stopDownload(d);
    device->stopDownload(d); // the second stop reaches nothing
    EXPECT_EQ(yd_dev_session_count(), sessions);
    // A request the SDK refuses leaves no entry behind.
    t.json = "nonsense";
    EXPECT_EQ(device->downloadByTime(t), nullptr);
    EXPECT_EQ(device->downloadRecord(t), nullptr);
    EXPECT_EQ(yd_dev_session_count(), sessions);
}

TEST_F(DeviceSessions, RemotePlaybackAndItsSynchronousGroup)
{
    ASSERT_TRUE(startDevice());
    const int sessions = yd_dev_session_count();
    ydSessionParam p = request<ydSessionParam>(&user1, kTenMinutes);
    void *a = device->openRemotePlayback(p);
    ASSERT_NE(a, nullptr);
    p.user = &user2;
    void *b = device->openRemotePlayback(p);
    ASSERT_NE(b, nullptr);
    bool video = false;
    yd_dev_has_open_video(device, &video);
    EXPECT_TRUE(video);
    ASSERT_TRUE(waitUntil([&] { return !statuses(DevEventType::RemotePlaybackStatus, &user1).isEmpty(); }, 20000));

    ydTaskParam group;
    group.receiver = &sink;
    group.user = &sink;
    QList<void *> members{a, b};
    void *g = device->openSyncPlayback(members, group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(yd_dev_session_count(), sessions + 3);
    // The group owns its members: closing it closes them, and a later close
    // of a member reaches nothing.
    device->closeRemotePlayback(g);
    EXPECT_EQ(yd_dev_session_count(), sessions);
    EXPECT_FALSE(yd_dev_session_exists(a));
    device->closeRemotePlayback(a);
    device->closeRemotePlayback(b);
    QCoreApplication::sendPostedEvents();
    const size_t before = sink.got.size();
    // Something later on the same device proves the closed sessions are quiet.
    ydTaskParam probe = request<ydTaskParam>(&probe, "{\"time\": \"2026-12\"}");
    void *s = device->searchRecordByMonth(probe);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &e : sink.ofType(DevEventType::RecordSearchByMonth))
            if (e.user == &probe && !e.hasData)
                return true;
        return false;
    }));
    device->stopRecordSearch(s);
    // The device itself may report meanwhile (status reports, vendor
    // messages); a playback's own events are what must not come.
    for (size_t i = before; i < sink.got.size(); ++i)
        EXPECT_NE(sink.got[i].type, DevEventType::RemotePlaybackStatus) << "nothing from the closed playbacks";
}

// A "sync play" playback waits for a group; its close only detaches it in
// the SDK. One that no group took ends (and goes) with its own close; one a
// group holds is ended by the group, once.
TEST_F(DeviceSessions, ASyncPlaybackEndsOnceWhetherOrNotAGroupTookIt)
{
    yd::test::TempDir logDir;
    const std::string logFile = logDir.file("YdWrapper.txt").toStdString();
    ASSERT_TRUE(ydw::open_call_log(logFile));
    ASSERT_TRUE(startDevice());
    const int sessions = yd_dev_session_count();
    ydSessionParam p = request<ydSessionParam>(
        &user1, "{\"channel\": 0, \"begin time\": \"2026-12-01 10:00:00\", \"end time\": \"2026-12-01 10:10:00\", "
                "\"sync play\": true}");
    void *alone = device->openRemotePlayback(p);
    ASSERT_NE(alone, nullptr);
    device->closeRemotePlayback(alone);

    void *a = device->openRemotePlayback(p);
    p.user = &user2;
    void *b = device->openRemotePlayback(p);
    ASSERT_TRUE(a && b);
    ydTaskParam group;
    group.receiver = &sink;
    group.user = &sink;
    void *g = device->openSyncPlayback({a, b}, group);
    ASSERT_NE(g, nullptr);
    device->closeRemotePlayback(a);   // the group holds it still
    device->closeRemotePlayback(g);
    EXPECT_EQ(yd_dev_session_count(), sessions);
    ydw::close_call_log();

    std::ifstream in(logFile);
    int stops = 0;
    for (std::string line; std::getline(in, line);)
        stops += line.find("<remote_playback stop>") != std::string::npos ? 1 : 0;
    EXPECT_EQ(stops, 3) << "each of the three playbacks ends once";
}

// A stream's thread reports from its first moment, while the open call may
// still be on its way back (a busy machine): what it tells meanwhile reaches
// the caller all the same. The open is kept, once the device has the
// stream's request, at the step where the session joins its device's list.
TEST_F(DeviceSessions, StatesToldBeforeTheOpenReturnsReachTheCaller)
{
    ASSERT_TRUE(startDevice({{"hold_streams", true}}));
    struct Case {
        const char *name;
        bool live;
        QByteArray json;
        int kind;
        int *user;
    };
    const Case cases[] = {
        {"live view", true, "{\"channel\": 0, \"stream type\": \"main stream\"}", DevEventType::PreviewStatus, &user1},
        {"playback", false, kTenMinutes, DevEventType::RemotePlaybackStatus, &user2},
    };
    const int sessions = yd_dev_session_count();
    auto *wrapper = static_cast<ydw::wrapper_device_context *>(device->context());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto requestsSeen = [&] {
            return c.live ? stats().value("streams_held").toInt() : stats().value("record_plays").toArray().size();
        };
        const int before = requestsSeen();
        const ydSessionParam p = request<ydSessionParam>(c.user, c.json);
        void *handle = nullptr;
        std::thread opener;
        bool asked = false;
        {
            std::lock_guard<ydw::context_lock> keep(wrapper->lock);
            opener = std::thread([&] { handle = c.live ? device->openPreview(p) : device->openRemotePlayback(p); });
            // The stream's thread tells "start open stream" before it asks the device.
            asked = waitUntil([&] { return requestsSeen() > before; }, 20000);
        }
        opener.join();
        ASSERT_TRUE(asked);
        ASSERT_NE(handle, nullptr);
        if (c.live)
            sim.command("sdk", "release_streams");
        ASSERT_TRUE(waitUntil([&] { return statuses(c.kind, c.user).contains("open stream success"); }, 20000));
        const QStringList told = statuses(c.kind, c.user);
        EXPECT_EQ(told.value(0).toStdString(), "start open stream") << told.join(", ").toStdString();
        if (c.live)
            device->closePreview(handle);
        else
            device->closeRemotePlayback(handle);
    }
    EXPECT_EQ(yd_dev_session_count(), sessions);
}

TEST_F(DeviceSessions, AFoundRowThatReachesNobodyGivesItsRecordCopyBack)
{
    ASSERT_TRUE(startDevice());
    const QByteArray day = "{\"channel\": 0, \"begin time\": \"2026-12-01 00:00:00\", "
                           "\"end time\": \"2026-12-01 23:59:59\", \"stream type\": \"main stream\"}";
    void *search = device->searchRecordByDay(request<ydTaskParam>(&user1, day));
    ASSERT_NE(search, nullptr);
    // One row, then the closing event without payload.
    ASSERT_TRUE(waitUntil([&] { return sink.ofType(DevEventType::RecordSearchByDay).size() >= 2; }));
    const auto events = sink.ofType(DevEventType::RecordSearchByDay);
    const QByteArray row = events.front().payload;
    const quint64 number = QJsonDocument::fromJson(row).object().value("rsp").toVariant().toULongLong();
    ASSERT_NE(number, 0u);
    device->stopRecordSearch(search);
    auto readable = [&] {
        unsigned char block[128];
        size_t length = 0;
        return wrapper_take_record_copy(number, block, sizeof block, &length);
    };
    ASSERT_TRUE(readable()) << "the receiver holds the copy of a row it got";

    // The same row again, as if it was on its way when its search closed.
    int notASession = 0;
    struct Case {
        const char *name;
        QByteArray text;
        void *context;
        bool released;
    };
    const Case cases[] = {
        {"a status text names no copy", "{\"status\": \"no authority\"}", &notASession, false},
        {"a row of a closed search", row, &notASession, true},
        {"the same row once more", row, &notASession, false},
    };
    size_t count = wrapper_record_copy_count();
    const size_t posted = sink.ofType(DevEventType::RecordSearchByDay).size();
    for (const Case &c : cases) {
        yd_dev_status_callback(c.text.constData(), c.context);
        QCoreApplication::processEvents();
        EXPECT_EQ(sink.ofType(DevEventType::RecordSearchByDay).size(), posted) << c.name << ": nobody gets it";
        if (c.released)
            --count;
        EXPECT_EQ(wrapper_record_copy_count(), count) << c.name;
    }
    EXPECT_FALSE(readable());
}

TEST_F(DeviceSessions, TalkStatesArriveAsTheirKind)
{
    ASSERT_TRUE(startDevice());
    ydTaskParam t = request<ydTaskParam>(&user1, "{\"talk mode\": \"half duplex\"}");
    void *talk = device->startTalk(t);
    ASSERT_NE(talk, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "talk").value("talks").toInt() == 1; }));
    sim.command("sdk", "talk_close");
    ASSERT_TRUE(waitUntil([&] { return statuses(DevEventType::TalkDevice, &user1).contains("talk close"); }));
    device->stopTalk(talk);
    EXPECT_FALSE(yd_dev_session_exists(talk));
}

TEST_F(DeviceSessions, FaceReportsArriveUntilTheSessionCloses)
{
    ASSERT_TRUE(startDevice());
    void *s = device->openFaceAlarmReport(&sink);
    ASSERT_NE(s, nullptr);
    auto send = [&](const char *bytes) {
        return sim.command("sdk", "face_report", {{"header", QJsonArray{6, 3}}, {"hex", QString(QByteArray(bytes).toHex())}})
            .value("sent").toInt();
    };
    ASSERT_TRUE(waitUntil([&] { return send("first") == 1 && !sink.ofType(DevEventType::FaceAlarmReport).empty(); }));
    const auto got = sink.ofType(DevEventType::FaceAlarmReport);
    EXPECT_EQ(got[0].payload, QByteArray("first"));
    EXPECT_EQ(got[0].user, &sink);
    EXPECT_EQ(QJsonDocument::fromJson(got[0].name.toLatin1()).object().value("report type").toInt(), 6);
    EXPECT_EQ(device->closeFaceSession(s), 0);
    EXPECT_EQ(device->closeFaceSession(s), 0) << "not open any more";
    EXPECT_EQ(device->closeFaceSessionChecked(s), -1);
    QCoreApplication::sendPostedEvents();
    const size_t before = sink.ofType(DevEventType::FaceAlarmReport).size();
    send("after the close");
    // A second report session can open once the first one is gone; its
    // first report proves the old one's would have arrived by now.
    void *again = device->openFaceAlarmReport(&sink);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return send("second session") == 1 && sink.ofType(DevEventType::FaceAlarmReport).size() > before;
    }));
    for (const auto &e : sink.ofType(DevEventType::FaceAlarmReport))
        EXPECT_NE(e.payload, QByteArray("after the close"));
    device->closeFaceSessionChecked(again);
}

TEST_F(DeviceSessions, TunnelStatesArriveWithTheCallersKind)
{
    ASSERT_TRUE(startDevice());
    ydP2pTunnelParam p;
    p.receiver = &sink;
    p.user = &user1;
    p.kind = 4321;
    p.json = QJsonDocument(QJsonObject{{"ip or id", "127.0.0.1"}, {"media port", int(port)}, {"p2p type", "IP"}}).toJson();
    void *t = device->openP2pTunnel(p);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(yd_dev_session_exists(t));
    ASSERT_TRUE(waitUntil([&] { return statuses(4321, &user1).contains("connecting"); }));
    EXPECT_EQ(device->closeP2pTunnel(t), 0);
    EXPECT_FALSE(yd_dev_session_exists(t));
}

TEST_F(DeviceSessions, RefusedTunnelAndFaceSessionsLeaveNoEntry)
{
    ASSERT_TRUE(startDevice());
    const int sessions = yd_dev_session_count();
    ydP2pTunnelParam p;
    p.receiver = &sink;
    p.kind = 4321;
    p.json = "not json";
    EXPECT_EQ(device->openP2pTunnel(p), nullptr);
    EXPECT_EQ(device->closeP2pTunnel(&p), 0);
    ydDev *unserved = yd_dev_create(99);
    EXPECT_EQ(unserved->openFaceAlarmReport(&sink), nullptr);
    EXPECT_EQ(unserved->openFaceRemoteParam(&sink, &user1), nullptr);
    EXPECT_EQ(unserved->startTalk(ydTaskParam()), nullptr);
    EXPECT_EQ(unserved->openRemotePlayback(ydSessionParam()), nullptr);
    EXPECT_EQ(unserved->openSyncPlayback({&user1}, ydTaskParam()), nullptr);
    EXPECT_EQ(yd_dev_session_count(), sessions);
    devBase *b = unserved;
    yd_dev_destroy(&b);
}

TEST_F(DeviceSessions, LocalPlaybackOfARecordedFile)
{
    ASSERT_TRUE(startDevice());
    // About three seconds of a remote playback, recorded by the player.
    const QString file = dir.file("local.rec");
    ydSessionParam p = request<ydSessionParam>(&user1, kTenMinutes);
    void *pb = device->openRemotePlayback(p);
    ASSERT_NE(pb, nullptr);
    ASSERT_TRUE(waitUntil([&] { return device->getPlayedTimeMs(pb) > 0; }, 20000));
    EXPECT_EQ(device->setPlayMode(pb, "{\"operation type\": \"4 times faster\"}"), 0);
    ASSERT_EQ(device->startLocalRecord(pb, QJsonDocument(QJsonObject{{"file name", file}}).toJson()), 0);
    const quint64 from = device->getPlayedTimeMs(pb);
    ASSERT_TRUE(waitUntil([&] { return device->getPlayedTimeMs(pb) >= from + 3000; }, 20000));
    EXPECT_EQ(device->stopLocalRecord(pb), 0);
    device->closeRemotePlayback(pb);

    ydLocalPlaybackParam lp =
        request<ydLocalPlaybackParam>(&user2, QJsonDocument(QJsonObject{{"file name", file}}).toJson());
    int error = 99;
    void *h = local_session_open_playback(3, DevEventType::LocalPlaybackStatus, lp, &error);
    ASSERT_NE(h, nullptr) << "error " << error;
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(local_session_exists(h));
    ASSERT_TRUE(waitUntil([&] { return !statuses(DevEventType::LocalPlaybackStatus, &user2).isEmpty(); }, 20000));
    // The first status can come before the first picture is played, and
    // the played time is there only from that picture on.
    char played[32] = {};
    EXPECT_TRUE(waitUntil([&] { return local_session_get_played_time(0, h, played, sizeof played) == 0; }, 20000));
    // Sought to one second into the file, as an ONVIF device's file through the maker's player.
    char range[512];
    ASSERT_EQ(record_file_get_info(3, file.toUtf8().constData(), range, sizeof range, ""), 0);
    const qint64 begin = QJsonDocument::fromJson(range).object().value("begin time millisecond").toVariant().toLongLong();
    const QByteArray target =
        formatDateTime(QDateTime::fromMSecsSinceEpoch((begin / 1000 + 1) * 1000, Qt::UTC), "yyyy-MM-dd HH:mm:ss")
            .toUtf8();
    EXPECT_EQ(local_session_seek(3, h, target.constData()), 0) << target.constData();
    EXPECT_EQ(local_session_close(3, h), -1);
    EXPECT_FALSE(local_session_exists(h));
    QCoreApplication::sendPostedEvents();
    const size_t before = sink.ofType(DevEventType::LocalPlaybackStatus).size();
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.ofType(DevEventType::LocalPlaybackStatus).size(), before);

    // A file that does not exist: no session, the player's reason in the error.
    lp.json = QJsonDocument(QJsonObject{{"file name", dir.file("none.rec")}}).toJson();
    EXPECT_EQ(local_session_open_playback(0, DevEventType::LocalPlaybackStatus, lp, &error), nullptr);
    EXPECT_NE(error, 0);
}

} // namespace
