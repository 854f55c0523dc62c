// Dispatch of the facade, the wrapper's handle checks, its session registry
// and its call log.

#include "device_fixture.h"

#include "wrapper_context.h"

#include <QFile>
#include <fstream>

using namespace devtest;

namespace {

TEST(FacadeDispatch, LoginTypesMapToFamilies)
{
    const std::pair<int, int> cases[] = {{0, 0}, {6, 0}, {7, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 8}, {-1, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(map_login_type(c.first), c.second) << c.first;
}

TEST(FacadeDispatch, UnservedFamiliesGetTheirFixedResults)
{
    // Login types without a backend answer like unsupported ones; Hikvision
    // (1), Dahua (2) and ONVIF (3) have their own tests.
    void *ctx = sdk_create_device_context(0);
    ASSERT_NE(ctx, nullptr);
    for (int type : {4, 5, 8, -1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(sdk_create_device_context(type), nullptr);
        EXPECT_EQ(sdk_init(type, "{}"), -1);
        EXPECT_EQ(sdk_stop_connection(type, ctx), -1);
        EXPECT_EQ(sdk_get_channel_count(type, ctx), -1);
        EXPECT_EQ(sdk_start_async_query_param(type, ctx, nullptr), 0u);
        EXPECT_EQ(sdk_start_async_set_param(type, ctx, nullptr), 0u);
        EXPECT_EQ(sdk_start_preview(type, nullptr), nullptr);
        EXPECT_EQ(sdk_search_record_by_month(type, ctx, "{}", nullptr, nullptr), nullptr);
        EXPECT_EQ(sdk_stop_instance(type, nullptr), -1);
    }
    const std::pair<int, int> analog[] = {{2, 0}, {3, 0}, {4, -1}, {5, -1}};
    for (const auto &c : analog)
        EXPECT_EQ(sdk_get_analog_channel_count(c.first, ctx), c.second) << c.first;
    EXPECT_EQ(sdk_query_vendor_param(0, ctx, "{}", nullptr, 0), -1);
    EXPECT_EQ(sdk_set_vendor_param(0, ctx, "{}", nullptr), -1);
    EXPECT_EQ(sdk_destroy_device_context(0, ctx), 0);
}

TEST(WrapperFrame, NullHandlesAreRefused)
{
    EXPECT_EQ(sdk_stop_connection(0, nullptr), -4);
    EXPECT_EQ(sdk_reset_connection(0, nullptr, 0, 0), -4);
    EXPECT_EQ(sdk_get_device_info(0, nullptr, nullptr, 0), -4);
    EXPECT_EQ(sdk_get_device_type(0, nullptr), -1);
    EXPECT_EQ(sdk_get_channel_count(0, nullptr), -1);
    EXPECT_EQ(sdk_get_analog_channel_count(0, nullptr), -1);
    EXPECT_EQ(sdk_start_connection(0, nullptr, "{}", nullptr, nullptr, nullptr, nullptr), -4);
    EXPECT_EQ(sdk_query_param(0, nullptr, "{}", nullptr, 0), -4);
    EXPECT_EQ(sdk_set_param(0, nullptr, "{}", "{}"), -4);
    EXPECT_EQ(sdk_stop_instance(0, nullptr), -5);
    EXPECT_EQ(sdk_stop_preview(6, nullptr), -5);
    EXPECT_EQ(sdk_stop_playback(0, nullptr), -5);
    EXPECT_EQ(sdk_release_standalone_instance(0, nullptr), -5);
    EXPECT_EQ(sdk_switch_stream(0, nullptr, "{}"), -5);
    EXPECT_EQ(sdk_play_seek(0, nullptr, "{}"), -5);
    EXPECT_EQ(sdk_play_control(0, nullptr, "{}"), -5);
    EXPECT_EQ(sdk_send_instance_message(0, nullptr, nullptr, 0), -5);
    EXPECT_EQ(sdk_destroy_device_context(0, nullptr), 0);
    preview_request r{};
    EXPECT_EQ(sdk_start_preview(0, &r), nullptr);
}

TEST(WrapperFrame, ParameterEntriesWithoutPagesAnswerNoPage)
{
    void *ctx = sdk_create_device_context(0);
    char buf[16];
    EXPECT_EQ(sdk_query_param(0, ctx, "[1]", buf, sizeof buf), -3);
    EXPECT_EQ(sdk_query_param(0, ctx, "{\"message\": 1}", buf, sizeof buf), -11);
    EXPECT_EQ(sdk_set_param(0, ctx, "{\"message\": 1}", "{}"), -11);
    sdk_destroy_device_context(0, ctx);
}

// A session that counts its stops and deletions.
struct CountingSession : ydw::base_instance {
    CountingSession(ydw::wrapper_device_context *c, const char *kind, int *stops, int *deletes, bool sync = false)
        : base_instance(c, kind), m_stops(stops), m_deletes(deletes), m_sync(sync)
    {
    }
    ~CountingSession() override { ++*m_deletes; }
    int stop() override
    {
        ++*m_stops;
        return 0;
    }
    bool is_sync_member() override { return m_sync; }
    int detach() override
    {
        running = 0;
        return 0;
    }
    int *m_stops;
    int *m_deletes;
    bool m_sync;
};

class CallLog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ydw::open_call_log(dir.file("YdWrapper.txt").toStdString())); }
    void TearDown() override { ydw::close_call_log(); }
    std::vector<std::string> lines()
    {
        std::ifstream in(dir.file("YdWrapper.txt").toStdString());
        std::vector<std::string> out;
        std::string l;
        while (std::getline(in, l))
            out.push_back(l);
        return out;
    }
    yd::test::TempDir dir;
};

TEST_F(CallLog, LinesLongerThanTheBufferAreDroppedWhole)
{
    const std::string fits(200, 'a');
    const std::string tooLong(240, 'b');
    ydw::print_message("%s\n", fits.c_str());
    ydw::print_message("%s\n", tooLong.c_str());
    ydw::print_message("%s", "");
    const auto l = lines();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].size(), 22u + 200u);
    EXPECT_EQ(l[0].substr(22), fits);
    EXPECT_EQ(l[0][0], '[');
    EXPECT_EQ(l[0].substr(20, 2), "] ");
}

