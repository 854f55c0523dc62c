// The registry of P2P devices: device lists and online pushes, the closing
// and loss of IoT clients, stream tasks, the one-second tick with its
// complex punch grants, and the punch slots.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include <QElapsedTimer>
#include <QFileInfo>

#include "client_mng_iot.h"
#include "clock.h"
#include "global_config.h"
#include "gzip_body.h"
#include "idle_stun_mng.h"
#include "json_util.h"
#include "session_p2p_util.h"
#include "stream_net.h"
#include "test_support.h"

using namespace yd_cloud;

namespace {

// Records what the registry tells a device's task manager.
struct fake_session : session_p2p {
    using session_p2p::session_p2p;
    std::vector<std::string> calls;
    int32_t complex_answer = 0;

    void process_dids_online() override
    {
        session_p2p::process_dids_online();
        calls.push_back("online");
    }
    void process_dids_offline(int32_t reason) override
    {
        session_p2p::process_dids_offline(reason);
        calls.push_back("offline:" + std::to_string(reason));
    }
    int32_t handle_port_map_status(const port_map_status &st, uint32_t tick) override
    {
        calls.push_back("status:" + std::to_string(st.status) + "@" + std::to_string(tick));
        return 0;
    }
    void handle_timer(uint32_t tick) override { calls.push_back("timer:" + std::to_string(tick)); }
    int32_t notify_complex_stun(uint32_t tick) override
    {
        calls.push_back("complex:" + std::to_string(tick));
        return complex_answer;
    }
    void after_return_foreground() override { calls.push_back("foreground"); }
    void network_status_changed() override { calls.push_back("network"); }

    // A punch under way whose manager only this task manager holds.
    void punching(uint32_t key, std::shared_ptr<session_stun_mng> manager)
    {
        p2p_task t;
        t.did = m_did;
        t.conn_id = key;
        t.stun = std::move(manager);
        m_stun_punching_list[key] = t;
    }
};

// A punch manager that holds a punch slot and gives it back when it goes, as
// the real one does from its destructor.
struct slot_holding_stun : ydc_test::idle_stun_mng {
    uint32_t serial;
    explicit slot_holding_stun(uint32_t s) : serial(s) {}
    ~slot_holding_stun() override { p2p_util::instance().release_punch_slot(serial, false); }
};

std::string device_json(const std::string &did, const std::string &extra_device_info = "",
                        const std::string &channels = "[]", const std::string &ki = "a2V5LWJ5dGVz")
{
    return "{\"did\":\"" + did + "\",\"name\":\"cam " + did + "\",\"cloud_id\":\"c-" + did + "\",\"KI\":\"" + ki +
           "\",\"dev_info\":{\"device_info\":{" + extra_device_info + "},\"channel_info\":" + channels + "}}";
}

iot_push usr_info(const std::vector<std::string> &devs)
{
    std::string body = "{\"devs\":[";
    for (size_t i = 0; i < devs.size(); ++i)
        body += (i ? "," : "") + devs[i];
    body += "]}";
    return iot_push{R"({"msg":"/usr/sub_usr_info","ret":"ok"})", body};
}

iot_push dev_state(const std::string &body)
{
    return iot_push{R"({"msg":"/usr/sub_dev_state","ret":"ok"})", body};
}

struct P2pRegistryTest : ::testing::Test {
    void SetUp() override
    {
        clk = std::make_shared<manual_clock>();
        clock::set_instance(clk);
        reg().set_session_factory([this](io_context &ctx, const std::string &did) {
            auto s = std::make_shared<fake_session>(ctx, did);
            made[did] = s;
            return s;
        });
        reg().start(ctx);
        iot_a = std::make_shared<client_mng_iot>(ctx, nullptr);
        iot_b = std::make_shared<client_mng_iot>(ctx, nullptr);
    }
    void TearDown() override
    {
        reg().clear();
        reg().set_session_factory(nullptr);
        global_config::instance().cache_directory.clear();
        complex_stun_time_holder::instance().set(0);
        clock::set_instance(nullptr);
    }
    static p2p_util &reg() { return p2p_util::instance(); }
    int32_t deliver(const std::shared_ptr<client_mng_iot> &iot, const iot_push &p, const std::string &uid = "u-1")
    {
        return reg().handle_iot_status(iot, &p, uid);
    }
    std::vector<std::string> calls(const std::string &did)
    {
        return made.count(did) ? made[did]->calls : std::vector<std::string>{};
    }
    void tick()
    {
        clk->advance(1000);
        ctx.restart();
        ctx.poll();
    }

