// The shared library as a program sees it: only the public header, only the
// exported functions, handles checked on every call.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "date_text.h"
#include "media_frame.h"
#include "record_file.h"
#include "test_support.h"
#include "yd_cloud_client.h"

namespace {

struct ExportsTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(yd_cloud_client_init(nullptr), 0); }
    void TearDown() override { EXPECT_EQ(yd_cloud_client_uninit(nullptr), 0); }
};

// A pointer that is no cell of the library's: must be refused, not read.
yd_cloud_handle foreign()
{
    static char junk[64] = {1, 2, 3};
    return reinterpret_cast<yd_cloud_handle>(junk);
}

} // namespace

TEST(Exports, TheLibraryExportsExactlyItsFunctions)
{
    const QStringList want = {
        "yd_cloud_adjust_render_frame_rect", "yd_cloud_adjust_window_split_percent", "yd_cloud_after_return_foreground",
        "yd_cloud_before_enter_background", "yd_cloud_capture_picture", "yd_cloud_capture_picture_v1",
        "yd_cloud_client_init", "yd_cloud_client_uninit", "yd_cloud_close_sound", "yd_cloud_close_talk_record",
        "yd_cloud_delete_picture", "yd_cloud_draw_hollow_circle", "yd_cloud_draw_line", "yd_cloud_draw_picture",
        "yd_cloud_draw_rect", "yd_cloud_draw_solid_rect", "yd_cloud_draw_text", "yd_cloud_fisheye_mouse_control",
        "yd_cloud_fisheye_ptz_control", "yd_cloud_get_current_time", "yd_cloud_get_current_time_millisecond",
        "yd_cloud_get_file_info", "yd_cloud_get_file_time", "yd_cloud_get_net_stream_info", "yd_cloud_get_volume",
        "yd_cloud_network_status_changed", "yd_cloud_open_sound", "yd_cloud_open_talk_record",
        "yd_cloud_operate_call", "yd_cloud_operate_cancel", "yd_cloud_operate_queue_create",
        "yd_cloud_operate_queue_destroy", "yd_cloud_register_msg", "yd_cloud_sdk_version", "yd_cloud_seek_by_time",
        "yd_cloud_send_talk_data", "yd_cloud_set_color", "yd_cloud_set_fishsye_mode", "yd_cloud_set_log_level",
        "yd_cloud_set_mute_off", "yd_cloud_set_mute_on", "yd_cloud_set_play_mode", "yd_cloud_set_video_proportion",
        "yd_cloud_set_volume", "yd_cloud_start_async_capture_picture", "yd_cloud_start_download_by_file",
        "yd_cloud_start_download_by_time", "yd_cloud_start_local_playback", "yd_cloud_start_multi_search",
        "yd_cloud_start_preview", "yd_cloud_start_record", "yd_cloud_start_remote_playback",
        "yd_cloud_start_send_talk_data", "yd_cloud_start_sync_playback", "yd_cloud_start_talk_to_channel",
        "yd_cloud_start_talk_to_device", "yd_cloud_stop_async_capture_picture", "yd_cloud_stop_download",
        "yd_cloud_stop_multi_search", "yd_cloud_stop_playback", "yd_cloud_stop_preview", "yd_cloud_stop_record",
        "yd_cloud_stop_send_talk_data", "yd_cloud_stop_talk", "yd_cloud_storage_create", "yd_cloud_storage_destroy",
        "yd_cloud_storage_start_download_by_file", "yd_cloud_storage_start_download_by_time",
        "yd_cloud_storage_start_playback", "yd_cloud_storage_start_search", "yd_cloud_storage_stop_download",
        "yd_cloud_storage_stop_playback", "yd_cloud_storage_stop_search", "yd_cloud_switch_stream_type",
        "yd_cloud_talk_voice_change", "yd_cloud_upload_picture_from_memory", "yd_cloud_window_in_zoom_status",
        "yd_cloud_window_in_zoom_status_v1"};
    ASSERT_EQ(want.size(), 78);
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", YD_CLOUD_CLIENT_SO});
    ASSERT_TRUE(nm.waitForFinished(10000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QSet<QString> got;
    for (const QString &line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() == 3 && f[1] == "T")
            got.insert(f[2]);
        else if (f.size() == 3)
            ADD_FAILURE() << "exported data or other symbol: " << line.toStdString();
    }
    EXPECT_EQ(got, QSet<QString>(want.begin(), want.end()));
}

TEST_F(ExportsTest, ProcessWideFunctionsReachTheLibrary)
{
    EXPECT_EQ(yd_cloud_client_init(nullptr), -1) << "a second start is refused";
    char version[16];
    EXPECT_EQ(yd_cloud_sdk_version(version, sizeof version), 0);
    EXPECT_STREQ(version, "pro_5.0.0");
    EXPECT_EQ(yd_cloud_sdk_version(version, 4), -10);
    EXPECT_EQ(yd_cloud_set_log_level(R"({"log_level":"warn"})"), 0);
    EXPECT_EQ(yd_cloud_set_log_level("{"), -3);
    EXPECT_EQ(yd_cloud_register_msg(nullptr), -3);
    EXPECT_EQ(yd_cloud_register_msg(R"([{"msg":"/x/y","auth":true}])"), 0);
    EXPECT_EQ(yd_cloud_before_enter_background(), 0);
    EXPECT_EQ(yd_cloud_after_return_foreground(), 0);
    EXPECT_EQ(yd_cloud_network_status_changed(), 0);
    char buf[64] = "unchanged";
    EXPECT_EQ(yd_cloud_get_file_time(nullptr, buf, sizeof buf), -8);
    EXPECT_EQ(yd_cloud_get_file_time("/nonexistent", buf, 0), -8);
    EXPECT_EQ(yd_cloud_get_file_time("/nonexistent", buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "unchanged");
    const yd_cloud_callback_param no_cb{"{}", nullptr, nullptr};
    EXPECT_EQ(yd_cloud_get_file_info(&no_cb), -8);
    EXPECT_EQ(yd_cloud_get_file_info(nullptr), -8);
}

TEST_F(ExportsTest, HandleFunctionsRefuseNullAndForeignHandlesWithTheirCodes)
{
    for (yd_cloud_handle h : {yd_cloud_handle(nullptr), foreign()}) {
        EXPECT_EQ(yd_cloud_open_sound(h), -1);
        EXPECT_EQ(yd_cloud_close_sound(h), -1);
        EXPECT_EQ(yd_cloud_capture_picture(h, "a.jpg"), -1);
        EXPECT_EQ(yd_cloud_set_volume(h, 3), -1);
        EXPECT_EQ(yd_cloud_seek_by_time(h, "2024-01-01 00:00:00"), -1);
        EXPECT_EQ(yd_cloud_set_play_mode(h, "{}"), -1);
        EXPECT_EQ(yd_cloud_draw_line(h, nullptr, 0), -1);
        EXPECT_EQ(yd_cloud_get_current_time(h, nullptr, 0), -1);
        EXPECT_EQ(yd_cloud_get_net_stream_info(h, nullptr, 0), -16);
        EXPECT_EQ(yd_cloud_start_send_talk_data(h), -16);
        EXPECT_EQ(yd_cloud_stop_send_talk_data(h), -16);
        EXPECT_EQ(yd_cloud_open_talk_record(h), -1);
        EXPECT_EQ(yd_cloud_close_talk_record(h), -1);
        EXPECT_EQ(yd_cloud_send_talk_data(h, "xx", 2), -1);
        EXPECT_EQ(yd_cloud_talk_voice_change(h, nullptr), -1);
        EXPECT_EQ(yd_cloud_get_current_time_millisecond(h), 0);
        EXPECT_EQ(yd_cloud_get_volume(h), 0);
        EXPECT_EQ(yd_cloud_upload_picture_from_memory(h, "x", 1), 0);
        EXPECT_FALSE(yd_cloud_window_in_zoom_status(h));
        EXPECT_FALSE(yd_cloud_window_in_zoom_status_v1(h, nullptr));
        EXPECT_EQ(yd_cloud_storage_stop_search(h), -1);
        EXPECT_EQ(yd_cloud_storage_start_playback(h, nullptr), -1);
        EXPECT_EQ(yd_cloud_operate_call(h, nullptr), -1);
        EXPECT_EQ(yd_cloud_operate_cancel(h, 5), -1);
        EXPECT_EQ(yd_cloud_stop_preview(h), 0);
        EXPECT_EQ(yd_cloud_stop_talk(h), 0);
        EXPECT_EQ(yd_cloud_storage_destroy(h), 0);
        EXPECT_EQ(yd_cloud_operate_queue_destroy(h), 0);
        EXPECT_EQ(yd_cloud_stop_multi_search(h), 0);
        const yd_cloud_callback_param block{"{}", nullptr, nullptr};
        EXPECT_EQ(yd_cloud_start_async_capture_picture(h, &block), nullptr);
    }
    EXPECT_EQ(reinterpret_cast<const char *>(foreign())[0], 1) << "the foreign memory is not written";
}

TEST_F(ExportsTest, StartsCheckTheirArgumentsAndFailWhereNoObjectCanBeMade)
{
    int caller = 0;
    const yd_cloud_start_param no_json{nullptr, {}};
    const yd_cloud_start_param block{R"({"did":"D1","channel":1,"msg_id":"m"})", {}};
    EXPECT_EQ(yd_cloud_start_preview(nullptr, &block), nullptr);
    EXPECT_EQ(yd_cloud_start_preview(&caller, &no_json), nullptr);
    EXPECT_EQ(yd_cloud_start_preview(&caller, nullptr), nullptr);
    // The playing kinds are made and started (the device need not be
    // reachable for that); what has no stream kind yet still fails.
    for (auto start : {&yd_cloud_start_preview, &yd_cloud_start_remote_playback}) {
        yd_cloud_handle h = start(&caller, &block);
        ASSERT_NE(h, nullptr);
        // A transport without a half-duplex talk lets the floor calls pass;
        // a stream that is no talk refuses the talk operations.
        EXPECT_EQ(yd_cloud_start_send_talk_data(h), 0);
        EXPECT_EQ(yd_cloud_stop_send_talk_data(h), 0);
        EXPECT_EQ(yd_cloud_send_talk_data(h, "xx", 2), -17);
        EXPECT_EQ(yd_cloud_open_talk_record(h), -17);
        EXPECT_EQ(yd_cloud_stop_preview(h), 0);
    }
    EXPECT_EQ(yd_cloud_start_download_by_file(nullptr, &block), nullptr);
    EXPECT_EQ(yd_cloud_start_talk_to_device(&caller, &block), nullptr);
    EXPECT_EQ(yd_cloud_start_sync_playback(&block), nullptr) << "no first member";
    EXPECT_EQ(yd_cloud_storage_create(&caller, &block), nullptr);
    EXPECT_EQ(yd_cloud_start_multi_search(nullptr), nullptr);
    const yd_cloud_callback_param no_search_json{nullptr, nullptr, nullptr};
    EXPECT_EQ(yd_cloud_start_multi_search(&no_search_json), nullptr);
}

TEST_F(ExportsTest, OperateQueueHandleReachesItsManagerUntilDestroyed)
{
    const yd_cloud_operate_queue_param none{nullptr, nullptr, nullptr};
    EXPECT_EQ(yd_cloud_operate_queue_create(nullptr), nullptr);
    EXPECT_EQ(yd_cloud_operate_queue_create(&none), nullptr);

    // A configuration that does not parse still gives a handle whose
    // manager refuses every call: nothing goes to the network.
    const yd_cloud_operate_queue_param unreadable{"{", nullptr, nullptr};
    yd_cloud_handle q = yd_cloud_operate_queue_create(&unreadable);
    ASSERT_NE(q, nullptr);
    const yd_cloud_operate_call_param call{"/usr/get_share_devices", "{}", nullptr, 5, nullptr, nullptr, 0};
    const yd_cloud_operate_call_param no_msg{nullptr, "{}", nullptr, 5, nullptr, nullptr, 0};
    EXPECT_EQ(yd_cloud_operate_call(q, &call), -14);
    EXPECT_EQ(yd_cloud_operate_call(q, &no_msg), -1);
    EXPECT_EQ(yd_cloud_operate_cancel(q, 0), -1);
    EXPECT_EQ(yd_cloud_operate_queue_destroy(q), 0);

    // The freed handle is refused, not read; a handle of one kind is no
    // handle of another.
    EXPECT_EQ(yd_cloud_operate_call(q, &call), -1);
    EXPECT_EQ(yd_cloud_operate_queue_destroy(q), 0);
    yd_cloud_handle q2 = yd_cloud_operate_queue_create(&unreadable);
    ASSERT_NE(q2, nullptr);
    EXPECT_EQ(yd_cloud_open_sound(q2), -1);
    EXPECT_EQ(yd_cloud_storage_stop_search(q2), -1);
    EXPECT_EQ(yd_cloud_stop_preview(q2), 0);
    EXPECT_EQ(yd_cloud_operate_call(q2, &call), -14) << "a stop of another kind leaves the handle alone";
    EXPECT_EQ(yd_cloud_operate_queue_destroy(q2), 0);
}

namespace {

// A video frame of the player's own format, as its recorder receives it.
std::vector<std::uint8_t> recordFrame(char type, std::uint32_t seq, std::uint64_t usec)
{
    ydplay::FrameHeader h;
    h.type = type;
    h.codec = 2;
    h.sequence = seq;
    h.payload_length = 5;
    h.absolute_time = h.time_stamp = usec;
    h.width = h.height = 16;
    std::vector<std::uint8_t> out(ydplay::kFrameHeaderSize + h.payload_length, 'x');
    ydplay::writeFrameHeader(h, out.data());
    return out;
}

// The local time text of a frame time, rounded to the second.
// A record file's frames carry their device's clock: its times are told on
// that clock, whatever the zone of this computer.
QString deviceSecond(std::uint64_t usec)
{
    return formatDateTime(deviceClockFromMicroseconds(usec), "yyyy-MM-dd hh:mm:ss");
}

} // namespace

// The file time was a stub that answered -1 for every file, and its only
// test used a missing file: a record file written by the player's recorder,
// finished or cut off before its index, reports its first and last key frame.
TEST_F(ExportsTest, CloudStorageHandleIsMadeOnAQueueHandleAndSendsThroughItsManager)
{
    const yd_cloud_operate_queue_param unreadable{"{", nullptr, nullptr};
    yd_cloud_handle q = yd_cloud_operate_queue_create(&unreadable);
    ASSERT_NE(q, nullptr);
    const yd_cloud_start_param create{R"({"cloud_id":"C1","channel":1,"begin time":"2026-01-01 00:00:00",)"
                                      R"("end time":"2026-01-01 01:00:00"})",
                                      {}};
    yd_cloud_handle cs = yd_cloud_storage_create(q, &create);
    ASSERT_NE(cs, nullptr) << "a queue handle carries a request manager";
    int marker = 0;
    const yd_cloud_start_param search{"{}", {reinterpret_cast<void *>(+[](const yd_cloud_operate_result *) {}),
                                             &marker}};
    // This manager refuses every call: the search is not sent.
    EXPECT_EQ(yd_cloud_storage_start_search(cs, &search), -56);
    const yd_cloud_start_param play{R"({"begin time":"2026-01-01 00:00:00"})",
                                    {nullptr, reinterpret_cast<void *>(+[](const char *, void *) {}), nullptr}};
    EXPECT_EQ(yd_cloud_storage_start_playback(cs, &play), -1) << "nothing found to play";
    // Once the queue is gone the client has no manager. The manager's last
    // holder on its own thread may let go a moment after the destroy returns:
    // until then a call is still refused by it, never sent.
    EXPECT_EQ(yd_cloud_operate_queue_destroy(q), 0);
    int rc = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        rc = yd_cloud_storage_start_search(cs, &search);
        if (rc != -11) {
            EXPECT_EQ(rc, -56);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } while (rc != -11 && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(rc, -11);
    EXPECT_EQ(yd_cloud_storage_destroy(cs), 0);
}

// A cloud-storage handle plays through the stream functions as a stream
// handle does: before its playback starts they find no stream (-16), not a
// pointer that is no handle (-1), and a capture reports that there is no
// picture.
TEST_F(ExportsTest, ACloudStorageHandleAnswersTheStreamFunctionsForItsPlayback)
{
    const yd_cloud_operate_queue_param unreadable{"{", nullptr, nullptr};
    yd_cloud_handle q = yd_cloud_operate_queue_create(&unreadable);
    ASSERT_NE(q, nullptr);
    const yd_cloud_start_param create{R"({"cloud_id":"C1","channel":1,"begin time":"2026-01-01 00:00:00",)"
                                      R"("end time":"2026-01-01 01:00:00"})",
                                      {}};
    yd_cloud_handle cs = yd_cloud_storage_create(q, &create);
    ASSERT_NE(cs, nullptr);
    char text[32] = {};
    const yd_cloud_callback_param record{R"({"file name":"/tmp/x.ydf"})", nullptr, nullptr};
    const struct {
        const char *what;
        int32_t got;
    } rows[] = {
        {"time", yd_cloud_get_current_time(cs, text, sizeof text)},
        {"seek", yd_cloud_seek_by_time(cs, "2026-01-01 00:10:00")},
        {"play mode", yd_cloud_set_play_mode(cs, R"({"operation type":"normal"})")},
        {"sound", yd_cloud_open_sound(cs)},
        {"record", yd_cloud_start_record(cs, &record)},
        {"stop record", yd_cloud_stop_record(cs)},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.got, -16) << r.what;
    EXPECT_EQ(yd_cloud_get_current_time_millisecond(cs), 0);

    struct result {
        std::mutex m;
        std::string json;
        static void on(const char *json, void *user)
        {
            auto *me = static_cast<result *>(user);
            std::lock_guard<std::mutex> lock(me->m);
            me->json = json;
        }
    } got;
    const yd_cloud_callback_param capture{R"({"picture name":"/tmp/none.png"})",
                                          reinterpret_cast<void *>(&result::on), &got};
    void *worker = yd_cloud_start_async_capture_picture(cs, &capture);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(yd::test::waitUntil([&] {
        std::lock_guard<std::mutex> lock(got.m);
        return !got.json.empty();
    }));
    EXPECT_EQ(yd_cloud_stop_async_capture_picture(worker), 0);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(got.json)).object().value("result"), "no picture");
    const yd_cloud_callback_param bad{"{not json", reinterpret_cast<void *>(&result::on), &got};
    EXPECT_EQ(yd_cloud_start_async_capture_picture(cs, &bad), nullptr);

    EXPECT_EQ(yd_cloud_stop_playback(cs), 0);
    EXPECT_EQ(yd_cloud_storage_stop_search(cs), 0) << "a stream stop leaves a cloud-storage handle alone";
    EXPECT_EQ(yd_cloud_storage_destroy(cs), 0);
    EXPECT_EQ(yd_cloud_operate_queue_destroy(q), 0);
}

TEST_F(ExportsTest, FileTimeReadsTheKeyFrameRangeOfARecordFile)
{
    yd::test::TempDir dir;
    // Key frames at t0, t0 + 1 s and t0 + 2.6 s, each with a delta frame.
    const std::uint64_t t0 = 1700000000400000ull;
    const std::uint64_t keys[] = {t0, t0 + 1000000, t0 + 2600000};
    const std::string path = dir.file("rec.dat").toStdString();
    {
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(path));
        std::uint32_t seq = 0;
        for (std::uint64_t k : keys) {
            const auto key = recordFrame('I', seq++, k), delta = recordFrame('P', seq++, k + 40000);
            ASSERT_TRUE(w.write(key.data(), key.size()));
            ASSERT_TRUE(w.write(delta.data(), delta.size()));
        }
        ASSERT_TRUE(w.close());
    }
    // The same file as a crash leaves it: no "Full" mark, no times block.
    QFile finished(QString::fromStdString(path));
    ASSERT_TRUE(finished.copy(dir.file("cut.dat")));
    {
        QFile cut(dir.file("cut.dat"));
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        ASSERT_TRUE(cut.seek(12));
        cut.write("Data", 4);
        ASSERT_TRUE(cut.seek(40));
        cut.write(QByteArray(16, '\0'));
    }
    const std::uint64_t first = keys[0], last = keys[2];
    for (const char *name : {"rec.dat", "cut.dat"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.file(name).toStdString();
        char buf[512];
        std::memset(buf, 0x55, sizeof buf);
        ASSERT_EQ(yd_cloud_get_file_time(file.c_str(), buf, sizeof buf), 0);
        ASSERT_NE(std::memchr(buf, 0, sizeof buf), nullptr);
        const QJsonObject got = QJsonDocument::fromJson(QByteArray(buf)).object();
        EXPECT_EQ(got.size(), 4) << buf;
        EXPECT_EQ(got.value("begin time").toString(), deviceSecond(first));
        EXPECT_EQ(got.value("end time").toString(), deviceSecond(last));
        EXPECT_EQ(got.value("begin time millisecond").toVariant().toLongLong(), qint64((first + 500) / 1000));
        EXPECT_EQ(got.value("end time millisecond").toVariant().toLongLong(), qint64((last + 500) / 1000));

        // A buffer one byte short of the text and its zero: refused, untouched.
        const int need = int(std::strlen(buf)) + 1;
        std::vector<char> small(need - 1, 'u');
        EXPECT_EQ(yd_cloud_get_file_time(file.c_str(), small.data(), int32_t(small.size())), -1);
        EXPECT_EQ(std::string(small.begin(), small.end()), std::string(small.size(), 'u'));
        std::vector<char> exact(need, 'u');
        EXPECT_EQ(yd_cloud_get_file_time(file.c_str(), exact.data(), int32_t(exact.size())), 0);
    }
    // Not a record file: nothing to report.
    char buf[256] = "unchanged";
    const QString junk = dir.write("junk.dat", QByteArray(4096, 'j'));
    EXPECT_EQ(yd_cloud_get_file_time(junk.toStdString().c_str(), buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "unchanged");
    // Frames that claim times past any calendar: nothing to report either.
    const std::string far = dir.file("far.dat").toStdString();
    {
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(far));
        for (std::uint32_t i = 0; i < 2; ++i) {
            const auto key = recordFrame('I', i, 0x7000000000000000ull + i * 1000000ull);
            ASSERT_TRUE(w.write(key.data(), key.size()));
        }
        ASSERT_TRUE(w.close());
    }
    EXPECT_EQ(yd_cloud_get_file_time(far.c_str(), buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "unchanged");
}
