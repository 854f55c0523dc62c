// The device's P2P task manager with its real punching and relay managers,
// in the client namespace: the device comes online, both paths are sought,
// and a live view's transport ends up on the path the NATs leave.

#include <QJsonDocument>

#include "client_wrapper.h"
#include "iot_observer.h"
#include "netns_cloud_fixture.h"
#include "device_push.h"
#include "relay_fixture.h"
#include "stream_install.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

// The stream object the facade makes for a live view: it only records the
// numbers of the media frames its source hands it.
struct recording_live_stream : stream_base {
    recording_live_stream(io_context &ctx, const stream_params &p, int32_t kind)
        : stream_base(ctx, kind, "recording_live_stream", p)
    {
    }
    int32_t start(const Json::Value &, const p2p_device_info &) override { return 0; }
    int32_t stop(const Json::Value &) override { return 0; }
    void input_frame(yd_frame &&f) override
    {
        if (f.type != frame_event_kind::media || f.empty() || f.size < 12)
            return;
        const uint8_t *d = f.data();
        numbers.add(uint32_t(d[8]) | uint32_t(d[9]) << 8 | uint32_t(d[10]) << 16 | uint32_t(d[11]) << 24);
    }
    Recorder<uint32_t> numbers;
};

struct path_case {
    const char *client_nat, *device_nat;
    bool punched; // the live view ends on the punched path, else on the relay
};

class NetnsPathTest : public NetnsCloud<RelayFixture>, public ::testing::WithParamInterface<path_case> {
protected:
    static constexpr const char *k_path_did = "D-netns-path";
    const char *client_nat() const override { return GetParam().client_nat; }
    const char *device_nat() const override { return GetParam().device_nat; }

    void SetUp() override
    {
        NetnsCloud<RelayFixture>::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        p2p_util::instance().set_session_factory(nullptr); // the real managers
        iot = signed_in_iot();
        ASSERT_TRUE(iot);
    }

    void TearDown() override
    {
        // The device goes offline while the loops still run, so that its
        // task manager stops its punching and relay managers before the
        // library shuts down.
        if (iot) {
            deliver("/usr/sub_dev_state", fmt::format(R"([{{"did":"{}","online":false}}])", k_path_did));
            for (int i = 0; i < 3; ++i) {
                drain_net_pool();
                for (size_t j = 0; j < p2p_pool().size(); ++j)
                    p2p_pool().at(j).sync_post([] {}, __func__, __LINE__);
            }
        }
        set_stream_factory(nullptr);
        NetnsCloud<RelayFixture>::TearDown();
    }

    int32_t deliver(const std::string &url, const std::string &body) { return deliver_push(iot, url, body); }

    // Punch settings naming the site's servers; the device lists only its
    // LAN address.
    void set_punch_replies()
    {
        const QJsonObject site = sim.command("punch_site").value("site").toObject();
        const QString settings = netns_punch_settings(site, "att-path");
        const QString cand = netns_lan_candidate(site);
        QJsonArray arr{QJsonObject{{"ret", "ok"}, {"body", settings}}, QJsonObject{{"ret", "ok"}, {"body", cand}}};
        sim.command("set_punch", QJsonObject{{"replies", arr}});
    }

    // The device's answers on a punched conversation: live frames numbered
    // from 1000, to a live request or to a request to take a relayed stream
    // over (after its change acknowledgement).
    void set_device_plan()
    {
        const QString key = QString::fromLatin1(QByteArray(40, 'k').toHex());
        QJsonArray frames;
        for (int i = 0; i < 6; ++i)
            frames.append(QJsonObject{{"frame", QJsonObject{{"mark", i == 0 ? "J" : "K"},
                                                            {"codec", 1},
                                                            {"no", 1000 + i},
                                                            {"stamp", qint64(5000000 + i * 40000)},
                                                            {"payload_hex", "00000001" + QString("ab").repeated(300)},
                                                            {"key_hex", key}}}});
        QJsonArray take_over{QJsonObject{{"msg", channel_msg_type::change_ack}, {"json", QJsonObject{}}}};
        for (const auto &f : frames)
            take_over.append(f);
        sim.command("punch_site", QJsonObject{{"channel_plan", QJsonObject{{"1", frames}, {"12", take_over}}}});
    }

