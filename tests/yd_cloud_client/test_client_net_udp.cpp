// The UDP client against plain sockets on 127.0.0.1: first datagram, single
// receives with their sender, batch records, where each datagram goes,
// broadcast, closing on demand and binding ahead of the start.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <netinet/udp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "client_net_udp.h"
#include "log.h"
#include "net_resolve.h"
#include "udp_batch.h"

using namespace yd_cloud;
using udp = boost::asio::ip::udp;

namespace {

struct probe : client_net_udp {
    using client_net_udp::client_net_udp;
    std::string first = "hello";
    std::mutex mu;
    std::vector<std::pair<std::string, udp::endpoint>> singles;
    std::vector<std::string> batches; // raw buffer contents per call
    // Runs inside each batch call, on the client's thread, after the call's
    // bytes were taken down.
    std::function<void()> during_batch;

    int packer(buffer &buf) override { return buf.append(first.data(), first.size()); }
    int packer_heart_beat(buffer &, uint32_t, uint32_t) override { return 0; }
    int handle_net_status(int) override { return 0; }
    int unpacker_from(buffer &buf, bool &arrived, const udp::endpoint &from) override
    {
        std::lock_guard<std::mutex> l(mu);
        singles.emplace_back(std::string(reinterpret_cast<const char *>(buf.read_ptr()), buf.readable()), from);
        buf.read_pos = buf.write_pos;
        arrived = true;
        return 0;
    }
    int unpacker_batch(buffer &buf, bool &arrived) override
    {
        {
            std::lock_guard<std::mutex> l(mu);
            batches.emplace_back(reinterpret_cast<const char *>(buf.read_ptr()), buf.readable());
        }
        buf.read_pos = buf.write_pos;
        arrived = true;
        if (during_batch)
            during_batch();
        return 0;
    }
    size_t single_count()
    {
        std::lock_guard<std::mutex> l(mu);
        return singles.size();
    }
    size_t batch_count()
    {
        std::lock_guard<std::mutex> l(mu);
        return batches.size();
    }
};

// A context running on its own thread, as in the library.
struct running_context {
    io_context ctx;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{ctx.get_executor()};
    std::thread thread{[this] { ctx.run(); }};
    ~running_context()
    {
        work.reset();
        ctx.stop();
        thread.join();
    }
    // Runs `fn` on the context and waits.
    template <class F> void on(F fn) { ctx.sync_post(fn, __func__, __LINE__); }
    // The client's send queue once it has emptied, read on the context: the
    // peer can read the last datagram before the sending thread has taken
    // it off the queue. What is left after two seconds otherwise.
    template <class C> size_t drained_queue(C &c)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        size_t left = 0;
        do {
            on([&] { left = c->send_queue_size(); });
            if (left == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < until);
        return left;
    }
};

struct udp_peer {
    boost::asio::io_context io;
    udp::socket s{io, udp::endpoint(boost::asio::ip::address_v4::loopback(), 0)};
    udp::endpoint ep() const { return s.local_endpoint(); }
    // One datagram, or "" after two seconds.
    std::string receive(udp::endpoint *from = nullptr)
    {
        if (!s.non_blocking()) // a read only, once set before the client's thread also uses the socket
            s.non_blocking(true);
        char data[2048];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            udp::endpoint f;
            boost::system::error_code ec;
            const size_t n = s.receive_from(boost::asio::buffer(data), f, 0, ec);
            if (!ec) {
                if (from)
                    *from = f;
                return std::string(data, n);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return {};
    }
    void send(const std::string &what, const udp::endpoint &to) { s.send_to(boost::asio::buffer(what), to); }
};

template <class F> bool wait_for(F cond)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cond();
}

std::shared_ptr<probe> make_probe(running_context &rc)
{
    auto p = std::make_shared<probe>(rc.ctx, "did-1", true);
    p->set_local_endpoint(udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    return p;
}

} // namespace

TEST(UdpClient, SendsItsFirstDatagramAndReceivesRepliesWithTheirSender)
{
    running_context rc;
    udp_peer a;
    auto c = make_probe(rc);
    c->set_remote_endpoint(a.ep());
    c->start("test", false);
    udp::endpoint from;
    ASSERT_EQ(a.receive(&from), "hello");
    // The port and the binding belong to the client's thread.
    uint16_t port = 0;
    bool bound = false;
    rc.on([&] {
        port = c->local_port();
        bound = c->bound();
    });
    EXPECT_EQ(from.port(), port);
    EXPECT_TRUE(bound);
    a.send("one", from);
    a.send("two", from);
    ASSERT_TRUE(wait_for([&] { return c->single_count() == 2; }));
    EXPECT_EQ(c->singles[0].first, "one");
    EXPECT_EQ(c->singles[1].first, "two");
    EXPECT_EQ(c->singles[1].second, a.ep());
    EXPECT_EQ(c->status(), status_success);
    c->stop("test", false);
    ASSERT_TRUE(wait_for([&] { return c->status() == status_close; }));
    EXPECT_EQ(c->last_stop_reason(), "call <stop>");
}

TEST(UdpClient, EachBufferGoesToItsOwnAddressOrTheClients)
{
    running_context rc;
    udp_peer a, b;
    auto c = make_probe(rc);
    c->set_remote_endpoint(a.ep());
    c->start("test", false);
    ASSERT_EQ(a.receive(), "hello");
    rc.on([&] {
        buffer own;
        own.append("to-b", 4);
        own.endpoint = b.ep();
        c->send(std::move(own));
        buffer plain;
        plain.append("to-a", 4);
        c->send(std::move(plain));
    });
    EXPECT_EQ(b.receive(), "to-b");
    EXPECT_EQ(a.receive(), "to-a");

    // No address at all: the client stops.
    auto lost = make_probe(rc);
    lost->start("test", false);
    ASSERT_TRUE(wait_for([&] { return lost->status() == status_close; }));
    EXPECT_EQ(lost->last_stop_reason(), "udp send addr empty");
}

TEST(UdpClient, BatchModeDrainsWaitingDatagramsIntoRecordsInOneCall)
{
    running_context rc;
    udp_peer a;
    auto c = make_probe(rc);
    c->set_remote_endpoint(a.ep());
    c->batch_recv = true;
    // Bound ahead of the start, so that both datagrams wait when it begins.
    const uint16_t port = c->bind_port_sync(0);
    ASSERT_NE(port, 0);
    EXPECT_EQ(c->bind_port_sync(0), 0); // already bound
    const udp::endpoint to(boost::asio::ip::address_v4::loopback(), port);
    a.send(std::string(10, 'x'), to);
    a.send(std::string(20, 'y'), to);
    c->start("test", false);
    ASSERT_TRUE(wait_for([&] { return c->batch_count() >= 1; }));
    ASSERT_EQ(c->batch_count(), 1u);
    const std::string &raw = c->batches[0];
    ASSERT_EQ(raw.size(), 54u + 64u);
    struct row {
        size_t at;
        uint32_t length;
        char fill;
    } rows[] = {{0, 10, 'x'}, {54, 20, 'y'}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.at);
        EXPECT_EQ(raw.substr(r.at, 8), std::string(8, '\0'));
        uint32_t addr_size = 0, length = 0;
        std::memcpy(&addr_size, raw.data() + r.at + 8, 4);
        std::memcpy(&length, raw.data() + r.at + 40, 4);
        EXPECT_EQ(addr_size, 28u);
        EXPECT_EQ(length, r.length);
        sockaddr_in sender{};
        std::memcpy(&sender, raw.data() + r.at + 12, sizeof(sender));
        EXPECT_EQ(sender.sin_family, AF_INET);
        EXPECT_EQ(ntohs(sender.sin_port), a.ep().port());
        EXPECT_EQ(raw.substr(r.at + 44, r.length), std::string(r.length, r.fill));
    }
    EXPECT_EQ(a.receive(), "hello"); // the first datagram went out from the bound port
}

