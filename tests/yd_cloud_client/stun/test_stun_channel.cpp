// The channels of a punched path: pseudo-TCP conversations to the simulated
// device on loopback, the channel messages on them and what the stream and
// the task manager hear.

#include <thread>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "log.h"
#include "record_test_util.h"
#include "recorder.h"
#include "session_stun.h"
#include "stream_install.h"
#include "stream_net.h"
#include "p2p/transport_stand_in.h"
#include "stun_mng_fixture.h"
#include "test_stream_loop.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

// The library's log written to a file of its own while a test reads its
// lines; `finish` sets the level back to info and gives what was written.
struct captured_log {
    std::string path;
    captured_log(const char *name, const char *level)
        : path(::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".txt")
    {
        std::remove(path.c_str());
        log::start(log::instance(), path, 1, 1);
        EXPECT_TRUE(log::set_level(log::instance(), level));
    }
    std::string finish()
    {
        log::set_level(log::instance(), "info");
        log::release(log::instance());
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        return text;
    }
};

using bytes = std::vector<uint8_t>;

bytes channel_hex_bytes(const QString &hex)
{
    const QByteArray b = QByteArray::fromHex(hex.toLatin1());
    return bytes(b.begin(), b.end());
}

QJsonObject json_of(const bytes &b)
{
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()))).object();
}

// The stream object a channel feeds: what arrived, in order.
struct recording_channel_stream : channel_stream {
    explicit recording_channel_stream(io_context &c) : ctx(c) {}
    io_context &stream_ctx() override { return ctx; }
    void push_frame(const yd_frame &f) override
    {
        std::lock_guard<std::mutex> l(m);
        events.push_back({f.type, f.empty() ? bytes() : bytes(f.data(), f.data() + f.size)});
    }
    void notify_play_status(const std::string &text, int32_t, int32_t code) override
    {
        std::lock_guard<std::mutex> l(m);
        play.push_back({text, code});
    }
    std::vector<std::pair<int32_t, bytes>> media()
    {
        std::lock_guard<std::mutex> l(m);
        std::vector<std::pair<int32_t, bytes>> out;
        for (const auto &e : events)
            if (e.first == frame_event_kind::media)
                out.push_back(e);
        return out;
    }
    std::vector<int32_t> kinds()
    {
        std::lock_guard<std::mutex> l(m);
        std::vector<int32_t> out;
        for (const auto &e : events)
            out.push_back(e.first);
        return out;
    }
    std::vector<std::pair<std::string, int32_t>> plays()
    {
        std::lock_guard<std::mutex> l(m);
        return play;
    }

    io_context &ctx;
    std::mutex m;
    std::vector<std::pair<int32_t, bytes>> events;
    std::vector<std::pair<std::string, int32_t>> play;
};

// 40 bytes of stream key: AES key and the first half of the IV.
const std::string k_key = "0123456789abcdef0123456789abcdefIVHEAD01";

QString key_hex()
{
    return QString::fromLatin1(QByteArray(k_key.data(), int(k_key.size())).toHex());
}

// A media frame item of the device's plan; the clear payload starts with a
// start code so that the frame is taken as a video frame.
const QString k_tail = "aabbccdd00112233445566778899aabbccddeeff0102030405060708";

// Larger than a segment and than the receive buffer's first growth.
const QString k_big = QString("0123456789abcdef").repeated(700);

QJsonObject frame_item(const char *mark, int no, qint64 stamp, const QString &tail = k_tail,
                       const QString &key = key_hex())
{
    return QJsonObject{{"frame", QJsonObject{{"mark", mark},
                                             {"codec", 1},
                                             {"no", no},
                                             {"stamp", stamp},
                                             {"payload_hex", "00000001" + tail},
                                             {"key_hex", key}}}};
}

QJsonObject msg_item(int type, const QJsonObject &json = {})
{
    return QJsonObject{{"msg", type}, {"json", json}};
}

// What one of the library's streams tells its caller, as JSON texts.
struct status_texts {
    static void callback(const char *json, void *user)
    {
        auto *self = static_cast<status_texts *>(user);
        std::lock_guard<std::mutex> l(self->m);
        self->texts.push_back(json);
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> l(m);
        return texts;
    }
    // Stream parameters whose status texts land here.
    stream_params params()
    {
        stream_params p;
        p.status_callback = reinterpret_cast<void *>(&status_texts::callback);
        p.user = this;
        return p;
    }
    std::mutex m;
    std::vector<std::string> texts;
};

class StunChannelTest : public StunMngTest {
protected:
    void SetUp() override
    {
        StunMngTest::SetUp();
        if (HasFatalFailure())
            return;
        site = sim.command("punch_site").value("site").toObject();
        const QJsonArray servers = site.value("servers").toArray();
        const QString settings =
            QStringLiteral(R"({"server_list":[{"ip":"127.0.0.1","port":%1},{"ip":"127.0.0.1","port":%2}],)"
                           R"("retransmit":[50],"create_time":5000,"pair_timeout":3000,"heartbeat_time":1000,)"
                           R"("client_heartbeat_timeout":20000,"work_heartbeat_timeout":30000,"uuid":"att-9",)"
                           R"("random":99,"report_log":false,"socket_number":2,"times_per_ip":4})")
                .arg(servers[0].toInt())
                .arg(servers[1].toInt());
        const QString cand =
            QStringLiteral(R"({"candidate":[{"ip":"127.0.0.1","port":%1}]})").arg(site.value("device").toInt());
        site_cmd({{"device_mode", "echo"}, {"server_answer", true}, {"channel_plan", QJsonObject{}}});
        set_punch({{"ok", settings}, {"ok", cand}});
        m = make_stun(false, true, true);
        m->start("test");
        ASSERT_TRUE(advance_until([&] { return statuses.size() > 0; }, 5000));
        ASSERT_EQ(statuses.all()[0].status, pm_success) << statuses.all()[0].msg;
        on_loop(m, [&] { w = dynamic_cast<session_stun *>(m->winner()); });
        ASSERT_TRUE(w);
        stream = std::make_shared<recording_channel_stream>(p2p_pool().at(0));
    }