    std::shared_ptr<manual_clock> clk;
    io_context ctx;
    std::shared_ptr<client_mng_iot> iot_a, iot_b;
    std::map<std::string, std::shared_ptr<fake_session>> made;
};

using strings = std::vector<std::string>;

// A punch start that notes its serial in `started` and answers as given.
punch_start noting_start(std::vector<uint32_t> &started, uint32_t serial, int32_t answer = 0)
{
    return punch_start{[&started, serial, answer] {
                           started.push_back(serial);
                           return answer;
                       },
                       {}, serial};
}

} // namespace

TEST(P2pDeviceData, SpeedClassesFollowTheGroupsOfTheDevice)
{
    struct row {
        const char *groups;
        std::map<int32_t, int32_t> want;
    } rows[] = {
        {R"([["normal","fast2"],["fast4"]])",
         {{1, 1}, {8, 1}, {9, 12}, {10, 12}, {11, 12}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}}},
        {R"([])", {{1, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}}},
        {R"([["fast2","", "no such"],["2 times reverse"]])",
         {{1, 1}, {8, 11}, {9, 11}, {10, 11}, {11, 11}, {12, 12}, {13, 12}, {14, 12}, {15, 12}, {16, 12}}},
        {R"([["normal"],["4 times reverse","normal"]])",
         {{1, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 12}, {13, 12}, {14, 12}, {15, 12}, {16, 12}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.groups);
        Json::Value v;
        ASSERT_TRUE(parse_json(r.groups, &v));
        EXPECT_EQ(build_speed_playback(v), r.want);
    }
}

TEST(P2pDeviceData, ChannelTextsAndKeys)
{
    struct row {
        const char *text;
        bool ok;
        uint32_t index;
    } rows[] = {{"3", true, 2}, {"ch3", true, 2}, {"12", true, 11}, {"ch12", true, 11}, {"0", true, 4294967295u},
                {"x", true, 4294967295u}, {"99999999999", false, 0}};
    for (const auto &r : rows) {
        uint32_t idx = 7;
        EXPECT_EQ(channel_index(r.text, &idx), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(idx, r.index) << r.text;
        }
    }
    EXPECT_EQ(decode_key_base64("a2V5LWJ5dGVz"), "key-bytes");
    EXPECT_EQ(decode_key_base64("a2V5=LWJ5"), "key");
    EXPECT_EQ(decode_key_base64("AAEC!xyz"), std::string("\0\1\2", 3));
}

TEST_F(P2pRegistryTest, DeviceListRecordsKeysCiphersAndChannels)
{
    const std::string chans =
        R"([{"channel":"ch3","stream_encryption":["AES-256-CBC"]},{"channel":"3","stream_encryption":["AES-128-CBC"]},
            {"channel":"0","stream_encryption":["AES-128-CBC"]},{"channel":"5","stream_encryption":["NONE"]},
            {"channel":"6"}])";
    ASSERT_EQ(deliver(iot_a, usr_info({device_json("D1",
                                                   R"("stream_encryption":["AES-128-CBC","XX","AES-256-CBC"],
                                                      "speed_playback":[["normal","fast2"],["fast4"]],
                                                      "Content-Encoding":["br","gzip"])",
                                                   chans),
                                       device_json("D2", "", "[]", ""), "{\"did\":\"D3\"}",
                                       device_json("D1", "", "[]", "b3RoZXI=")}),
                      "user-7"),
              0);
    EXPECT_EQ(reg().device_count(), 1u) << "entries without a key or without device data are left out";
    EXPECT_EQ(reg().device_online("D1"), 0);

    const p2p_device_info own = reg().get_device_info("D1", -1);
    EXPECT_EQ(own.uid, "user-7");
    EXPECT_EQ(own.stream_key, "key-bytes") << "the first entry of a did given twice is kept";
    EXPECT_EQ(own.stream_encryption, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(own.speed_playback.at(9), 12);
    EXPECT_TRUE(own.did.empty());
    EXPECT_EQ(own.channel, 0);
    EXPECT_EQ(reg().get_device_info("D1", 2).stream_encryption, (std::vector<int32_t>{2}))
        << "the first list given for a channel index stays";
    const p2p_device_info none = reg().get_device_info("D1", 4);
    EXPECT_TRUE(none.stream_encryption.empty());
    EXPECT_EQ(none.stream_key, "key-bytes");
    EXPECT_TRUE(reg().get_device_info("D1", 5).stream_encryption.empty());
    EXPECT_TRUE(reg().get_device_info("D9", -1).stream_key.empty());
    EXPECT_TRUE(reg().get_device_info("", -1).uid.empty());
    EXPECT_EQ(reg().device_encodings("D1"), (std::vector<int>{1}));
}

