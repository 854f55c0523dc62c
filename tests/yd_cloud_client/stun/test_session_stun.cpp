// The UDP punching session: its datagrams byte by byte, and punching
// through the simulated punch servers to the simulated device on loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "session_stun.h"
#include "stun_mng_fixture.h"
#include "stun_msg.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

using bytes = std::vector<uint8_t>;

bytes hex_bytes(const QString &hex)
{
    const QByteArray b = QByteArray::fromHex(hex.toLatin1());
    return bytes(b.begin(), b.end());
}

bytes le(uint64_t v, int width)
{
    bytes out;
    for (int i = 0; i < width; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

bytes cat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

using udp_ep = boost::asio::ip::udp::endpoint;

udp_ep ep(const char *ip, uint16_t port)
{
    return udp_ep(boost::asio::ip::make_address_v4(ip), port);
}

// Datagrams of one type that a simulated peer received, in order.
std::vector<bytes> of_type(const QJsonArray &log, int type)
{
    std::vector<bytes> out;
    for (const auto &e : log)
        if (e.toObject().value("type").toInt() == type)
            out.push_back(hex_bytes(e.toObject().value("hex").toString()));
    return out;
}

} // namespace

TEST(StunMsg, DatagramsAreLaidOutByteByByte)
{
    uint32_t ip = 0;
    ASSERT_TRUE(stun_msg::parse_ipv4("10.1.2.3", ip));
    EXPECT_EQ(stun_msg::make_verify_code(50, 5000, 0x0102030405060708ull),
              cat({{201}, le(17, 4), {0x43}, le(50, 4), le(5000, 4), le(0x0102030405060708ull, 8)}));
    EXPECT_EQ(stun_msg::make_syn(0xA1B2C3D4, ip, 6000, "att"),
              cat({{152}, le(13, 4), le(0xA1B2C3D4, 4), {10, 1, 2, 3}, le(6000, 2), {'a', 't', 't'}}));
    EXPECT_EQ(stun_msg::make_candidate_ack(77), cat({{204}, le(9, 4), {0x43}, le(77, 8)}));
    EXPECT_EQ(stun_msg::make_heartbeat(), (bytes{150, 0, 0, 0, 0}));
    EXPECT_EQ(stun_msg::ipv4_text(ip), "10.1.2.3");
    EXPECT_EQ(stun_msg::address_key("10.1.2.3", 6000), (uint64_t(6000) << 32) | 0x0302010Au);
    for (const char *bad : {"", "host.example", "1.2.3", "256.1.1.1"})
        EXPECT_EQ(stun_msg::address_key(bad, 6000), 0u) << bad;
    EXPECT_EQ(stun_msg::address_key("10.1.2.3", 0), 0u);
}

TEST(StunMsg, ReadingRefusesShortAndOversizedMessages)
{
    const struct {
        const char *name;
        bytes data;
        int prefix;
        bool synack, candidate;
    } rows[] = {
        {"under the prefix", {153, 0, 0}, -1, false, false},
        {"length 2^24", cat({{153}, le(1u << 24, 4)}), -28, false, false},
        // The limit holds for the whole message, prefix included.
        {"length 2^24 - 5", cat({{153}, le((1u << 24) - 5, 4)}), -28, false, false},
        {"length 2^24 - 6", cat({{153}, le((1u << 24) - 6, 4)}), 1, false, false},
        {"cut short", cat({{153}, le(12, 4), bytes(4)}), 1, false, false},
        {"synack without its port", cat({{153}, le(8, 4), bytes(8)}), 0, false, false},
        {"synack", cat({{153}, le(10, 4), le(9, 4), {127, 0, 0, 1}, le(80, 2)}), 0, true, false},
        {"candidate short of its ports", cat({{203}, le(10, 4), bytes(10)}), 0, true, false},
        {"candidate", cat({{203}, le(12, 4), {1, 2, 3, 4}, {5, 6, 7, 8}, le(10, 2), le(20, 2)}), 0, true, true},
        // A length that says less than the datagram holds: only that much counts.
        {"length shorter than the datagram", cat({{203}, le(4, 4), bytes(12)}), 0, false, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        stun_msg::view v;
        EXPECT_EQ(stun_msg::read_prefix(r.data.data(), r.data.size(), v), r.prefix);
        if (r.prefix != 0)
            continue;
        stun_msg::synack_body s;
        EXPECT_EQ(stun_msg::read_synack(v, s), r.synack);
        stun_msg::candidate_body c;
        EXPECT_EQ(stun_msg::read_candidate(v, c), r.candidate);
        if (r.candidate) {
            EXPECT_EQ(stun_msg::ipv4_text(c.first_ipv4_le), "1.2.3.4");
            EXPECT_EQ(stun_msg::ipv4_text(c.second_ipv4_le), "5.6.7.8");
            EXPECT_EQ(c.first_port, 10);
            EXPECT_EQ(c.second_port, 20);
        }
    }
}

namespace {

class SessionStunTest : public StunMngTest {
protected:
    static constexpr uint64_t k_random = 1234567890123ull;

    void SetUp() override
    {
        StunMngTest::SetUp();
        if (HasFatalFailure())
            return;
        site = sim.command("punch_site").value("site").toObject();
        device_port = site.value("device").toInt();
        ASSERT_GT(device_port, 0);
    }

    QJsonObject site_log(const QJsonObject &args = {}) { return sim.command("punch_site", args); }

    // The platform's punch answers for the site: its two servers, then the
    // device as the one candidate. `extra` is appended to the settings.
    void set_site_punch(bool report_log = true, const QString &extra = {}, const QString &uuid = "att-9")
    {
        const QJsonArray servers = site.value("servers").toArray();
        const QString settings =
            QStringLiteral(R"({"server_list":[{"ip":"127.0.0.1","port":%1},{"ip":"127.0.0.1","port":%2}],)"
                           R"("retransmit":[50],"create_time":5000,"pair_timeout":3000,"heartbeat_time":1000,)"
                           R"("client_heartbeat_timeout":20000,"work_heartbeat_timeout":20000,"uuid":"%6",)"
                           R"("random":%3,"report_log":%4,"socket_number":2,"times_per_ip":4%5})")
                .arg(servers[0].toInt())
                .arg(servers[1].toInt())
                .arg(k_random)
                .arg(report_log ? "true" : "false")
                .arg(extra)
                .arg(uuid);
        const QString cand = QStringLiteral(R"({"candidate":[{"ip":"127.0.0.1","port":%1}]})").arg(device_port);
        set_punch({{"ok", settings}, {"ok", cand}});
    }

    // The result report of the attempt `uuid`, once the platform has it
    // (the request manager may send a report again while it waits for no
    // answer: the attempt, not the count, tells which is which).
    QJsonObject report_of(const QString &uuid)
    {
        QJsonObject found;
        yd::test::waitUntil([&] {
            for (const auto &h : heads_for("/iot/p2p/punch/log"))
                if (body_of(h).value("uuid").toString() == uuid)
                    found = body_of(h);
            return !found.isEmpty();
        });
        return found;
    }

    // Moves the manual clock in small steps until a status came or the
    // manual time budget is used.
    bool run_until_status(uint64_t budget_ms)
    {
        return ydc_test::advance_until(*clk, [&] { return statuses.size() > 0; }, budget_ms, 1);
    }

    // Moves the manual clock 10 ms at a time (resends of verify codes and
    // syns) until `done`, within a manual time budget.
    template <class F> bool advance_until(F done, uint64_t budget_ms)
    {
        return ydc_test::advance_until(*clk, done, budget_ms);
    }

    QJsonObject site;
    int device_port = 0;
};

} // namespace

TEST_F(SessionStunTest, PunchesToTheDeviceThroughTheServersAndReportsTheWinner)
{
    // One step after the other, so that the outcome does not hang on which
    // datagram comes first: the device's listed address, the first server's
    // view of it, then the second server's view (another address, probed as
    // a stun candidate), and only then does the device answer.
    site_log({{"device_mode", "silent"}, {"server_answer", QJsonArray{false, false}}});
    set_site_punch();
    auto m = make_stun(false, true, true);
    m->start("test");
    auto first_has = [&](auto pred) {
        bool r = false;
        on_loop(m, [&] {
            if (auto *f = dynamic_cast<session_stun *>(m->first()))
                r = pred(*f);
        });
        return r;
    };
    auto kinds = [](const session_stun &f, int32_t kind) {
        size_t n = 0;
        for (const auto &c : f.candidates())
            n += c.second.kind == kind;
        return n;
    };
    ASSERT_TRUE(yd::test::waitUntil([&] { return first_has([&](session_stun &f) { return kinds(f, addr_local_candidate) == 1; }); }));
    site_log({{"server_answer", QJsonArray{true, false}}});
    ASSERT_TRUE(advance_until([&] { return first_has([&](session_stun &f) { return m->config()->marks.size() == 2 && m->config()->marks[0].candidate; }); }, 1000));
    site_log({{"server_answer", QJsonArray{true, true}}});
    ASSERT_TRUE(advance_until([&] { return first_has([&](session_stun &f) { return kinds(f, addr_stun_candidate) == 1; }); }, 1000));
    site_log({{"device_mode", "echo"}});
    ASSERT_TRUE(run_until_status(4000));
    const auto st = statuses.all();
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].status, pm_success) << st[0].msg;
    EXPECT_EQ(st[0].msg.rfind("fd0:", 0), 0u) << st[0].msg;
    EXPECT_NE(st[0].msg.find("=is_win=, local_candidate"), std::string::npos) << st[0].msg;

    const int local_port = body_of(heads_for("/iot/p2p/punch")[0]).value("candidate").toArray()[0].toObject()
                               .value("port").toInt();
    uint32_t socket_id = 0;
    on_loop(m, [&] {
        auto *w = dynamic_cast<session_stun *>(m->winner());
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->is_p2p_success());
        EXPECT_TRUE(w->ready);
        EXPECT_TRUE(w->ptcp_io());
        EXPECT_EQ(w->remote_endpoint().port(), device_port);
        EXPECT_EQ(w->local_port(), local_port);
        socket_id = w->socket_id();
        EXPECT_EQ(w->chosen_kind(), addr_local_candidate);
        // Pseudo-TCP segments count only from the peer.
        const bytes segment = cat({{154}, le(0, 4), le(7, 4), bytes(20)});
        for (const auto &from : {ep("127.0.0.1", uint16_t(device_port + 1)), w->remote_endpoint()}) {
            bool arrived = false;
            EXPECT_EQ(w->unpacker_udp_msg(segment.data(), segment.size(), from, arrived), 0);
            EXPECT_EQ(arrived, from == w->remote_endpoint()) << from;
        }
    });

    // A candidate message from an address that is no punch server gets no
    // acknowledgement (it would carry the attempt's value).
    const int rogue = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(rogue, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(local_port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bytes fake = cat({{203}, le(12, 4), {127, 0, 0, 1}, {127, 0, 0, 1}, le(1, 2), le(2, 2)});
    ::sendto(rogue, fake.data(), fake.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));

    ASSERT_TRUE(yd::test::waitUntil([&] { return !of_type(site_log().value("device_log").toArray(), 150).empty(); }))
        << "the winner greets its peer with a heartbeat";
    // The servers record on threads of their own: wait for what they got.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        for (const auto &server : site_log().value("server_logs").toArray())
            if (of_type(server.toArray(), 201).empty() || of_type(server.toArray(), 204).empty())
                return false;
        return true;
    }));
    const QJsonObject logs = site_log();
    const std::vector<bytes> syns = of_type(logs.value("device_log").toArray(), 152);
    ASSERT_FALSE(syns.empty());
    EXPECT_EQ(syns[0], cat({{152}, le(15, 4), le(socket_id, 4), {127, 0, 0, 1}, le(uint64_t(device_port), 2),
                            {'a', 't', 't', '-', '9'}}));
    for (const auto &server : logs.value("server_logs").toArray()) {
        const std::vector<bytes> codes = of_type(server.toArray(), 201);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes[0], cat({{201}, le(17, 4), {0x43}, le(50, 4), le(3000, 4), le(k_random, 8)}));
        const std::vector<bytes> acks = of_type(server.toArray(), 204);
        ASSERT_FALSE(acks.empty());
        EXPECT_EQ(acks[0], cat({{204}, le(9, 4), {0x43}, le(k_random, 8)}));
    }
    pollfd p{rogue, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 200), 0) << "no acknowledgement to a stranger";
    ::close(rogue);

    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch/log").size() == 1; }));
    const QJsonObject report = body_of(heads_for("/iot/p2p/punch/log")[0]);
    EXPECT_EQ(report.value("result").toString(), "ok");
    const QJsonObject status = report.value("status").toObject();
    const QJsonArray stun = status.value("stun").toArray();
    ASSERT_EQ(stun.size(), 2);
    for (const auto &s : stun) {
        EXPECT_TRUE(s.toObject().contains("send_verify_code"));
        EXPECT_TRUE(s.toObject().contains("recv_ok"));
        EXPECT_TRUE(s.toObject().contains("recv_candidate"));
    }
    const QJsonObject summary = status.value("p2p").toObject().value("summary").toArray()[0].toObject();
    EXPECT_EQ(summary.value("choose_candidate").toString(), QString("127.0.0.1:%1").arg(device_port));
    EXPECT_EQ(summary.value("type").toString(), "local_candidate");
    // The second server saw the device elsewhere: that address was probed as
    // a stun candidate.
    bool probed_second = false;
    for (const auto &r : status.value("p2p").toObject().value("resend_list").toArray())
        probed_second |= r.toObject().value("host").toString() == QString("127.0.0.2:%1").arg(device_port) &&
                         r.toObject().value("type").toString() == "stun_candidate";
    EXPECT_TRUE(probed_second);
}