TEST_F(CallLog, LogoutStopsEverySessionOnceAndLogsIt)
{
    auto *ctx = static_cast<ydw::wrapper_device_context *>(sdk_create_device_context(0));
    int stops = 0, deletes = 0;
    auto *a = new CountingSession(ctx, "preview", &stops, &deletes);
    auto *b = new CountingSession(ctx, "talk", &stops, &deletes);
    auto *c = new CountingSession(ctx, "search_record", &stops, &deletes);
    ctx->register_instance(a);
    ctx->register_instance(b);
    ctx->register_instance(c);
    EXPECT_EQ(sdk_stop_connection(0, ctx), 0);
    EXPECT_EQ(stops, 3);
    EXPECT_EQ(deletes, 3);
    EXPECT_TRUE(ctx->registry.empty());
    int cleared = 0;
    for (const auto &l : lines())
        cleared += l.find("call <logout_clear_instance> name:") != std::string::npos;
    EXPECT_EQ(cleared, 3);
    // A context that never logged in writes no "connection logout" line.
    for (const auto &l : lines())
        EXPECT_EQ(l.find("connection logout"), std::string::npos);
    sdk_destroy_device_context(0, ctx);
}

TEST_F(CallLog, StoppingAnUnregisteredSessionDoesNothing)
{
    auto *ctx = static_cast<ydw::wrapper_device_context *>(sdk_create_device_context(0));
    int stops = 0, deletes = 0;
    auto *a = new CountingSession(ctx, "preview", &stops, &deletes);
    ctx->register_instance(a);
    EXPECT_EQ(sdk_stop_instance(0, a), 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(deletes, 1);
    // A session that the registry no longer holds is left alone.
    CountingSession loose(ctx, "preview", &stops, &deletes);
    EXPECT_EQ(sdk_stop_instance(0, &loose), 0);
    EXPECT_EQ(stops, 1);
    // A synchronous member is detached, not stopped.
    auto *member = new CountingSession(ctx, "remote_playback", &stops, &deletes, true);
    member->running = 1;
    ctx->register_instance(member);
    EXPECT_EQ(sdk_stop_playback(0, member), 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(member->running.load(), 0);
    EXPECT_EQ(deletes, 1);
    delete member;
    // A stand-alone synchronous member is refused.
    CountingSession standalone(nullptr, "local_playback", &stops, &deletes, true);
    EXPECT_EQ(sdk_stop_playback(0, &standalone), -5);
    EXPECT_EQ(stops, 1);
    sdk_destroy_device_context(0, ctx);
}

TEST(CallLogIni, FirstLogPathLineNamesTheFolder)
{
    yd::test::TempDir dir;
    struct Case {
        const char *line;
        bool opens;
    } cases[] = {
        {"log_path = @/logs/wrapper.log", true},
        {"log_path=@/", true},
        {"log_path = nofolder", false},
        {"log_path", false},
    };
    for (const auto &c : cases) {
        std::string line = c.line;
        const size_t at = line.find('@');
        if (at != std::string::npos)
            line.replace(at, 1, dir.path().toStdString());
        const QString ini = dir.write("YdNet.ini", QByteArray("[log]\n") + line.c_str() + "\nlog_path = /elsewhere/x\n");
        QDir().mkpath(dir.file("logs"));
        const std::string opened = ydw::open_call_log_from_ini(ini.toStdString());
        EXPECT_EQ(!opened.empty(), c.opens) << c.line;
        if (c.opens) {
            EXPECT_EQ(opened.find("/elsewhere"), std::string::npos) << "only the first log_path line counts";
            EXPECT_NE(opened.find("YdWrapper.txt"), std::string::npos);
        }
        ydw::close_call_log();
    }
}

TEST(Startup, BadJsonStopsTheStartUp)
{
    EXPECT_EQ(sdk_init(0, "{\"vv main server addr\": "), -3);
    EXPECT_EQ(sdk_init(0, "[]"), -3);
    EXPECT_EQ(sdk_init(0, "{\"vv main server addr\": \"p2p.example\", \"vv main server port\": 0}"), 0);
    EXPECT_EQ(sdk_init(0, nullptr), 0);
    // Members of the wrong type or range are refused like bad JSON, not thrown on.
    for (const char *bad : {R"({"max hardware decode num": "4"})", R"({"enable hw render": "yes"})",
                            R"({"max hardware decode num": 1e10})", R"({"vv main server port": [1]})",
                            R"({"vv sub server port": 4294967296})"})
        EXPECT_EQ(sdk_init(0, bad), -3) << bad;
    EXPECT_EQ(sdk_init(0, R"({"max hardware decode num": 4, "enable hw render": true})"), 0);
}

} // namespace