TEST_F(P2pRegistryTest, OnlinePushesReachTheTaskManagersOnceEachChange)
{
    ASSERT_EQ(deliver(iot_a, dev_state(R"([{"did":"D1","online":true}])")), 0);
    EXPECT_FALSE(reg().session("D1")) << "a state before the device list changes nothing";

    deliver(iot_a, usr_info({device_json("D1"), device_json("D2")}));
    deliver(iot_a, dev_state(R"([{"did":"D1","online":true},{"did":"D2","online":false},{"did":"D9","online":true}])"));
    EXPECT_EQ(calls("D1"), (strings{"online"}));
    EXPECT_EQ(made.count("D2"), 0u);
    EXPECT_EQ(made.count("D9"), 0u);
    EXPECT_EQ(made["D1"]->iot_context(), iot_a.get());
    EXPECT_EQ(reg().iot_client_count(), 1u);

    deliver(iot_a, dev_state(R"([{"did":"D1","online":true}])"));
    EXPECT_EQ(calls("D1"), (strings{"online"}));
    deliver(iot_a, dev_state(R"([{"did":"D1","online":true},{"did":"D1","online":false}])"));
    EXPECT_EQ(calls("D1"), (strings{"online", "offline:3"})) << "a did given twice keeps its last state";

    // A repeated list resets the state, so the next push reports it again.
    deliver(iot_a, dev_state(R"([{"did":"D1","online":true}])"));
    deliver(iot_a, usr_info({device_json("D1"), device_json("D2")}));
    EXPECT_EQ(reg().device_online("D1"), 0);
    deliver(iot_a, dev_state(R"([{"did":"D1","online":true}])"));
    EXPECT_EQ(calls("D1"), (strings{"online", "offline:3", "online", "online"}));

    // A list without qualifying entries keeps the devices; a list that drops
    // one removes it and tells its task manager.
    deliver(iot_a, usr_info({"{\"did\":\"D1\"}"}));
    EXPECT_EQ(reg().device_count(), 2u);
    deliver(iot_a, usr_info({device_json("D2"), device_json("D3")}));
    EXPECT_EQ(reg().device_count(), 2u);
    EXPECT_EQ(reg().device_online("D1"), -1);
    EXPECT_EQ(calls("D1").back(), "offline:4");
    EXPECT_TRUE(reg().get_device_info("D1", -1).stream_key.empty());
}

TEST_F(P2pRegistryTest, ResultsThatDoNotParseOrDoNotConcernTheRegistry)
{
    EXPECT_EQ(reg().handle_iot_status(iot_a, nullptr, "u"), -1);
    EXPECT_EQ(deliver(iot_a, iot_push{"{bad", "[]"}), -4);
    EXPECT_EQ(deliver(iot_a, iot_push{R"({"msg":"/usr/sub_usr_info","ret":"ok"})", "{\"devs\":["}), -5);
    EXPECT_EQ(deliver(iot_a, iot_push{R"({"msg":"/usr/sub_usr_info","ret":"e_fail"})",
                                      usr_info({device_json("D1")}).body}),
              0);
    EXPECT_EQ(deliver(iot_a, iot_push{R"({"msg":"/usr/other","ret":"ok"})", usr_info({device_json("D1")}).body}), 0);
    EXPECT_EQ(deliver(iot_a, iot_push{"", usr_info({device_json("D1")}).body}), 0);
    EXPECT_EQ(reg().device_count(), 0u);

    // Pushes reach the registry as received: compressed bodies are inflated.
    const std::string raw = usr_info({device_json("D1")}).body;
    EXPECT_EQ(deliver(iot_a, iot_push{R"({"msg":"/usr/sub_usr_info","ret":"ok","Content-Encoding":"gzip"})",
                                      gzip_body(raw.data(), raw.size())}),
              0);
    EXPECT_EQ(reg().device_count(), 1u);
}

