// Start-up and shut-down of the library, its version and log level.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "client_mng_iot.h"
#include "clock.h"
#include "cloud_test_env.h"
#include "global_config.h"
#include "io_pool.h"
#include "log.h"
#include "session_p2p_util.h"
#include "yd_cloud_lifecycle.h"

using namespace yd_cloud;

namespace {
struct LifecycleTest : ::testing::Test {
    void TearDown() override
    {
        const yd_cloud_init_param none{nullptr};
        client_uninit(&none);
        set_uninit_grace_ms(3000);
    }
};
} // namespace

TEST_F(LifecycleTest, InitWithoutParamStartsThePoolsAndUninitJoinsThem)
{
    ASSERT_EQ(client_init(nullptr), 0);
    EXPECT_TRUE(client_initialised());
    EXPECT_TRUE(net_pool().running());
    EXPECT_TRUE(play_pool().running());
    EXPECT_TRUE(p2p_pool().running());
    EXPECT_TRUE(log::instance().active());
    EXPECT_EQ(global_config::instance().cache_directory, "");
    EXPECT_EQ(client_uninit(nullptr), 0);
    EXPECT_FALSE(net_pool().running());
    EXPECT_FALSE(log::instance().active()) << "no logger after shut-down";
    EXPECT_EQ(last_uninit_forced(), 0);
}

TEST_F(LifecycleTest, UnparsableConfigurationStartsNothing)
{
    for (const char *text : {"", "{", "not json"}) {
        const yd_cloud_init_param p{text};
        EXPECT_EQ(client_init(&p), -3) << text;
        EXPECT_FALSE(client_initialised());
        EXPECT_FALSE(net_pool().running());
    }
}

TEST_F(LifecycleTest, SecondInitIsRefusedAndUninitChecksItsText)
{
    ASSERT_EQ(client_init(nullptr), 0);
    EXPECT_EQ(client_init(nullptr), -1);
    EXPECT_TRUE(net_pool().running());
    const yd_cloud_init_param bad{"not json"};
    EXPECT_EQ(client_uninit(&bad), -3);
    EXPECT_TRUE(net_pool().running()) << "a refused uninit stops nothing";
    const yd_cloud_init_param other{R"({"x": 1})"};
    EXPECT_EQ(client_uninit(&other), 0);
    EXPECT_FALSE(net_pool().running());
    EXPECT_EQ(client_uninit(nullptr), 0) << "uninit without init does nothing";
    ASSERT_EQ(client_init(nullptr), 0) << "the library starts again after a shut-down";
}

TEST_F(LifecycleTest, ConfigurationKeysAndDefaults)
{
    yd::test::TempDir dir;
    const std::string cfg = fmt::format(
        R"({{"log directory": "", "log_directory": "{}", "log_file_size": 0, "log_file_number": 0,
            "max_fd_number": 0, "log_level": "warn", "cache_directory": "{}"}})",
        dir.path().toStdString(), dir.path().toStdString());
    const yd_cloud_init_param p{cfg.c_str()};
    ASSERT_EQ(client_init(&p), 0);
    EXPECT_EQ(global_config::instance().max_fd_number, -1);
    EXPECT_EQ(global_config::instance().log_directory, dir.path().toStdString());
    EXPECT_EQ(global_config::instance().cache_directory, dir.path().toStdString());
    EXPECT_EQ(log::instance().level(), 3);
    EXPECT_TRUE(QFileInfo::exists(dir.file("yd_cloud_client_log.txt")));

    // A line below the level is neither formatted nor queued.
    const uint64_t before = log::instance().lines_queued();
    YDC_LOG(none, trace, "not written {}", 1);
    YDC_LOG(none, info, "not written either {}", 2);
    EXPECT_EQ(log::instance().lines_queued(), before);
    YDC_LOG(net, err, "written {}", 3);
    YDC_LOG(none, warn, "a warning");
    EXPECT_EQ(log::instance().lines_queued(), before + 2);
    EXPECT_EQ(client_uninit(nullptr), 0); // flushes
    QFile f(dir.file("yd_cloud_client_log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression(
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[net  \] \[error\] \[test_lifecycle\.cpp:\d+\] written 3)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("[none ] [warn ]")) << "warn lines carry the five-character name";
    EXPECT_FALSE(text.contains("not written"));
}

TEST_F(LifecycleTest, LogLevelNamesAreExact)
{
    ASSERT_EQ(client_init(nullptr), 0);
    EXPECT_EQ(log::instance().level(), 2);
    struct row {
        const char *json;
        int result;
        int level;
    } rows[] = {{R"({"log_level":"warn"})", 0, 3},  {R"({"log_level":"INFO"})", 0, 3},
                {R"({"log_level":"information"})", 0, 3}, {R"({})", 0, 3},
                {R"({"log_level":"trace"})", 0, 0}, {"nope", -3, 0}, {R"([1,2])", 0, 0},
                {R"({"log_level":"error"})", 0, 4}};
    for (const auto &r : rows) {
        EXPECT_EQ(set_log_level(r.json), r.result) << r.json;
        EXPECT_EQ(log::instance().level(), r.level) << r.json;
    }
    EXPECT_EQ(set_log_level(nullptr), 0);
}

