// Hole punching through real NATs: the STUN manager and its punching
// sessions in the client namespace, the punch servers in the internet, the
// device behind a NAT of its own. The device tells the platform only its
// LAN address, which the client cannot reach: a path exists only through
// the outside address the punch servers see.

#include <QJsonArray>
#include <QJsonDocument>

#include "netns_cloud_fixture.h"
#include "session_stun.h"
#include "stream_net.h"
#include "stun_mng_fixture.h"

using namespace yd_cloud;
using namespace ydc_test;

// The fixture's stand-in sessions are not used here, but their port counter
// needs a home in every program that includes the fixture.
std::atomic<uint16_t> ydc_test::fake_stun_session::next_port{41000};

namespace {

using bytes = std::vector<uint8_t>;

// What a punched channel hands its stream.
struct frames_stream : channel_stream {
    explicit frames_stream(io_context &c) : ctx(c) {}
    io_context &stream_ctx() override { return ctx; }
    void push_frame(const yd_frame &f) override
    {
        if (f.type != frame_event_kind::media || f.empty())
            return;
        media.add(bytes(f.data(), f.data() + f.size));
    }
    void notify_play_status(const std::string &, int32_t, int32_t) override {}
    io_context &ctx;
    Recorder<bytes> media;
};

// 40 bytes of stream key: AES key and the first half of the IV.
const std::string k_key = "0123456789abcdef0123456789abcdefIVHEAD01";

QString payload_of(int no)
{
    return QString("00000001") + QString("%1").arg(no, 8, 16, QChar('0')).repeated(80);
}

QJsonObject frame_item(int no)
{
    return QJsonObject{{"frame", QJsonObject{{"mark", no % 2 ? "K" : "J"},
                                             {"codec", 1},
                                             {"no", no},
                                             {"stamp", qint64(1000000 + no * 40000)},
                                             {"payload_hex", payload_of(no)},
                                             {"key_hex", QString::fromLatin1(QByteArray::fromStdString(k_key).toHex())}}}};
}

class NetnsPunchTest : public NetnsCloud<StunMngTest> {
protected:
    QJsonObject site_cmd(const QJsonObject &args = {}) { return sim.command("punch_site", args); }

    // Starts a real manager against the punch servers; the device's only
    // listed candidate is its LAN address.
    std::shared_ptr<session_stun_mng_impl> start_punching()
    {
        site = site_cmd().value("site").toObject();
        const QString settings = netns_punch_settings(site, "att-ns");
        const QString cand = netns_lan_candidate(site);
        set_punch({{"ok", settings}, {"ok", cand}});
        auto m = make_stun(false, true, true);
        m->start("test");
        return m;
    }

    QJsonObject site;
};

} // namespace

// A full-cone NAT keeps the inside port and lets anyone use it; a symmetric
// one gives every destination a random port and lets only replies in. The
// device answers a probe where it came from, so only a symmetric NAT in
// front of the device, or no UDP at all, leaves no path. Two punch servers
// that see the device at one address start batch-socket punching; at two
// ports of one address (a symmetric mapping), batch-port punching.
struct nat_pair {
    const char *client, *device;
    bool punched;
    const char *batch; // "socket", "port" or "none"
};

class NetnsNatPairTest : public NetnsPunchTest, public ::testing::WithParamInterface<nat_pair> {
protected:
    const char *client_nat() const override { return GetParam().client; }
    const char *device_nat() const override { return GetParam().device; }
};

