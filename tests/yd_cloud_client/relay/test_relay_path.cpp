// A device that cannot be punched, reached through the registry and its
// real task manager: the device comes online, the task manager's default
// relay manager pairs with a relay server, a playback stream is bound to it
// and its frames arrive batch by batch up to the end of the file.

#include <algorithm>

#include "iot_observer.h"
#include "device_push.h"
#include "relay_fixture.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

// A punching attempt that gets nowhere unless the test says it paired (the
// device is behind a NAT that drops UDP until then); it records what the
// task manager asks of it.
struct scripted_stun : session_stun_mng {
    p2p_manager_args args;
    std::mutex m;
    std::vector<std::string> calls;
    void note(const std::string &c)
    {
        std::lock_guard<std::mutex> l(m);
        calls.push_back(c);
    }
    bool called(const std::string &c)
    {
        std::lock_guard<std::mutex> l(m);
        return std::find(calls.begin(), calls.end(), c) != calls.end();
    }
    void start(const std::string &) override {}
    void stop(const std::string &, uint32_t) override {}
    void start_business(const std::string &msg, const p2p_task &task, const std::string &uuid) override
    {
        note("business:" + std::to_string(task.conn_id) + ":" + uuid + ":" + msg);
    }
    void add_stream_count(uint32_t, const std::string &) override {}
    void del_stream_count(uint32_t, const std::string &) override {}
    bool can_add_stream() override { return true; }
    void stop_cache_msg(uint32_t conn_id) override { note("stop_cache_msg:" + std::to_string(conn_id)); }
    void after_return_foreground() override {}
};

std::mutex g_stuns_mutex;
std::vector<std::shared_ptr<scripted_stun>> g_stuns;

} // namespace

class RelayPathTest : public RelayFixture {
protected:
    void SetUp() override
    {
        RelayFixture::SetUp();
        if (HasFatalFailure())
            return;
        p2p_util::instance().set_session_factory([](io_context &ctx, const std::string &did) {
            auto s = std::make_shared<session_p2p>(ctx, did);
            p2p_manager_factory f;
            f.make_stun = [](const p2p_manager_args &a) {
                auto m = std::make_shared<scripted_stun>();
                m->args = a;
                std::lock_guard<std::mutex> l(g_stuns_mutex);
                g_stuns.push_back(m);
                return m;
            };
            f.make_turn = &session_turn_mng_impl::make; // the default relay manager
            s->set_manager_factory(f);
            return s;
        });
        iot = signed_in_iot();
        ASSERT_TRUE(iot);
    }

    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> l(g_stuns_mutex);
            g_stuns.clear();
        }
        RelayFixture::TearDown();
    }

    std::shared_ptr<scripted_stun> first_stun()
    {
        std::lock_guard<std::mutex> l(g_stuns_mutex);
        return g_stuns.empty() ? nullptr : g_stuns.front();
    }

    // The device comes online with a relay of the given settings.
    void bring_online(const std::vector<int> &ports)
    {
        set_relay_replies({{"ok", relay_body(ports, {0}, R"(,"create_time":5000,"report_log":true)")}});
        ASSERT_NO_FATAL_FAILURE(push_device_online(iot, k_path_did));
        ASSERT_TRUE(relay_got(0, relay_msg_type::ready)) << "the relay paired";
    }

    // A device of its own: the fixture's device has a recording task manager.
    static constexpr const char *k_path_did = "D-relay-path";

    int32_t deliver(const std::string &url, const std::string &body) { return deliver_push(iot, url, body); }

    std::shared_ptr<client_mng_iot> iot;
};

TEST_F(RelayPathTest, PlaybackOverARelayRunsInBatchesToTheEndOfTheFile)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 4}, {"batches", 2}}});
    // The account lists the device; it comes online: a relay slot starts.
    ASSERT_NO_FATAL_FAILURE(bring_online(ports));
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/relay/log").size() == 1; }));

    // A playback stream asks for a path and gets the parked relay.
    p2p_task task = business_task(21, 3, k_path_did);
    ASSERT_EQ(p2p_util::instance().add_task("test", task), 0);
    ASSERT_TRUE(relay_got(0, channel_msg_type::playback));
    ASSERT_TRUE(yd::test::waitUntil([&] { return bool(task.net_ref->current_binding().turn); }));
    EXPECT_EQ(task.net_ref->current_binding().code, 0) << "the relay existed when the stream asked";

    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 5; }));
    auto frames = stream->frames.all();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frames[size_t(i)].number, uint32_t(i));
    EXPECT_EQ(frames[4].type, batch_done);

    // The stream wants the next batch: the last one, with the end of the file.
    task.net_ref->current_binding().turn->request_more_packet(task.conn_id);
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 10; }));
    frames = stream->frames.all();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frames[size_t(5 + i)].number, uint32_t(4 + i)) << "no frame lost or repeated";
    EXPECT_EQ(frames[9].type, batch_done);
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 11; }));
    EXPECT_EQ(stream->frames.all()[10].type, end_of_data);
    EXPECT_EQ(stream->first_data_notices.size(), 1u);

    const QJsonArray business = relay_messages(0);
    bool found = false;
    for (const auto &m : business) {
        const QJsonObject o = m.toObject();
        if (o.value("type").toInt() != channel_msg_type::playback)
            continue;
        found = true;
        const QJsonObject body = QJsonDocument::fromJson(o.value("text").toString().toUtf8()).object();
        EXPECT_EQ(body.value("msg").toString(), "playback");
        EXPECT_EQ(body.value("uid").toString(), "u-100");
    }
    EXPECT_TRUE(found);
}