    QJsonObject site_cmd(const QJsonObject &args = {}) { return sim.command("punch_site", args); }

    // The device's view of one conversation.
    QJsonObject device_conv(uint32_t conv) { return site_cmd().value("channels").toObject().value(QString::number(conv)).toObject(); }
    std::vector<std::pair<int, bytes>> device_messages(uint32_t conv)
    {
        std::vector<std::pair<int, bytes>> out;
        for (const auto &v : device_conv(conv).value("messages").toArray())
            out.push_back({v.toObject().value("type").toInt(), channel_hex_bytes(v.toObject().value("hex").toString())});
        return out;
    }

    template <class F> bool advance_until(F done, uint64_t budget_ms)
    {
        return ydc_test::advance_until(*clk, done, budget_ms);
    }

    // A stream transport with its parameters (live by default).
    std::shared_ptr<stream_net> make_net(int32_t kind = 1, const std::string &unique_id = "live_1")
    {
        auto net = std::make_shared<stream_net>(p2p_pool().at(0), nullptr, kind);
        stream_net_info r = net->info();
        r.did = k_did;
        r.uid = "U-1";
        r.stream_key = k_key;
        r.stream_encryption = {1};
        r.msg_id = "m-1";
        r.channel = 1;
        r.stream_type = "main";
        r.begin_time = "2026-12-19 10:00:00";
        r.end_time = "2026-12-19 11:00:00";
        r.kind = kind;
        r.unique_id = unique_id;
        EXPECT_EQ(net->set_stream_net_info(r), 0);
        nets.push_back(net);
        return net;
    }
    // Starts the manager's business for a task on connection `conn_id`
    // whose stream is `stream_ref`, over a new transport; the transport.
    std::shared_ptr<stream_net> start_task(uint32_t conn_id, std::shared_ptr<void> stream_ref, int32_t kind = 1,
                                           const std::string &unique_id = "live_1")
    {
        auto net = make_net(kind, unique_id);
        p2p_task t;
        t.did = k_did;
        t.net = net.get();
        t.conn_id = conn_id;
        t.net_ref = net;
        t.stream_ref = std::move(stream_ref);
        m->start_business("biz", t, "");
        return net;
    }
    // Advances until the stream's last status text satisfies `done`, then
    // takes the library's stream kinds out again, whatever came of it.
    template <class F> bool play_until(status_texts &told, F done)
    {
        const bool ended = advance_until(
            [&] {
                const auto all = told.all();
                return !all.empty() && done(all.back());
            },
            3000);
        set_channel_stream_resolver(nullptr);
        set_stream_factory(nullptr);
        return ended;
    }

    // Opens a channel on the winner; its conversation id (0 on failure).
    uint32_t open(uint32_t conn_id, const std::shared_ptr<stream_net> &net,
                  const std::optional<std::string> &switch_uuid = std::nullopt, int32_t *ret = nullptr)
    {
        uint32_t conv = 0;
        on_loop(m, [&] {
            stream_binding b{net.get(), conn_id, net, stream};
            const int32_t r = w->start_channel("test", b, switch_uuid);
            if (ret)
                *ret = r;
            auto it = w->channels().find(conn_id);
            if (r == 0 && it != w->channels().end())
                conv = it->second.conv_id;
        });
        return conv;
    }

    std::vector<port_map_status> channel_statuses(uint32_t conn_id)
    {
        std::vector<port_map_status> out;
        for (const auto &s : statuses.all())
            if (s.conn_id == conn_id)
                out.push_back(s);
        return out;
    }

    bool has_channel(uint32_t conn_id)
    {
        bool r = false;
        on_loop(m, [&] { r = w->channels().count(conn_id) != 0; });
        return r;
    }

    QJsonObject site;
    std::shared_ptr<session_stun_mng_impl> m;
    session_stun *w = nullptr;
    std::shared_ptr<recording_channel_stream> stream;
    std::vector<std::shared_ptr<stream_net>> nets;
};

// A message that ends a channel, the kind of end the manager is told and
// the business error text the stream is told, if any.
struct ending_message {
    const char *name;
    QJsonObject item;
    int32_t kind;
    std::string play;
};

} // namespace