TEST_F(LifecycleTest, VersionBuffer)
{
    char buf[16];
    EXPECT_EQ(sdk_version(nullptr, 10), -8);
    EXPECT_EQ(sdk_version(buf, 0), -8);
    EXPECT_EQ(sdk_version(buf, -5), -8);
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(sdk_version(buf, 9), -10);
    EXPECT_EQ(std::string(buf, 9), std::string(9, '\0'));
    EXPECT_EQ(buf[9], 'x') << "only the given length is touched";
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(sdk_version(buf, 10), 0);
    EXPECT_STREQ(buf, "pro_5.0.0");
}

TEST_F(LifecycleTest, UninitDoesNotHangOnALiveHandle)
{
    auto clk = std::make_shared<manual_clock>();
    clock::set_instance(clk);
    ASSERT_EQ(client_init(nullptr), 0);
    set_uninit_grace_ms(200);
    const yd_cloud_operate_queue_param qp{R"({"server":"DE:iot.test","app name":"app1"})", nullptr, nullptr};
    auto mng = client_mng_iot::create(&qp); // its one-second timer keeps a loop busy
    ASSERT_TRUE(mng);
    EXPECT_EQ(client_uninit(nullptr), 0);
    EXPECT_GE(last_uninit_forced(), 1);
    EXPECT_FALSE(net_pool().running());
    // Its timer wait on the manual clock still holds work on a loop: stop
    // the manager on a running library so later shut-downs are not held up.
    ASSERT_EQ(client_init(nullptr), 0);
    mng->stop();
    set_uninit_grace_ms(2000);
    EXPECT_EQ(client_uninit(nullptr), 0);
    EXPECT_EQ(last_uninit_forced(), 0);
    clock::set_instance(nullptr);
}

TEST_F(LifecycleTest, LogFileRotatesAtItsSizeAndKeepsItsNumberOfFiles)
{
    yd::test::TempDir dir;
    const std::string cfg = fmt::format(R"({{"log_directory": "{}", "log_file_size": 1, "log_file_number": 2}})",
                                        dir.path().toStdString());
    const yd_cloud_init_param p{cfg.c_str()};
    ASSERT_EQ(client_init(&p), 0);
    const std::string line(1000, 'r');
    for (int i = 0; i < 3300; ++i) // a little over 3 MiB
        YDC_LOG(none, warn, "{} {}", i, line);
    EXPECT_EQ(client_uninit(nullptr), 0); // flushes the queue
    ASSERT_TRUE(yd::test::waitUntil([&] { return QFileInfo::exists(dir.file("yd_cloud_client_log.2.txt")); }));
    EXPECT_FALSE(QFileInfo::exists(dir.file("yd_cloud_client_log.3.txt")));
    EXPECT_LE(QFileInfo(dir.file("yd_cloud_client_log.1.txt")).size(), 1048576);
    EXPECT_GT(QFileInfo(dir.file("yd_cloud_client_log.1.txt")).size(), 1000000);
}

TEST_F(LifecycleTest, CacheConfigFileGivesTheComplexPunchingTime)
{
    struct row {
        const char *name;
        QByteArray content;
        int64_t expect;
    } rows[] = {{"seconds to 100 ns units", R"({"complex_stun_time": 5})", 50000000},
                {"not json", "{", 0},
                {"wrong type", R"({"complex_stun_time": "5"})", 0},
                // Seconds whose 100 ns count does not fit 64 bits are refused, not wrapped.
                {"past the 64-bit range in 100 ns", R"({"complex_stun_time": 1000000000000})", 0},
                {"largest that fits", R"({"complex_stun_time": 922337203685})", 9223372036850000000},
                {"empty file", "", 0},
                {"too long", QByteArray(1024, ' ') + "{}", 0}};
    for (const auto &r : rows) {
        yd::test::TempDir dir;
        dir.write("cache_config.txt", r.content);
        const std::string cfg = fmt::format(R"({{"cache_directory": "{}"}})", dir.path().toStdString());
        const yd_cloud_init_param p{cfg.c_str()};
        ASSERT_EQ(client_init(&p), 0) << r.name;
        EXPECT_EQ(cached_complex_stun_time(), r.expect) << r.name;
        client_uninit(nullptr);
    }
}

TEST_F(LifecycleTest, TheRegistryRunsWithTheLibraryAndForgetsItsDevicesAtTheEnd)
{
    ASSERT_EQ(client_init(nullptr), 0);
    auto &reg = p2p_util::instance();
    EXPECT_TRUE(reg.running());
    const iot_push list{R"({"msg":"/usr/sub_usr_info","ret":"ok"})",
                        R"({"devs":[{"did":"D1","cloud_id":"c","KI":"a2V5",)"
                        R"("dev_info":{"device_info":{},"channel_info":[]}}]})"};
    ASSERT_EQ(reg.handle_iot_status(nullptr, &list, "u"), 0);
    EXPECT_EQ(reg.get_device_info("D1", -1).stream_key, "key");
    EXPECT_EQ(client_uninit(nullptr), 0);
    EXPECT_FALSE(reg.running());
    EXPECT_EQ(reg.device_count(), 0u);
    EXPECT_TRUE(reg.get_device_info("D1", -1).stream_key.empty());
}