// How the device answers the syns decides the peer: a synack in its bare
// 10 bytes pairs as one that echoes the uuid; one with another attempt's
// uuid never pairs; one that comes from another socket of the device (a NAT
// that maps the answer elsewhere) pairs with that socket at once when it
// echoes the uuid, and never when it is bare: that socket is probed in its
// turn (without the uuid), and a bare answer from an address nobody listed
// could be anybody's. A device whose listed address stays shut and whose
// other mapping makes itself heard with a null probe pairs there by
// answering with the attempt's uuid that the platform gave it.
TEST_F(SessionStunTest, TheDevicesAnswerDecidesWhetherAndWithWhichSocketThePathPairs)
{
    const int other_port = site.value("device_other").toInt();
    ASSERT_GT(other_port, 0);
    const struct {
        const char *mode, *form;
        bool pairs;
        bool from_other;   // the peer is the device's second socket
        const char *type;  // the selected candidate's kind
        bool noted;        // unpaired: the report notes the second socket as heard from
        bool null_probe;   // the second socket sends the client a null probe
    } rows[] = {
        {"echo", "short", true, false, "local_candidate", false, false},
        {"wrong_uuid", "uuid", false, false, nullptr, false, false},
        {"other_sender", "uuid", true, true, "unknown", false, false},
        {"other_sender", "short", false, true, nullptr, true, false},
        {"other_mapping", "uuid", true, true, "fd0_null_addr", false, true},
        {"other_mapping", "short", false, true, nullptr, false, true},
    };
    int attempt = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " " + r.form);
        statuses.clear();
        const QString uuid = QString("att-row-%1").arg(++attempt);
        // The first server sees the device at its listed address: the kind
        // the report gives that address is the one of whichever answer came
        // first, so the servers answer only once the listed one is known (or
        // the device already paired on it).
        site_log({{"device_mode", r.mode}, {"synack_form", r.form}, {"server_answer", QJsonArray{false, false}}});
        set_site_punch(true, {}, uuid);
        auto m = make_stun(false, true, true);
        m->start("test");
        ASSERT_TRUE(yd::test::waitUntil([&] {
            bool listed = false;
            on_loop(m, [&] {
                if (auto *f = dynamic_cast<session_stun *>(m->first()))
                    for (const auto &c : f->candidates())
                        listed |= c.second.kind == addr_local_candidate;
            });
            return listed || statuses.size() > 0;
        }));
        if (r.null_probe) {
            const int client_port = body_of(heads_for("/iot/p2p/punch").last())
                                        .value("candidate").toArray()[0].toObject().value("port").toInt();
            site_log({{"null_probe", QJsonObject{{"to", client_port}, {"from", "other"}}}});
        }
        site_log({{"server_answer", QJsonArray{true, true}}});
        ASSERT_TRUE(run_until_status(6000));
        const auto st = statuses.all();
        ASSERT_EQ(st.size(), 1u);
        EXPECT_FALSE(of_type(site_log().value("device_log").toArray(), 152).empty()) << "the device was probed";
        const int peer_port = r.from_other ? other_port : device_port;
        if (r.pairs) {
            EXPECT_EQ(st[0].status, pm_success) << st[0].msg;
            on_loop(m, [&] {
                auto *w = dynamic_cast<session_stun *>(m->winner());
                ASSERT_TRUE(w);
                EXPECT_EQ(w->remote_endpoint(), ep("127.0.0.1", uint16_t(peer_port)));
            });
            // The winner greets the peer's own socket.
            ASSERT_TRUE(yd::test::waitUntil([&] {
                for (const auto &e : site_log().value("device_log").toArray())
                    if (e.toObject().value("type").toInt() == 150 && e.toObject().value("at").toInt() == peer_port)
                        return true;
                return false;
            }));
        } else {
            EXPECT_EQ(st[0].status, pm_fail);
            EXPECT_EQ(st[0].msg, "timer_create_time_timeout:5000");
        }
        const QJsonObject report = report_of(uuid);
        ASSERT_FALSE(report.isEmpty());
        EXPECT_EQ(report.value("result").toString(), r.pairs ? "ok" : "fail");
        const QJsonObject status = report.value("status").toObject();
        if (r.pairs) {
            const QJsonObject summary = status.value("p2p").toObject().value("summary").toArray()[0].toObject();
            EXPECT_EQ(summary.value("choose_candidate").toString(), QString("127.0.0.1:%1").arg(peer_port));
            EXPECT_EQ(summary.value("type").toString(), r.type);
        } else {
            // Another attempt's answer is nobody to probe; a bare one from
            // the second socket notes it as heard from.
            QStringList heard;
            for (const auto &e : status.value("p2p").toObject().value("resend_list").toArray())
                if (e.toObject().value("type").toString().startsWith("fd0_synack"))
                    heard << e.toObject().value("host").toString();
            EXPECT_EQ(heard, r.noted ? QStringList{QString("127.0.0.1:%1").arg(other_port)} : QStringList{});
        }
        m->stop("next", 0);
        on_loop(m, [] {});
    }
    site_log({{"device_mode", "echo"}, {"synack_form", "uuid"}});
}

