// The exported functions of the shared library, driven against the simulated
// device over loopback.

#include "callback_recorder.h"
#include "onvif_sim.h"
#include "test_support.h"
#include "yd_onvifs.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace onvif_test;

namespace {

struct CaptureParam {
    int32_t channel;
    uint8_t reserved[12];
    char path[260];
    uint8_t flag;
    int32_t value;
};

} // namespace

TEST(Exports, MissingHandlesAndRecordsChangeNothing) {
    session_handle *none = nullptr;
    YdOnvifConnectionStop(nullptr);
    YdOnvifConnectionStop(&none);
    YdOnvifReconnect(&none);
    EXPECT_EQ(YdOnvifConnectionStart(nullptr), nullptr);
    char buf[16];
    onvif_services s{};
    nvc_date_time t{};
    EXPECT_FALSE(YdOnvifGetDevInfo(&none, buf, sizeof buf));
    EXPECT_FALSE(YdOnvifGetServices(&none, &s));
    EXPECT_FALSE(YdOnvifGetDeviceDateAndTime(&none, &t));
    EXPECT_EQ(YdOnvifAsyncCapture(&none, buf), 0);
    EXPECT_EQ(YdOnvifAlarmSubscribe(&none, 1), -1);
    EXPECT_FALSE(YdOnvifSubscribeAlarm(nullptr, "x"));
    EXPECT_FALSE(YdOnvifUnsubscribeAlarm(&none, "x"));
    EXPECT_EQ(YdOnvifSetRTSPLiveCommand(&none, buf), 0);
    EXPECT_EQ(YdOnvifStopSearchRecord(&none, 3), 0);
    onvif_preview_param preview{};
    onvif_playback_param playback{};
    EXPECT_EQ(YdOnvifStartPreview(&none, &preview), 0);
    EXPECT_EQ(YdOnvifStartPreview(nullptr, &preview), 0);
    EXPECT_EQ(YdOnvifPlayRecordByTime(&none, &playback), 0);
    EXPECT_FALSE(YdOnvifStopPlayRecord(&none, 2));
    YdOnvifStopPreview(&none, 2);
    YdOnvifStopPreview(nullptr, 2);
    EXPECT_EQ(YdOnvifStartRtspLive(nullptr), nullptr);
    YdOnvifStopRtspLive(&none);
    YdOnvifStopRtspLive(nullptr);
    EXPECT_EQ(YdOnvifSearchRecordByDay(1, 2, 3), 0);
    EXPECT_EQ(YdOnvifSearchRecordByMonth(nullptr), 0);
    EXPECT_EQ(YdOnvifRemoteTest(), 0);
    EXPECT_FALSE(YdOnvifGetDevPages(1));
}

