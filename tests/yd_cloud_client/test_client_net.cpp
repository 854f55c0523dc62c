// The TCP client base: time-outs counted in ticks of the manual clock,
// sends in the wrong state, write order, stop reasons, hooks that refuse.

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ssl.hpp>
#include <openssl/ssl.h>

#include "client_net.h"
#include "cloud_test_env.h"
#include "io_pool.h"

using namespace yd_cloud;
using namespace ydc_test;
using boost::asio::ip::tcp;

namespace {

// A plain TCP peer on 127.0.0.1 that records what it reads and can write.
struct peer {
    // Declared first, so it is destroyed after the acceptor and the socket built on it. Nothing
    // calls run(): the peer uses blocking calls, which need no running context.
    boost::asio::io_context ctx;
    // Port 0 lets the system pick a free port, which port() then reports. The acceptor listens
    // from construction on, so a client may connect before accept() is called and waits in the
    // backlog.
    tcp::acceptor acceptor{ctx, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)};
    std::unique_ptr<tcp::socket> conn;
    std::string received;

    uint16_t port() const { return acceptor.local_endpoint().port(); }
    // Blocks without a time limit until a client connects, so the client has to be started first.
    // A second call replaces the earlier connection but keeps `received`.
    bool accept()
    {
        conn = std::make_unique<tcp::socket>(ctx);
        boost::system::error_code ec;
        acceptor.accept(*conn, ec);
        return !ec;
    }
    // Reads until `n` bytes have arrived in total; gives up after 10 s of
    // real time (a guard against a client that never writes).
    bool read_until(size_t n)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // `n` counts from the start of the connection, not from this call. After 14 bytes, asking
        // for 14 returns at once and asking for 15 waits for one more. A read may also bring more
        // than `n`.
        while (received.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
            pollfd pfd{conn->native_handle(), POLLIN, 0};
            // The remaining time is checked before poll() because a negative time-out would make
            // poll() wait for ever.
            if (left.count() <= 0 || ::poll(&pfd, 1, int(left.count())) <= 0)
                return false;
            char buf[4096];
            boost::system::error_code ec;
            const size_t got = conn->read_some(boost::asio::buffer(buf), ec);
            // A client that closed also makes the socket readable; the read then reports end of
            // file, so the wait ends here and not after the full ten seconds.
            if (ec)
                return false;
            received.append(buf, got);
        }
        return true;
    }
    void write(const std::string &s) { boost::asio::write(*conn, boost::asio::buffer(s)); }
};

// A client whose hooks accept everything unless a test sets one of the plain fields, which the
// tests do before start(). The counters are atomic because hooks count while the test thread may
// read.
struct test_client : client_net_tcp {
    test_client(io_context &c) : client_net_tcp(c, "", "test_client") {}
    Recorder<int> statuses;
    std::atomic<int> packer_calls{0};
    std::atomic<int> beats{0};
    int refuse_status = -1;
    bool unpack_marks_message = true;
    std::string first_message;

    // With no first message the buffer stays empty and the peer sees nothing on connecting. The
    // heartbeat test relies on this when it expects exactly "HB".
    int packer(buffer &b) override
    {
        ++packer_calls;
        if (!first_message.empty())
            b.append(first_message.data(), first_message.size());
        return 0;
    }
    int packer_heart_beat(buffer &b, uint32_t, uint32_t) override
    {
        ++beats;
        b.append("HB", 2);
        return 0;
    }
    // The status is recorded before it is refused, so a refused one still shows in the list.
    int handle_net_status(int s) override
    {
        statuses.add(s);
        return s == refuse_status ? -1 : 0;
    }
    int unpacker(buffer &b, bool &arrived) override
    {
        // Resetting both positions leaves the buffer empty whatever arrived. With
        // unpack_marks_message false, this plays a peer whose bytes never complete a message.
        b.read_pos = b.write_pos = 0; // everything consumed
        arrived = unpack_marks_message;
        return 0;
    }
    // Runs `fn` on the client's thread.
    void on_loop(const std::function<void()> &fn) { ctx().sync_post(fn, "test", __LINE__); }
};

class ClientNetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock is installed before the pool starts, and TearDown stops the pool before
        // removing it, so the pool's threads run on the manual clock throughout.
        clk = std::make_shared<manual_clock>();
        clock::set_instance(clk);
        net_pool().start();
    }
    void TearDown() override
    {
        net_pool().stop(500);
        clock::set_instance(nullptr);
    }
    // Moves time on in steps of one second and lets the pool finish the work of each step before
    // the next. A single jump of n seconds would not give the client n separate ticks to count.
    void tick(int n)
    {
        for (int i = 0; i < n; ++i) {
            clk->advance(1000);
            drain_net_pool();
        }
    }
    std::shared_ptr<test_client> make() { return std::make_shared<test_client>(net_pool().at(0)); }
    // A client connected to `p`, or null (with a failure) when it did not connect.
    std::shared_ptr<test_client> connected(peer &p)
    {
        auto c = make();
        c->set_addr("127.0.0.1", p.port());
        c->start("test", false);
        // accept() returns once the TCP connection stands, but the client changes its status on
        // its own thread a little later, hence the second wait.
        if (!p.accept() || !yd::test::waitUntil([&] { return c->status() == status_success; })) {
            ADD_FAILURE() << "the client did not connect";
            return nullptr;
        }
        return c;
    }
    std::shared_ptr<manual_clock> clk;
};

} // namespace

// The connect time-out is 15000 ms by default. After 15 ticks exactly 15000 ms have passed and the
// client still waits; the 16th tick goes beyond the limit. The recorded statuses are 1 for
// connecting and 7 for closed.
TEST_F(ClientNetTest, EmptyHostStaysConnectingAndEndsOnTheSixteenthTick)
{
    auto c = make();
    c->start("test", false);
    drain_net_pool();
    EXPECT_EQ(c->status(), status_connecting);
    tick(15);
    EXPECT_EQ(c->status(), status_connecting);
    tick(1);
    EXPECT_EQ(c->status(), status_close);
    EXPECT_EQ(c->last_stop_reason(), "conn_time_out");
    EXPECT_EQ(c->statuses.all(), (std::vector<int>{1, 7}));
}

// Received bytes alone do not keep the connection alive; a whole message is needed. The client
// sends its heartbeat at tick 10, is still connected at tick 25 and closes at tick 26.
TEST_F(ClientNetTest, ConnectedClientWithoutMessagesEndsOnTheTwentySixthTick)
{
    peer p;
    auto c = make();
    c->unpack_marks_message = false; // bytes arrive, but no whole message
    c->set_addr("127.0.0.1", p.port());
    c->start("test", false);
    ASSERT_TRUE(p.accept());
    ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == status_success; }));
    p.write("partial");
    tick(10);
    // This waits in real time while the manual clock stands still, so a slow write cannot bring
    // the receive time-out closer.
    ASSERT_TRUE(p.read_until(2)) << "a heartbeat went out at 10 s";
    EXPECT_EQ(p.received, "HB");
    tick(15);
    EXPECT_EQ(c->status(), status_success);
    tick(1);
    EXPECT_EQ(c->status(), status_close);
    EXPECT_EQ(c->last_stop_reason(), "recv_time_out");
}

TEST_F(ClientNetTest, WritesGoOutInOrderAndSendsInTheWrongStateAreDropped)
{
    peer p;
    auto c = make();
    c->first_message = "FIRST;";
    // The buffer is built and sent on the client's thread. on_loop() waits for the function to
    // finish, so capturing `s` by reference is enough.
    auto send = [&](const std::string &s) {
        c->on_loop([&] {
            buffer b;
            b.append(s.data(), s.size());
            b.tag = "tag_" + s;
            c->send(std::move(b));
        });
    };
    send("before-start;");
    c->set_addr("127.0.0.1", p.port());
    c->start("test", false);
    ASSERT_TRUE(p.accept());
    ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == status_success; }));
    send("a;");
    // An empty buffer adds no bytes to the stream and must not hold up the "b;" queued behind it.
    send("");
    send("b;");
    c->on_loop([&] {
        std::deque<buffer> batch;
        for (const char *s : {"c;", "d;"}) {
            buffer b;
            b.append(s, 2);
            batch.push_back(std::move(b));
        }
        c->send_batch(std::move(batch));
    });
    // Six bytes of "FIRST;" and four pieces of two bytes make 14. The text sent before the start
    // would show up at the front if it had been kept.
    ASSERT_TRUE(p.read_until(14));
    EXPECT_EQ(p.received, "FIRST;a;b;c;d;");
    c->stop("test done");
    ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == status_close; }));
    // The recorded reason is the fixed text for a requested stop, not the argument given to
    // stop().
    EXPECT_EQ(c->last_stop_reason(), "call <stop>");
    send("after;");
    const size_t before = p.received.size();
    EXPECT_FALSE(p.read_until(before + 1)) << "the client closed; nothing more arrives";
    EXPECT_EQ(p.received.size(), before);
}