TEST(UdpClient, ClosingTheSocketReturnsItsPortOnceAndEndsTheSession)
{
    // Whether a single receive or a batch wait is pending when it closes.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch mode" : "single receives");
        running_context rc;
        udp_peer a;
        auto c = make_probe(rc);
        c->set_remote_endpoint(a.ep());
        c->batch_recv = batch;
        c->start("test", false);
        ASSERT_EQ(a.receive(), "hello");
        uint16_t port = 0;
        int receive_buffer = 0;
        rc.on([&] {
            port = c->local_port();
            receive_buffer = c->receive_buffer_size();
        });
        ASSERT_NE(port, 0);
        EXPECT_GT(receive_buffer, 0);
        EXPECT_EQ(c->force_close_socket(), port);
        EXPECT_EQ(c->force_close_socket(), 0);
        ASSERT_TRUE(wait_for([&] { return c->status() == status_close; }));
        EXPECT_EQ(c->last_stop_reason(), "<start_session> err");
    }
}

TEST(UdpClient, AStartOnAClosedSocketStopsAtOnce)
{
    // The punching manager collects ports ahead of the start and closes the
    // sockets it does not use; a client whose socket is closed must end at
    // once, not sit in "connecting" until its connect time-out.
    running_context rc;
    udp_peer a;
    auto c = make_probe(rc);
    c->set_remote_endpoint(a.ep());
    const uint16_t port = c->bind_port_sync(0);
    ASSERT_NE(port, 0);
    EXPECT_EQ(c->force_close_socket(), port);
    c->start("test", false);
    ASSERT_TRUE(wait_for([&] { return c->status() == status_close; })) << "status " << c->status();
    EXPECT_EQ(c->last_stop_reason(), "<start_session> err");
    EXPECT_FALSE(c->is_running());
}