// Punch servers that do not answer (one of the two, or both): the device's
// listed address still pairs, the report tells which servers answered, and
// a single answer gives no stun candidate (nothing to compare it with).
TEST_F(SessionStunTest, PunchServersThatDoNotAnswerLeaveThePairingToTheListedAddress)
{
    const QJsonArray servers = site.value("servers").toArray();
    const struct {
        const char *name;
        bool first, second;
    } rows[] = {
        {"the second silent", true, false},
        {"the first silent", false, true},
        {"both silent", false, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        statuses.clear();
        const int reports_before = heads_for("/iot/p2p/punch/log").size();
        // The device answers once the answering servers' candidates are in,
        // so that the report does not hang on which comes first.
        site_log({{"device_mode", "silent"}, {"server_answer", QJsonArray{r.first, r.second}}});
        set_site_punch();
        auto m = make_stun(false, true, true);
        m->start("test");
        ASSERT_TRUE(advance_until(
            [&] {
                bool in = false;
                on_loop(m, [&] {
                    const auto cfg = m->config();
                    in = cfg && cfg->marks.size() == 2 && (!r.first || cfg->marks[0].candidate) &&
                         (!r.second || cfg->marks[1].candidate);
                });
                return in;
            },
            1000));
        site_log({{"device_mode", "echo"}});
        ASSERT_TRUE(run_until_status(4000));
        ASSERT_EQ(statuses.all()[0].status, pm_success) << statuses.all()[0].msg;
        on_loop(m, [&] {
            auto *w = dynamic_cast<session_stun *>(m->winner());
            ASSERT_TRUE(w);
            for (const auto &c : w->candidates())
                EXPECT_NE(c.second.kind, addr_stun_candidate) << c.second.ip << ":" << c.second.port;
        });
        ASSERT_TRUE(
            yd::test::waitUntil([&] { return int(heads_for("/iot/p2p/punch/log").size()) == reports_before + 1; }));
        const QJsonObject status = body_of(heads_for("/iot/p2p/punch/log").last()).value("status").toObject();
        EXPECT_EQ(status.value("p2p").toObject().value("summary").toArray()[0].toObject().value("type").toString(),
                  "local_candidate");
        const QJsonArray stun = status.value("stun").toArray();
        ASSERT_EQ(stun.size(), 2);
        for (const auto &e : stun) {
            const QString host = e.toObject().value("host").toString();
            const bool answering = host == QString("127.0.0.1:%1").arg(servers[0].toInt()) ? r.first : r.second;
            EXPECT_TRUE(e.toObject().contains("send_verify_code")) << host.toStdString();
            EXPECT_EQ(e.toObject().contains("recv_ok"), answering) << host.toStdString();
            EXPECT_EQ(e.toObject().contains("recv_candidate"), answering) << host.toStdString();
        }
        m->stop("next", 0);
        on_loop(m, [] {});
    }
    site_log({{"server_answer", true}});
}

TEST_F(SessionStunTest, TheSelectedPeerIsReadInBatchesIntoTheReceiveBufferTheSettingsAsk)
{
    // The receive buffer option a plain UDP socket of this machine reads
    // back for a setting (the kernel caps it); 0 leaves the default.
    auto plain_socket_buffer = [](int asked) {
        boost::asio::io_context io;
        boost::asio::ip::udp::socket plain(io, boost::asio::ip::udp::v4());
        if (asked != 0)
            plain.set_option(boost::asio::socket_base::receive_buffer_size(asked));
        boost::asio::socket_base::receive_buffer_size got;
        plain.get_option(got);
        return got.value();
    };
    const struct {
        const char *name;
        const char *extra; // settings keys
        int asked;
    } rows[] = {
        {"the setting's default", "", 524288},
        {"a setting of its own", R"(,"recv_buf_per_stream":300000)", 300000},
        {"0 keeps the system's size", R"(,"recv_buf_per_stream":0)", 0},
    };
    site_log({{"device_mode", "echo"}, {"server_answer", true}});
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        statuses.clear();
        set_site_punch(false, QString::fromUtf8(r.extra));
        auto m = make_stun(false, true, true);
        bool reads_singly = true;
        m->start("test");
        ASSERT_TRUE(run_until_status(4000));
        ASSERT_EQ(statuses.all()[0].status, pm_success) << statuses.all()[0].msg;
        int got = -1;
        on_loop(m, [&] {
            auto *w = dynamic_cast<session_stun *>(m->winner());
            ASSERT_TRUE(w);
            reads_singly = !w->batch_recv;
            got = w->recv_buffer_size();
        });
        EXPECT_FALSE(reads_singly) << "the winner reads its peer in batches";
        EXPECT_EQ(got, plain_socket_buffer(r.asked));
        m->stop("next", 0);
        on_loop(m, [] {});
    }
}