TEST_F(StunChannelTest, ALiveStreamSendsItsRequestAndReceivesDecryptedFramesAndPacketEnds)
{
    // A bad frame between two good ones is dropped and the stream goes on.
    site_cmd({{"channel_plan",
               QJsonObject{{"1", QJsonArray{frame_item("J", 1, 1000000), msg_item(9, {{"not", "a frame"}}),
                                             frame_item("P", 2, 1040000, "0102"), msg_item(4)}},
                           {"3", QJsonArray{frame_item("P", 3, 1080000, k_big), msg_item(4)}}}}});
    auto net = make_net();
    const uint32_t conv = open(7, net);
    ASSERT_NE(conv, 0u);
    ASSERT_TRUE(advance_until([&] { return stream->kinds().size() >= 4; }, 3000));

    const auto opened = channel_statuses(7);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0].status, pm_success);
    EXPECT_EQ(opened[0].ptcp, conv);
    EXPECT_EQ(opened[0].net, net.get());

    // The device read the business request first.
    const auto got = device_messages(conv);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].first, 1);
    const QJsonObject req = json_of(got[0].second);
    EXPECT_EQ(req.value("msg").toString(), "preview");
    EXPECT_EQ(req.value("uid").toString(), "U-1");
    EXPECT_EQ(req.value("msg_id").toString(), "m-1");
    EXPECT_EQ(req.value("stream_type").toString(), "main");

    // First-frame notice, the two good frames (the key frame decrypted),
    // then the packet end.
    EXPECT_EQ(stream->kinds(), (std::vector<int32_t>{frame_event_kind::first_data, frame_event_kind::media,
                                                     frame_event_kind::media, frame_event_kind::batch_done}));
    const auto media = stream->media();
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].second[4], 'I');
    EXPECT_EQ(bytes(media[0].second.begin() + 40, media[0].second.end()), channel_hex_bytes("00000001" + k_tail));
    EXPECT_EQ(bytes(media[1].second.begin() + 40, media[1].second.end()), (bytes{0, 0, 0, 1, 1, 2}));
    EXPECT_TRUE(has_channel(7));
    on_loop(m, [&] {
        EXPECT_EQ(w->frame_counter(), 0u) << "reset by the packet end";
        EXPECT_TRUE(w->business_timers());
        EXPECT_TRUE(w->channels().at(7).first_msg_sent);
    });

    // More frames on request.
    on_loop(m, [&] { w->request_more_packet(7); });
    // This frame spans several segments and reads: it arrives whole.
    ASSERT_TRUE(advance_until([&] { return stream->media().size() == 3; }, 3000));
    const bytes big = stream->media()[2].second;
    EXPECT_EQ(bytes(big.begin() + 40, big.end()), channel_hex_bytes("00000001" + k_big));
    const auto after = device_messages(conv);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[1].first, 3);
    EXPECT_EQ(json_of(after[1].second), (QJsonObject{{"need_frame_num", 200}}));

    // A talk frame goes out encrypted as a type 9 message; the caller's
    // bytes are free as soon as the call returns.
    bytes talk(40 + 32, 0x5a);
    const bytes head = {'Y', 'D', 'F', 'm', 'A', 0, 0, 0, 42, 0, 0, 0, 32, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0};
    std::copy(head.begin(), head.end(), talk.begin());
    const bytes clear = talk;
    m->send_talk_data(talk.data(), talk.size(), 7);
    std::fill(talk.begin(), talk.end(), 0);
    ASSERT_TRUE(advance_until([&] { return device_messages(conv).size() >= 3; }, 3000));
    const bytes sent = device_messages(conv)[2].second;
    EXPECT_EQ(device_messages(conv)[2].first, 9);
    ASSERT_EQ(sent.size(), clear.size());
    EXPECT_EQ(sent[4], 'B');
    EXPECT_EQ(sent[8], 42);
    EXPECT_TRUE(std::equal(clear.begin() + 8, clear.begin() + 40, sent.begin() + 8)) << "the header stays clear";
    EXPECT_NE(bytes(sent.begin() + 40, sent.end()), bytes(clear.begin() + 40, clear.end())) << "the payload is not";
}

// The stream's side of a punched path: once the task manager has bound its
// transport to this manager, the stream's requests for more frames and its
// talk frames reach the device on the stream's own channel.
TEST_F(StunChannelTest, AStreamTransportBoundToThePathCarriesTheStreamsRequestsAndTalk)
{
    site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{frame_item("J", 1, 1000000), msg_item(4)}},
                                           {"3", QJsonArray{frame_item("P", 2, 1040000), msg_item(4)}}}}});
    // A live view (the device answers it with frames) that also talks.
    auto bound = transport_test::started_transport::make(p2p_pool().at(0), this, kind_live, p2p_pool().at(0));
    std::shared_ptr<stream_net> net = bound;
    net->set_stream_net_info(make_net()->info());
    // The transport names its stream's channel by its own serial number.
    const uint32_t conv = open(net->serial(), net);
    ASSERT_NE(conv, 0u);
    ASSERT_TRUE(advance_until([&] { return stream->media().size() == 1; }, 3000));
    net->bind_p2p(std::static_pointer_cast<session_stun_mng>(m), 1);
    ASSERT_TRUE(advance_until([&] { return bound->recorder()->statuses().size() == 2; }, 3000));
    EXPECT_EQ(bound->recorder()->statuses(),
              (std::vector<std::string>{R"({"status":"success"})", R"({"status":"p2p mode"})"}));

    net->request_more_packet();
    ASSERT_TRUE(advance_until([&] { return stream->media().size() == 2; }, 3000)) << "the next batch came";
    bytes talk(40 + 16, 0x33);
    const bytes head = {'Y', 'D', 'F', 'm', 'A', 0, 0, 0, 7, 0, 0, 0, 16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0};
    std::copy(head.begin(), head.end(), talk.begin());
    net->send_talk_data(talk.data(), talk.size());
    std::fill(talk.begin(), talk.end(), 0);
    ASSERT_TRUE(advance_until([&] { return device_messages(conv).size() >= 3; }, 3000));
    const auto got = device_messages(conv);
    EXPECT_EQ(got[1].first, 3);
    EXPECT_EQ(got[2].first, 9);
    EXPECT_EQ(got[2].second.size(), 56u);
    EXPECT_EQ(got[2].second[8], 7) << "the talk frame as the stream handed it over";
    net->stop("test end");
}

TEST_F(StunChannelTest, ConversationIdsCountUpAndAConnIdInUseIsRefused)
{
    auto net = make_net();
    const uint32_t a = open(1, net);
    const uint32_t b = open(2, make_net(1, "live_2"));
    ASSERT_NE(a, 0u);
    EXPECT_EQ(b, a + 1);
    int32_t ret = 0;
    EXPECT_EQ(open(1, make_net(1, "live_3"), std::nullopt, &ret), 0u);
    EXPECT_EQ(ret, -1);
    on_loop(m, [&] {
        EXPECT_EQ(w->channels().at(1).conv_id, a) << "the present channel stays";
        EXPECT_EQ(w->conversations().size(), 2u);
        EXPECT_EQ(w->ptcp_io()->size(), 2u);
    });

    // The manager's stop of one stream closes its conversation alone, and
    // reports nothing for it.
    ASSERT_TRUE(advance_until([&] { return device_messages(b).size() == 1; }, 2000));
    m->stop("bye", 2);
    EXPECT_TRUE(advance_until([&] { return device_conv(b).value("reset").toBool(); }, 2000));
    EXPECT_FALSE(has_channel(2));
    EXPECT_TRUE(has_channel(1));
    EXPECT_EQ(channel_statuses(2).size(), 1u) << "only its opening";

    // An empty segment from the peer is taken; it is a sign of life.
    on_loop(m, [&] {
        const bytes empty = {154, 0, 0, 0, 0};
        bool arrived = false;
        EXPECT_EQ(w->unpacker_udp_msg(empty.data(), empty.size(), w->remote_endpoint(), arrived), 0);
        EXPECT_TRUE(arrived);
    });

    // A session that has not paired opens nothing.
    auto idle = std::make_shared<session_stun>(p2p_pool().at(0), k_did, std::weak_ptr<session_stun_mng_impl>(), 0,
                                               true, false);
    on_loop(m, [&] {
        stream_binding bind{net.get(), 9, net, stream};
        EXPECT_EQ(idle->start_channel("test", bind, std::nullopt), -1);
    });
}