TEST(Exports, LocalTimeZoneText) {
    struct Case {
        const char *tz;
        const char *expected;
    } cases[] = {{"UTC0", "+00:00"}, {"<-0330>3:30", "-03:30"}, {"<+0545>-5:45", "+05:45"}, {"<+08>-8", "+08:00"}};
    const char *old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const Case &c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        char out[7] = {0};
        EXPECT_EQ(YdOnvifGetLocalTimeZone(out), 0);
        EXPECT_STREQ(out, c.expected) << c.tz;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(Exports, SessionLogsInAndAnswersQueries) {
    Library lib;
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"digest"}}, {"video_sources", 2}, {"fixed_time", 1741854537},
                           {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}},
                                                   QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}}}}}));
    Recorder rec;
    const onvif_connect_param p = rec.param("127.0.0.1", sim.port());
    session_handle *h = YdOnvifConnectionStart(&p);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2 && !rec.channel_reports.empty(); }));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));

    onvif_device_info info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_TRUE(YdOnvifGetDevInfo(&h, &info, 5000));
    EXPECT_EQ(info.kind, 1u);
    EXPECT_EQ(info.channels, 2);
    EXPECT_STREQ(info.firmware, "V1.0.0");
    EXPECT_STREQ(info.hardware_id, "HW01");
    EXPECT_STREQ(info.mac, "00:11:22:33:44:55");
    EXPECT_STREQ(info.model, "SIM-CAM");
    EXPECT_STREQ(info.serial, "SN0001");
    EXPECT_EQ(info.flags & 0x02, 0); // the device has PTZ
    EXPECT_EQ(info.pad4[0], 0);

    unsigned char small[200];
    std::memset(small, 0xAB, sizeof small);
    ASSERT_TRUE(YdOnvifGetDevInfo(&h, small, 100));
    EXPECT_EQ(small[99], 0); // inside mac, zero-padded
    EXPECT_EQ(small[100], 0xAB);
    // GetDevInfo also queues one channel report.
    ASSERT_TRUE(rec.waitFor([&] { return rec.channel_reports.size() >= 2; }));

    onvif_services s{};
    ASSERT_TRUE(YdOnvifGetServices(&h, &s));
    EXPECT_EQ(s.http_firmware_upgrade, 1);
    EXPECT_EQ(s.osd, 1);

    nvc_date_time t{};
    ASSERT_TRUE(YdOnvifGetDeviceDateAndTime(&h, &t));
    EXPECT_EQ(t.year, 25);
    EXPECT_EQ(t.minute, 28);

    yd::test::TempDir dir;
    CaptureParam cap{};
    const QString file = dir.file("snap.jpg");
    std::strcpy(cap.path, file.toUtf8().constData());
    EXPECT_EQ(YdOnvifAsyncCapture(&h, &cap), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("JPEGDATA"));
    sim.set({{"snapshot_uri", "http://camera.local/x.jpg"}});
    EXPECT_EQ(YdOnvifAsyncCapture(&h, &cap), 0);

    EXPECT_EQ(YdOnvifSetRTSPLiveCommand(&h, &cap), 1);
    EXPECT_EQ(YdOnvifStopSearchRecord(&h, 0), 0);
    EXPECT_EQ(YdOnvifStopSearchRecord(&h, 2), 1);

    YdOnvifReconnect(&h);
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 4; }));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 101, 0, 101}));

    YdOnvifConnectionStop(&h);
    EXPECT_EQ(h, nullptr);
    YdOnvifConnectionStop(&h);
    expectValidBodies(sim);
}

TEST(Exports, QueriesNeedAnOnlineSession) {
    Library lib;
    Recorder rec;
    const onvif_connect_param p = rec.param("127.0.0.1", yd::test::closedTcpPort());
    session_handle *h = YdOnvifConnectionStart(&p);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    EXPECT_EQ(rec.statusCopy(), (std::vector<int>{0, 2}));
    char buf[64];
    onvif_services s{};
    nvc_date_time t{};
    EXPECT_FALSE(YdOnvifGetDevInfo(&h, buf, sizeof buf));
    EXPECT_FALSE(YdOnvifGetServices(&h, &s));
    EXPECT_FALSE(YdOnvifGetDeviceDateAndTime(&h, &t));
    YdOnvifConnectionStop(&h);
    EXPECT_EQ(h, nullptr);
}

TEST(Exports, AlarmListenerStartsStopsAndStaysForOtherSubscribers) {
    Library lib;
    Recorder rec;
    const onvif_connect_param p = rec.param("127.0.0.1", yd::test::closedTcpPort());
    session_handle *a = YdOnvifConnectionStart(&p);
    session_handle *b = YdOnvifConnectionStart(&p);
    EXPECT_EQ(YdOnvifAlarmSubscribe(&a, 1), -1); // running since YdOnvifInit
    EXPECT_EQ(YdOnvifAlarmSubscribe(&a, 0), 0);
    EXPECT_EQ(YdOnvifAlarmSubscribe(&a, 0), -1);
    EXPECT_EQ(YdOnvifAlarmSubscribe(&a, 1), 0);
    EXPECT_TRUE(YdOnvifSubscribeAlarm(&a, "10.0.0.1"));
    EXPECT_TRUE(YdOnvifSubscribeAlarm(&b, "10.0.0.2"));
    EXPECT_TRUE(YdOnvifUnsubscribeAlarm(&a, "10.0.0.1"));
    EXPECT_EQ(YdOnvifAlarmSubscribe(&b, 1), -1); // still running for b
    EXPECT_TRUE(YdOnvifUnsubscribeAlarm(&b, "10.0.0.2"));
    EXPECT_EQ(YdOnvifAlarmSubscribe(&b, 0), -1); // the last one stopped it
    EXPECT_EQ(YdOnvifAlarmSubscribe(&b, 1), 0);
    YdOnvifConnectionStop(&a);
    YdOnvifConnectionStop(&b);
}

