// The punching and relay settings read from the platform's reply, and the
// time of the last complex punch kept in the cache directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <QFile>

#include "clock.h"
#include "domain_search.h"
#include "global_config.h"
#include "json_util.h"
#include "session_p2p_util.h"
#include "test_support.h"

using namespace yd_cloud;

namespace {

Json::Value json(const char *text)
{
    Json::Value v;
    EXPECT_TRUE(parse_json(text, &v)) << text;
    return v;
}

struct P2pConfigTest : ::testing::Test {
    void SetUp() override
    {
        clk = std::make_shared<manual_clock>();
        clock::set_instance(clk);
        global_config::instance().max_fd_number = -1;
        p2p_util::instance().start(ctx);
    }
    void TearDown() override
    {
        p2p_util::instance().clear();
        global_config::instance().max_fd_number = -1;
        global_config::instance().cache_directory.clear();
        complex_stun_time_holder::instance().set(0);
        clock::set_instance(nullptr);
    }
    std::shared_ptr<manual_clock> clk;
    io_context ctx;
};

} // namespace

TEST_F(P2pConfigTest, RepliesWithoutAUsableServerAreRefused)
{
    const char *replies[] = {
        R"({"mtu_size": 900})",
        R"({"server_list": []})",
        R"({"server_list": [{"ip": "", "port": 3478}]})",
        R"({"server_list": [{"ip": "10.0.0.1", "port": 0}]})",
        R"({"server_list": [{"ip": "10.0.0.1", "port": 65536}]})",
        R"({"server_list": [{"ip": "10.0.0.1"}]})",
    };
    for (const char *r : replies) {
        SCOPED_TRACE(r);
        p2p_stun_config stun;
        p2p_turn_config turn;
        EXPECT_FALSE(stun.init_iot_config("t", json(r)));
        EXPECT_FALSE(turn.init_iot_config("t", json(r)));
        EXPECT_TRUE(stun.server_list.empty());
        EXPECT_EQ(stun.mtu_size, 1400u) << "a refused reply leaves the values alone";
    }
}