TEST_F(StunChannelTest, MessagesThatEndAChannelReportTheirKindAndCloseTheConversation)
{
    const std::vector<ending_message> rows = {
        {"device resets", QJsonObject{{"reset", true}}, pm_fail, ""},
        {"unknown type", msg_item(77), pm_fail, ""},
        {"too long", QJsonObject{{"raw_hex", "09ffffff01"}}, pm_fail, ""},
        {"business error", msg_item(10, {{"ret", "no_record"}}), pm_business_error, "no_record"},
        {"business error not json", QJsonObject{{"msg", 10}, {"hex", "6e6f74206a736f6e"}}, pm_business_error, "empty"},
    };
    uint32_t conn_id = 20;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ++conn_id;
        stream = std::make_shared<recording_channel_stream>(p2p_pool().at(0));
        site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{frame_item("J", 1, 1000000), r.item}}}}});
        const uint32_t conv = open(conn_id, make_net());
        ASSERT_NE(conv, 0u);
        ASSERT_TRUE(advance_until([&] { return channel_statuses(conn_id).size() >= 2; }, 3000));
        const auto st = channel_statuses(conn_id);
        EXPECT_EQ(st[0].status, pm_success);
        EXPECT_EQ(st[1].status, r.kind) << st[1].msg;
        EXPECT_EQ(st[1].ptcp, conv);
        // The frame that came first is the stream's place to resume from.
        ASSERT_TRUE(st[1].last_frame_info.has_value());
        EXPECT_EQ(st[1].last_frame_info->last_video_frame_no, 1u);
        EXPECT_EQ(st[1].last_frame_info->last_key_frame_time, 1000000u);
        EXPECT_FALSE(has_channel(conn_id));
        // The device sees its conversation reset.
        ASSERT_TRUE(advance_until([&] { return device_conv(conv).value("reset").toBool(); }, 2000));
        if (!r.play.empty()) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return !stream->plays().empty(); }));
            EXPECT_EQ(stream->plays().back(), std::make_pair(r.play, int32_t(4)));
        }
    }
    // The last channel gone, the session is back on its idle timers.
    on_loop(m, [&] { EXPECT_FALSE(w->business_timers()); });
}

TEST_F(StunChannelTest, ChannelEventLinesNameTheConversationStates)
{
    // A channel that opens, reads the device's frame and is closed from our
    // side by a message of an unknown type: each event's line names its
    // state as the session does.
    captured_log capture("stun_channel_states", "debug");
    site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{frame_item("J", 1, 1000000), msg_item(77)}}}}});
    const uint32_t conv = open(40, make_net());
    ASSERT_NE(conv, 0u);
    const bool closed = advance_until([&] { return channel_statuses(40).size() >= 2; }, 3000);
    on_loop(m, [] {});
    const std::string text = capture.finish();
    ASSERT_TRUE(closed);
    const std::string head = fmt::format("conn_id:40, ptcp_{} ", conv);
    auto event_line = [&](const std::string &state, bool by_self) {
        for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
            const std::string line = text.substr(at, text.find('\n', at) - at);
            if (line.find(", status:" + state + ", r|w:") != std::string::npos &&
                line.find(std::string("call_by_self:") + (by_self ? "true" : "false")) != std::string::npos)
                return true;
        }
        return false;
    };
    const struct {
        const char *state;
        bool by_self;
    } rows[] = {{"OPENED", false}, {"WRITEABLE", false}, {"READABLE", false}, {"CLOSING", true}};
    for (const auto &r : rows)
        EXPECT_TRUE(event_line(r.state, r.by_self)) << r.state;
}

TEST_F(StunChannelTest, MessagesOfUnknownTypesAreLoggedAtTraceLevelOnly)
{
    // A datagram type the session does not know (a stranger's syn) and a
    // channel message type the channel does not know: both lines are trace
    // lines, kept out of a debug log.
    const struct {
        const char *level;
        bool written;
    } rows[] = {{"debug", false}, {"trace", true}};
    uint32_t conn_id = 60;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.level);
        ++conn_id;
        captured_log capture("stun_unknown", r.level);
        const bytes syn = {152, 0, 0, 0, 0};
        on_loop(m, [&] {
            boost::asio::ip::udp::endpoint from = w->remote_endpoint();
            from.port(uint16_t(from.port() + 1));
            bool arrived = false;
            EXPECT_EQ(w->unpacker_udp_msg(syn.data(), syn.size(), from, arrived), 0);
        });
        site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{msg_item(77)}}}}});
        ASSERT_NE(open(conn_id, make_net()), 0u);
        const bool closed = advance_until([&] { return channel_statuses(conn_id).size() >= 2; }, 3000);
        on_loop(m, [] {});
        const std::string text = capture.finish();
        ASSERT_TRUE(closed);
        EXPECT_EQ(text.find("<unpacker_udp_msg>, recv_unknown_type:152") != std::string::npos, r.written);
        EXPECT_EQ(text.find("<dispatch_msg>, recv_unknown_type:77") != std::string::npos, r.written);
    }
}