namespace {

struct own_loop {
    io_context ctx;
    std::thread thread;
    own_loop()
    {
        thread = std::thread([this] {
            auto work = boost::asio::make_work_guard(ctx);
            ctx.run();
        });
    }
    ~own_loop()
    {
        ctx.stop();
        thread.join();
    }
    template <class F> void run(F f) { ctx.sync_post(f, __func__, __LINE__); }
};

std::shared_ptr<p2p_stun_config> two_servers()
{
    auto c = std::make_shared<p2p_stun_config>();
    c->server_list = {{"127.0.0.1", 3478, 0}, {"127.0.0.1", 3479, 0}};
    c->uuid = "att";
    return c;
}

} // namespace

// Whoever sends it, no datagram stops a session: one that cannot be a
// message of ours (too short, a length no message has, an ok or candidate
// message where none is taken) is dropped and counted. Only a closed socket
// reads nothing.
TEST(SessionStunReceive, EachDatagramIsReadOrDroppedAndNoneStopsTheSession)
{
    const bytes ok = {202, 0, 0, 0, 0};
    const bytes cand = cat({{203}, le(12, 4), bytes(12)});
    const struct {
        const char *name;
        bool fd0, config;
        udp_ep from;
        bytes data;
        bool dropped, arrived;
    } rows[] = {
        {"empty", true, true, ep("10.0.0.9", 9), {}, true, false},
        {"under the prefix", true, true, ep("10.0.0.9", 9), {150, 0, 0}, true, false},
        {"four bytes", false, true, ep("10.0.0.9", 9), {150, 0, 0, 0}, true, false},
        {"length 2^24", true, true, ep("10.0.0.9", 9), cat({{150}, le(1u << 24, 4)}), true, false},
        {"length 2^24 - 5", false, true, ep("10.0.0.9", 9), cat({{153}, le((1u << 24) - 5, 4)}), true, false},
        {"length 2^32 - 1", true, true, ep("10.0.0.9", 9), cat({{154}, le(0xFFFFFFFFu, 4)}), true, false},
        {"cut short", true, true, ep("10.0.0.9", 9), cat({{153}, le(40, 4), bytes(10)}), false, false},
        {"heartbeat", true, true, ep("10.0.0.9", 9), {150, 0, 0, 0, 0}, false, true},
        {"synack too short to read", true, true, ep("10.0.0.9", 9), cat({{153}, le(3, 4), bytes(3)}), false, true},
        {"unknown type", true, true, ep("10.0.0.9", 9), {99, 0, 0, 0, 0}, false, false},
        {"syn reaching the client", true, true, ep("10.0.0.9", 9), cat({{152}, le(10, 4), bytes(10)}), false, false},
        {"ok on a batch socket", false, true, ep("127.0.0.1", 3478), ok, true, false},
        {"candidate on a batch socket", false, true, ep("127.0.0.1", 3478), cand, true, false},
        {"a stranger's ok on a batch socket", false, true, ep("10.0.0.9", 9), ok, true, false},
        {"ok before the settings", true, false, ep("127.0.0.1", 3478), ok, true, false},
        {"candidate before the settings", true, false, ep("127.0.0.1", 3478), cand, true, false},
        {"ok from a stranger", true, true, ep("127.0.0.1", 5555), ok, false, false},
        {"pseudo-TCP before success", true, true, ep("127.0.0.1", 5555), {154, 0, 0, 0, 0}, false, false},
    };
    own_loop l;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        auto s = std::make_shared<session_stun>(l.ctx, "D", std::weak_ptr<session_stun_mng_impl>(), 0, r.fd0, false);
        l.run([&] {
            ASSERT_NE(s->bind(0), 0);
            if (r.config)
                s->set_stun_config(two_servers());
            bool arrived = false;
            EXPECT_EQ(s->unpacker_udp_msg(r.data.data(), r.data.size(), r.from, arrived), 0);
            EXPECT_EQ(arrived, r.arrived);
            EXPECT_EQ(s->dropped(), r.dropped ? 1u : 0u);
            s->force_close_socket();
            EXPECT_EQ(s->unpacker_udp_msg(r.data.data(), r.data.size(), r.from, arrived), -33)
                << "nothing is read once the socket is closed";
        });
    }
}

