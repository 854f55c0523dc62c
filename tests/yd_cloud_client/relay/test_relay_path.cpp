// A device that cannot be punched, reached through the registry and its
// real task manager: the device comes online, the task manager's default
// relay manager pairs with a relay server, a playback stream is bound to it
// and its frames arrive batch by batch up to the end of the file.

#include "iot_observer.h"
#include "relay_fixture.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

// A punching attempt that never gets anywhere: the device is behind a NAT
// that drops UDP.
struct unreachable_stun : session_stun_mng {
    void start(const std::string &) override {}
    void stop(const std::string &, uint32_t) override {}
    void start_business(const std::string &, const p2p_task &, const std::string &) override {}
    void add_stream_count(uint32_t, const std::string &) override {}
    void del_stream_count(uint32_t, const std::string &) override {}
    bool can_add_stream() override { return false; }
    void stop_cache_msg(uint32_t) override {}
    void after_return_foreground() override {}
};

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
            f.make_stun = [](const p2p_manager_args &) { return std::make_shared<unreachable_stun>(); };
            f.make_turn = &session_turn_mng_impl::make; // the default relay manager
            s->set_manager_factory(f);
            return s;
        });
        iot = signed_in_iot();
        ASSERT_TRUE(iot);
    }

    // A device of its own: the fixture's device has a recording task manager.
    static constexpr const char *k_path_did = "D-relay-path";

    int32_t deliver(const std::string &url, const std::string &body)
    {
        iot_push p{fmt::format(R"({{"msg":"{}","ret":"ok"}})", url), body};
        return p2p_util::instance().handle_iot_status(iot, &p, "u-100");
    }

    std::shared_ptr<client_mng_iot> iot;
};

TEST_F(RelayPathTest, PlaybackOverARelayRunsInBatchesToTheEndOfTheFile)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 4}, {"batches", 2}}});
    set_relay_replies({{"ok", relay_body(ports, {0}, R"(,"create_time":5000,"report_log":true)")}});

    // The account lists the device; it comes online: a relay slot starts.
    const std::string key = QByteArray(40, 'k').toBase64().toStdString();
    ASSERT_EQ(deliver("/usr/sub_usr_info",
                      fmt::format(R"({{"devs":[{{"did":"{}","name":"cam","cloud_id":"c-1","KI":"{}",)"
                                  R"("dev_info":{{"device_info":{{}},"channel_info":[]}}}}]}})",
                                  k_path_did, key)),
              0);
    ASSERT_EQ(deliver("/usr/sub_dev_state", fmt::format(R"([{{"did":"{}","online":true}}])", k_path_did)), 0);
    ASSERT_TRUE(relay_got(0, relay_msg_type::ready)) << "the relay paired";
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