TEST_F(StunChannelTest, TheSessionsTimersFollowWhetherAChannelIsOpen)
{
    // Open channels put the session on the working receive time-out; the
    // last one ending through a fail event puts it back on the idle one.
    site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{frame_item("J", 1, 1000000)}}}}});
    const uint32_t conv = open(50, make_net());
    ASSERT_NE(conv, 0u);
    ASSERT_TRUE(advance_until([&] {
        bool sent = false;
        on_loop(m, [&] { sent = w->channels().count(50) && w->channels().at(50).first_msg_sent; });
        return sent;
    }, 3000));
    // The device answers from the plan it holds when it reads the request:
    // the next plan is given only once this channel's frame is in.
    ASSERT_TRUE(advance_until([&] { return !stream->kinds().empty(); }, 3000));
    struct timers {
        uint32_t conn, heart_beat, recv;
        bool business;
    };
    auto now = [&] {
        timers t{};
        on_loop(m, [&] { t = {w->conn_time_out(), w->heart_beat_interval(), w->recv_time_out(), w->business_timers()}; });
        return t;
    };
    const auto &cfg = *m->config();
    const timers working = now();
    EXPECT_TRUE(working.business);
    EXPECT_EQ(working.conn, cfg.create_time);
    EXPECT_EQ(working.heart_beat, cfg.heartbeat_time);
    EXPECT_EQ(working.recv, cfg.work_heartbeat_timeout);

    site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{msg_item(77)}}}}});
    ASSERT_NE(open(51, make_net()), 0u);
    ASSERT_TRUE(advance_until([&] { return channel_statuses(51).size() >= 2; }, 3000));
    EXPECT_TRUE(now().business) << "one channel is left";
    EXPECT_EQ(now().recv, cfg.work_heartbeat_timeout);
    on_loop(m, [&] { EXPECT_EQ(w->close_channel("test", 50), 0); });
    EXPECT_EQ(now().recv, cfg.work_heartbeat_timeout) << "a channel closed on request tells no one";
    // A channel that fails while it is the only one: the last has ended.
    site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{msg_item(77)}}}}});
    ASSERT_NE(open(52, make_net()), 0u);
    ASSERT_TRUE(advance_until([&] { return channel_statuses(52).size() >= 2; }, 3000));
    const timers idle = now();
    EXPECT_FALSE(idle.business);
    EXPECT_EQ(idle.conn, cfg.create_time);
    EXPECT_EQ(idle.heart_beat, cfg.heartbeat_time);
    EXPECT_EQ(idle.recv, cfg.client_heartbeat_timeout);
}

TEST_F(StunChannelTest, ThePeersSegmentsAreHandedOnWithALineGivingTheDatagramsSize)
{
    // Segments of a conversation nobody opened: the multiplexer drops them,
    // the hand-over is all that happens.
    auto segment = [](size_t payload) {
        bytes d = {154, 0, 0, 0, 0};
        const bytes conv = {0, 0, 0x7f, 0x31};
        if (payload) {
            d.insert(d.end(), conv.begin(), conv.end());
            d.resize(d.size() + payload - conv.size(), 0x5a);
        }
        return d;
    };
    const struct {
        const char *name;
        bytes datagram;
        bool from_peer;
    } rows[] = {
        {"prefix only", segment(0), true},
        {"a header's worth", segment(24), true},
        {"a header and data", segment(24 + 33), true},
        {"from a stranger", segment(24 + 7), false},
    };
    captured_log capture("stun_segment_lines", "debug");
    std::vector<bool> arrived;
    on_loop(m, [&] {
        for (const auto &r : rows) {
            boost::asio::ip::udp::endpoint from = w->remote_endpoint();
            if (!r.from_peer)
                from.port(uint16_t(from.port() + 1));
            bool a = false;
            EXPECT_EQ(w->unpacker_udp_msg(r.datagram.data(), r.datagram.size(), from, a), 0) << r.name;
            arrived.push_back(a);
        }
    });
    const std::string text = capture.finish();
    ASSERT_EQ(arrived.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(arrived[i], rows[i].from_peer);
        const std::string line =
            fmt::format("send <udp::recvfrom> data to ptcp, size:{}\n", rows[i].datagram.size());
        EXPECT_EQ(text.find(line) != std::string::npos, rows[i].from_peer);
    }
}

TEST_F(StunChannelTest, ASwitchingChannelCachesTheDevicesMessagesUntilItIsToldToStop)
{
    site_cmd({{"channel_plan",
               QJsonObject{{"12", QJsonArray{frame_item("J", 5, 2000000), frame_item("P", 6, 2040000, "06"),
                                              msg_item(14), msg_item(14), msg_item(4)}}}}});
    auto net = make_net();
    const uint32_t conv = open(3, net, std::string("relay-7"));
    ASSERT_NE(conv, 0u);
    ASSERT_TRUE(advance_until([&] { return channel_statuses(3).size() >= 2; }, 3000));
    const auto st = channel_statuses(3);
    EXPECT_EQ(st[1].status, pm_change_ack);
    const auto got = device_messages(conv);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].first, 12);
    EXPECT_EQ(json_of(got[0].second), (QJsonObject{{"uuid", "relay-7"}}));
    // Let everything arrive: a second ack only warns, the frames wait.
    for (int i = 0; i < 30; ++i) {
        clk->advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(channel_statuses(3).size(), 2u);
    EXPECT_TRUE(stream->kinds().empty());
    on_loop(m, [&] { EXPECT_EQ(w->channels().at(3).switch_cache.size(), 3u); });

    on_loop(m, [&] { w->stop_cache_msg(3); });
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->kinds().size() == 4; }));
    const auto media = stream->media();
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].second[8], 5);
    EXPECT_EQ(media[1].second[8], 6);
    EXPECT_EQ(stream->kinds().back(), frame_event_kind::batch_done);
    on_loop(m, [&] {
        EXPECT_FALSE(w->channels().at(3).is_switching);
        EXPECT_TRUE(w->channels().at(3).switch_cache.empty());
    });
}