TEST(SessionStunCandidates, OnlyListedAddressesAreProbedAndTheirNumberIsBounded)
{
    own_loop l;
    auto s = std::make_shared<session_stun>(l.ctx, "D", std::weak_ptr<session_stun_mng_impl>(), 0, true, false);
    l.run([&] {
        ASSERT_NE(s->bind(0), 0);
        s->set_stun_config(two_servers());
        Json::Value body;
        Json::Value &list = body["candidate"];
        const struct {
            const char *ip;
            int64_t port;
        } refused[] = {{"host.example", 80}, {"10.0.0.1", 0}, {"10.0.0.1", 65536 + 80}, {"", 80}, {"10.0.0.1", -1}};
        for (const auto &r : refused) {
            Json::Value e;
            e["ip"] = r.ip;
            e["port"] = Json::Int64(r.port);
            list.append(e);
        }
        for (int i = 0; i < 70; ++i) {
            Json::Value e;
            e["ip"] = "10.0.1." + std::to_string(i);
            e["port"] = 7000;
            list.append(e);
        }
        list.append(list[5]); // the first valid entry again
        EXPECT_EQ(s->set_local_candidate(body), 0);
        EXPECT_EQ(s->candidates().size(), session_stun::k_max_candidates);
        for (const auto &c : s->candidates()) {
            EXPECT_EQ(c.second.kind, addr_local_candidate);
            EXPECT_EQ(c.second.port, 7000);
        }
        const size_t listed = s->candidates().size();

        // With the list full, strangers' null probes and synacks are noted,
        // never probed or chosen.
        bool arrived = false;
        const bytes null_probe = {151, 0, 0, 0, 0};
        EXPECT_EQ(s->unpacker_udp_msg(null_probe.data(), null_probe.size(), ep("198.51.100.7", 4000), arrived), 0);
        uint32_t stranger = 0;
        stun_msg::parse_ipv4("198.51.100.8", stranger);
        const bytes own_echo = cat({{153}, le(13, 4), le(s->socket_id(), 4), le(stranger, 4), le(4001, 2), {'a', 't', 't'}});
        EXPECT_EQ(s->unpacker_udp_msg(own_echo.data(), own_echo.size(), ep("198.51.100.8", 4001), arrived), 0);
        EXPECT_EQ(s->candidates().size(), listed);
        EXPECT_FALSE(s->is_p2p_success());
        EXPECT_EQ(s->chosen_kind(), 0);
        ASSERT_TRUE(s->records.count("198.51.100.7:4000"));
        EXPECT_EQ(s->records["198.51.100.7:4000"].json["type"].asString(), "fd0_null_addr");
        ASSERT_TRUE(s->records.count("198.51.100.8:4001"));
        EXPECT_EQ(s->records["198.51.100.8:4001"].json["type"].asString(), "fd0_synack_addr");
        s->force_close_socket();
    });
}

namespace {

// A loopback socket standing for one address of the device.
struct loopback_peer {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    uint16_t port = 0;
    loopback_peer()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0) {
            socklen_t len = sizeof(a);
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
            port = ntohs(a.sin_port);
        }
    }
    ~loopback_peer() { ::close(fd); }
    udp_ep endpoint() const { return ep("127.0.0.1", port); }
    // The syns that have arrived here, each checked to name this address.
    std::vector<bytes> take_syns()
    {
        std::vector<bytes> out;
        uint8_t buf[64];
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 20) > 0) {
            const ssize_t got = ::recv(fd, buf, sizeof(buf), 0);
            if (got <= 0)
                break;
            if (got >= 15 && buf[0] == 152 && (buf[13] | buf[14] << 8) == port && buf[9] == 127 && buf[12] == 1)
                out.emplace_back(buf, buf + got);
        }
        return out;
    }
    int syns() { return int(take_syns().size()); }
    // Sends `data` to a socket of this host.
    void send_to(uint16_t to_port, const bytes &data) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to_port);
        ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof(a));
    }
};

} // namespace

