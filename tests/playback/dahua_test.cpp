// The Dahua road: the basic search and a playback window over a device of
// login type 2 of the Dahua SDK stand-in, whose recordings are files ffmpeg
// makes here.

#include "playback_fixture.h"

#include "basicplaybackplay.h"
#include "basicplaybacksearch.h"
#include "language_text.h"
#include "deviceiteminfo.h"
#include "dhsim.h"
#include "playbacklocalfile.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevregistry.h"

#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

constexpr int kDahua = 2;
const char *const kDahuaIp = "10.20.30.41";
constexpr int kDahuaPort = 37777;

struct Pictures {
    std::atomic<int> count{0};
    static void observe(int64_t, int, int, void *user) { static_cast<Pictures *>(user)->count++; }
};

class LoginSink : public QObject {
public:
    bool success = false;
    bool event(QEvent *e) override
    {
        if (int(e->type()) != DevEventType::LoginResult)
            return QObject::event(e);
        auto *d = static_cast<QDevDataEvent *>(e);
        success |= QJsonDocument::fromJson(d->payload()).object().value("status").toString() == "success";
        return true;
    }
};

class DahuaPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            GTEST_SKIP() << "no ffmpeg";
        clip = dir.file("rec.ts");
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=320x240:rate=25:duration=6", "-c:v", "libx264", "-bf", "0", "-g", "25",
                           "-pix_fmt", "yuv420p", "-f", "mpegts", clip});
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0);
        const QJsonObject device{
            {"ip", kDahuaIp}, {"port", kDahuaPort}, {"user", "admin"}, {"password", "pw-1234"}, {"channels", 1},
            {"device type", 20}, {"camera states", QJsonArray{2}}, {"live", clip},
            {"records", QJsonArray{QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"},
                                               {"end", "2026-12-01 10:00:06"}, {"file", clip}, {"type", 0}}}}};
        ASSERT_TRUE(dhsim_load(QJsonDocument(QJsonObject{{"devices", QJsonArray{device}}}).toJson(QJsonDocument::Compact)
                                   .constData()));
        dhsim_set_picture_observer(&Pictures::observe, &pictures);
        dev = yd_dev_create(kDahua);
        ydLoginParam login;
        login.receiver = &sink;
        login.json = QString("{\"ip or id\": \"%1\", \"media port\": %2, \"user\": \"admin\", \"password\": \"pw-1234\"}")
                         .arg(kDahuaIp)
                         .arg(kDahuaPort)
                         .toUtf8();
        ASSERT_EQ(dev->login(login), 0);
        ASSERT_TRUE(waitUntil([&] { return sink.success; }, 20000));
        record = std::make_unique<DeviceIteminfo>(false);
        record->m_id = 9;
        record->m_loginType = kDahua;
        record->m_connStatus = 1;
        record->m_conn = dev;
        channel.row.ID = 900;
        channel.row.DeviceID = 9;
        channel.row.NO = 0;
        env.deviceFor[&channel] = record.get();
    }
    void TearDown() override
    {
        dhsim_set_picture_observer(nullptr, nullptr);
        if (record)
            record->m_conn = nullptr;
        record.reset();
        if (dev) {
            devBase *b = dev;
            yd_dev_destroy(&b);
        }
    }
    TestPlaybackEnv env;
    yd::test::TempDir dir;
    QString clip;
    Pictures pictures;
    LoginSink sink;
    ydDev *dev = nullptr;
    std::unique_ptr<DeviceIteminfo> record;
    ydChannelData channel;
};

// A local window over a list of Dahua record files: the player reports the
// end of each file but the last as "file play next" and opens the next only
// when the window asks; the end of the last file stops the window.
TEST_F(DahuaPlayback, ALocalFileListPlaysToItsLastFile)
{
    auto makeClip = [&](const QString &name) {
        const QString path = dir.file(name);
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=160x120:rate=25:duration=1", "-c:v", "libx264", "-bf", "0", "-g", "25",
                           "-pix_fmt", "yuv420p", "-f", "mpegts", path});
        return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
    };
    const QString first = makeClip("first.ts"), second = makeClip("second.ts");
    ASSERT_FALSE(first.isEmpty() || second.isEmpty());
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    Widget_Playback_Video w(nullptr, &current);
    w.setWindowIndex(0);
    w.setTimeCtrl(&rows);
    w.setRecordMode(false);
    w.setChannel(&channel);
    ASSERT_EQ(w.sdkFamily(), kDahua);
    w.setPlayParams("2026-12-01 10:00:00", "2026-12-01 11:00:00", "main stream", 0, QJsonValue());
    const QDateTime begin(QDate(2026, 12, 1), QTime(10, 0, 0));
    for (const QString &path : {first, second}) {
        PlaybackLocalFile f;
        f.filePath = path;
        f.StartTime = f.SaveStartTime = begin.addSecs(w.localFiles().size() * 10);
        f.EndTime = f.SaveTime = f.StartTime.addSecs(1);
        w.localFiles() << f;
    }
    w.show();
    QSignalSpy ended(&w, &Widget_Playback_Video::curWndPlayFileEnd);
    ASSERT_TRUE(w.play());
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 20000)) << "the second file was never asked for";
    EXPECT_FALSE(w.m_open);
    EXPECT_GE(pictures.count.load(), 40) << "both files were decoded";
}