TEST_F(P2pRegistryTest, LossOfAnIotClientConcernsOnlyItsDevices)
{
    deliver(iot_a, usr_info({device_json("A1"), device_json("A2")}));
    deliver(iot_b, usr_info({device_json("A1"), device_json("A2"), device_json("B1")}));
    // The second account's list replaced the entries: all now belong to B.
    deliver(iot_a, usr_info({device_json("A1"), device_json("A2"), device_json("B1")}));
    deliver(iot_b, usr_info({device_json("A1"), device_json("A2"), device_json("B1")}));
    deliver(iot_a, dev_state(R"([{"did":"A1","online":true},{"did":"B1","online":true}])"));
    deliver(iot_b, dev_state(R"([{"did":"A2","online":false}])"));
    EXPECT_EQ(reg().iot_client_count(), 2u);

    EXPECT_EQ(reg().handle_iot_offline(iot_a, "lost"), 0);
    EXPECT_EQ(calls("A1"), (strings{"online"})) << "devices of another client are not touched";

    EXPECT_EQ(reg().handle_iot_offline(iot_b, "lost"), 0);
    EXPECT_EQ(calls("A1"), (strings{"online", "offline:0"}));
    EXPECT_EQ(calls("B1"), (strings{"online", "offline:0"}));
    EXPECT_EQ(reg().device_count(), 3u) << "an offline client keeps its devices";

    EXPECT_EQ(reg().handle_iot_closed(iot_b, "closed"), 0);
    EXPECT_EQ(reg().device_count(), 0u);
    EXPECT_EQ(calls("A1").back(), "offline:1");
    EXPECT_EQ(reg().iot_client_count(), 1u);
}

TEST_F(P2pRegistryTest, TasksAndStatusesGoToTheDeviceTaskManager)
{
    p2p_task t;
    t.did = "D5";
    t.conn_id = 41;
    EXPECT_EQ(reg().add_task("app call <start>", t), 0);
    ASSERT_TRUE(reg().session("D5")) << "a task for an unknown device makes its manager";
    EXPECT_EQ(reg().session("D5")->task_count(), 1u);
    t.conn_id = 42;
    reg().add_task("app call <start>", t);
    reg().remove_task("app call <stop>", t);
    EXPECT_EQ(reg().session("D5")->task_count(), 1u);

    port_map_status st;
    st.did = "D5";
    st.status = 2;
    tick();
    EXPECT_EQ(reg().handle_port_map_status(st), 0);
    EXPECT_EQ(calls("D5").back(), "status:2@1");

    reg().stop();
    EXPECT_EQ(reg().handle_port_map_status(st), -1);
    t.did = "D6";
    reg().add_task("app call <start>", t);
    EXPECT_FALSE(reg().session("D6"));
}

TEST_F(P2pRegistryTest, TickGrantsOneComplexPunchPerIntervalAndSavesItsTime)
{
    yd::test::TempDir dir;
    global_config::instance().cache_directory = dir.path().toStdString();
    p2p_task t;
    for (const char *did : {"D1", "D2", "D3"}) {
        t.did = did;
        reg().add_task("start", t);
    }
    made["D1"]->complex_answer = -1; // took nothing: the next in line gets it
    reg().add_complex_stun(made["D1"]->serial(), made["D1"]);
    reg().add_complex_stun(made["D2"]->serial(), made["D2"]);
    reg().add_complex_stun(made["D2"]->serial(), made["D2"]);
    reg().add_complex_stun(made["D3"]->serial(), made["D3"]);
    reg().add_complex_stun(12345, made["D3"]); // not its serial: never granted

    tick();
    EXPECT_EQ(calls("D1"), (strings{"complex:1", "timer:1"}));
    EXPECT_EQ(calls("D2"), (strings{"complex:1", "timer:1"}));
    EXPECT_EQ(calls("D3"), (strings{"timer:1"}));
    EXPECT_TRUE(QFileInfo::exists(dir.file("cache_config.txt")));
    const int64_t granted = complex_stun_time_holder::instance().get();
    EXPECT_EQ(granted, clk->system_s() * 10000000);

    for (int i = 0; i < 59; ++i)
        tick();
    EXPECT_EQ(calls("D3").size(), 60u) << "no grant before the interval has passed";
    tick();
    EXPECT_EQ(calls("D3")[60], "complex:61");
    EXPECT_EQ(reg().tick(), 61u);
    EXPECT_EQ(calls("D2").size(), 62u) << "D2 was queued once, granted once";

    // A time in the future (clock set back) blocks grants until it passes.
    complex_stun_time_holder::instance().set((clk->system_s() + 500) * 10000000);
    reg().add_complex_stun(made["D1"]->serial(), made["D1"]);
    made["D1"]->complex_answer = 0;
    for (int i = 0; i < 100; ++i)
        tick();
    const strings d1 = calls("D1");
    EXPECT_EQ(std::count_if(d1.begin(), d1.end(), [](const std::string &c) { return c.rfind("complex:", 0) == 0; }),
              1);
    EXPECT_EQ(d1.size(), 162u);

    reg().stop();
    tick();
    EXPECT_EQ(reg().tick(), 161u) << "a stopped registry does not tick";
}