// What a null probe or a synack does before the session pairs, on the main
// session and on a batch session: a sender nobody listed is probed from
// then on (its kind says how it was heard), and a synack that answers this
// socket's syn to a listed address selects its sender when it comes from
// that address or proves the attempt with its uuid.
TEST(SessionStunReceive, SendersOfProbesAndSynacksBecomeCandidatesOrThePeer)
{
    enum echo { echo_listed, echo_elsewhere };
    const struct {
        const char *name;
        uint8_t type;
        bool own_id;          // the synack carries this socket's id
        echo echoed;          // the address the synack echoes
        bool from_listed;     // sent from the listed address (else from the stranger)
        const char *uuid;     // what follows the port
        int32_t fd0_kind;     // the stranger's kind on the main session afterwards (0: not a candidate)
        const char *selected; // the selection's kind, when the sender was selected
    } rows[] = {
        {"null probe from a stranger", 151, false, echo_listed, false, "", addr_fd0_null, nullptr},
        {"null probe from the listed address", 151, false, echo_listed, true, "", 0, nullptr},
        {"own synack echoing an unknown address", 153, true, echo_elsewhere, false, "", addr_fd0_synack, nullptr},
        {"foreign synack echoing an unknown address", 153, false, echo_elsewhere, false, "", addr_fd0_synack, nullptr},
        {"foreign synack echoing the listed address", 153, false, echo_listed, false, "", 0, nullptr},
        {"bare synack from the probed address", 153, true, echo_listed, true, "", 0, "local_candidate"},
        {"synack with the uuid from the probed address", 153, true, echo_listed, true, "att", 0, "local_candidate"},
        {"bare synack from elsewhere", 153, true, echo_listed, false, "", addr_fd0_synack, nullptr},
        {"synack with the uuid from elsewhere", 153, true, echo_listed, false, "att", 0, "unknown"},
        {"another attempt's synack from elsewhere", 153, true, echo_listed, false, "old", 0, nullptr},
        {"another attempt's synack from the probed address", 153, true, echo_listed, true, "old", 0, nullptr},
    };
    auto clk = std::make_shared<manual_clock>();
    clock::set_instance(clk);
    for (const auto &r : rows) {
        for (const bool fd0 : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (fd0 ? " (main)" : " (batch)"));
            loopback_peer listed, stranger;
            ASSERT_NE(listed.port, 0);
            ASSERT_NE(stranger.port, 0);
            own_loop l;
            auto s = std::make_shared<session_stun>(l.ctx, "D", std::weak_ptr<session_stun_mng_impl>(), 0, fd0,
                                                    false);
            l.run([&] {
                ASSERT_NE(s->bind(0), 0);
                s->set_stun_config(two_servers());
                s->start("t", true);
            });
            l.run([&] {
                Json::Value body;
                body["candidate"][0]["ip"] = "127.0.0.1";
                body["candidate"][0]["port"] = listed.port;
                ASSERT_EQ(s->set_local_candidate(body), 0);
            });
            EXPECT_GE(listed.syns(), 1);
            EXPECT_EQ(stranger.syns(), 0);
            const udp_ep echoed = r.echoed == echo_listed ? listed.endpoint() : ep("127.0.0.9", 4242);
            const udp_ep from = r.from_listed ? listed.endpoint() : stranger.endpoint();
            const std::string uuid = r.uuid;
            uint32_t echoed_ip = 0;
            ASSERT_TRUE(stun_msg::parse_ipv4(echoed.address().to_string(), echoed_ip));
            const uint32_t id = s->socket_id() + (r.own_id ? 0 : 1);
            const bytes datagram = r.type == 151 ? bytes{151, 0, 0, 0, 0}
                                                 : cat({{153}, le(10 + uuid.size(), 4), le(id, 4), le(echoed_ip, 4),
                                                        le(echoed.port(), 2), bytes(uuid.begin(), uuid.end())});
            l.run([&] {
                bool arrived = false;
                EXPECT_EQ(s->unpacker_udp_msg(datagram.data(), datagram.size(), from, arrived), 0);
                auto it = s->candidates().find(stun_msg::address_key("127.0.0.1", stranger.port));
                const int32_t want = r.fd0_kind == 0 ? 0 : (fd0 ? r.fd0_kind : r.fd0_kind + 2);
                EXPECT_EQ(it == s->candidates().end() ? 0 : it->second.kind, want);
                EXPECT_EQ(s->candidates().size(), want ? 2u : 1u);
                if (r.selected) {
                    EXPECT_EQ(s->selection()["choose_candidate"].asString(), "127.0.0.1:" + std::to_string(from.port()));
                    EXPECT_EQ(s->selection()["type"].asString(), r.selected);
                    EXPECT_EQ(s->remote_endpoint(), from);
                } else {
                    EXPECT_TRUE(s->selection().isNull() || s->selection().empty()) << s->selection().toStyledString();
                }
            });
            // The next pass of syns (50 ms on) goes to the new candidate too.
            if (!r.selected) {
                clk->advance(60);
                l.run([] {});
                EXPECT_EQ(stranger.syns() > 0, r.fd0_kind != 0);
            }
            l.run([&] { s->force_close_socket(); });
        }
    }
    clock::set_instance(nullptr);
}

// A sender nobody listed (it made itself heard with a null probe) is probed
// without the attempt's uuid, and only an answer that proves the attempt
// with that uuid makes it the peer: echoing what it was sent, answering
// bare, or naming the listed address proves nothing, and the listed device
// still pairs when it answers.
TEST(SessionStunReceive, AnAddressOnlyHeardFromBecomesThePeerOnlyByProvingTheAttempt)
{
    enum answer { bare_self, echo_of_syn, bare_listed, other_uuid, uuid_self, uuid_listed };
    const struct {
        const char *name;
        answer how;
        const char *selected; // the selection's kind, when the stranger became the peer
    } rows[] = {
        {"bare answer from the heard address", bare_self, nullptr},
        {"echo of the syn it was sent", echo_of_syn, nullptr},
        {"bare answer about the listed address", bare_listed, nullptr},
        {"another attempt's uuid", other_uuid, nullptr},
        {"the attempt's uuid", uuid_self, "heard"},
        {"the attempt's uuid about the listed address", uuid_listed, "heard"},
    };
    auto clk = std::make_shared<manual_clock>();
    clock::set_instance(clk);
    for (const auto &r : rows) {
        for (const bool fd0 : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (fd0 ? " (main)" : " (batch)"));
            loopback_peer listed, stranger;
            ASSERT_NE(listed.port, 0);
            ASSERT_NE(stranger.port, 0);
            own_loop l;
            auto s = std::make_shared<session_stun>(l.ctx, "D", std::weak_ptr<session_stun_mng_impl>(), 0, fd0,
                                                    false);
            l.run([&] {
                ASSERT_NE(s->bind(0), 0);
                s->set_stun_config(two_servers());
                s->start("t", true);
            });
            l.run([&] {
                Json::Value body;
                body["candidate"][0]["ip"] = "127.0.0.1";
                body["candidate"][0]["port"] = listed.port;
                ASSERT_EQ(s->set_local_candidate(body), 0);
                const bytes null_probe = {151, 0, 0, 0, 0};
                bool arrived = false;
                EXPECT_EQ(s->unpacker_udp_msg(null_probe.data(), null_probe.size(), stranger.endpoint(), arrived), 0);
            });
            clk->advance(60);
            l.run([] {});
            const std::vector<bytes> to_listed = listed.take_syns(), to_stranger = stranger.take_syns();
            ASSERT_FALSE(to_listed.empty());
            ASSERT_FALSE(to_stranger.empty()) << "the heard address is probed";
            const bytes uuid = {'a', 't', 't'};
            EXPECT_EQ(bytes(to_listed.back().begin() + 1, to_listed.back().begin() + 5), le(13, 4));
            EXPECT_EQ(bytes(to_listed.back().begin() + 15, to_listed.back().end()), uuid);
            EXPECT_EQ(to_stranger.back().size(), 15u) << "no uuid to an address only heard from";
            EXPECT_EQ(bytes(to_stranger.back().begin() + 1, to_stranger.back().begin() + 5), le(10, 4));

            const bytes syn = to_stranger.back();
            uint32_t listed_ip = 0;
            ASSERT_TRUE(stun_msg::parse_ipv4("127.0.0.1", listed_ip));
            auto synack = [&](uint16_t echoed_port, const bytes &tail) {
                return cat({{153}, le(10 + tail.size(), 4), le(s->socket_id(), 4), le(listed_ip, 4), le(echoed_port, 2),
                            tail});
            };
            bytes answer;
            switch (r.how) {
            case bare_self:
                answer = synack(stranger.port, {});
                break;
            case echo_of_syn:
                answer = cat({{153}, bytes(syn.begin() + 1, syn.end())});
                break;
            case bare_listed:
                answer = synack(listed.port, {});
                break;
            case other_uuid:
                answer = synack(stranger.port, {'o', 'l', 'd'});
                break;
            case uuid_self:
                answer = synack(stranger.port, uuid);
                break;
            case uuid_listed:
                answer = synack(listed.port, uuid);
                break;
            }
            l.run([&] {
                bool arrived = false;
                EXPECT_EQ(s->unpacker_udp_msg(answer.data(), answer.size(), stranger.endpoint(), arrived), 0);
                if (r.selected) {
                    const std::string kind = std::string(r.selected) == "heard"
                                                 ? p2p_addr_kind_name(fd0 ? addr_fd0_null : addr_fdx_null)
                                                 : std::string(r.selected);
                    EXPECT_EQ(s->selection()["choose_candidate"].asString(),
                              "127.0.0.1:" + std::to_string(stranger.port));
                    EXPECT_EQ(s->selection()["type"].asString(), kind);
                    EXPECT_EQ(s->remote_endpoint(), stranger.endpoint());
                    return;
                }
                EXPECT_TRUE(s->selection().isNull() || s->selection().empty()) << s->selection().toStyledString();
                // The listed device answers its syn bare, from where it was
                // probed: it is the peer.
                const bytes device = synack(listed.port, {});
                EXPECT_EQ(s->unpacker_udp_msg(device.data(), device.size(), listed.endpoint(), arrived), 0);
                EXPECT_EQ(s->selection()["choose_candidate"].asString(), "127.0.0.1:" + std::to_string(listed.port));
                EXPECT_EQ(s->selection()["type"].asString(), "local_candidate");
                EXPECT_EQ(s->remote_endpoint(), listed.endpoint());
            });
            l.run([&] { s->force_close_socket(); });
        }
    }
    clock::set_instance(nullptr);
}