    // One relay with its offer (asking for a log report or not), the
    // punching replies and the device's plan.
    void offer_relay_and_punch(bool report_log)
    {
        const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 3}}});
        QJsonArray list{QJsonObject{{"ip", k_internet_ip}, {"port", ports[0]}, {"time", 0}}};
        QString relay =
            QString::fromUtf8(QJsonDocument(QJsonObject{{"server_list", list}}).toJson(QJsonDocument::Compact));
        relay.chop(1);
        relay += QStringLiteral(R"(,"random":%1,"id":"%2","uuid":"relay-uuid-1","create_time":5000%3})")
                     .arg(QString::number(k_random), k_pair_id,
                          report_log ? QStringLiteral(R"(,"report_log":true)") : QString());
        set_relay_replies({{"ok", relay}});
        set_punch_replies();
        set_device_plan();
    }

    // The account lists the path's device, which then comes online.
    void bring_device_online()
    {
        ASSERT_NO_FATAL_FAILURE(push_device_online(iot, k_path_did));
    }

    std::shared_ptr<client_mng_iot> iot;
};

} // namespace

TEST_P(NetnsPathTest, ALiveViewEndsOnThePathTheNatsLeave)
{
    const path_case c = GetParam();
    offer_relay_and_punch(true);

    // The account lists the device; it comes online: both paths are sought.
    ASSERT_NO_FATAL_FAILURE(bring_device_online());
    ASSERT_TRUE(advance_until(*clk, [&] { return heads_of("/iot/p2p/punch/log").size() >= 1; }, 20000))
        << "the punching attempt ends and is reported";
    const QJsonObject report = QJsonDocument::fromJson(
        heads_of("/iot/p2p/punch/log")[0].toObject().value("body").toString().toUtf8()).object();
    EXPECT_EQ(report.value("result").toString() == "ok", c.punched);

    p2p_task task = business_task(31, 1, k_path_did); // a live view
    ASSERT_EQ(p2p_util::instance().add_task("test", task), 0);
    auto on_path = [&] {
        const auto b = task.net_ref->current_binding();
        return c.punched ? (b.stun && !b.turn) : bool(b.turn);
    };
    ASSERT_TRUE(advance_until(*clk, on_path, 20000)) << (c.punched ? "the punched path" : "the relay");
    // Frames arrive over that path: the punched one's numbered from 1000.
    auto from_device = [&] {
        size_t n = 0;
        for (const auto &f : stream->frames.all())
            n += f.number >= 1000;
        return n;
    };
    if (c.punched) {
        ASSERT_TRUE(advance_until(*clk, [&] { return from_device() >= 6; }, 10000));
    } else {
        ASSERT_TRUE(advance_until(*clk, [&] { return stream->frames.size() >= 3; }, 10000));
        EXPECT_EQ(from_device(), 0u);
        EXPECT_TRUE(relay_got(0, channel_msg_type::preview));
        ASSERT_TRUE(yd::test::waitUntil([&] { return heads_of("/iot/p2p/relay/log").size() >= 1; }));
    }
    p2p_util::instance().remove_task("test", task);
}