// Buffers queued while a write is out leave together; whatever the mix of
// sizes (empty ones, ones above the gathering limit, many small ones), the
// peer must read every byte once and in queue order, and a send after the
// queue drained still goes out.
TEST_F(ClientNetTest, BuffersQueuedDuringAWriteArriveWholeAndInOrder)
{
    peer p;
    auto c = connected(p);
    ASSERT_TRUE(c);
    std::string expected;
    std::vector<std::string> parts;
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        // Six parts, at 7, 507 and so on up to 2507, are 40007 to 42507 bytes long. Part 5 is
        // empty, and part 6 is "<6", six dots and ">".
        if (i % 500 == 7)
            s.assign(40000 + size_t(i), char('A' + i % 26)); // above the limit on its own
        else if (i % 13 != 5)                               // every 13th is empty
            s = "<" + std::to_string(i) + std::string(size_t(i % 300), '.') + ">";
        expected += s;
        parts.push_back(std::move(s));
    }
    // Everything is queued within one function on the client's thread, so no write completion can
    // run in between and the queue builds up behind the first write.
    c->on_loop([&] {
        for (size_t i = 0; i < parts.size(); ++i) {
            buffer b;
            b.append(parts[i].data(), parts[i].size());
            b.tag = "part_" + std::to_string(i);
            if (i % 100 == 50) { // some arrive as batches
                std::deque<buffer> batch;
                batch.push_back(std::move(b));
                c->send_batch(std::move(batch));
            } else {
                c->send(std::move(b));
            }
        }
    });
    ASSERT_TRUE(p.read_until(expected.size()));
    EXPECT_EQ(p.received.size(), expected.size());
    // Compared as a bool so that a failure does not print both long strings.
    EXPECT_TRUE(p.received == expected) << "bytes out of order or changed";
    c->on_loop([&] {
        buffer b;
        b.append("late;", 5);
        c->send(std::move(b));
    });
    ASSERT_TRUE(p.read_until(expected.size() + 5));
    EXPECT_EQ(p.received.substr(expected.size()), "late;");
    c->stop("test done");
    ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == status_close; }));
}

// The hook refuses status 2, the successful connection. The client must then close without asking
// the packer for a first message, and status 7 must appear once although the stop began inside the
// hook.
TEST_F(ClientNetTest, HookRefusingTheConnectionStopsBeforeThePacker)
{
    peer p;
    auto c = make();
    c->refuse_status = status_success;
    c->set_addr("127.0.0.1", p.port());
    c->start("test", true);
    ASSERT_TRUE(p.accept());
    ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == status_close; }));
    EXPECT_EQ(c->packer_calls.load(), 0);
    EXPECT_EQ(c->last_stop_reason(), "stop by <handle_net_status>");
    EXPECT_EQ(c->statuses.all(), (std::vector<int>{1, 2, 7})) << "the close is reported once";
}

TEST_F(ClientNetTest, PeerThatClosesAndPortThatRefusesHaveTheirReasons)
{
    {
        peer p;
        auto c = connected(p);
        ASSERT_TRUE(c);
        // Closing the peer's socket ends the client's session from outside, without a stop() call
        // or a time-out.
        p.conn->close();
        ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == status_close; }));
        EXPECT_EQ(c->last_stop_reason(), "<start_session> err");
        EXPECT_EQ(c->remote_endpoint().port(), p.port()) << "the endpoint that connected is kept";
    }
    {
        const uint16_t closed_port = yd::test::closedTcpPort();
        auto c = make();
        c->set_addr("127.0.0.1", closed_port);
        c->start("test", false);
        ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == status_close; }));
        EXPECT_EQ(c->last_stop_reason(), "<async_connect> err");
    }
}

TEST_F(ClientNetTest, TimeOutSettingsIgnoreZeroAndRiseToOneSecond)
{
    auto c = make();
    // Zero keeps the 15000 ms default, 500 is raised to the minimum of 1000, and 30000 is taken as
    // it is.
    c->on_loop([&] { c->set_time_out(0, 500, 30000); });
    EXPECT_EQ(c->conn_time_out(), 15000u);
    EXPECT_EQ(c->heart_beat_interval(), 1000u);
    EXPECT_EQ(c->recv_time_out(), 30000u);
}