TEST_F(DahuaPlayback, SearchPlaySeekAndStop)
{
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    Widget_Playback_Video w(nullptr, &current);
    w.setWindowIndex(0);
    w.setTimeCtrl(&rows);
    w.show();
    BasicPlaybackSearch search;
    search.setWindows({&w});
    search.setTimeRows(&rows);
    search.setSelectedDate(QDate(2026, 12, 1));
    search.setChosenChannels({&channel});
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    ASSERT_EQ(rows.recordCount(0), 1);
    EXPECT_EQ(rows.recordList(0).first().begin, "2026-12-01 10:00:00");
    EXPECT_EQ(rows.recordList(0).first().end, "2026-12-01 10:00:06");
    EXPECT_TRUE(w.hasRecords());

    const int sessions = yd_dev_session_count();
    ASSERT_TRUE(w.play());
    EXPECT_TRUE(w.videoSurface()->isPlaying()) << "another vendor's player owns the surface at once";
    ASSERT_TRUE(waitUntil([&] { return pictures.count > 10; }, 20000)) << "the recording is decoded";
    ASSERT_TRUE(waitUntil([&] { return w.timeLabel()->text().startsWith("2026-12-01 10:00:0"); }, 20000))
        << w.timeLabel()->text().toStdString();
    w.seekTo(QTime(10, 0, 4));
    ASSERT_TRUE(waitUntil([&] { return w.timeLabel()->text() >= QString("2026-12-01 10:00:04"); }, 20000))
        << w.timeLabel()->text().toStdString();
    void *handle = w.m_session;
    w.stop();
    EXPECT_FALSE(yd_dev_session_exists(handle));
    EXPECT_EQ(yd_dev_session_count(), sessions);
}

// Only the maker's recorders bind windows into a synchronous session: a sync
// play of a Dahua channel says so and closes the window's own session,
// instead of leaving a picture that neither Stop nor the sync button reaches.
TEST_F(DahuaPlayback, ASynchronousPlayOfAnotherMakeLeavesNothingOpen)
{
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    Widget_Playback_Video w(nullptr, &current);
    w.setWindowIndex(0);
    w.setTimeCtrl(&rows);
    w.show();
    BasicPlaybackSearch search;
    search.setWindows({&w});
    search.setTimeRows(&rows);
    search.setSelectedDate(QDate(2026, 12, 1));
    search.setChosenChannels({&channel});
    search.setSyncMode(true);
    QSignalSpy stops(&search, &BasicPlaybackSearch::basicStopDialog);
    ASSERT_TRUE(search.searchRecFilesByDay());
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
    ASSERT_EQ(rows.recordCount(0), 1);

    const int sessions = yd_dev_session_count();
    BasicPlaybackPlay play;
    play.setWindows({&w});
    play.setTimeRows(&rows);
    play.setSelectedDate(QDate(2026, 12, 1));
    play.setSyncMode(true);
    QSignalSpy states(&play, &BasicPlaybackPlay::playButtonState);
    env.toasts.clear();
    EXPECT_FALSE(play.playAll());
    EXPECT_EQ(play.syncSession(), nullptr);
    EXPECT_FALSE(w.m_open);
    EXPECT_TRUE(w.m_sync) << "the window stays in sync mode for the next play";
    EXPECT_EQ(yd_dev_session_count(), sessions) << "the window's own session is closed";
    EXPECT_TRUE(states.isEmpty()) << "no success shown";
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_EQ(env.toasts.first().text, languageText(275));
    EXPECT_FALSE(env.toasts.first().success);
    EXPECT_EQ(rows.recordCount(0), 1) << "the found segment stays for a separate play";
}

} // namespace
