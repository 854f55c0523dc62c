// The playback page over the other makers' roads: a channel of a Hikvision,
// Dahua or ONVIF device checked in the page's tree is searched with the
// Search button, its row lands on the drawn time line, the Play button
// plays it in the first window, a click on the zoomed time line seeks it
// and the Stop button closes its session. One table of the three roads;
// each road brings its own stand-in device with one recording.

#include "date_text.h"
#include "playback_fixture.h"
#include "road_playback_fixture.h"

#include "app_utils.h"
#include "basicplaybacksearch.h"
#include "deviceiteminfo.h"
#include "dhsim.h"
#include "hiksdk_scenario.h"
#include "language_text.h"
#include "media_pump.h"
#include "playbackdownloadevents.h"
#include "playbackdownloads.h"
#include "playbacktimelinerows.h"
#include "rtsp_server_fixture.h"
#include "widget_basic_playback.h"
#include "widget_playback.h"
#include "widget_playback_downloadrecord_cut.h"
#include "widget_playback_timectrl.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "yditemdata.h"
#include "yddevparamwrap.h"
#include "ydpbbackuprecordmodel.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

struct RoadCase {
    const char *name;
    int loginType;
    // The page asks no month marks of this road's devices and says so.
    bool monthRefused;
};

const RoadCase kRoads[] = {
    {"Hikvision", 1, false},
    {"Dahua", 2, false},
    {"Onvif", 3, true},
};

const QDate kDay(2026, 12, 1);
const QTime kRecBegin(10, 0, 0);
constexpr int kRecSeconds = 60;
const char *const kDahuaIp = "10.20.30.42";

// Pictures the makers' stand-ins drew into windows through our player.
struct Pictures {
    std::atomic<int> count{0};
    static void observe(std::uint64_t, int, int, void *user) { static_cast<Pictures *>(user)->count++; }
};

class PageOnRoad : public ::testing::TestWithParam<RoadCase> {
protected:
    static void SetUpTestSuite()
    {
        if (!languageTextTable() || languageTextTable()->count == 0)
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    }

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            GTEST_SKIP() << "no ffmpeg";
        pbEnv.folder = dir.path();
        vendorsim::set_picture_observer(&Pictures::observe, &drawn);
        const RoadCase &c = GetParam();
        switch (c.loginType) {
        case 1: ASSERT_NO_FATAL_FAILURE(startHikvision()); break;
        case 2: ASSERT_NO_FATAL_FAILURE(startDahua()); break;
        default: ASSERT_NO_FATAL_FAILURE(startOnvif()); break;
        }
        ydLoginParam login;
        login.receiver = &sink;
        login.json = loginJson.toUtf8();
        ASSERT_EQ(dev->login(login), 0);
        ASSERT_TRUE(waitUntil([&] { return sink.success; }, 20000)) << "the device logs in";