// A message held back during the switch that fails when the cache is
// replayed ends the channel as it would have on arrival: the manager is
// told (a business error as one), the conversation is reset and what came
// after it is not played.
TEST_F(StunChannelTest, ACachedMessageThatFailsOnReplayEndsTheChannel)
{
    const ending_message rows[] = {
        {"business error", msg_item(10, {{"ret", "no_record"}}), pm_business_error, "no_record"},
        {"unknown type", msg_item(77), pm_fail, ""},
    };
    uint32_t conn_id = 40;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ++conn_id;
        stream = std::make_shared<recording_channel_stream>(p2p_pool().at(0));
        site_cmd({{"channel_plan", QJsonObject{{"12", QJsonArray{msg_item(14), frame_item("J", 5, 2000000), r.item,
                                                                 frame_item("P", 6, 2040000, "06")}}}}});
        const uint32_t conv = open(conn_id, make_net(), std::string("relay-7"));
        ASSERT_NE(conv, 0u);
        size_t cached = 0;
        ASSERT_TRUE(advance_until(
            [&] {
                on_loop(m, [&] {
                    auto it = w->channels().find(conn_id);
                    cached = it == w->channels().end() ? 0 : it->second.switch_cache.size();
                });
                return cached == 3;
            },
            3000));
        ASSERT_EQ(channel_statuses(conn_id).size(), 2u);
        EXPECT_EQ(channel_statuses(conn_id)[1].status, pm_change_ack);

        on_loop(m, [&] { w->stop_cache_msg(conn_id); });
        ASSERT_TRUE(advance_until([&] { return channel_statuses(conn_id).size() >= 3; }, 2000));
        const auto st = channel_statuses(conn_id);
        EXPECT_EQ(st[2].status, r.kind) << st[2].msg;
        EXPECT_EQ(st[2].ptcp, conv);
        EXPECT_FALSE(has_channel(conn_id));
        ASSERT_TRUE(advance_until([&] { return device_conv(conv).value("reset").toBool(); }, 2000));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !stream->media().empty(); }));
        EXPECT_EQ(stream->media().size(), 1u) << "the frame after the failed message is not played";
        if (!r.play.empty()) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return !stream->plays().empty(); }));
            EXPECT_EQ(stream->plays().back(), std::make_pair(r.play, int32_t(4)));
        }
    }
}

TEST_F(StunChannelTest, ClosingTheSessionReportsTheResumePointOfEveryStreamThatHadFrames)
{
    site_cmd({{"channel_plan", QJsonObject{{"2", QJsonArray{frame_item("J", 9, 3000000), msg_item(5)}},
                                           {"1", QJsonArray{}}}}});
    auto playback = make_net(3, "playback_1");
    const uint32_t a = open(4, playback);
    const uint32_t b = open(5, make_net());
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // The playback ends with a total file end: reported and given to the stream.
    ASSERT_TRUE(advance_until([&] { return channel_statuses(4).size() >= 2; }, 3000));
    EXPECT_EQ(channel_statuses(4)[1].status, pm_all_end);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !stream->kinds().empty() && stream->kinds().back() == frame_event_kind::end_of_data; }));
    ASSERT_TRUE(advance_until([&] { return device_messages(b).size() == 1; }, 2000));

    const size_t before = statuses.size();
    on_loop(m, [&] { w->stop("test close", 0); });
    ASSERT_TRUE(advance_until([&] { return statuses.size() > before; }, 2000));
    const auto last = statuses.all().back();
    EXPECT_EQ(last.status, pm_fail);
    EXPECT_EQ(last.conn_id, 0u);
    ASSERT_TRUE(last.last_frame_infos.has_value()) << last.msg;
    ASSERT_EQ(last.last_frame_infos->count(4), 1u) << "the stream that had frames";
    EXPECT_EQ(last.last_frame_infos->at(4).second.last_video_frame_no, 9u);
    EXPECT_EQ(last.last_frame_infos->count(5), 0u) << "no frames, nothing to resume from";
}

TEST_F(StunChannelTest, TheManagersBusinessStartOpensAChannelForTheTasksStream)
{
    // The task carries the stream as an opaque reference; the media layer's
    // resolver turns it into the object the channel feeds.
    auto opaque = std::make_shared<int>(0);
    set_channel_stream_resolver([this, opaque](const std::shared_ptr<void> &ref) -> std::shared_ptr<channel_stream> {
        return ref == opaque ? stream : nullptr;
    });
    site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{frame_item("J", 1, 1000000)}}}}});
    auto net = start_task(11, opaque);
    const bool got = advance_until([&] { return stream->media().size() == 1; }, 3000);
    set_channel_stream_resolver(nullptr);
    ASSERT_TRUE(got);
    const auto st = channel_statuses(11);
    ASSERT_FALSE(st.empty());
    EXPECT_EQ(st[0].status, pm_success);
    EXPECT_EQ(st[0].net, net.get());
}

TEST_F(StunChannelTest, ANewStreamStartsAtAKeyFrameAndATakenOverOneGoesOnAtOnce)
{
    struct row {
        const char *name;
        std::optional<std::string> switch_uuid;
        std::vector<int> want; // frame numbers the stream is given
    };
    const std::vector<row> rows = {
        {"new stream", std::nullopt, {2, 3}},
        {"taken over from the relay", std::string("relay-9"), {1, 2, 3}},
    };
    uint32_t conn_id = 40;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        ++conn_id;
        stream = std::make_shared<recording_channel_stream>(p2p_pool().at(0));
        const QJsonArray frames = {frame_item("P", 1, 1000000, "01"), frame_item("J", 2, 1040000),
                                   frame_item("P", 3, 1080000, "03"), msg_item(4)};
        QJsonArray plan;
        if (r.switch_uuid)
            plan.append(msg_item(14));
        for (const auto &f : frames)
            plan.append(f);
        site_cmd({{"channel_plan", QJsonObject{{r.switch_uuid ? "12" : "1", plan}}}});
        const uint32_t conv = open(conn_id, make_net(), r.switch_uuid);
        ASSERT_NE(conv, 0u);
        if (r.switch_uuid) {
            ASSERT_TRUE(advance_until(
                [&] {
                    size_t cached = 0;
                    on_loop(m, [&] { cached = w->channels().at(conn_id).switch_cache.size(); });
                    return cached == 4;
                },
                3000));
            on_loop(m, [&] { w->stop_cache_msg(conn_id); });
        }
        ASSERT_TRUE(advance_until(
            [&] { return !stream->kinds().empty() && stream->kinds().back() == frame_event_kind::batch_done; }, 3000));
        std::vector<int> got;
        for (const auto &f : stream->media())
            got.push_back(f.second[8]);
        EXPECT_EQ(got, r.want);
    }
}