TEST_F(RelayPathTest, ARelayedStreamMovesToAPunchedPathOnTheDevicesAcknowledgement)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 3}}});
    bring_online(ports);
    p2p_task task = business_task(31, 1, k_path_did); // a live view
    ASSERT_EQ(p2p_util::instance().add_task("test", task), 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 3; }));
    auto stun = first_stun();
    ASSERT_TRUE(stun) << "a punching slot was started too";

    // The punched path comes up: the relayed stream starts over it with the
    // relay's uuid and stays bound to the relay.
    port_map_status up;
    up.is_turn = false;
    up.did = k_path_did;
    up.status = pm_success;
    up.manager = static_cast<const session_stun_mng *>(stun.get());
    up.slot_id = stun->args.serial;
    ASSERT_EQ(p2p_util::instance().handle_port_map_status(up), 0);
    EXPECT_TRUE(stun->called("business:31:relay-uuid-1:<turn_switch_to_stun>"));
    EXPECT_TRUE(task.net_ref->current_binding().turn);

    // The device acknowledges the change on the punched path: the relay is
    // asked to end the stream, which the relay acknowledges in turn.
    port_map_status ack = up;
    ack.status = pm_change_ack;
    ack.conn_id = 31;
    ack.net = task.net;
    ack.ptcp = 9;
    ack.uuid = "relay-uuid-1";
    ASSERT_EQ(p2p_util::instance().handle_port_map_status(ack), 0);
    ASSERT_TRUE(relay_got(0, channel_msg_type::relay_end));
    for (const auto &m : relay_messages(0)) {
        const QJsonObject o = m.toObject();
        if (o.value("type").toInt() != channel_msg_type::relay_end)
            continue;
        const QJsonObject body = QJsonDocument::fromJson(o.value("text").toString().toUtf8()).object();
        EXPECT_EQ(body.value("uuid").toString(), "relay-uuid-1");
        EXPECT_EQ(body.value("conv").toInt(), 9);
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return stun->called("stop_cache_msg:31"); }))
        << "the end ack completes the move";
    ASSERT_TRUE(yd::test::waitUntil([&] { return task.net_ref->current_binding().switched; }));
    EXPECT_TRUE(task.net_ref->current_binding().stun);
    EXPECT_FALSE(task.net_ref->current_binding().turn);
}

// A relayed talk as its streams drive it: the transport is bound to the
// relay by the task manager, tells its stream so, and carries the stream's
// talk frames and requests for more frames to the relay server.
TEST_F(RelayPathTest, TheStreamTransportCarriesTalkFramesAndRequestsOverTheRelay)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 2}}});
    bring_online(ports);
    p2p_task task = business_task(41, 6, k_path_did); // a talk to the device
    auto net = std::static_pointer_cast<transport_test::started_transport>(task.net_ref);
    ASSERT_EQ(p2p_util::instance().add_task("test", task), 0);
    ASSERT_TRUE(relay_got(0, channel_msg_type::dual_talk));
    ASSERT_TRUE(yd::test::waitUntil([&] { return net->recorder()->statuses().size() >= 2; }));
    EXPECT_EQ(net->recorder()->statuses(),
              (std::vector<std::string>{R"({"status":"success"})", R"({"status":"relay mode"})"}));

    // A clear audio frame as the talk stream hands it over.
    std::vector<uint8_t> talk(40 + 24, 0x22);
    std::memcpy(talk.data(), "YDFm", 4);
    talk[4] = 'A';
    std::fill(talk.begin() + 5, talk.begin() + 40, 0);
    talk[12] = 24;
    talk[16] = 1;
    net->send_talk_data(talk.data(), talk.size());
    std::fill(talk.begin(), talk.end(), 0); // the talk stream reuses its buffer at once
    net->request_more_packet();
    ASSERT_TRUE(relay_got(0, channel_msg_type::frame));
    ASSERT_TRUE(relay_got(0, channel_msg_type::need_frame));
    size_t frames = 0;
    for (const auto &m : relay_messages(0)) {
        const QJsonObject o = m.toObject();
        if (o.value("type").toInt() != channel_msg_type::frame)
            continue;
        ++frames;
        EXPECT_EQ(o.value("length").toInt(), 64);
        EXPECT_TRUE(o.value("hex").toString().startsWith("5944466d")) << "the frame as it was handed over";
    }
    EXPECT_EQ(frames, 1u);
}