        record = std::make_unique<DeviceIteminfo>(false);
        record->m_id = 7;
        record->m_groupId = 70;
        record->m_loginType = c.loginType;
        record->m_connStatus = 1;
        record->m_conn = dev;
        channel = new ydChannelData;
        channel->row.ID = 1000;
        channel->row.DeviceID = 7;
        channel->row.GroupID = 70;
        channel->row.NO = 0;
        channel->row.Name = QStringLiteral("CH1");
        channel->online = 1;
        pbEnv.deviceFor[channel] = record.get();
        tree = previewtest::makeSimTree({channel}, true);
        Widget_Playback::hooks().tree = [this] { return tree.get(); };
        page = std::make_unique<Widget_Playback>();
        basic = showBasicTab(*page, kDay);
        ASSERT_NE(basic, nullptr);
    }

    void TearDown() override
    {
        page.reset();
        Widget_Playback::hooks() = PlaybackPageHooks();
        if (tree) {
            QList<quint64> removed;
            tree->removeDeviceChannels(7, removed);
            if (!removed.contains(1000))
                delete channel;
        }
        tree.reset();
        if (record)
            record->m_conn = nullptr;
        record.reset();
        if (dev) {
            devBase *b = dev;
            yd_dev_destroy(&b);
        }
        vendorsim::set_picture_observer(nullptr, nullptr);
        hiksdk::reset();
        sim.stop();
        server.kill();
    }

    // A minute of the test pattern, small enough to make in a second.
    QString makeClip()
    {
        const QString path = dir.file("rec.ts");
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           QStringLiteral("testsrc=size=176x144:rate=25:duration=%1").arg(kRecSeconds), "-c:v",
                           "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", "-f",
                           "mpegts", path});
        return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
    }

    void startHikvision()
    {
        const QString clip = makeClip();
        ASSERT_FALSE(clip.isEmpty());
        hiksdk::reset();
        // Pictures at the clip's own pace, so that a seek is told apart from play.
        hiksdk::set_frame_interval_ms(40);
        hiksdk::device d;
        d.password = "12345";
        d.ip_count = 1;
        d.media[d.first_digital] = clip.toStdString();
        hiksdk::record r;
        r.channel = d.first_digital; // the recorder's first IP channel is channel 0 of the program
        r.begin = hik_time{2026, 12, 1, 10, 0, 0};
        r.end = hik_time{2026, 12, 1, 10, 1, 0};
        r.name = "ch01_a";
        r.media = clip.toStdString();
        r.size = 4096;
        d.records = {r};
        hiksdk::add_device(d);
        dev = yd_dev_create(1);
        loginJson = R"({"ip or id": "127.0.0.1", "media port": 8000, "user": "admin", "password": "12345"})";
    }

    void startDahua()
    {
        const QString clip = makeClip();
        ASSERT_FALSE(clip.isEmpty());
        const QJsonObject device{
            {"ip", kDahuaIp}, {"port", 37777}, {"user", "admin"}, {"password", "pw-1234"}, {"channels", 1},
            {"device type", 20}, {"camera states", QJsonArray{2}}, {"live", clip},
            {"records", QJsonArray{QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"},
                                               {"end", "2026-12-01 10:01:00"}, {"file", clip}, {"type", 0}}}}};
        ASSERT_TRUE(dhsim_load(QJsonDocument(QJsonObject{{"devices", QJsonArray{device}}}).toJson(QJsonDocument::Compact)
                                   .constData()));
        dev = yd_dev_create(2);
        loginJson = QStringLiteral(R"({"ip or id": "%1", "media port": 37777, "user": "admin", "password": "pw-1234"})")
                        .arg(kDahuaIp);
    }

    void startOnvif()
    {
        ASSERT_TRUE(server.start());
        // A pipeline of its own for each replay: a seek replays anew.
        const QString replay = QString("rtsp://127.0.0.1:%1/h264-unshared?a=1&starttime=2026-12-01T00:00:00Z"
                                       "&endtime=2026-12-01T23:59:59Z")
                                   .arg(server.port());
        const QJsonObject config{{"video_sources", 1}, {"profiles", onvifProfiles()}, {"replay_uri", replay},
                                 {"recordings", QJsonArray{"Rec1"}}};
        ASSERT_TRUE(sim.start({"onvif"}, {{"onvif", config}}));
        dev = yd_dev_create(3);
        loginJson = QStringLiteral(R"({"ip or id": "127.0.0.1", "media port": %1, "user": "admin", "password": "admin"})")
                        .arg(sim.port("onvif"));
    }

    static QJsonArray onvifProfiles()
    {
        return QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}, {"ptz", "Node1"}}};
    }

    // The played time the window shows, or an invalid time.
    static QDateTime shownTime(Widget_Playback_Video *w)
    {
        return parseDateTime(w->timeLabel()->text().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    TestPlaybackEnv pbEnv;
    RoadLoginSink sink;
    yd::test::TempDir dir;
    yd::test::DevSimProcess sim;
    rtsp_test::rtsp_server server;
    Pictures drawn;
    QString loginJson;
    ydDev *dev = nullptr;
    std::unique_ptr<DeviceIteminfo> record;
    ydChannelData *channel = nullptr;
    std::unique_ptr<ydTreeModel> tree;
    std::unique_ptr<Widget_Playback> page;
    widget_basic_playback *basic = nullptr;
};

TEST_P(PageOnRoad, SearchPlaySeekAndStopOnThePage)
{
    const RoadCase &c = GetParam();
    Widget_Playback_TimeCtrl *line = basic->timeLine();
    const QList<Widget_Playback_Video *> ws = basic->windows();

    // Checked in the tree: the month marks are asked, or refused for ONVIF.
    pbEnv.toasts.clear();
    tree->setData(tree->indexOfItem(channel), 2, YdCheckRole::Playback);
    EXPECT_EQ(basic->chosenChannels(), QList<ydChannelData *>{channel});
    EXPECT_EQ(pbEnv.sawToast(languageText(2583)), c.monthRefused);
    if (!c.monthRefused) {
        EXPECT_TRUE(waitUntil([&] { return basic->calendar()->isSelectedDayMarked(); }, 20000))
            << "the month search marks the recorded day";
    }

    QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
    QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000)) << "the search ends";
    EXPECT_FALSE(page->searchTimer()->isActive()) << "the search's end stops the page's time-out";
    ASSERT_EQ(line->recordCount(0), 1);
    int b = 0, e = 0;
    ASSERT_TRUE(segmentDaySeconds(line->recordList(0)->first(), &b, &e));
    // The maker's recorders give the recording; the ONVIF camera records the whole day.
    const int wantBegin = c.monthRefused ? 0 : kRecBegin.msecsSinceStartOfDay() / 1000;
    EXPECT_EQ(b, wantBegin);
    EXPECT_EQ(e, c.monthRefused ? 86399 : wantBegin + kRecSeconds);
    EXPECT_EQ(ws[0]->getChannel(), channel);
    EXPECT_TRUE(basic->button(widget_basic_playback::Play)->isEnabled());

    const int sessions = yd_dev_session_count();
    QTest::mouseClick(basic->button(widget_basic_playback::Play), Qt::LeftButton);
    ASSERT_TRUE(ws[0]->m_open);
    EXPECT_EQ(basic->playButtonState(), 2);
    EXPECT_EQ(yd_dev_session_count(), sessions + 1);
    ASSERT_TRUE(waitUntil([&] { return ws[0]->videoSurface()->isPlaying(); }, 20000));
    const QDateTime begin(kDay, QTime(0, 0).addSecs(b));
    ASSERT_TRUE(waitUntil([&] { return shownTime(ws[0]).isValid(); }, 20000)) << "the played time is shown";
    EXPECT_GE(shownTime(ws[0]), begin);
    EXPECT_LT(shownTime(ws[0]), begin.addSecs(20)) << ws[0]->timeLabel()->text().toStdString();
    // The makers' SDKs draw the recording into the window themselves.
    if (c.loginType != 3) {
        EXPECT_TRUE(waitUntil([&] { return drawn.count > 10; }, 20000)) << "the recording is drawn";
    }

    // The window chosen, the time line zoomed in by the wheel to its finest
    // scale around the window's time, and a click 40 s into the recording.
    QTest::mouseClick(ws[0], Qt::LeftButton, {}, ws[0]->rect().center());
    for (int i = 0; i < 6; ++i) {
        QWheelEvent wheel(QPointF(200, 10), line->mapToGlobal(QPoint(200, 10)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(line, &wheel);
    }
    ASSERT_EQ(line->head()->zoomLevel(), 5);
    const QTime target = begin.time().addSecs(40);
    const int x = line->head()->timeToPos(target.hour(), target.minute(), target.second());
    ASSERT_GE(x, 0) << "the target is on the zoomed scale";
    ASSERT_LT(x, line->head()->scaleWidth());
    QSignalSpy picked(basic->rows(), &PlaybackTimeRows::SendChangePos);
    QTest::mouseClick(line->row(0), Qt::LeftButton, Qt::NoModifier, QPoint(x + ydTimeHeadWidge::kScaleLeft, 10));
    ASSERT_TRUE(waitUntil([&] { return picked.count() > 0; }, 2000));
    const QTime at = picked.last().at(0).toTime();
    EXPECT_LE(qAbs(at.secsTo(target)), 10) << "a pixel of the finest scale is a few seconds";
    const QDateTime sought(kDay, at);
    EXPECT_TRUE(waitUntil([&] { return shownTime(ws[0]) >= sought.addSecs(-1); }, 20000))
        << "the window plays on from the click: " << ws[0]->timeLabel()->text().toStdString();
    EXPECT_LE(shownTime(ws[0]), sought.addSecs(10)) << ws[0]->timeLabel()->text().toStdString();
    EXPECT_TRUE(ws[0]->m_open);
    page->grab().save(screenshotDir() + QStringLiteral("/playback_page_%1.png").arg(QString(c.name).toLower()));

    void *handle = ws[0]->m_session;
    QTest::mouseClick(basic->button(widget_basic_playback::Stop), Qt::LeftButton);
    EXPECT_FALSE(ws[0]->m_open);
    EXPECT_FALSE(yd_dev_session_exists(handle));
    EXPECT_EQ(yd_dev_session_count(), sessions);
    EXPECT_EQ(basic->playButtonState(), 0);
    EXPECT_TRUE(basic->calendar()->isEnabled());
    // Nothing of the closed session reaches the window afterwards.
    QTest::qWait(300);
    EXPECT_FALSE(ws[0]->m_open);
}

// The backup queue on each road: the searched recording downloaded by file
// (the makers' recorders; the ONVIF camera's recording is its whole day) and
// ten seconds of it by time, each read back by ffprobe with its codec and
// its length within a second.
TEST_P(PageOnRoad, BackupsByFileAndByTimeReadBackWithTheirLength)
{
    const RoadCase &c = GetParam();
    tree->setData(tree->indexOfItem(channel), 2, YdCheckRole::Playback);
    QSignalSpy stops(basic, &widget_basic_playback::basicStopDialog);
    QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000)) << "the search ends";
    ASSERT_EQ(basic->rows()->recordList(0).size(), 1);
    const PlaybackRecordSegment found = basic->rows()->recordList(0).first();

    struct Want {
        QString path;
        double seconds;
    };
    std::vector<Want> wants;
    if (c.loginType == 1) {
        // What the login's channel reports give the record: the recorder's
        // first IP channel is its channel 33.
        if (!record->m_paramWrap)
            record->m_paramWrap = new YdDevParamWrap(record.get());
        auto *ability = new YdDevParamWrap::ChannelAbility;
        ability->channelNo = 33;
        record->m_paramWrap->abilities.append(ability);
    }
    ydPBBackupRecordModel model;
    if (c.loginType != 3) {
        wants.push_back({dir.file("by-file.avi"), double(kRecSeconds)});
        model.addRemotePlaybackBackupByFile(channel, RecordFileMap{{wants.back().path, found}}, 0, QString());
    }
    YdDownload_Cut cut;
    cut.channel = channel;
    cut.beginTime = dateTimeTextToDevTime("2026-12-01 10:00:10");
    cut.endTime = dateTimeTextToDevTime("2026-12-01 10:00:20");
    cut.segments = {found};
    QDateTime b = devTimeToDateTime(cut.beginTime), e = devTimeToDateTime(cut.endTime);
    cut.size = Widget_Playback_DownloadRecord_Cut::estimateRangeSize(cut.segments, b, e);
    wants.push_back({dir.file("by-time.mp4"), 10.0});
    model.addRemotePlaybackBackupByTime(ClipMap{{wants.back().path, cut}}, QString());
    ASSERT_EQ(model.rowCount(), int(wants.size()));

    for (int row = 0; row < int(wants.size()); ++row) {
        const Want &w = wants[size_t(row)];
        SCOPED_TRACE(w.path.toStdString());
        ASSERT_TRUE(waitUntil([&] { return DownloadState::isEnd(model.task(row)->state); }, 90000));
        ASSERT_EQ(model.task(row)->state, DownloadState::Finished);
        QProcess p;
        p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name:format=duration", "-of", "json", w.path});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        EXPECT_EQ(o.value("streams").toArray().first().toObject().value("codec_name").toString(), "h264");
        EXPECT_NEAR(o.value("format").toObject().value("duration").toString().toDouble(), w.seconds, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, PageOnRoad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<RoadCase> &i) { return std::string(i.param.name); });

} // namespace