TEST_F(ClientNetTest, SecondInitTlsChangesNothing)
{
    auto c = make();
    c->set_addr("iot.test", 443);
    c->init_tls("", "C.iot.test");
    // The first call decides the server name; a later one must not replace it. The client is never
    // started, so no connection is attempted.
    c->init_tls("", "other.name");
    EXPECT_TRUE(c->tls_enabled());
    EXPECT_EQ(c->tls_server_name(), "C.iot.test");
}

namespace {
// A TLS server in the test process that records extension 65330 of the
// ClientHello it receives.
struct tls_peer {
    boost::asio::io_context ctx;
    boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
    tcp::acceptor acceptor{ctx, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)};
    std::string ext;
    // Tells an extension that was absent from one that came with no bytes, since `ext` is empty in
    // both cases.
    bool ext_seen = false;
    std::atomic<int> hellos{0};
    std::thread t;

    explicit tls_peer(bool self_signed)
    {
        const TestCerts &c = test_certs();
        tls.use_certificate_chain_file((self_signed ? c.self_cert : c.server_cert).toStdString());
        tls.use_private_key_file((self_signed ? c.self_key : c.server_key).toStdString(),
                                 boost::asio::ssl::context::pem);
        // The server parses extension 65330 (an unknown extension is not
        // kept otherwise) and sends nothing back.
        SSL_CTX_add_custom_ext(
            tls.native_handle(), 65330, SSL_EXT_CLIENT_HELLO, nullptr, nullptr, nullptr,
            [](SSL *, unsigned, unsigned, const unsigned char *in, size_t inlen, X509 *, size_t, int *, void *arg) {
                auto *me = static_cast<tls_peer *>(arg);
                me->ext_seen = true;
                // The extension is raw bytes without a terminating zero, so its length must be
                // passed along. Returning 1 lets the handshake go on.
                me->ext.assign(reinterpret_cast<const char *>(in), inlen);
                return 1;
            },
            this);
        SSL_CTX_set_client_hello_cb(
            tls.native_handle(),
            [](SSL *, int *, void *arg) {
                ++static_cast<tls_peer *>(arg)->hellos;
                return SSL_CLIENT_HELLO_SUCCESS;
            },
            this);
        // The thread starts last, when the certificates and both callbacks are in place. It serves
        // a single connection, so each row of the test needs its own peer.
        t = std::thread([this] {
            tcp::socket sock(ctx);
            boost::system::error_code ec;
            acceptor.accept(sock, ec);
            if (ec)
                return;
            boost::asio::ssl::stream<tcp::socket> s(std::move(sock), tls);
            s.handshake(boost::asio::ssl::stream_base::server, ec);
            if (!ec) {
                char buf[16];
                // Keeps the connection open after the handshake; otherwise the socket would close
                // as the thread ends and the client could leave status_success before the test has
                // looked.
                s.read_some(boost::asio::buffer(buf), ec); // until the client closes
            }
        });
    }
    ~tls_peer()
    {
        boost::system::error_code ec;
        acceptor.close(ec);
        // Waits for the served connection to end, so the client has to be stopped before its peer
        // is destroyed.
        t.join();
    }
};
} // namespace

TEST_F(ClientNetTest, TlsHandshakeExtensionAndCertificateCheck)
{
    ASSERT_TRUE(test_certs().error.isEmpty()) << test_certs().error.toStdString();
    // The client now accepts the server certificate issued by the test CA, while the self-signed
    // one must still fail in the handshake.
    trust_test_ca();
    struct row {
        const char *name;
        bool self_signed;
        std::string ext;
        int status;
    } rows[] = {{"extension carries its text", false, "abc", status_success},
                {"no extension without text", false, "", status_success},
                {"self-signed server", true, "", status_close}};
    for (const auto &r : rows) {
        tls_peer peer(r.self_signed);
        auto c = make();
        c->set_addr("127.0.0.1", peer.acceptor.local_endpoint().port());
        c->init_tls(r.ext, "");
        c->start("test", false);
        ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == r.status; })) << r.name;
        if (r.status == status_close) {
            EXPECT_EQ(c->last_stop_reason(), "<handle_handshake> err") << r.name;
        } else {
            EXPECT_EQ(peer.hellos.load(), 1) << r.name;
            EXPECT_EQ(peer.ext_seen, !r.ext.empty()) << r.name;
            EXPECT_EQ(peer.ext, r.ext) << r.name;
        }
        // Ends the connection the peer's thread is reading from. In the self-signed row the client
        // is closed already and the wait below succeeds at once.
        c->stop("done");
        ASSERT_TRUE(yd::test::waitUntil([&] { return c->status() == status_close; }));
    }
    trust_system_ca();
}