// The stream objects of the library itself behind a channel: the resolver
// they install hands the channel a download stream, which writes the
// device's frames, decrypted and in order, into its file and tells the end.
TEST_F(StunChannelTest, ADownloadStreamWritesTheChannelsFramesIntoItsFile)
{
    install_stream_kinds();
    record_test::temp_dir dir;
    const std::string path = dir.path("from_device.ydf");
    status_texts statuses_told;
    stream_params p = statuses_told.params();
    cloud_test::loop download_loop;
    auto download = make_stream_of_kind(download_loop.ctx, p, kind_download_time);
    ASSERT_NE(download, nullptr);
    Json::Value start;
    start["file name"] = path;
    start["total_size"] = 1000000;
    ASSERT_EQ(download->start(start, p2p_device_info()), 0);

    site_cmd({{"channel_plan", QJsonObject{{"2", QJsonArray{frame_item("J", 1, 1000000), frame_item("P", 2, 1040000),
                                                            frame_item("P", 3, 1080000), msg_item(5)}}}}});
    start_task(12, download, 3, "playback_1");
    ASSERT_TRUE(play_until(statuses_told, [](const std::string &last) {
        return last.find("download") != std::string::npos && last.find("percent") == std::string::npos;
    }));
    const auto all = statuses_told.all();
    EXPECT_EQ(all.front(), R"({"status":"network frame arrieved"})");
    EXPECT_EQ(all.back(), R"({"status":"download ok"})");

    yd_cloud::recorder rd;
    ASSERT_EQ(rd.open(path.c_str(), nullptr, 0, true), 0);
    std::vector<uint32_t> numbers;
    for (yd_frame f = rd.read_frame(); f.type == frame_event_kind::media; f = rd.read_frame()) {
        const yd_frame_header h = yd_frame_header::from(f.data());
        numbers.push_back(h.sequence());
        // Decrypted: the clear payload begins with its start code.
        EXPECT_EQ(std::memcmp(f.data() + yd_frame_header::size, "\0\0\0\1", 4), 0);
    }
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3}));
    download->stop(Json::Value());
}

// A device playback behind a channel: the playback core takes the frames
// and tells their arrival, the end of the recording and the end of play.
TEST_F(StunChannelTest, ARemotePlaybackStreamPlaysTheChannelsRecordingToItsEnd)
{
    install_stream_kinds();
    status_texts told;
    stream_params p = told.params();
    cloud_test::loop play_loop;
    auto remote = make_stream_of_kind(play_loop.ctx, p, kind_remote);
    ASSERT_NE(remote, nullptr);
    ASSERT_EQ(remote->start(Json::Value(Json::objectValue), p2p_device_info()), 0);
    site_cmd({{"channel_plan", QJsonObject{{"2", QJsonArray{frame_item("J", 1, 1000000), frame_item("P", 2, 1040000),
                                                            msg_item(5)}}}}});
    start_task(13, remote, 3, "playback_1");
    ASSERT_TRUE(play_until(told, [](const std::string &last) { return last == R"({"status":"file play end"})"; }));
    EXPECT_EQ(told.all(), (std::vector<std::string>{R"({"status":"network frame arrieved"})",
                                                    R"({"status":"file net end"})",
                                                    R"({"status":"file play end"})"}));
    remote->stop(Json::Value());
}