// A capture stores the picture of the caller's channel, and only a whole
// picture: a refusal, an error page or a cut transfer stores nothing and
// reports failure.
TEST(Exports, CaptureStoresOnlyAWholePictureOfTheCallersChannel) {
    Library lib;
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"digest"}},
                           {"video_sources", 2},
                           {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}},
                                                   QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}}}},
                           {"snapshots", QJsonObject{{"Profile_1", "PICTURE-ONE"}, {"Profile_2", "PICTURE-TWO"}}}}));
    Recorder rec;
    const onvif_connect_param p = rec.param("127.0.0.1", sim.port());
    session_handle *h = YdOnvifConnectionStart(&p);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    ASSERT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));

    struct Case {
        const char *name;
        int channel;
        QJsonObject device; // what the device does differently
        QByteArray stored;  // empty: result 0 and no file
    };
    const Case cases[] = {
        {"first channel", 0, {}, "PICTURE-ONE"},
        {"second channel", 1, {}, "PICTURE-TWO"},
        {"no such channel", 2, {}, ""},
        {"negative channel", -1, {}, ""},
        {"download refused", 1, {{"snapshot_challenge", "basic"}}, ""},
        {"error page", 0, {{"snapshot_status", 500}}, ""},
        {"not found", 0, {{"snapshot_status", 404}}, ""},
        {"cut transfer", 1, {{"snapshot_cut", true}}, ""},
        {"endless picture", 0, {{"snapshots", QJsonObject{{"Profile_1", QString(17 << 20, QLatin1Char('x'))}}}}, ""},
        {"snapshot URI refused", 0, {{"fail", QJsonObject{{"GetSnapshotUri", QJsonArray{500, 500, 500}}}}}, ""},
    };
    const QJsonObject normal{{"snapshot_challenge", "digest"}, {"snapshot_status", 200}, {"snapshot_cut", false},
                             {"snapshots", QJsonObject{{"Profile_1", "PICTURE-ONE"}, {"Profile_2", "PICTURE-TWO"}}},
                             {"fail", QJsonObject{}}};
    yd::test::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject values = normal;
        for (auto it = c.device.begin(); it != c.device.end(); ++it)
            values[it.key()] = it.value();
        sim.set(values);
        CaptureParam cap{};
        cap.channel = c.channel;
        const QString file = dir.file(QString("snap_%1.jpg").arg(c.name).replace(' ', '_'));
        std::strcpy(cap.path, file.toUtf8().constData());
        EXPECT_EQ(YdOnvifAsyncCapture(&h, &cap), c.stored.isEmpty() ? 0 : 1);
        QFile f(file);
        if (c.stored.isEmpty()) {
            EXPECT_FALSE(f.exists());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.stored);
    }
    YdOnvifConnectionStop(&h);
}

// The information and clock queries of a device that fails one of their
// requests: the call reports failure, and what did arrive is still filled in.
TEST(Exports, InformationOfAFailingDeviceKeepsWhatArrived) {
    Library lib;
    OnvifSim sim;
    ASSERT_TRUE(sim.start());
    Recorder rec;
    const onvif_connect_param p = rec.param("127.0.0.1", sim.port());
    session_handle *h = YdOnvifConnectionStart(&p);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(rec.waitFor([&] { return rec.statuses.size() >= 2; }));
    ASSERT_EQ(rec.statusCopy(), (std::vector<int>{0, 101}));
    struct Case {
        const char *name;
        QString failed_op;
        const char *model; // what the record holds afterwards
        const char *mac;
    } cases[] = {
        {"device information fails", "GetDeviceInformation", "", "00:11:22:33:44:55"},
        {"interfaces fail", "GetNetworkInterfaces", "SIM-CAM", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.set({{"fail", QJsonObject{{c.failed_op, QJsonArray{500, 500, 500}}}}});
        onvif_device_info info{};
        EXPECT_FALSE(YdOnvifGetDevInfo(&h, &info, sizeof info));
        EXPECT_STREQ(info.model, c.model);
        EXPECT_STREQ(info.mac, c.mac);
    }
    sim.set({{"fail", QJsonObject{{"GetSystemDateAndTime", QJsonArray{500, 500, 500}}}}});
    nvc_date_time t;
    std::memset(&t, 0x5A, sizeof t);
    EXPECT_FALSE(YdOnvifGetDeviceDateAndTime(&h, &t));
    EXPECT_EQ(t.time_zone[0], 0); // the record starts cleared
    sim.set({{"fail", QJsonObject{}}});
    YdOnvifConnectionStop(&h);
}