TEST_F(P2pRegistryTest, PunchSlotsQueueStartsAndTakeBackFailedOnes)
{
    std::vector<uint32_t> started;
    auto entry = [&](uint32_t serial, int32_t answer) { return noting_start(started, serial, answer); };
    reg().add_punch_start(entry(1, 0), false);
    reg().add_punch_start(entry(2, 0), false);
    EXPECT_EQ(started, (std::vector<uint32_t>{1}));
    EXPECT_EQ(reg().complex_free_slots(), 0);
    reg().release_punch_slot(99, false); // not holding a slot: nothing freed
    EXPECT_EQ(started, (std::vector<uint32_t>{1}));
    reg().release_punch_slot(1, false);
    EXPECT_EQ(started, (std::vector<uint32_t>{1, 2}));

    reg().add_punch_start(entry(3, -1), true);
    reg().add_punch_start(entry(4, 0), true);
    EXPECT_EQ(reg().easy_free_slots(), 31) << "a start that failed gives its slot back";

    reg().stop();
    reg().add_punch_start(entry(5, 0), true);
    EXPECT_EQ(started, (std::vector<uint32_t>{1, 2, 3, 4}));
}

// A limit lowered below the punches already running lets none start until
// enough have ended.
TEST_F(P2pRegistryTest, ALoweredEasyPunchLimitWaitsForTheRunningPunches)
{
    std::vector<uint32_t> started;
    for (uint32_t s = 1; s <= 3; ++s)
        reg().add_punch_start(noting_start(started, s), true);
    ASSERT_EQ(started.size(), 3u);
    reg().apply_punch_limits(1, 9);
    EXPECT_EQ(reg().easy_free_slots(), 0);
    reg().add_punch_start(noting_start(started, 4), true);
    struct step {
        uint32_t release;
        size_t started;
        int32_t free;
    };
    const step steps[] = {{1, 3, 0}, {2, 3, 0}, {3, 4, 0}, {4, 4, 1}};
    for (const step &s : steps) {
        SCOPED_TRACE("release " + std::to_string(s.release));
        reg().release_punch_slot(s.release, true);
        EXPECT_EQ(started.size(), s.started);
        EXPECT_EQ(reg().easy_free_slots(), s.free);
    }
}

// Each push that takes a device off lets go of its punches while the
// registry is locked; their managers' slots must come back, and a punch
// waiting for the slot must start, without the registry locking itself out.
TEST_F(P2pRegistryTest, ADeviceLeavingMidPunchGivesTheSlotBackWithoutDeadlock)
{
    struct row {
        const char *what;
        std::function<void(P2pRegistryTest &)> push;
    } rows[] = {
        {"offline push", [](P2pRegistryTest &t) { t.deliver(t.iot_a, dev_state(R"([{"did":"D1","online":false}])")); }},
        {"dropped from the list", [](P2pRegistryTest &t) { t.deliver(t.iot_a, usr_info({device_json("D2")})); }},
        {"IoT client closed", [](P2pRegistryTest &t) { t.reg().handle_iot_closed(t.iot_a, "closed"); }},
        {"IoT client offline", [](P2pRegistryTest &t) { t.reg().handle_iot_offline(t.iot_a, "offline"); }},
    };
    uint32_t serial = 100;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        deliver(iot_a, usr_info({device_json("D1"), device_json("D2")}));
        deliver(iot_a, dev_state(R"([{"did":"D1","online":true}])"));
        ASSERT_TRUE(made.count("D1"));
        const uint32_t held = ++serial, next = ++serial;
        std::vector<uint32_t> started;
        auto entry = [&started](uint32_t s) { return noting_start(started, s); };
        reg().add_punch_start(entry(held), false);
        reg().add_punch_start(entry(next), false);
        ASSERT_EQ(started, (std::vector<uint32_t>{held})) << "one complex slot";
        made["D1"]->punching(held, std::make_shared<slot_holding_stun>(held));

        auto done = std::async(std::launch::async, [&] { r.push(*this); });
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // The registry is locked for good: nothing after this could end.
            std::fprintf(stderr, "deadlock: %s never returned\n", r.what);
            std::_Exit(3);
        }
        EXPECT_EQ(started, (std::vector<uint32_t>{held, next})) << "the freed slot started the waiting punch";
        EXPECT_TRUE(made["D1"]->stun_punching_list().empty());
        EXPECT_EQ(reg().complex_free_slots(), 0);
        reg().release_punch_slot(next, false);
        EXPECT_EQ(reg().complex_free_slots(), 1);
        reg().clear();
        reg().start(ctx);
        made.clear();
        iot_a = std::make_shared<client_mng_iot>(ctx, nullptr);
    }
}