// Over the real sockets of a punching attempt: a stranger on the same host
// makes itself heard with a null probe and answers the syns it gets, before
// the device does. It never becomes the peer (it was sent no uuid to prove
// the attempt with), and the listed device is chosen once it answers.
TEST_F(SessionStunTest, AStrangersProbeAndAnswersDoNotMakeItThePeer)
{
    enum answer { bare_self, echo_of_syn, bare_listed };
    const struct {
        const char *name;
        answer how;
    } rows[] = {
        {"a bare answer from where it was probed", bare_self},
        {"the syn it was sent, echoed", echo_of_syn},
        {"a bare answer naming the device's listed address", bare_listed},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        statuses.clear();
        site_log({{"device_mode", "silent"}, {"server_answer", QJsonArray{false, false}}});
        set_site_punch(false);
        auto m = make_stun(false, true, true);
        m->start("test");
        ASSERT_TRUE(yd::test::waitUntil([&] {
            bool listed = false;
            on_loop(m, [&] {
                if (auto *f = dynamic_cast<session_stun *>(m->first()))
                    listed = !f->candidates().empty();
            });
            return listed;
        }));
        const uint16_t client_port = uint16_t(body_of(heads_for("/iot/p2p/punch").last())
                                                  .value("candidate").toArray()[0].toObject().value("port").toInt());
        loopback_peer stranger;
        ASSERT_NE(stranger.port, 0);
        stranger.send_to(client_port, {151, 0, 0, 0, 0});
        std::vector<bytes> syns;
        ASSERT_TRUE(advance_until([&] {
            for (auto &b : stranger.take_syns())
                syns.push_back(b);
            return !syns.empty();
        }, 1000)) << "the stranger is probed";
        const bytes syn = syns.back();
        EXPECT_EQ(syn.size(), 15u) << "without the attempt's uuid";
        uint32_t ip = 0;
        ASSERT_TRUE(stun_msg::parse_ipv4("127.0.0.1", ip));
        const bytes id(syn.begin() + 5, syn.begin() + 9);
        bytes answer;
        switch (r.how) {
        case bare_self:
            answer = cat({{153}, le(10, 4), id, le(ip, 4), le(stranger.port, 2)});
            break;
        case echo_of_syn:
            answer = cat({{153}, bytes(syn.begin() + 1, syn.end())});
            break;
        case bare_listed:
            answer = cat({{153}, le(10, 4), id, le(ip, 4), le(uint64_t(device_port), 2)});
            break;
        }
        // Answers on every pass of syns for a while: none pairs.
        EXPECT_FALSE(advance_until([&] {
            if (!stranger.take_syns().empty())
                stranger.send_to(client_port, answer);
            return statuses.size() > 0;
        }, 500)) << statuses.all()[0].msg;
        on_loop(m, [&] {
            auto *f = dynamic_cast<session_stun *>(m->first());
            ASSERT_TRUE(f);
            EXPECT_FALSE(f->is_p2p_success());
            auto it = f->candidates().find(stun_msg::address_key("127.0.0.1", stranger.port));
            ASSERT_NE(it, f->candidates().end());
            EXPECT_EQ(it->second.kind, addr_fd0_null) << "probed, as heard from";
        });

        site_log({{"device_mode", "echo"}});
        ASSERT_TRUE(run_until_status(4000));
        const auto st = statuses.all();
        ASSERT_EQ(st[0].status, pm_success) << st[0].msg;
        on_loop(m, [&] {
            auto *w = dynamic_cast<session_stun *>(m->winner());
            ASSERT_TRUE(w);
            EXPECT_EQ(w->remote_endpoint(), ep("127.0.0.1", uint16_t(device_port)));
            EXPECT_EQ(w->chosen_kind(), addr_local_candidate);
        });
        m->stop("next", 0);
        on_loop(m, [] {});
    }
    site_log({{"device_mode", "echo"}, {"server_answer", true}});
}