TEST_F(StunChannelTest, KeyFramesUnderAnotherKeyEndTheChannelAndTellTheStream)
{
    // The device encrypts its key frames; the first few of them, or all,
    // under a key that is not the stream's. One group of pictures lost to an
    // unreadable key frame passes; three in a row end the channel instead of
    // a black picture that nothing reports.
    const QString other_key = QString::fromLatin1(QByteArray(40, 'w').toHex());
    struct row {
        const char *name;
        int wrong_key_frames;
        bool ends;
        std::vector<int> shown; // numbers of the frames the stream is given
    };
    const std::vector<row> rows = {
        {"every key frame under another key", 5, true, {}},
        {"every key frame under the stream's key", 0, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"two key frames under another key, then the stream's", 2, false, {7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    uint32_t conn_id = 60;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        ++conn_id;
        stream = std::make_shared<recording_channel_stream>(p2p_pool().at(0));
        // Five groups of a key frame and two others, then the packet end.
        QJsonArray plan;
        for (int g = 0; g < 5; ++g) {
            const int no = g * 3 + 1;
            plan.append(frame_item("J", no, 1000000 + no * 40000, k_tail, g < r.wrong_key_frames ? other_key : key_hex()));
            plan.append(frame_item("P", no + 1, 1000000 + (no + 1) * 40000, "01"));
            plan.append(frame_item("P", no + 2, 1000000 + (no + 2) * 40000, "02"));
        }
        plan.append(msg_item(4));
        site_cmd({{"channel_plan", QJsonObject{{"1", plan}}}});
        const uint32_t conv = open(conn_id, make_net());
        ASSERT_NE(conv, 0u);
        if (r.ends) {
            ASSERT_TRUE(advance_until([&] { return channel_statuses(conn_id).size() >= 2; }, 3000));
            const auto st = channel_statuses(conn_id);
            EXPECT_EQ(st[0].status, pm_success);
            EXPECT_EQ(st[1].status, pm_fail) << st[1].msg;
            EXPECT_EQ(st[1].ptcp, conv);
            EXPECT_FALSE(has_channel(conn_id));
            ASSERT_TRUE(yd::test::waitUntil([&] { return !stream->plays().empty(); }));
            EXPECT_EQ(stream->plays(), (std::vector<std::pair<std::string, int32_t>>{{"p2p frames unreadable", 4}}));
            ASSERT_TRUE(advance_until([&] { return device_conv(conv).value("reset").toBool(); }, 2000));
        } else {
            ASSERT_TRUE(advance_until(
                [&] { return !stream->kinds().empty() && stream->kinds().back() == frame_event_kind::batch_done; },
                3000));
            EXPECT_TRUE(has_channel(conn_id));
            EXPECT_EQ(channel_statuses(conn_id).size(), 1u) << "only the opening";
            EXPECT_TRUE(stream->plays().empty());
        }
        std::vector<int> got;
        for (const auto &f : stream->media())
            got.push_back(f.second[8]);
        EXPECT_EQ(got, r.shown);
        if (!got.empty()) {
            EXPECT_EQ(stream->media()[0].second[4], 'I') << "decrypted";
        }
    }
}

TEST_F(StunChannelTest, ARunOfRefusedFramesEndsTheChannelAndATakenFrameStartsTheCountAgain)
{
    // Messages of a frame type whose body is no frame (every tenth empty),
    // each refused.
    const auto junk = [](QJsonArray &plan, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            plan.append(QJsonObject{{"msg", 9}, {"hex", i % 10 == 9 ? "" : "00112233445566778899"}});
    };
    // A key frame, then twice over one short of the bound and a frame that
    // is taken: the channel goes on.
    QJsonArray first{frame_item("J", 1, 1000000)};
    for (int k = 2; k <= 3; ++k) {
        junk(first, stun_channel::k_max_refused_frames - 1);
        first.append(frame_item("P", k, 1000000 + k * 40000, "01"));
    }
    first.append(msg_item(4));
    // The next batch is nothing but refused frames, as many as the bound.
    QJsonArray next;
    junk(next, stun_channel::k_max_refused_frames);
    site_cmd({{"channel_plan", QJsonObject{{"1", first}, {"3", next}}}});
    const uint32_t conv = open(8, make_net());
    ASSERT_NE(conv, 0u);
    ASSERT_TRUE(advance_until(
        [&] { return !stream->kinds().empty() && stream->kinds().back() == frame_event_kind::batch_done; }, 3000));
    EXPECT_EQ(stream->media().size(), 3u);
    EXPECT_TRUE(has_channel(8));
    EXPECT_EQ(channel_statuses(8).size(), 1u);
    EXPECT_TRUE(stream->plays().empty());

    on_loop(m, [&] { w->request_more_packet(8); });
    ASSERT_TRUE(advance_until([&] { return channel_statuses(8).size() >= 2; }, 3000));
    EXPECT_EQ(channel_statuses(8)[1].status, pm_fail) << channel_statuses(8)[1].msg;
    EXPECT_FALSE(has_channel(8));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !stream->plays().empty(); }));
    EXPECT_EQ(stream->plays(), (std::vector<std::pair<std::string, int32_t>>{{"p2p frames unreadable", 4}}));
    EXPECT_EQ(stream->media().size(), 3u);
}

// A peer posing as the device of an encrypted stream has no key: the key
// frames and the sound it sends in clear never reach the stream, nor do the
// pictures that build on such a key frame. The device's own encrypted key
// frame, and what follows it, does.
TEST_F(StunChannelTest, ClearKeyFramesAndSoundOnAnEncryptedStreamNeverReachTheStream)
{
    site_cmd({{"channel_plan",
               QJsonObject{{"1", QJsonArray{frame_item("I", 1, 1000000), frame_item("P", 2, 1040000),
                                             frame_item("A", 3, 1050000), frame_item("J", 4, 1080000),
                                             frame_item("P", 5, 1120000), msg_item(4)}}}}});
    const uint32_t conv = open(9, make_net());
    ASSERT_NE(conv, 0u);
    ASSERT_TRUE(advance_until(
        [&] { return !stream->kinds().empty() && stream->kinds().back() == frame_event_kind::batch_done; }, 3000));
    const auto media = stream->media();
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].second[4], 'I') << "the encrypted key frame, decrypted";
    EXPECT_EQ(media[0].second[8], 4);
    EXPECT_EQ(media[1].second[4], 'P');
    EXPECT_EQ(media[1].second[8], 5);
    EXPECT_TRUE(has_channel(9)) << "the channel goes on with the device's frames";
}

// Once the path is up, a stranger's datagrams to its socket (empty, short
// of the prefix, with a length no message has, heartbeats) are dropped: the
// path stays up and the live stream keeps its frames.
TEST_F(StunChannelTest, AStrangersDatagramsLeaveThePathAndItsLiveStreamRunning)
{
    site_cmd({{"channel_plan", QJsonObject{{"1", QJsonArray{frame_item("J", 1, 1000000), msg_item(4)}},
                                           {"3", QJsonArray{frame_item("P", 2, 1040000), msg_item(4)}}}}});
    const uint32_t conv = open(10, make_net());
    ASSERT_NE(conv, 0u);
    ASSERT_TRUE(advance_until([&] { return stream->media().size() == 1; }, 3000));
    uint16_t port = 0;
    on_loop(m, [&] { port = w->bound_port(); });
    ASSERT_NE(port, 0);
    const int stranger = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(stranger, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bytes datagrams[] = {{},
                               {150, 0, 0, 0},
                               {153, 0xFB, 0xFF, 0xFF, 0x00}, // 2^24 - 5
                               {154, 0xFF, 0xFF, 0xFF, 0xFF},
                               {150, 0, 0, 0, 0}};
    for (const auto &d : datagrams)
        ::sendto(stranger, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    ::close(stranger);

    // The device's next frames come in behind the stranger's datagrams.
    on_loop(m, [&] { w->request_more_packet(10); });
    ASSERT_TRUE(advance_until([&] { return stream->media().size() == 2; }, 3000)) << "the next frames came";
    on_loop(m, [&] {
        EXPECT_TRUE(w->is_p2p_success());
        EXPECT_TRUE(w->socket_open());
        // The empty one never reaches the session; the others are counted.
        EXPECT_EQ(w->dropped(), 4u);
    });
    EXPECT_TRUE(has_channel(10));
    EXPECT_EQ(channel_statuses(10).size(), 1u) << "only the opening";
}