TEST(UdpClient, AHostIsResolvedToTheRemoteAddressAndKeepsItsMaskedFormInTheLogs)
{
    running_context rc;
    udp_peer a;
    const std::string name = "peer.udp-test.example";
    set_resolve_override([&](const std::string &host, uint16_t port) -> std::optional<boost::asio::ip::tcp::endpoint> {
        if (host != name)
            return std::nullopt;
        return boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port);
    });
    auto c = make_probe(rc);
    c->set_addr(name, a.ep().port());
    const std::string masked = c->log_addr();
    c->start("test", false);
    const std::string got = a.receive();
    set_resolve_override(nullptr);
    ASSERT_EQ(got, "hello");
    udp::endpoint remote;
    rc.on([&] { remote = c->remote_endpoint(); }); // set on the client's thread once resolved
    EXPECT_EQ(remote, a.ep());
    EXPECT_EQ(masked, mask_addr(name, a.ep().port()));
    EXPECT_EQ(c->log_addr(), masked) << "the lines of this client go on naming the host";
    c->stop("test", true);
}

TEST(UdpClient, AClientWithLoggingOffWritesNoLines)
{
    // The punching manager runs many side sessions with logging off; their
    // start, status and stop lines must not reach the log.
    const bool started_here = !log::instance().active();
    if (started_here)
        log::start(log::instance(), "", 1, 1);
    for (bool logging : {true, false}) {
        SCOPED_TRACE(logging);
        running_context rc;
        udp_peer a;
        auto c = std::make_shared<probe>(rc.ctx, "did-1", logging);
        c->set_local_endpoint(udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        c->set_remote_endpoint(a.ep());
        const uint64_t before = log::instance().lines_queued();
        c->start("test", false);
        ASSERT_EQ(a.receive(), "hello");
        c->stop("test", false);
        ASSERT_TRUE(wait_for([&] { return c->status() == status_close; }));
        const uint64_t written = log::instance().lines_queued() - before;
        if (logging)
            EXPECT_GT(written, 0u);
        else
            EXPECT_EQ(written, 0u);
    }
    if (started_here)
        log::release(log::instance());
}

TEST(UdpClient, ABroadcastHostSwitchesTheBroadcastOptionOn)
{
    running_context rc;
    udp_peer a;
    auto c = std::make_shared<probe>(rc.ctx, "did-1", true);
    c->set_addr("255.255.255.255", a.ep().port());
    c->start("test", false);
    ASSERT_TRUE(wait_for([&] { return c->status() != status_connecting && c->status() != status_uninitialized; }));
    // Without the option the first datagram's send is refused and stops the client.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (c->last_stop_reason() == "<handle_send> err")
        GTEST_SKIP() << "no route for broadcast on this machine";
    EXPECT_EQ(c->status(), status_success) << c->last_stop_reason();
    c->stop("test", true);
}

TEST(UdpClient, AMulticastRemoteIsJoinedOnTheLocalAddressWithLoopbackOff)
{
    running_context rc;
    auto c = make_probe(rc);
    const auto group = boost::asio::ip::make_address_v4("239.1.2.3");
    c->set_remote_endpoint(udp::endpoint(group, 45678));
    c->start("test", false);
    ASSERT_TRUE(wait_for([&] { return c->status() != status_connecting && c->status() != status_uninitialized; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (c->last_stop_reason() == "join_group error")
        GTEST_SKIP() << "no multicast on the loopback interface here";
    ASSERT_EQ(c->status(), status_success) << c->last_stop_reason();
    int loop = -1;
    in_addr outbound{};
    ip_mreq probe_join{};
    int join_again = 0, join_errno = 0;
    rc.on([&] {
        const int fd = c->native_socket();
        socklen_t len = sizeof loop;
        ::getsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, &len);
        len = sizeof outbound;
        ::getsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outbound, &len);
        // The group is joined on that interface already: joining it again
        // is refused as a duplicate.
        probe_join.imr_multiaddr.s_addr = htonl(group.to_uint());
        probe_join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        join_again = ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &probe_join, sizeof probe_join);
        join_errno = errno;
    });
    EXPECT_EQ(loop, 0);
    EXPECT_EQ(ntohl(outbound.s_addr), uint32_t(INADDR_LOOPBACK));
    ASSERT_EQ(join_again, -1);
    EXPECT_EQ(join_errno, EADDRINUSE);
    c->stop("test", true);
}

namespace {

// Distinct bytes per datagram number, of a length of its own.
std::string numbered(size_t i, size_t length)
{
    std::string s(length, char('a' + i % 26));
    std::memcpy(s.data(), &i, std::min(length, sizeof i));
    return s;
}

// The records of every batch handed over, in order.
struct record_seen {
    std::string payload;
    udp::endpoint from;
};
std::vector<record_seen> records_of(const std::vector<std::string> &batches)
{
    std::vector<record_seen> out;
    for (const std::string &raw : batches) {
        buffer b;
        b.append(raw.data(), raw.size());
        const int r = client_net_udp::for_each_record(b, [&](const uint8_t *d, size_t n, const udp::endpoint &from) {
            out.push_back({std::string(reinterpret_cast<const char *>(d), n), from});
            return 0;
        });
        EXPECT_EQ(r, 0);
        EXPECT_EQ(b.readable(), 0u) << "whole records only";
    }
    return out;
}

} // namespace

TEST(UdpClient, DatagramsQueuedInOneHandlerLeaveWholeAndInOrderPastOneBatch)
{
    // More datagrams than one send call takes, every seventh to an address
    // of its own: each arrives once, whole, in its queue order. Runs of one
    // size to one address go out as segmented sends where the kernel takes
    // them; the peer still sees every datagram on its own.
    struct send_case {
        const char *name;
        bool segmented;
        std::function<size_t(size_t)> size_of;
    } cases[] = {
        {"sizes vary", true, [](size_t i) { return 8 + (i * 37) % 500; }},
        {"one size, as a burst of full segments", true, [](size_t) { return size_t(1400); }},
        {"one size, a shorter one now and then", true,
         [](size_t i) { return i % 11 == 10 ? size_t(24) : size_t(1400); }},
        {"one size, segmented sends off", false, [](size_t) { return size_t(1400); }},
    };
    for (const auto &sc : cases) {
        SCOPED_TRACE(sc.name);
        running_context rc;
        udp_peer a, b;
        for (udp_peer *p : {&a, &b})
            p->s.set_option(boost::asio::socket_base::receive_buffer_size(1 << 20));
        auto c = make_probe(rc);
        c->set_remote_endpoint(a.ep());
        c->segmented_send = sc.segmented;
        c->start("test", false);
        ASSERT_EQ(a.receive(), "hello");
        const size_t count = 150;
        std::vector<std::string> to_a, to_b;
        rc.on([&] {
            for (size_t i = 0; i < count; ++i) {
                const std::string d = numbered(i, sc.size_of(i));
                buffer buf;
                buf.append(d.data(), d.size());
                if (i % 7 == 0) {
                    buf.endpoint = b.ep();
                    to_b.push_back(d);
                } else {
                    to_a.push_back(d);
                }
                c->send(std::move(buf));
            }
            EXPECT_EQ(c->send_queue_size(), count) << "nothing leaves before the handler ends";
        });
        for (const auto &[peer, expected] : {std::make_pair(&a, &to_a), std::make_pair(&b, &to_b)}) {
            for (size_t i = 0; i < expected->size(); ++i)
                ASSERT_EQ(peer->receive(), (*expected)[i]) << i;
        }
        EXPECT_EQ(rc.drained_queue(c), 0u);
        EXPECT_EQ(c->status(), status_success);
    }
}

TEST(UdpClient, DatagramsQueuedByTheStoppingHandlerStillLeave)
{
    running_context rc;
    udp_peer a;
    auto c = make_probe(rc);
    c->set_remote_endpoint(a.ep());
    c->start("test", false);
    ASSERT_EQ(a.receive(), "hello");
    rc.on([&] {
        buffer last;
        last.append("last", 4);
        c->send(std::move(last));
        c->stop_in_loop("test", {}, 0);
    });
    EXPECT_EQ(a.receive(), "last");
    EXPECT_EQ(c->status(), status_close);
    EXPECT_EQ(rc.drained_queue(c), 0u);
}

TEST(UdpClient, BatchModeReadsManyWaitingDatagramsInOrderABatchPerCall)
{
    // The punching session's slot size: every datagram of its protocol fits.
    // Reading datagram by datagram the slots are that size; with coalesced
    // receives each slot takes a whole UDP datagram's worth.
    struct batch_case {
        const char *name;
        bool offload;
        std::vector<size_t> sizes; // of the datagrams sent
        std::vector<size_t> kept;  // indexes of those handed over
    };
    const size_t slot_room = std::max<size_t>(1536, client_net_udp::batch_slot_min) - client_net_udp::batch_header_size;
    std::vector<size_t> many_sizes, all;
    for (size_t i = 0; i < 140; ++i) {
        many_sizes.push_back(1 + (i * 13) % 60);
        all.push_back(i);
    }
    const batch_case cases[] = {
        {"more than one call's slots", false, many_sizes, all},
        {"one longer than its slot is dropped, not cut", false, {100, slot_room + 1, slot_room, 200}, {0, 2, 3}},
        {"coalesced receives on: more than one call's slots", true, many_sizes, all},
        {"coalesced receives on: a slot takes the longest", true, {100, slot_room + 1, 60000, 200}, {0, 1, 2, 3}},
    };
    for (const auto &bc : cases) {
        SCOPED_TRACE(bc.name);
        running_context rc;
        udp_peer a;
        auto c = make_probe(rc);
        c->set_remote_endpoint(a.ep());
        c->recv_min_free = 1536;
        c->recv_grow_size = 1536;
        c->batch_recv = true;
        c->receive_offload = bc.offload;
        const uint16_t port = c->bind_port_sync(0);
        ASSERT_NE(port, 0);
        const udp::endpoint to(boost::asio::ip::address_v4::loopback(), port);
        std::vector<std::string> sent;
        a.s.set_option(boost::asio::socket_base::send_buffer_size(1 << 20));
        for (size_t i = 0; i < bc.sizes.size(); ++i) {
            sent.push_back(numbered(i, bc.sizes[i]));
            a.send(sent.back(), to);
        }
        c->start("test", false);
        ASSERT_TRUE(wait_for([&] {
            std::lock_guard<std::mutex> l(c->mu);
            return records_of(c->batches).size() >= bc.kept.size();
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // nothing more comes
        std::lock_guard<std::mutex> l(c->mu);
        const auto got = records_of(c->batches);
        ASSERT_EQ(got.size(), bc.kept.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].payload, sent[bc.kept[k]]) << k;
            EXPECT_EQ(got[k].from, a.ep());
        }
        // All were waiting at the start: each call takes a full set of
        // slots but the last.
        size_t per_call =
            c->receive_offload
                ? client_net_udp::batch_offload_slots
                : std::clamp<size_t>(client_net_udp::batch_slot_bytes /
                                         std::max<size_t>(c->recv_min_free, client_net_udp::batch_slot_min),
                                     1, udp_batch::k_max_datagrams);
        if (c->batch_drain_datagrams != 0)
            per_call = std::min(per_call, c->batch_drain_datagrams);
        EXPECT_EQ(c->batches.size(), (bc.sizes.size() + per_call - 1) / per_call);
    }
}

TEST(UdpClient, RecordsAreWalkedWholeUntilATakerRefuses)
{
    auto record = [](const std::string &payload) {
        std::string r(client_net_udp::batch_header_size, '\0');
        const uint32_t addr_size = 28, length = uint32_t(payload.size());
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_port = htons(4321);
        from.sin_addr.s_addr = htonl(0x7F000001);
        std::memcpy(&r[8], &addr_size, 4);
        std::memcpy(&r[12], &from, sizeof from);
        std::memcpy(&r[40], &length, 4);
        return r + payload;
    };
    const std::string whole = record("one") + record("two") + record("three");
    struct walk_case {
        const char *name;
        std::string bytes;
        std::string refuse; // the payload whose taker returns 5
        std::vector<std::string> taken;
        int result;
        size_t left;
    } cases[] = {
        {"all taken", whole, "", {"one", "two", "three"}, 0, 0},
        {"a refusal stops after its record", whole, "two", {"one", "two"}, 5, record("three").size()},
        {"an unfinished record stays", whole + record("four").substr(0, 46), "", {"one", "two", "three"}, 0, 46},
    };
    for (const auto &wc : cases) {
        SCOPED_TRACE(wc.name);
        buffer b;
        b.append(wc.bytes.data(), wc.bytes.size());
        std::vector<std::string> taken;
        const int r = client_net_udp::for_each_record(b, [&](const uint8_t *d, size_t n, const udp::endpoint &from) {
            taken.emplace_back(reinterpret_cast<const char *>(d), n);
            EXPECT_EQ(from, udp::endpoint(boost::asio::ip::address_v4::loopback(), 4321));
            return taken.back() == wc.refuse ? 5 : 0;
        });
        EXPECT_EQ(r, wc.result);
        EXPECT_EQ(taken, wc.taken);
        EXPECT_EQ(b.readable(), wc.left);
    }
}

namespace {

// A run of datagrams in one segmented send, as a peer's kernel cuts it:
// all but the last of the first one's size. False when this kernel or
// path refuses segmented sends.
bool send_segmented(udp::socket &s, const std::vector<std::string> &run, const udp::endpoint &to)
{
    std::vector<iovec> iov;
    for (const std::string &d : run)
        iov.push_back({const_cast<char *>(d.data()), d.size()});
    union {
        char buf[CMSG_SPACE(sizeof(uint16_t))];
        cmsghdr align;
    } ctl{};
    msghdr h{};
    h.msg_name = const_cast<sockaddr *>(to.data());
    h.msg_namelen = socklen_t(to.size());
    h.msg_iov = iov.data();
    h.msg_iovlen = iov.size();
    h.msg_control = ctl.buf;
    h.msg_controllen = sizeof ctl.buf;
    cmsghdr *c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = SOL_UDP;
    c->cmsg_type = UDP_SEGMENT;
    c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
    const uint16_t segment = uint16_t(run.front().size());
    std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
    return ::sendmsg(int(s.native_handle()), &h, 0) >= 0;
}

} // namespace

TEST(UdpClient, ACoalescedReceiveIsCutIntoExactlyTheDatagramsSent)
{
    // Runs of datagrams sent as segmented sends reach a socket that takes
    // coalesced receives as one buffer each; the records must be the
    // datagrams themselves, as a socket without them (the fallback) reads.
    struct run {
        int peer; // 0 or 1
        size_t count, size, last; // `count` datagrams of `size`, the last of `last`
    };
    struct cut_case {
        const char *name;
        std::vector<run> runs;
    } cases[] = {
        {"full runs", {{0, 40, 1400, 1400}, {0, 46, 1400, 1400}}},
        {"a short last one", {{0, 12, 1400, 333}}},
        {"two senders in turn", {{0, 20, 1376, 100}, {1, 10, 900, 900}, {0, 5, 1376, 1}}},
        {"small datagrams", {{1, 60, 24, 7}}},
    };
    for (const bool offload : {true, false}) {
        for (const auto &cc : cases) {
            SCOPED_TRACE(std::string(cc.name) + (offload ? ", coalesced receives" : ", datagram by datagram"));
            running_context rc;
            udp_peer peers[2];
            auto c = make_probe(rc);
            c->set_remote_endpoint(peers[0].ep());
            c->batch_recv = true;
            c->receive_offload = offload;
            c->start("test", false);
            ASSERT_EQ(peers[0].receive(), "hello"); // the batch wait has begun
            bool active = false;
            rc.on([&] { active = c->receive_offload_active(); });
            if (offload && !active) {
                // The kernel refused: the client fell back on its own and
                // must read the runs as datagram by datagram.
                EXPECT_FALSE(c->receive_offload);
                std::printf("note: no coalesced receives on this kernel\n");
            } else {
                EXPECT_EQ(active, offload);
            }
            const udp::endpoint to(boost::asio::ip::address_v4::loopback(), c->local_port());
            std::vector<record_seen> sent;
            size_t n = 0;
            for (const run &r : cc.runs) {
                std::vector<std::string> datagrams;
                for (size_t i = 0; i < r.count; ++i)
                    datagrams.push_back(numbered(n++, i + 1 == r.count ? r.last : r.size));
                if (!send_segmented(peers[r.peer].s, datagrams, to))
                    GTEST_SKIP() << "no segmented sends here: " << std::strerror(errno);
                for (const std::string &d : datagrams)
                    sent.push_back({d, peers[r.peer].ep()});
                // One run at a time, so that no receive queue overflows.
                ASSERT_TRUE(wait_for([&] {
                    std::lock_guard<std::mutex> l(c->mu);
                    return records_of(c->batches).size() >= sent.size();
                }));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // nothing more comes
            {
                std::lock_guard<std::mutex> l(c->mu);
                const auto got = records_of(c->batches);
                ASSERT_EQ(got.size(), sent.size());
                for (size_t k = 0; k < got.size(); ++k) {
                    EXPECT_EQ(got[k].payload.size(), sent[k].payload.size()) << k;
                    EXPECT_EQ(got[k].payload, sent[k].payload) << k;
                    EXPECT_EQ(got[k].from, sent[k].from) << k;
                }
            }
            // Proof that the cut was exercised (or, without, never needed).
            if (active)
                EXPECT_GT(c->coalesced_receives(), 0u);
            else
                EXPECT_EQ(c->coalesced_receives(), 0u);
            EXPECT_EQ(c->status(), status_success);
        }
    }
}

TEST(UdpClient, TheDatagramsOfAReceivedSlotAreItsWholeOnes)
{
    struct piece {
        size_t offset, size;
        bool operator==(const piece &o) const { return offset == o.offset && size == o.size; }
    };
    struct slot_case {
        const char *name;
        size_t size, segment;
        bool truncated;
        std::vector<piece> pieces;
    } cases[] = {
        {"one datagram", 500, 0, false, {{0, 500}}},
        {"an empty one", 0, 0, false, {}},
        {"one cut by its slot", 2048, 0, true, {}},
        {"one shorter than the size it came with", 900, 1400, false, {{0, 900}}},
        {"one cut before its size", 900, 1400, true, {}},
        {"coalesced, all full", 4200, 1400, false, {{0, 1400}, {1400, 1400}, {2800, 1400}}},
        {"coalesced, a short last one", 3133, 1400, false, {{0, 1400}, {1400, 1400}, {2800, 333}}},
        {"coalesced, a one-byte last one", 2801, 1400, false, {{0, 1400}, {1400, 1400}, {2800, 1}}},
        {"coalesced, cut inside a datagram", 3133, 1400, true, {{0, 1400}, {1400, 1400}}},
        {"coalesced, cut at a boundary", 2800, 1400, true, {{0, 1400}, {1400, 1400}}},
    };
    for (const auto &sc : cases) {
        SCOPED_TRACE(sc.name);
        udp_batch::in_slot s;
        s.size = sc.size;
        s.segment = sc.segment;
        s.truncated = sc.truncated;
        std::vector<piece> got;
        for (size_t i = 0; i < udp_batch::datagram_count(s); ++i) {
            const udp_batch::datagram_piece p = udp_batch::datagram_at(s, i);
            got.push_back({p.offset, p.size});
        }
        EXPECT_TRUE(got == sc.pieces) << got.size() << " pieces";
    }
}

namespace {

// A probe in batch mode reading `peer`'s datagrams in slots of the punching
// session's size, handing over at most `share` a call (0: no limit).
std::shared_ptr<probe> make_batch_probe(running_context &rc, udp_peer &peer, bool offload, size_t share)
{
    peer.s.set_option(boost::asio::socket_base::send_buffer_size(1 << 20));
    auto c = make_probe(rc);
    c->set_remote_endpoint(peer.ep());
    c->batch_recv = true;
    c->receive_offload = offload;
    c->batch_drain_datagrams = share;
    c->recv_min_free = 1536;
    c->recv_grow_size = 1536;
    return c;
}

// The batch calls of a probe: call k is logged as k, the work it posts as -k.
struct call_log {
    std::vector<long> events;
    long calls = 0;
    void on_call(io_context &ctx)
    {
        const long k = ++calls;
        events.push_back(k);
        boost::asio::post(ctx, [this, k] { events.push_back(-k); });
    }
};

// Each call handed over at most `share` records (0: no limit), and the work
// each call posted ran before the next call.
void expect_shares_and_order(const std::vector<std::string> &raw, const std::vector<long> &seen, size_t share)
{
    if (share != 0) {
        for (size_t k = 0; k < raw.size(); ++k)
            EXPECT_LE(records_of({raw[k]}).size(), share) << "call " << k;
    }
    ASSERT_EQ(seen.size(), 2 * raw.size());
    for (size_t k = 1; k < raw.size(); ++k) {
        const auto posted = std::find(seen.begin(), seen.end(), -long(k));
        const auto next = std::find(seen.begin(), seen.end(), long(k + 1));
        EXPECT_LT(posted - seen.begin(), next - seen.begin()) << "call " << k + 1 << " ran before the work of " << k;
    }
}

} // namespace

// What a batch's handling queues and what the work it posted queues (a
// conversation's reader sending its window once it has read) leave in one
// call, after that work: two datagrams of one size to one address then
// form one segmented send, which a receiver taking coalesced receives gets
// as one buffer. The batch's own datagram leaves even when its work queues
// nothing.
TEST(UdpClient, ABatchsSendsLeaveTogetherWithThoseOfTheWorkItPosted)
{
    for (const bool posted_sends : {true, false}) {
        SCOPED_TRACE(posted_sends ? "the posted work sends too" : "the posted work sends nothing");
        running_context rc_a, rc_b;
        udp_peer trigger;
        auto b = make_probe(rc_b);
        b->set_remote_endpoint(trigger.ep());
        b->batch_recv = true;
        b->start("test", false);
        ASSERT_EQ(trigger.receive(), "hello");
        bool active = false;
        rc_b.on([&] { active = b->receive_offload_active(); });
        if (!active)
            GTEST_SKIP() << "no coalesced receives on this kernel";
        const udp::endpoint to_b(boost::asio::ip::address_v4::loopback(), b->local_port());
        auto a = make_probe(rc_a);
        a->set_remote_endpoint(to_b);
        a->batch_recv = true;
        a->during_batch = [&] {
            buffer x;
            ASSERT_EQ(x.append(std::string(100, 'x').data(), 100), 0);
            a->send(std::move(x));
            if (!posted_sends)
                return;
            rc_a.ctx.post_fn([&] {
                buffer y;
                ASSERT_EQ(y.append(std::string(100, 'y').data(), 100), 0);
                a->send(std::move(y));
            });
        };
        a->start("test", false);
        ASSERT_TRUE(wait_for([&] { return b->batch_count() >= 1; })); // a's "hello"
        const udp::endpoint to_a(boost::asio::ip::address_v4::loopback(), a->local_port());
        trigger.send("go", to_a);
        const size_t want = posted_sends ? 3 : 2; // "hello", then x (and y)
        ASSERT_TRUE(wait_for([&] {
            std::lock_guard<std::mutex> l(b->mu);
            return records_of(b->batches).size() >= want;
        }));
        {
            std::lock_guard<std::mutex> l(b->mu);
            const auto got = records_of(b->batches);
            ASSERT_EQ(got.size(), want);
            EXPECT_EQ(got[1].payload, std::string(100, 'x'));
            if (posted_sends) {
                EXPECT_EQ(got[2].payload, std::string(100, 'y'));
            }
        }
        if (posted_sends && a->segmented_send) {
            EXPECT_EQ(b->coalesced_receives(), 1u) << "x and y left in one call";
        } else {
            EXPECT_EQ(b->coalesced_receives(), 0u);
        }
        rc_a.on([&] { a->during_batch = nullptr; });
    }
}

TEST(UdpClient, ADrainHandsOverAtMostItsShareAndWhatItPostedRunsBeforeTheNext)
{
    // A window of segments waiting at once is handed over in shares; each
    // share's handling posts work (as a conversation posts its reader),
    // which must run before the next share arrives. Records stay whole, in
    // order, each once.
    struct drain_case {
        const char *name;
        bool offload; // the datagrams come as one coalesced buffer
        size_t share;
        size_t count;
    } cases[] = {
        {"coalesced, shares of 16", true, 16, 40},
        {"coalesced, shares of 7", true, 7, 40},
        {"coalesced, no limit", true, 0, 40},
        {"datagram by datagram, shares of 16", false, 16, 40},
        {"datagram by datagram, no limit", false, 0, 40},
    };
    for (const auto &dc : cases) {
        SCOPED_TRACE(dc.name);
        running_context rc;
        udp_peer a;
        auto c = make_batch_probe(rc, a, dc.offload, dc.share);
        call_log log;
        c->during_batch = [&] { log.on_call(rc.ctx); };
        std::vector<std::string> sent;
        for (size_t i = 0; i < dc.count; ++i)
            sent.push_back(numbered(i, 1400));
        const uint16_t port = c->bind_port_sync(0);
        ASSERT_NE(port, 0);
        const udp::endpoint to(boost::asio::ip::address_v4::loopback(), port);
        if (!dc.offload) {
            for (const std::string &d : sent) // all waiting at the start
                a.send(d, to);
        }
        c->start("test", false);
        ASSERT_EQ(a.receive(), "hello"); // the batch wait has begun
        if (dc.offload) {
            bool active = false;
            rc.on([&] { active = c->receive_offload_active(); });
            if (!active) {
                std::printf("note: no coalesced receives on this kernel, case left out\n");
                continue;
            }
            if (!send_segmented(a.s, sent, to)) {
                std::printf("note: no segmented sends here (%s), case left out\n", std::strerror(errno));
                continue;
            }
        }
        ASSERT_TRUE(wait_for([&] {
            std::lock_guard<std::mutex> l(c->mu);
            return records_of(c->batches).size() >= sent.size();
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // nothing more comes
        std::vector<std::string> raw;
        {
            std::lock_guard<std::mutex> l(c->mu);
            raw = c->batches;
        }
        const auto got = records_of(raw);
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(got[i].payload, sent[i]) << i;
        // Without a share: a coalesced buffer goes whole, datagram by
        // datagram a call takes its slots.
        size_t share = dc.offload ? sent.size()
                                  : std::clamp<size_t>(client_net_udp::batch_slot_bytes /
                                                           std::max<size_t>(c->recv_min_free, client_net_udp::batch_slot_min),
                                                       1, udp_batch::k_max_datagrams);
        if (dc.share != 0)
            share = std::min(share, dc.share);
        const size_t fewest_calls = (sent.size() + share - 1) / share;
        if (dc.offload)
            EXPECT_GE(raw.size(), fewest_calls); // the kernel may coalesce less
        else
            EXPECT_EQ(raw.size(), fewest_calls); // all were waiting at the start
        std::vector<long> seen;
        rc.on([&] { seen = log.events; });
        expect_shares_and_order(raw, seen, share);
        EXPECT_EQ(c->status(), status_success);
    }
}

TEST(UdpClient, DatagramsArrivingWhileABatchIsHandledFollowWholeInOrder)
{
    // The peer answers from inside the handling of a batch (as a sender
    // answers an acknowledgement while the next window is read): those
    // datagrams are waiting when the drain looks again, and must be taken
    // once each, in order, after the work the handling posted, with the
    // empty ones among them dropped and the session going on.
    struct arrival_case {
        const char *name;
        bool offload;
        size_t share;
        size_t first;    // waiting at the start
        size_t per_call; // sent by the peer inside each call, while any are left
        size_t total;
        size_t empty_every; // every n-th datagram sent inside a call is empty (0: none)
    } cases[] = {
        {"one at a time, shares of 16", false, 16, 1, 1, 60, 0},
        {"a window at a time, shares of 16", false, 16, 20, 45, 200, 0},
        {"a window at a time, no share limit", false, 0, 20, 45, 200, 0},
        {"empty ones among them", false, 16, 3, 5, 60, 3},
        {"coalesced receives on, shares of 16", true, 16, 20, 45, 200, 0},
    };
    for (const auto &ac : cases) {
        SCOPED_TRACE(ac.name);
        running_context rc;
        udp_peer a;
        auto c = make_batch_probe(rc, a, ac.offload, ac.share);
        const uint16_t port = c->bind_port_sync(0);
        ASSERT_NE(port, 0);
        c->set_receive_buffer_size(1 << 20);
        const udp::endpoint to(boost::asio::ip::address_v4::loopback(), port);
        std::vector<std::string> kept; // every non-empty datagram, in sending order
        size_t sent = 0;
        auto send_next = [&](bool may_be_empty) {
            const bool empty = may_be_empty && ac.empty_every != 0 && sent % ac.empty_every == ac.empty_every - 1;
            const std::string d = empty ? std::string() : numbered(sent, 200 + sent % 900);
            a.s.send_to(boost::asio::buffer(d), to);
            if (!empty)
                kept.push_back(d);
            ++sent;
        };
        // Each call also sends the peer's next datagrams.
        call_log log;
        c->during_batch = [&] {
            log.on_call(rc.ctx);
            std::lock_guard<std::mutex> l(c->mu); // `sent` is read by the waiting test
            for (size_t i = 0; i < ac.per_call && sent < ac.total; ++i)
                send_next(true);
        };
        for (size_t i = 0; i < ac.first; ++i)
            send_next(false);
        // The calls send from the peer's socket on the client's thread while
        // this one receives from it: its mode is set before both.
        a.s.non_blocking(true);
        c->start("test", false);
        ASSERT_EQ(a.receive(), "hello");
        ASSERT_TRUE(wait_for([&] {
            std::lock_guard<std::mutex> l(c->mu);
            return sent == ac.total && records_of(c->batches).size() >= kept.size();
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // nothing more comes
        std::vector<std::string> raw;
        std::vector<long> seen;
        rc.on([&] {
            std::lock_guard<std::mutex> l(c->mu);
            raw = c->batches;
            seen = log.events;
        });
        const auto got = records_of(raw);
        ASSERT_EQ(got.size(), kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(got[i].payload, kept[i]) << i;
            EXPECT_EQ(got[i].from, a.ep()) << i;
        }
        expect_shares_and_order(raw, seen, ac.share);
        EXPECT_EQ(c->status(), status_success);
    }
}