TEST_P(NetnsNatPairTest, PunchesOrFailsAsTheMappingsAllowAndReportsToThePlatform)
{
    const nat_pair r = GetParam();
    auto m = start_punching();
    ASSERT_TRUE(advance_until(*clk, [&] { return statuses.size() > 0; }, 60000));
    const port_map_status st = statuses.all()[0];
    EXPECT_EQ(st.status == pm_success, r.punched) << st.msg;
    bool by_socket = false, by_port = false;
    on_loop(m, [&] {
        by_socket = m->config()->batch_fd_started;
        by_port = m->config()->batch_port_started;
    });
    EXPECT_EQ(by_socket, std::string(r.batch) == "socket");
    EXPECT_EQ(by_port, std::string(r.batch) == "port");

    // The device's outside address as the first server saw it.
    const QString outside = site.value("device_outside").toArray()[0].toString();
    EXPECT_TRUE(outside.startsWith("198.18.0.3:")) << outside.toStdString() << ": the device is behind its NAT";

    // The result report reaches the platform, with the path taken.
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_of("/iot/p2p/punch/log").size() >= 1; }));
    const QJsonObject report = QJsonDocument::fromJson(
        heads_of("/iot/p2p/punch/log")[0].toObject().value("body").toString().toUtf8()).object();
    EXPECT_EQ(report.value("uuid").toString(), "att-ns");
    EXPECT_EQ(report.value("result").toString() == "ok", r.punched) << report.value("result").toString().toStdString();
    if (r.punched) {
        const QJsonObject summary =
            report.value("status").toObject().value("p2p").toObject().value("summary").toArray()[0].toObject();
        EXPECT_EQ(summary.value("choose_candidate").toString(), outside);
    }
    // The device heard the client's probes unless no UDP got out or its
    // NAT turned them away.
    bool probed = false;
    for (const auto &d : site_cmd().value("device_log").toArray())
        probed |= d.toObject().value("type").toInt() == 152;
    EXPECT_EQ(probed, r.punched);
    m->stop("test end", 0);
    on_loop(m, [] {});
}

INSTANTIATE_TEST_SUITE_P(Nats, NetnsNatPairTest,
                         ::testing::Values(nat_pair{"fullcone", "fullcone", true, "socket"},
                                           nat_pair{"symmetric", "fullcone", true, "socket"},
                                           nat_pair{"fullcone", "symmetric", false, "port"},
                                           nat_pair{"symmetric", "symmetric", false, "port"},
                                           nat_pair{"noudp", "fullcone", false, "none"}),
                         [](const ::testing::TestParamInfo<nat_pair> &i) {
                             return std::string(i.param.client) + "_to_" + i.param.device;
                         });

TEST_F(NetnsPunchTest, FramesCrossTheFullConeNatsDecryptedAndInOrder)
{
    constexpr int k_frames = 60;
    QJsonArray items;
    for (int i = 0; i < k_frames; ++i)
        items.append(frame_item(i));
    items.append(QJsonObject{{"msg", 4}, {"json", QJsonObject{}}});
    auto m = start_punching();
    site_cmd({{"channel_plan", QJsonObject{{"1", items}}}});
    ASSERT_TRUE(advance_until(*clk, [&] { return statuses.size() > 0; }, 20000));
    ASSERT_EQ(statuses.all()[0].status, pm_success) << statuses.all()[0].msg;
    session_stun *w = nullptr;
    on_loop(m, [&] { w = dynamic_cast<session_stun *>(m->winner()); });
    ASSERT_TRUE(w);

    auto stream = std::make_shared<frames_stream>(p2p_pool().at(0));
    auto netp = std::make_shared<stream_net>(p2p_pool().at(0), nullptr, 1);
    stream_net_info info = netp->info();
    info.did = k_did;
    info.uid = "U-1";
    info.stream_key = k_key;
    info.stream_encryption = {1};
    info.msg_id = "m-1";
    info.channel = 1;
    info.stream_type = "main";
    info.kind = 1;
    info.unique_id = "live_ns";
    ASSERT_EQ(netp->set_stream_net_info(info), 0);
    int32_t opened = -1;
    on_loop(m, [&] {
        stream_binding b{netp.get(), 5, netp, stream};
        opened = w->start_channel("test", b, std::nullopt);
    });
    ASSERT_EQ(opened, 0);
    ASSERT_TRUE(advance_until(*clk, [&] { return stream->media.size() >= size_t(k_frames); }, 20000))
        << stream->media.size() << " of " << k_frames << " frames";

    // Every frame once, in order, its payload in the clear behind the
    // 40-byte header.
    const auto media = stream->media.all();
    ASSERT_EQ(media.size(), size_t(k_frames));
    for (int i = 0; i < k_frames; ++i) {
        SCOPED_TRACE(i);
        const bytes &f = media[size_t(i)];
        ASSERT_GT(f.size(), 40u);
        const uint32_t no = uint32_t(f[8]) | uint32_t(f[9]) << 8 | uint32_t(f[10]) << 16 | uint32_t(f[11]) << 24;
        EXPECT_EQ(no, uint32_t(i));
        EXPECT_EQ(f[4], 'I') << "taken as a clear key frame";
        const QByteArray clear = QByteArray::fromHex(payload_of(i).toLatin1());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(f.data()) + 40, int(f.size() - 40)), clear);
    }
    m->stop("test end", 0);
    on_loop(m, [] {});
}