TEST_F(P2pRegistryTest, NoticesReachEveryTaskManager)
{
    deliver(iot_a, usr_info({device_json("D1")}));
    deliver(iot_a, dev_state(R"([{"did":"D1","online":true}])"));
    reg().after_return_foreground();
    reg().network_status_changed();
    reg().before_enter_background();
    EXPECT_EQ(calls("D1"), (strings{"online", "foreground", "network"}));
}

// Update cost with a large account: the list of 10,000 devices, then a storm
// of pushes that each turn all of them on or off. Prints its figures.
TEST_F(P2pRegistryTest, TenThousandDevicesAndAPushStorm)
{
    constexpr int k_devices = 10000;
    constexpr int k_pushes = 20;
    std::vector<std::string> devs;
    std::string on = "[", off = "[";
    for (int i = 0; i < k_devices; ++i) {
        const std::string did = "D" + std::to_string(i);
        devs.push_back(device_json(did, R"("stream_encryption":["AES-128-CBC"])"));
        on += std::string(i ? "," : "") + "{\"did\":\"" + did + "\",\"online\":true}";
        off += std::string(i ? "," : "") + "{\"did\":\"" + did + "\",\"online\":false}";
    }
    on += "]";
    off += "]";
    const iot_push list = usr_info(devs);
    const iot_push up = dev_state(on), down = dev_state(off);

    QElapsedTimer t;
    t.start();
    ASSERT_EQ(deliver(iot_a, list), 0);
    const qint64 list_ms = t.restart();
    ASSERT_EQ(reg().device_count(), size_t(k_devices));
    for (int i = 0; i < k_pushes; ++i)
        deliver(iot_a, i % 2 ? down : up);
    const qint64 storm_ms = t.restart();
    ASSERT_EQ(reg().device_online("D9999"), 1 - (k_pushes - 1) % 2);
    EXPECT_EQ(calls("D4711").size(), size_t(k_pushes)) << "every push changed every device once";
    const p2p_device_info info = reg().get_device_info("D5000", -1);
    EXPECT_EQ(info.stream_key, "key-bytes");
    std::printf("registry: %d-device list in %lld ms; %d pushes of %d changes in %lld ms (%.1f us per change)\n",
                k_devices, static_cast<long long>(list_ms), k_pushes, k_devices, static_cast<long long>(storm_ms),
                1000.0 * double(storm_ms) / (double(k_pushes) * k_devices));
}

TEST_F(P2pRegistryTest, AStreamTransportHandsItsTaskToTheRegistryAndTakesItBack)
{
    int caller = 0;
    auto net = std::make_shared<stream_net>(ctx, &caller, 1);
    p2p_device_info dev;
    dev.did = "D7";
    dev.channel = 1;
    ASSERT_EQ(net->start(R"({"msg_id":"m","stream type":"main"})", dev, "app call <start>"), 0);
    ctx.restart();
    ctx.poll();
    auto s = reg().session("D7");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->task_count(), 1u);
    EXPECT_EQ(net.use_count(), 2) << "the task keeps the transport while it waits for a path";

    // The stop waits for the transport's loop: here the test's own one.
    ctx.post_fn([net] { net->stop("app call <stop>"); });
    ctx.restart();
    ctx.poll();
    EXPECT_EQ(s->task_count(), 0u);
    EXPECT_EQ(net.use_count(), 1) << "a stopped transport is not kept by the registry";
}