TEST_P(NetnsPathTest, ALiveViewStartedThroughTheFacadeGetsItsFramesOverThatPath)
{
    const path_case c = GetParam();
    offer_relay_and_punch(false);

    // The library's own wiring from a channel to the stream it feeds, with
    // a recording stream in place of a player.
    install_stream_kinds();
    std::shared_ptr<recording_live_stream> made;
    std::mutex made_mutex;
    set_stream_factory([&](io_context &ctx, const stream_params &p, int32_t kind) -> std::shared_ptr<stream_base> {
        auto s = std::make_shared<recording_live_stream>(ctx, p, kind);
        std::lock_guard<std::mutex> l(made_mutex);
        made = s;
        return s;
    });
    auto the_stream = [&] {
        std::lock_guard<std::mutex> l(made_mutex);
        return made;
    };

    ASSERT_NO_FATAL_FAILURE(bring_device_online());
    ASSERT_TRUE(advance_until(*clk, [&] { return heads_of("/iot/p2p/punch").size() >= 1; }, 20000));

    auto facade = client_impl::create();
    int caller = 0;
    const std::string json = fmt::format(R"({{"did":"{}","channel":1,"msg_id":"m-ns","stream type":"main"}})",
                                         k_path_did);
    yd_cloud_start_param p{json.c_str(), {}};
    ASSERT_EQ(facade->start(start_kind::preview, &caller, &p), 0);
    ASSERT_TRUE(the_stream());

    // The punched path's frames are numbered from 1000, the relay's from 0.
    auto count = [&](bool punched) {
        size_t n = 0;
        for (uint32_t no : the_stream()->numbers.all())
            n += (no >= 1000) == punched;
        return n;
    };
    ASSERT_TRUE(advance_until(*clk, [&] { return count(c.punched) >= 3; }, 20000))
        << "frames over " << (c.punched ? "the punched path" : "the relay");
    if (!c.punched) {
        EXPECT_EQ(count(true), 0u) << "nothing came over a punched path";
    }
    // Over either path each frame comes once and in order.
    std::vector<uint32_t> seen;
    for (uint32_t no : the_stream()->numbers.all())
        if ((no >= 1000) == c.punched)
            seen.push_back(no);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i - 1] + 1) << "at " << i;
    facade->stop();
    set_stream_factory(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Paths, NetnsPathTest,
                         ::testing::Values(path_case{"fullcone", "fullcone", true},
                                           path_case{"symmetric", "fullcone", true},
                                           path_case{"fullcone", "symmetric", false},
                                           path_case{"noudp", "fullcone", false}),
                         [](const ::testing::TestParamInfo<path_case> &i) {
                             return std::string(i.param.client_nat) + "_to_" + i.param.device_nat;
                         });

namespace {

// No UDP leaves the client at first; later it does.
class NetnsMoveTest : public NetnsPathTest {
protected:
    const char *client_nat() const override { return "noudp"; }
    const char *device_nat() const override { return "fullcone"; }
};

} // namespace

TEST_F(NetnsMoveTest, ARelayedLiveViewMovesToThePunchedPathOnceUdpGetsThrough)
{
    offer_relay_and_punch(false);
    ASSERT_NO_FATAL_FAILURE(bring_device_online());
    ASSERT_TRUE(advance_until(*clk, [&] { return heads_of("/iot/p2p/punch/log").size() >= 1; }, 20000));

    p2p_task task = business_task(41, 1, k_path_did);
    // The frames of each stream apart: the moved one's land in `stream`.
    auto other = std::make_shared<relay_recording_stream>();
    const std::shared_ptr<void> moved_ref = task.stream_ref;
    std::shared_ptr<relay_recording_stream> moved = stream;
    set_channel_stream_resolver([moved, other, moved_ref](const std::shared_ptr<void> &ref) -> std::shared_ptr<channel_stream> {
        return ref == moved_ref ? std::static_pointer_cast<channel_stream>(moved) : other;
    });
    ASSERT_EQ(p2p_util::instance().add_task("test", task), 0);
    ASSERT_TRUE(advance_until(*clk, [&] { return bool(task.net_ref->current_binding().turn); }, 20000));
    ASSERT_TRUE(advance_until(*clk, [&] { return stream->frames.size() >= 3; }, 10000));

    // UDP gets through now; a second stream starts the next punching
    // attempt, which finds the path, and the first stream moves over once
    // the device acknowledges.
    ASSERT_TRUE(net->set_nat("client", "fullcone"));
    set_punch_replies();
    p2p_task second = business_task(42, 1, k_path_did);
    ASSERT_EQ(p2p_util::instance().add_task("test", second), 0);
    ASSERT_TRUE(advance_until(
        *clk,
        [&] {
            const auto b = task.net_ref->current_binding();
            return b.switched && b.stun && !b.turn;
        },
        100000))
        << "the relayed stream moved to the punched path";
    EXPECT_TRUE(relay_got(0, channel_msg_type::relay_end));
    // The device's frames on the punched path follow, each once and in order.
    auto punched = [&] {
        std::vector<uint32_t> out;
        for (const auto &f : stream->frames.all())
            if (f.number >= 1000)
                out.push_back(f.number);
        return out;
    };
    EXPECT_TRUE(advance_until(*clk, [&] { return punched().size() >= 6; }, 10000))
        << punched().size() << " frames came over the punched path";
    const std::vector<uint32_t> got = punched();
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(got[i], got[i - 1] + 1) << "at " << i;
    p2p_util::instance().remove_task("test", second);
    p2p_util::instance().remove_task("test", task);
}