// A stranger's datagrams while the attempt punches, to the main socket and
// to the batch sockets the servers' alike reports started: empty, short of
// the prefix, with a length no message has, and the punch servers' ok and
// candidate messages that no batch socket takes. Each is dropped; no socket
// stops, the attempt goes on and the device pairs.
TEST_F(SessionStunTest, AStrangersDatagramsDoNotEndThePunching)
{
    const bytes cand = cat({{203}, le(12, 4), {127, 0, 0, 1}, {127, 0, 0, 1}, le(1, 2), le(2, 2)});
    const struct {
        const char *name;
        bytes data;
    } rows[] = {
        {"empty", {}},
        {"four bytes", {150, 0, 0, 0}},
        {"length 2^24 - 5", cat({{153}, le((1u << 24) - 5, 4)})},
        {"length 2^32 - 1", cat({{150}, le(0xFFFFFFFFu, 4)})},
        {"ok", {202, 0, 0, 0, 0}},
        {"candidate", cand},
    };
    // Both servers see the device at its listed address: batch-socket
    // punching starts beside the main socket's.
    const QString listed = QString("127.0.0.1:%1").arg(device_port);
    site_log({{"device_mode", "silent"}, {"server_device", QJsonArray{listed, listed}}});
    set_site_punch(false);
    auto m = make_stun(false, true, true);
    m->start("test");
    std::vector<uint16_t> sockets;
    ASSERT_TRUE(advance_until([&] {
        on_loop(m, [&] {
            sockets.clear();
            if (m->batch_session_count() == 2 && m->first()) {
                sockets.push_back(m->first()->bound_port());
                sockets.insert(sockets.end(), m->ports().begin(), m->ports().end());
            }
        });
        return sockets.size() == 3;
    }, 2000)) << "two batch sockets beside the main one";
    loopback_peer stranger;
    ASSERT_NE(stranger.port, 0);
    for (const auto &r : rows)
        for (const uint16_t port : sockets)
            stranger.send_to(port, r.data);
    EXPECT_FALSE(advance_until([&] { return statuses.size() > 0; }, 300)) << statuses.all()[0].msg;
    on_loop(m, [&] {
        EXPECT_EQ(m->batch_session_count(), 2u);
        auto *f = dynamic_cast<session_stun *>(m->first());
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->socket_open());
        // The ok and candidate messages are a stranger's ignored ones here.
        EXPECT_EQ(f->dropped(), 4u);
    });

    site_log({{"device_mode", "echo"}});
    ASSERT_TRUE(run_until_status(4000));
    ASSERT_EQ(statuses.all()[0].status, pm_success) << statuses.all()[0].msg;
    m->stop("test end", 0);
    on_loop(m, [] {});
}

TEST(SessionStunReceive, ServersAppendedByALaterSettingsReplyAreAnsweredSafely)
{
    own_loop l;
    auto s = std::make_shared<session_stun>(l.ctx, "D", std::weak_ptr<session_stun_mng_impl>(), 0, true, false);
    l.run([&] {
        ASSERT_NE(s->bind(0), 0);
        auto cfg = two_servers();
        s->set_stun_config(cfg);
        cfg->server_list.push_back({"127.0.0.1", 3490, 0}); // as a second settings reply does
        const bytes ok = {202, 0, 0, 0, 0};
        bool arrived = false;
        EXPECT_EQ(s->unpacker_udp_msg(ok.data(), ok.size(), ep("127.0.0.1", 3490), arrived), 0);
        ASSERT_EQ(cfg->marks.size(), 3u);
        EXPECT_TRUE(cfg->marks[2].ok);
        EXPECT_FALSE(cfg->all_ok);
        s->force_close_socket();
    });
}

TEST(SessionStunVerify, VerifyCodesFollowTheRetransmitListUntilTheServerAnswers)
{
    const struct {
        std::vector<uint32_t> retransmit;
        std::vector<uint64_t> sent_at; // manual ms of each verify code
    } rows[] = {
        {{50, 100, 200}, {0, 50, 150, 350, 550}},
        {{}, {0, 500, 1000}},
    };
    auto clk = std::make_shared<manual_clock>();
    clock::set_instance(clk);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.retransmit.size());
        const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(server, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
        socklen_t len = sizeof(a);
        ::getsockname(server, reinterpret_cast<sockaddr *>(&a), &len);
        auto count = [&] {
            int n = 0;
            uint8_t buf[64];
            pollfd p{server, POLLIN, 0};
            while (::poll(&p, 1, 20) > 0 && ::recv(server, buf, sizeof(buf), 0) > 0)
                n += buf[0] == 201;
            return n;
        };
        {
            own_loop l;
            auto s = std::make_shared<session_stun>(l.ctx, "D", std::weak_ptr<session_stun_mng_impl>(), 0, true, false);
            auto cfg = std::make_shared<p2p_stun_config>();
            cfg->server_list = {{"127.0.0.1", ntohs(a.sin_port), 0}};
            cfg->retransmit = r.retransmit;
            cfg->create_time = 60000;
            cfg->client_heartbeat_timeout = 60000;
            l.run([&] {
                ASSERT_NE(s->bind(0), 0);
                s->set_stun_config(cfg);
                s->start("t", true);
            });
            std::vector<uint64_t> got;
            for (uint64_t t = 0; t <= r.sent_at.back() + 20; t += 10) {
                if (t)
                    clk->advance(10);
                l.run([] {});
                for (int n = count(); n > 0; --n)
                    got.push_back(t);
            }
            EXPECT_EQ(got, r.sent_at);
            l.run([&] { s->force_close_socket(); });
        }
        ::close(server);
    }
    clock::set_instance(nullptr);
}

TEST(SessionStunSyn, CandidatesKnownBeforeTheStartAreProbedOnceTheSessionRuns)
{
    // The device's candidates may come before the punch settings: the syn
    // timer then ticks before the session runs and must keep ticking.
    auto clk = std::make_shared<manual_clock>();
    clock::set_instance(clk);
    const int device = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(device, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(device, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
    socklen_t len = sizeof(a);
    ::getsockname(device, reinterpret_cast<sockaddr *>(&a), &len);
    auto syns = [&] {
        int n = 0;
        uint8_t buf[64];
        pollfd p{device, POLLIN, 0};
        while (::poll(&p, 1, 20) > 0 && ::recv(device, buf, sizeof(buf), 0) > 0)
            n += buf[0] == 152;
        return n;
    };
    {
        own_loop l;
        auto s = std::make_shared<session_stun>(l.ctx, "D", std::weak_ptr<session_stun_mng_impl>(), 0, true, false);
        auto cfg = std::make_shared<p2p_stun_config>();
        cfg->uuid = "att";
        cfg->create_time = 60000;
        cfg->client_heartbeat_timeout = 60000;
        l.run([&] {
            ASSERT_NE(s->bind(0), 0);
            Json::Value body;
            body["candidate"][0]["ip"] = "127.0.0.1";
            body["candidate"][0]["port"] = ntohs(a.sin_port);
            EXPECT_EQ(s->set_local_candidate(body), 0);
        });
        for (int i = 0; i < 12; ++i) {
            clk->advance(10);
            l.run([] {});
        }
        l.run([&] {
            s->set_stun_config(cfg);
            s->start("t", true);
        });
        int sent = 0;
        for (int i = 0; i < 12; ++i) {
            clk->advance(10);
            l.run([] {});
            sent += syns();
        }
        EXPECT_GE(sent, 2) << "a syn every 50 ms once the session runs";
        l.run([&] { s->force_close_socket(); });
    }
    ::close(device);
    clock::set_instance(nullptr);
}