TEST_F(P2pConfigTest, StunReplyFillsReadValuesAndKeepsOptionalOnes)
{
    p2p_stun_config only;
    ASSERT_TRUE(only.init_iot_config("t", json(R"({"server_list": [{"ip": "a", "port": 1}, {"ip": "", "port": 2},
                                                   {"ip": "b", "port": 65537}]})")));
    ASSERT_EQ(only.server_list.size(), 2u);
    EXPECT_EQ(only.server_list[1].ip, "b");
    EXPECT_EQ(only.server_list[1].port, 65537u);
    EXPECT_EQ(only.mtu_size, 0u);
    EXPECT_EQ(only.socket_number, 0u);
    EXPECT_EQ(only.create_time, 5000u) << "no pairing time keeps the default";
    EXPECT_EQ(only.retransmit, (std::vector<uint32_t>{50}));
    EXPECT_EQ(only.max_stream_per_stun, 4294967295u);
    EXPECT_EQ(only.easy_punch_count_same_time, 32u);
    EXPECT_EQ(only.batch_punch_interval_time, 60u);
    EXPECT_EQ(only.recv_buf_per_stream, 524288u);

    p2p_stun_config full;
    ASSERT_TRUE(full.init_iot_config(
        "t", json(R"({"server_list": [{"ip": "s1", "port": 3478}], "retransmit": [0, 100, 0, 200], "mtu_size": 1200,
                      "create_time": 1, "pair_timeout": 2, "heartbeat_time": 3, "dev_heartbeat_timeout": 4,
                      "client_heartbeat_timeout": 5, "work_heartbeat_timeout": 6, "send_packet_us": 7,
                      "times_per_ip": 8, "socket_number": 9, "report_log": true, "max_punch_same": 10,
                      "uuid": "u-1", "random": 18446744073709551615, "max_stream_per_stun": 3,
                      "recv_buf_per_stream": 4096})")));
    EXPECT_EQ(full.retransmit, (std::vector<uint32_t>{100, 200}));
    EXPECT_EQ(full.mtu_size, 1200u);
    EXPECT_EQ(full.work_heartbeat_timeout, 6u);
    EXPECT_EQ(full.socket_number, 9u);
    EXPECT_TRUE(full.report_log);
    EXPECT_EQ(full.uuid, "u-1");
    EXPECT_EQ(full.random, 18446744073709551615ull);
    EXPECT_EQ(full.max_stream_per_stun, 3u);
    EXPECT_EQ(full.recv_buf_per_stream, 4096u);

    p2p_stun_config empty_retransmit;
    ASSERT_TRUE(empty_retransmit.init_iot_config("t", json(R"({"server_list": [{"ip": "a", "port": 1}],
                                                               "retransmit": []})")));
    EXPECT_EQ(empty_retransmit.retransmit, (std::vector<uint32_t>{50}));

    // A second reply into the same record appends.
    ASSERT_TRUE(full.init_iot_config("t", json(R"({"server_list": [{"ip": "s2", "port": 3479}], "retransmit": [7]})")));
    EXPECT_EQ(full.server_list.size(), 2u);
    EXPECT_EQ(full.retransmit, (std::vector<uint32_t>{100, 200, 7}));
}

TEST_F(P2pConfigTest, PunchLimitsChangeTheRegistryOnlyAsAPairAndWhileItRuns)
{
    auto &reg = p2p_util::instance();
    p2p_stun_config half;
    ASSERT_TRUE(half.init_iot_config("t", json(R"({"server_list": [{"ip": "a", "port": 1}],
                                                   "easy_punch_count_same_time": 5})")));
    EXPECT_EQ(half.easy_punch_count_same_time, 32u);
    EXPECT_EQ(reg.easy_free_slots(), 32);

    p2p_stun_config pair;
    ASSERT_TRUE(pair.init_iot_config("t", json(R"({"server_list": [{"ip": "a", "port": 1}],
                                                   "easy_punch_count_same_time": 5, "batch_punch_interval_time": 9})")));
    EXPECT_EQ(pair.easy_punch_count_same_time, 5u);
    EXPECT_EQ(pair.batch_punch_interval_time, 9u);
    EXPECT_EQ(reg.easy_free_slots(), 5);
    EXPECT_EQ(reg.complex_stun_interval(), 9u);

    reg.stop();
    p2p_stun_config stopped;
    ASSERT_TRUE(stopped.init_iot_config("t", json(R"({"server_list": [{"ip": "a", "port": 1}],
                                                      "easy_punch_count_same_time": 7, "batch_punch_interval_time": 8})")));
    EXPECT_EQ(stopped.easy_punch_count_same_time, 7u);
    EXPECT_EQ(reg.easy_free_slots(), 5);
    EXPECT_EQ(reg.complex_stun_interval(), 9u);
}

TEST_F(P2pConfigTest, SocketCountIsCappedByTheLibraryLimit)
{
    const char *reply = R"({"server_list": [{"ip": "a", "port": 1}], "socket_number": 2000})";
    p2p_stun_config open;
    ASSERT_TRUE(open.init_iot_config("t", json(reply)));
    EXPECT_EQ(open.socket_number, 2000u) << "-1 means no limit";

    global_config::instance().max_fd_number = 500;
    p2p_stun_config capped;
    ASSERT_TRUE(capped.init_iot_config("t", json(reply)));
    EXPECT_EQ(capped.socket_number, 500u);
}

TEST_F(P2pConfigTest, RelayReplyReadsServersWithTheirTimes)
{
    p2p_turn_config turn;
    ASSERT_TRUE(turn.init_iot_config(
        "t", json(R"({"server_list": [{"ip": "r1", "port": 443, "time": 30}, {"ip": "r2", "port": 0}],
                      "create_time": 11, "free_heartbeat_time": 12, "free_heartbeat_timeout": 13,
                      "work_heartbeat_time": 14, "report_log": true, "uuid": "u", "random": 5, "id": "relay-7"})")));
    ASSERT_EQ(turn.server_list.size(), 1u);
    EXPECT_EQ(turn.server_list[0].time, 30u);
    EXPECT_EQ(turn.create_time, 11u);
    EXPECT_EQ(turn.free_heartbeat_timeout, 13u);
    EXPECT_EQ(turn.work_heartbeat_time, 14u);
    EXPECT_EQ(turn.work_heartbeat_timeout, 5000u) << "an absent heartbeat value keeps its default";
    EXPECT_TRUE(turn.report_log);
    EXPECT_EQ(turn.random, 5u);
    EXPECT_EQ(turn.id, "relay-7");
}

TEST_F(P2pConfigTest, ComplexPunchTimeIsSavedInSecondsAndReadBackAtStartUp)
{
    yd::test::TempDir dir;
    global_config::instance().cache_directory = dir.path().toStdString();
    auto &holder = complex_stun_time_holder::instance();
    holder.save_now();
    const int64_t now_s = clk->system_s();
    EXPECT_EQ(holder.get(), now_s * 10000000);

    QFile f(dir.file("cache_config.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Json::Value root;
    const QByteArray text = f.readAll();
    ASSERT_TRUE(parse_json(text.constData(), size_t(text.size()), &root));
    EXPECT_EQ(root["complex_stun_time"].asInt64(), now_s);
    EXPECT_EQ(read_cache_config_time(), now_s * 10000000);

    // An unwritable directory keeps the time in memory.
    global_config::instance().cache_directory = dir.path().toStdString() + "/missing";
    clk->shift_system(100);
    holder.save_now();
    EXPECT_EQ(holder.get(), (now_s + 100) * 10000000);
}

// Every manager asks for its settings while it holds its easy slot, so each
// reply comes with punches running: the server's limit counts them, and no
// reply or release may let more punches run at once than it allows.
TEST_F(P2pConfigTest, TheEasyPunchLimitCountsThePunchesRunningWhenItArrives)
{
    struct row {
        uint32_t limit;
        uint32_t devices;
    };
    const row rows[] = {{1, 3}, {2, 5}};
    uint32_t serial = 500;
    for (const row &r : rows) {
        SCOPED_TRACE("limit " + std::to_string(r.limit));
        auto &reg = p2p_util::instance();
        const std::string reply = R"({"server_list": [{"ip": "a", "port": 1}], "easy_punch_count_same_time": )" +
                                  std::to_string(r.limit) + R"(, "batch_punch_interval_time": 9})";
        auto settings = [&reply] {
            p2p_stun_config c;
            ASSERT_TRUE(c.init_iot_config("t", json(reply.c_str())));
        };
        settings(); // an earlier punch's reply: nothing runs yet
        ASSERT_EQ(reg.easy_free_slots(), int32_t(r.limit));

        std::deque<uint32_t> running;
        std::vector<uint32_t> started;
        size_t most = 0;
        for (uint32_t d = 0; d < r.devices; ++d) {
            const uint32_t s = ++serial;
            reg.add_punch_start(punch_start{[&, s] {
                                                running.push_back(s);
                                                started.push_back(s);
                                                most = std::max(most, running.size());
                                                return 0;
                                            },
                                            {}, s},
                                true);
        }
        // Each running punch gets its settings reply, then the oldest ends.
        size_t replied = 0;
        while (!running.empty()) {
            for (; replied < started.size(); ++replied)
                settings();
            EXPECT_LE(running.size(), r.limit);
            const uint32_t done = running.front();
            running.pop_front();
            reg.release_punch_slot(done, true);
        }
        EXPECT_EQ(started.size(), r.devices) << "every punch had its turn";
        EXPECT_EQ(most, r.limit);
        EXPECT_EQ(reg.easy_free_slots(), int32_t(r.limit)) << "all ended: the whole limit is free again";
    }
}
