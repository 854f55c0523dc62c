// Conversations and their multiplexer: events, write hand-over, clock,
// passive opens, dispatch, limits and stopping.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

#include "log.h"

#include "ptcp_test_util.h"

namespace {

using namespace ptcp_test;
using yd_ptcp::ptcp_state;

class PtcpConversation : public manual_clock_test {
public:
    std::unique_ptr<ptcp_pair> pair(udp_shim::impairment imp = {})
    {
        return std::make_unique<ptcp_pair>(clk, 1, imp);
    }
};

// Segments leaving side 0 as the device would see them (the shim queue is
// bypassed by reading the mux output directly).
struct output_log {
    std::vector<bytes> packets;
    void attach(yd_ptcp::ptcp_io &m)
    {
        m._send_cb = [this](hl::shared_buffer &s, std::function<void(bool)>) {
            packets.emplace_back(s.data, s.data + s.size);
        };
    }
    // (ack field, payload size) of each packet that left.
    std::vector<std::pair<uint32_t, size_t>> acks_and_payloads() const
    {
        std::vector<std::pair<uint32_t, size_t>> out;
        for (const auto &pk : packets)
            out.emplace_back(decode(pk).ack, decode(pk).payload);
        return out;
    }
};

// Conversation 7 holds "second" until the peer acknowledges "first"; what
// then leaves it goes to `log`.
void hold_second_segment(yd_ptcp::ptcp_io &m, output_log &log)
{
    ASSERT_EQ(m.new_ptcp(7), 7);
    ASSERT_EQ(m.send(7, "first", 5), 1);
    ASSERT_EQ(m.send(7, "second", 6), 1);
    log.attach(m);
}

TEST_F(PtcpConversation, ZeroByteWriteCompletesAtOnce)
{
    auto p = pair();
    ASSERT_EQ(p->mux[0]->new_ptcp(5), 5);
    p->settle();
    ASSERT_EQ(p->count(0, 5, ptcp_state::OPENED), 1u);
    EXPECT_EQ(p->mux[0]->send(5, "", 0), 1);
    p->settle();
    EXPECT_EQ(p->count(0, 5, ptcp_state::WRITEABLE), 1u);
    EXPECT_EQ(p->mux[0]->find(5)->get_state(), ptcp_state::WRITEABLE);
}

TEST_F(PtcpConversation, ZeroByteWriteOnAFullSendRingCompletesAtOnce)
{
    // Nothing of it waits for room, so it must not be left pending: a write
    // of nothing never resumes, and the conversation would stay WRITING.
    boost::asio::io_context io;
    std::vector<ptcp_state> evs;
    auto c = std::make_shared<yd_ptcp::ptcp>(io, 13, 1400, 0, 0, 0,
                                             [&](uint32_t, ptcp_state ev) { evs.push_back(ev); }, nullptr);
    c->_send_cb = [](hl::shared_buffer &, std::function<void(bool)>) {};
    ASSERT_EQ(c->connect(), 0);
    io.poll();
    const uint32_t seg = c->_tcp.m_mss + 24;
    const uint32_t whole = uint32_t(c->_tcp.m_sbuf.capacity) / seg;
    const uint32_t last = uint32_t(c->_tcp.m_sbuf.capacity) - whole * seg - 24;
    const bytes fill(whole * c->_tcp.m_mss + last, 'f');
    ASSERT_EQ(c->send(fill.data(), int(fill.size()), false), 1);
    ASSERT_TRUE(c->_tcp.m_sbuf.full());
    evs.clear();
    EXPECT_EQ(c->send("", 0, false), 1);
    EXPECT_EQ(c->get_state(), ptcp_state::WRITEABLE);
    EXPECT_EQ(evs, std::vector<ptcp_state>{ptcp_state::WRITEABLE});
    c->_tcp.Close();
    io.poll();
}

TEST_F(PtcpConversation, LargeWritePendsKeepsItsOwnCopyAndCompletesByItself)
{
    auto p = pair();
    const uint32_t conv = 9;
    ASSERT_EQ(p->mux[0]->new_ptcp(conv), int(conv));
    p->settle();
    const size_t total = 200 * 1024;
    bytes src(total);
    for (size_t i = 0; i < total; ++i)
        src[i] = stream_byte(conv, i);
    const bytes original = src;

    EXPECT_EQ(p->mux[0]->send(conv, src.data(), int(src.size())), 0);
    auto c = p->mux[0]->find(conv);
    EXPECT_EQ(c->get_state(), ptcp_state::WRITING);
    EXPECT_EQ(p->mux[0]->send(conv, "x", 1), -1) << "refused while the write is pending";
    EXPECT_EQ(c->send("x", 1, false), -1) << "the conversation refuses a second write too";
    // The caller's bytes are free once the call returned.
    std::memset(src.data(), 0, src.size());
    src.clear();
    src.shrink_to_fit();

    bytes got;
    std::vector<ptcp_state> device_events;
    p->on_event[1] = [&](uint32_t n, ptcp_state ev) {
        device_events.push_back(ev);
        if (ev != ptcp_state::READABLE)
            return;
        uint8_t buf[4096];
        int r;
        while ((r = p->mux[1]->get_data(n, buf, sizeof buf)) > 0)
            got.insert(got.end(), buf, buf + r);
    };
    ASSERT_TRUE(p->run_until([&] { return got.size() == total; }, 60000));
    EXPECT_EQ(got, original);
    p->settle();
    EXPECT_EQ(p->count(0, conv, ptcp_state::WRITEABLE), 1u);
    EXPECT_EQ(c->get_state(), ptcp_state::WRITEABLE);
    EXPECT_EQ(p->mux[0]->send(conv, "next", 4), 1) << "accepted after WRITEABLE";
    ASSERT_GE(device_events.size(), 2u);
    EXPECT_EQ(device_events[0], ptcp_state::OPENED) << "the passive side's OPENED comes before READABLE";
    EXPECT_EQ(device_events[1], ptcp_state::READABLE);
}

// Writes issued one after another, each at the WRITEABLE of the one before:
// those that pend keep their rest in storage the conversation reuses, and
// one larger than what it keeps gives its storage back. The peer must read
// every write's bytes, in order, whatever the one before left behind.
TEST_F(PtcpConversation, SuccessiveWritesEachDeliverTheirOwnBytes)
{
    struct writes_case {
        const char *name;
        std::vector<size_t> sizes;
    } cases[] = {
        {"pending writes of falling sizes", {300 * 1024, 200 * 1024, 150 * 1024}},
        {"a write that fits between pending ones", {200 * 1024, 10, 250 * 1024}},
        {"a write above the kept storage, then a small pending one", {1300 * 1024, 120 * 1024}},
    };
    const uint32_t conv = 5;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = pair();
        ASSERT_EQ(p->mux[0]->new_ptcp(conv), int(conv));
        p->settle();
        uint64_t total = 0;
        for (size_t n : c.sizes)
            total += n;
        size_t next = 0;
        uint64_t written = 0;
        bool failed = false;
        // Each write's bytes live only during its call.
        auto write_next = [&] {
            if (next == c.sizes.size())
                return;
            bytes src(c.sizes[next]);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = stream_byte(conv, written + i);
            const int r = p->mux[0]->send(conv, src.data(), int(src.size()));
            failed |= r < 0;
            written += src.size();
            ++next;
            std::fill(src.begin(), src.end(), uint8_t(0));
        };
        p->on_event[0] = [&](uint32_t, ptcp_state ev) {
            if (ev == ptcp_state::WRITEABLE)
                write_next();
        };
        bytes got;
        p->on_event[1] = [&](uint32_t n, ptcp_state ev) {
            if (ev != ptcp_state::READABLE)
                return;
            uint8_t buf[4096];
            int r;
            while ((r = p->mux[1]->get_data(n, buf, sizeof buf)) > 0)
                got.insert(got.end(), buf, buf + r);
        };
        write_next();
        ASSERT_TRUE(p->run_until([&] { return got.size() >= total || failed; }, 120000));
        ASSERT_FALSE(failed);
        ASSERT_EQ(got.size(), total);
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i)
            wrong += got[i] != stream_byte(conv, i);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(p->count(0, conv, ptcp_state::WRITEABLE), c.sizes.size());
    }
}

TEST_F(PtcpConversation, WriteWhileReadableMovesThroughReadWriting)
{
    auto p = pair();
    ASSERT_EQ(p->mux[0]->new_ptcp(4), 4);
    p->settle();
    ASSERT_EQ(p->mux[0]->send(4, "hello", 5), 1);
    ASSERT_TRUE(p->run_until([&] { return p->count(1, 4, ptcp_state::READABLE) == 1; }, 1000));
    auto dev = p->mux[1]->find(4);
    EXPECT_EQ(dev->get_state(), ptcp_state::READWRITE) << "READABLE right after OPENED";
    char buf[8];
    EXPECT_EQ(p->mux[1]->get_data(4, buf, sizeof buf), 5);
    EXPECT_EQ(p->mux[1]->get_data(4, buf, sizeof buf), 0);
    EXPECT_EQ(dev->get_state(), ptcp_state::WRITEABLE) << "drained: the readable part goes";

    // Readable data on the client side, then a write left pending.
    ASSERT_EQ(p->mux[1]->send(4, "back", 4), 1);
    ASSERT_TRUE(p->run_until([&] { return p->count(0, 4, ptcp_state::READABLE) == 1; }, 1000));
    auto cli = p->mux[0]->find(4);
    EXPECT_EQ(cli->get_state(), ptcp_state::READWRITE);
    EXPECT_EQ(p->mux[0]->send(4, "x", 1), 1);
    p->settle(); // its WRITEABLE event
    cli->_conn_state = ptcp_state::READABLE; // a reader that has not written yet
    const bytes big(120 * 1024, 'b');
    EXPECT_EQ(cli->send(big.data(), int(big.size()), false), 0);
    EXPECT_EQ(cli->get_state(), ptcp_state::READ_WRITING);
    const size_t done_before = p->count(0, 4, ptcp_state::WRITEABLE);
    ASSERT_TRUE(p->run_until([&] { return p->count(0, 4, ptcp_state::WRITEABLE) == done_before + 1; }, 60000));
    EXPECT_EQ(cli->get_state(), ptcp_state::READWRITE);
}

TEST_F(PtcpConversation, ClosedConversationRefusesAndReportsOnce)
{
    boost::asio::io_context io;
    std::vector<ptcp_state> evs;
    auto c = std::make_shared<yd_ptcp::ptcp>(io, 3, 1400, 0, 0, 0,
                                             [&](uint32_t, ptcp_state ev) { evs.push_back(ev); }, nullptr);
    std::vector<bytes> out;
    c->_send_cb = [&](hl::shared_buffer &s, std::function<void(bool)>) { out.emplace_back(s.data, s.data + s.size); };
    ASSERT_EQ(c->connect(), 0);
    EXPECT_EQ(c->connect(), -1);
    c->_tcp.Close();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(decode(out[0]).flags, yd_ptcp::PTCP_FLAG_RST);
    EXPECT_TRUE(evs.empty()) << "events are posted, not delivered inside the call";
    io.poll();
    EXPECT_EQ(evs, (std::vector<ptcp_state>{ptcp_state::OPENED, ptcp_state::CLOSED}));
    EXPECT_EQ(c->get_state(), ptcp_state::CLOSED);

    seg_fields f;
    f.conv = 3;
    const bytes seg = make_segment(f);
    EXPECT_EQ(c->notify_packet(seg.data(), int(seg.size())), -1);
    hl::shared_buffer b;
    b.assign("x", 1);
    EXPECT_EQ(c->TcpWritePacket(b), 2);
    EXPECT_EQ(c->send("a", 1, false), -1);
    clk->advance(10000);
    io.restart();
    io.poll();
    EXPECT_EQ(out.size(), 1u) << "no clock after the close";
}

TEST_F(PtcpConversation, ClockRetransmitsUntilTheLimitCloses)
{
    std::vector<std::pair<uint64_t, bytes>> out;
    auto p = pair();
    p->mux[0]->_send_cb = [&](hl::shared_buffer &s, std::function<void(bool)>) {
        out.emplace_back(clk->steady_ms(), bytes(s.data, s.data + s.size));
    };
    ASSERT_EQ(p->mux[0]->new_ptcp(11), 11);
    p->settle();
    const uint64_t t0 = clk->steady_ms();
    ASSERT_EQ(p->mux[0]->send(11, "lost", 4), 1);
    ASSERT_TRUE(p->run_until([&] { return p->count(0, 11, ptcp_state::CLOSED) == 1; }, 10000));
    // Gaps 100, 100, 100, then 200, then 400 until the 15th transmission.
    std::vector<uint64_t> gaps;
    uint64_t last = t0;
    for (const auto &o : out) {
        if (decode(o.second).payload == 0)
            continue;
        gaps.push_back(o.first - last);
        last = o.first;
    }
    std::vector<uint64_t> expected = {0, 100, 100, 100, 200};
    expected.resize(15, 400);
    EXPECT_EQ(gaps, expected);
    EXPECT_EQ(clk->steady_ms() - last, 400u) << "closed at the timeout after the 15th";
    EXPECT_EQ(p->mux[0]->find(11), nullptr) << "left the registry with its CLOSED event";
}

TEST_F(PtcpConversation, OverdueClockRunsAtOnce)
{
    boost::asio::io_context io;
    std::vector<bytes> out;
    auto c = std::make_shared<yd_ptcp::ptcp>(io, 6, 1400, 0, 0, 0, [](uint32_t, ptcp_state) {}, nullptr);
    c->_send_cb = [&](hl::shared_buffer &s, std::function<void(bool)>) { out.emplace_back(s.data, s.data + s.size); };
    ASSERT_EQ(c->connect(), 0);
    io.poll();
    io.restart();
    ASSERT_EQ(c->send("late", 4, false), 1);
    ASSERT_EQ(out.size(), 1u);
    // The retransmission deadline passes while the loop is busy: the armed
    // wait completes (queued), and a re-evaluation finds the deadline behind.
    clk->advance(150);
    c->up_clock(0, 0);
    EXPECT_EQ(out.size(), 1u) << "nothing runs inside up_clock";
    io.poll();
    io.restart();
    ASSERT_EQ(out.size(), 2u) << "the overdue clock ran at once, and once";
    EXPECT_EQ(decode(out[1]).flags, yd_ptcp::PTCP_FLAG_RETRANS);
    EXPECT_EQ(decode(out[1]).tsval, now());
    c->_tcp.Close();
    io.poll();
}

TEST_F(PtcpConversation, DelayedAckGoesOutAtItsIntervalWhateverThePeersWindow)
{
    // The clock idles at 4000 ms; an acknowledgement put off because the
    // receive ring is nearly full must still leave 100 ms later, also while
    // the peer's own window is closed and nothing of ours waits for it.
    struct window_case {
        const char *name;
        uint16_t peer_wnd;
    } cases[] = {{"peer window open", 61440}, {"peer window closed", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        boost::asio::io_context io;
        std::vector<std::pair<uint64_t, bytes>> out;
        auto conv = std::make_shared<yd_ptcp::ptcp>(io, 12, 1400, 0, 0, 0, [](uint32_t, ptcp_state) {}, nullptr);
        conv->_send_cb = [&](hl::shared_buffer &s, std::function<void(bool)>) {
            out.emplace_back(clk->steady_ms(), bytes(s.data, s.data + s.size));
        };
        auto feed = [&](const seg_fields &f) {
            const bytes b = make_segment(f);
            ASSERT_EQ(conv->notify_packet(b.data(), int(b.size())), 0);
        };
        auto run_for = [&](uint64_t ms) {
            for (uint64_t i = 0; i < ms; ++i) {
                clk->advance(1);
                io.poll();
                io.restart();
            }
        };
        ASSERT_EQ(conv->connect(), 0);
        io.poll();
        io.restart();
        ASSERT_EQ(conv->send("abc", 3, false), 1);
        seg_fields acked;
        acked.conv = 12;
        acked.ack = 3;
        acked.wnd = c.peer_wnd;
        feed(acked); // everything of ours acknowledged
        run_for(200); // the clock settles on its idle interval

        seg_fields data;
        data.conv = 12;
        data.ack = 3;
        data.wnd = c.peer_wnd;
        data.payload = bytes(1376, 'd');
        const uint32_t mss = conv->_tcp.m_mss;
        while (conv->_tcp.m_rbuf.capacity - conv->_tcp.m_rbuf.length >= mss) {
            feed(data);
            data.seq += 1376;
        }
        ASSERT_NE(conv->_tcp.m_ack_due, 0u) << "the last segment's acknowledgement is put off";
        const uint64_t owed_at = clk->steady_ms();
        io.poll();
        io.restart();
        uint64_t acked_at = 0;
        for (uint64_t i = 0; i < 5000 && !acked_at; ++i) {
            run_for(1);
            for (const auto &o : out)
                if (decode(o.second).ack == data.seq && decode(o.second).payload == 0)
                    acked_at = o.first;
        }
        ASSERT_NE(acked_at, 0u);
        EXPECT_GE(acked_at - owed_at, 100u);
        EXPECT_LE(acked_at - owed_at, 101u);
        conv->_tcp.Close();
        io.poll();
    }
}

TEST_F(PtcpConversation, NewConversationNumbersAndTheLimit)
{
    auto p = pair();
    auto &m = *p->mux[0];
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) {
        const int n = m.new_ptcp(0);
        ASSERT_GT(n, 0);
        EXPECT_LT(uint32_t(n), 0x7FFFFFFFu);
        EXPECT_TRUE(seen.insert(n).second) << "a chosen number is not registered before";
    }
    const int taken = *seen.begin();
    EXPECT_EQ(m.new_ptcp(uint32_t(taken)), -1) << "already started";
    for (uint32_t n = 1; m.size() < yd_ptcp::ptcp_io::k_max_conversations; ++n) {
        if (!seen.count(int(n))) {
            ASSERT_EQ(m.new_ptcp(n), int(n));
        }
    }
    EXPECT_EQ(m.new_ptcp(0x7000000u), -1) << "1024 is the cap";
    EXPECT_EQ(m.size(), 1024u);
}

TEST_F(PtcpConversation, PassiveOpensNeedAnOpeningSegmentAndCountAgainstTheCap)
{
    struct open_case {
        const char *name;
        uint32_t seq, ack;
        size_t payload;
        bool opens;
    } cases[] = {
        {"header only", 0, 0, 0, false},
        {"first data segment", 0, 0, 1, true},
        {"data further on", 5, 0, 1, false},
        {"acknowledging something", 0, 7, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = pair();
        seg_fields f;
        f.conv = 77;
        f.seq = c.seq;
        f.ack = c.ack;
        f.payload = bytes(c.payload, 'o');
        const bytes b = make_segment(f);
        p->mux[1]->notify_packet({{b.data(), b.size()}});
        p->settle();
        EXPECT_EQ(p->mux[1]->size(), c.opens ? 1u : 0u);
        EXPECT_EQ(p->count(1, 77, ptcp_state::OPENED), c.opens ? 1u : 0u);
        EXPECT_EQ(p->count(1, 77, ptcp_state::READABLE), c.opens ? 1u : 0u) << "the opening segment is taken at once";
    }

    // A full registry refuses a peer's opening too; a passive open takes
    // one of the 1024 places.
    auto p = pair();
    auto &m = *p->mux[1];
    for (uint32_t n = 1; n < 1024; ++n)
        ASSERT_EQ(m.new_ptcp(n), int(n));
    auto opening = [](uint32_t conv) {
        seg_fields f;
        f.conv = conv;
        f.payload = bytes(3, 'p');
        return make_segment(f);
    };
    const bytes a = opening(5000), b = opening(5001);
    m.notify_packet({{a.data(), a.size()}, {b.data(), b.size()}});
    EXPECT_EQ(m.size(), 1024u);
    EXPECT_NE(m.find(5000), nullptr);
    EXPECT_EQ(m.find(5001), nullptr);
    EXPECT_EQ(m.new_ptcp(6000), -1);
}

TEST_F(PtcpConversation, BatchesAreDeliveredByConversationInArrivalOrder)
{
    output_log log; // outlives the pair, whose stop still sends
    auto p = pair();
    auto &m = *p->mux[1];
    ASSERT_EQ(m.new_ptcp(7), 7);
    ASSERT_EQ(m.new_ptcp(3), 3);
    log.attach(m);
    auto data = [](uint32_t conv, uint32_t seq, const char *s) {
        seg_fields f;
        f.conv = conv;
        f.seq = seq;
        f.payload = text_bytes(s);
        return make_segment(f);
    };
    const bytes a = data(7, 0, "aa"), b = data(3, 0, "b"), c = data(7, 2, "cc");
    m.notify_packet({{a.data(), a.size()}, {nullptr, 10}, {b.data(), b.size()}, {c.data(), c.size()}});
    // The acks show the order of processing: 3's one segment, then 7's two
    // in arrival order, answered together (had "cc" come first, it would
    // have been answered at once as out of order).
    ASSERT_EQ(log.packets.size(), 2u);
    EXPECT_EQ(decode(log.packets[0]).conv, 3u);
    EXPECT_EQ(decode(log.packets[0]).ack, 1u);
    EXPECT_EQ(decode(log.packets[1]).conv, 7u);
    EXPECT_EQ(decode(log.packets[1]).ack, 4u);
    EXPECT_FALSE(m.find(7)->_tcp.m_recv_batch);
    EXPECT_FALSE(m.find(7)->_tcp.m_batch_ack);
}

// The protocol's clock as a count of its reads.
struct counting_clock : yd_cloud::manual_clock {
    mutable std::atomic<uint64_t> reads{0};
    uint64_t steady_ms() const override
    {
        reads.fetch_add(1, std::memory_order_relaxed);
        return manual_clock::steady_ms();
    }
};

class PtcpBatchClock : public PtcpConversation {
public:
    void SetUp() override
    {
        counting = std::make_shared<counting_clock>();
        clk = counting;
        yd_cloud::clock::set_instance(clk);
        clk->advance(start_ms);
    }
    std::shared_ptr<counting_clock> counting;
};

// A received batch is handled at one instant: the clock is read once for a
// conversation's datagrams of the batch (and what they make it send), not
// once per datagram, so a longer batch reads it no more often.
TEST_F(PtcpBatchClock, ABatchReadsTheClockOncePerConversationWhateverItsLength)
{
    struct length_case {
        const char *name;
        uint32_t segments;
    } cases[] = {{"two segments", 2}, {"twelve segments", 12}, {"thirty segments", 30}};
    std::vector<uint64_t> reads;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        output_log log; // outlives the pair, whose stop still sends
        auto p = pair();
        auto &m = *p->mux[1];
        ASSERT_EQ(m.new_ptcp(7), 7);
        log.attach(m);
        std::vector<bytes> segs;
        for (uint32_t i = 0; i < c.segments; ++i) {
            seg_fields f;
            f.conv = 7;
            f.seq = i;
            f.payload = text_bytes("z");
            segs.push_back(make_segment(f));
        }
        std::vector<yd_ptcp::packet_range> batch;
        for (const auto &b : segs)
            batch.push_back({b.data(), b.size()});
        const uint64_t before = counting->reads.load();
        m.notify_packet(batch);
        reads.push_back(counting->reads.load() - before);
        // Every segment was taken and answered, two at a time.
        ASSERT_EQ(log.packets.size(), size_t(c.segments / 2));
        EXPECT_EQ(decode(log.packets.back()).ack, c.segments);
    }
    for (size_t i = 1; i < reads.size(); ++i)
        EXPECT_EQ(reads[i], reads[0]) << cases[i].name << " against " << cases[0].name;
    EXPECT_LE(reads[0], 2u);
}

// Batches in other arrival orders, with datagrams of a number nobody
// registered among them: groups still go in ascending number, each in
// arrival order, and the stranger is dropped.
TEST_F(PtcpConversation, BatchGroupsFollowConversationNumbersWhateverTheArrivalOrder)
{
    struct order_case {
        const char *name;
        std::vector<uint32_t> convs; // arrival order; 9 is not registered
    } cases[] = {
        {"higher, stranger, lower, higher", {7, 9, 3, 7}},
        {"lower ones first", {3, 3, 7, 7}},
        {"stranger between two of one", {7, 9, 7, 3}},
        {"alternating", {7, 3, 7, 3, 7}},
        {"one conversation only", {3, 3, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        output_log log;
        auto p = pair();
        auto &m = *p->mux[1];
        ASSERT_EQ(m.new_ptcp(7), 7);
        ASSERT_EQ(m.new_ptcp(3), 3);
        log.attach(m);
        std::map<uint32_t, uint32_t> next_seq;
        std::vector<bytes> segs;
        for (uint32_t conv : c.convs) {
            seg_fields f;
            f.conv = conv;
            f.seq = conv == 9 ? 50 : next_seq[conv];
            f.payload = text_bytes("ab");
            next_seq[conv] += 2;
            segs.push_back(make_segment(f));
        }
        std::vector<yd_ptcp::packet_range> batch;
        for (const auto &b : segs)
            batch.push_back({b.data(), b.size()});
        m.notify_packet(batch);
        // A group's in-order segments are acknowledged two at a time, an
        // odd last one at the group's end; the acks show the order of
        // processing.
        std::vector<std::pair<uint32_t, uint32_t>> expected; // (conv, ack)
        for (uint32_t conv : {3u, 7u}) {
            const auto n = uint32_t(std::count(c.convs.begin(), c.convs.end(), conv));
            for (uint32_t i = 1; i <= n; ++i)
                if (i % 2 == 0 || i == n)
                    expected.emplace_back(conv, 2 * i);
        }
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const auto &pk : log.packets)
            got.emplace_back(decode(pk).conv, decode(pk).ack);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(m.find(9), nullptr);
    }
}

TEST_F(PtcpConversation, BatchDefersTheSendPathToItsLastDatagram)
{
    // Conversation 7 has a second segment waiting for the peer's first
    // acknowledgement; the peer's acknowledgement and a data byte arrive
    // together or apart.
    struct batch_case {
        const char *name;
        bool one_batch;
        std::vector<std::pair<uint32_t, size_t>> out; // (ack field, payload) of what leaves
    } cases[] = {
        {"one batch: the waiting segment leaves once, carrying the newest ack", true, {{1, 6}}},
        {"two batches: it leaves after the first, the byte gets its own ack", false, {{0, 6}, {1, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        output_log log;
        auto p = pair();
        auto &m = *p->mux[1];
        ASSERT_NO_FATAL_FAILURE(hold_second_segment(m, log));
        seg_fields a;
        a.conv = 7;
        a.ack = 5;
        seg_fields d = a;
        d.payload = text_bytes("z");
        const bytes ack = make_segment(a), data = make_segment(d);
        if (c.one_batch) {
            m.notify_packet({{ack.data(), ack.size()}, {data.data(), data.size()}});
        } else {
            m.notify_packet({{ack.data(), ack.size()}});
            m.notify_packet({{data.data(), data.size()}});
        }
        EXPECT_EQ(log.acks_and_payloads(), c.out);
    }
}

// A batch's in-order segments are answered two at a time; an odd last one
// is answered at the batch's end, whatever the datagram that ends it, by
// the segment its acknowledgements let go when there is one, else alone.
TEST_F(PtcpConversation, OddSegmentOfABatchIsAnsweredAtTheBatchsEnd)
{
    struct end_case {
        const char *name;
        // "d": the next data byte; "a": the peer's ack of "first"; "o": an
        // ack of nothing new, which lets nothing go
        std::vector<std::string> batch;
        std::vector<std::pair<uint32_t, size_t>> out; // (ack field, payload) of what leaves
    } cases[] = {
        {"one segment", {"d"}, {{1, 0}}},
        {"two segments", {"d", "d"}, {{2, 0}}},
        {"three segments", {"d", "d", "d"}, {{2, 0}, {3, 0}}},
        {"a segment, then an ack that lets a segment go", {"d", "a"}, {{1, 6}}},
        {"a segment, then an ack that lets nothing go", {"d", "o"}, {{1, 0}}},
        {"three segments, then an ack that lets nothing go", {"d", "d", "d", "o"}, {{2, 0}, {3, 0}}},
        {"an ack, then two segments", {"a", "d", "d"}, {{2, 6}}},
        {"two segments, then an ack", {"d", "d", "a"}, {{2, 0}, {2, 6}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        output_log log;
        auto p = pair();
        auto &m = *p->mux[1];
        ASSERT_NO_FATAL_FAILURE(hold_second_segment(m, log));
        std::vector<bytes> segs;
        uint32_t seq = 0;
        for (const auto &kind : c.batch) {
            seg_fields f;
            f.conv = 7;
            f.seq = seq;
            if (kind == "a") {
                f.ack = 5;
            } else if (kind == "o") {
                f.wnd = 5;
            } else {
                // Offering no more than "first" holds: "second" waits on.
                f.wnd = 5;
                f.payload = text_bytes("z");
                ++seq;
            }
            segs.push_back(make_segment(f));
        }
        std::vector<yd_ptcp::packet_range> batch;
        for (const auto &b : segs)
            batch.push_back({b.data(), b.size()});
        m.notify_packet(batch);
        EXPECT_EQ(log.acks_and_payloads(), c.out);
        EXPECT_FALSE(m.find(7)->_tcp.m_batch_ack) << "nothing left owed";
    }
}

TEST_F(PtcpConversation, ABatchEndingInADatagramTheProtocolRefusesStillRunsTheSendPath)
{
    // Conversation 7 has a second segment waiting for the peer's first
    // acknowledgement. The acknowledgement comes in a batch whose last
    // datagram of the conversation is one the protocol cannot take: what
    // leaves must be what the acknowledgement alone lets go.
    auto leaving = [&](const std::vector<bytes> &batch) {
        output_log log;
        auto p = pair();
        auto &m = *p->mux[1];
        EXPECT_NO_FATAL_FAILURE(hold_second_segment(m, log));
        std::vector<yd_ptcp::packet_range> ranges;
        for (const auto &b : batch)
            ranges.push_back({b.data(), b.size()});
        m.notify_packet(ranges);
        return log.acks_and_payloads();
    };
    seg_fields a;
    a.conv = 7;
    a.ack = 5;
    const bytes ack = make_segment(a);
    const auto alone = leaving({ack});
    ASSERT_FALSE(alone.empty());
    auto of_conv_7 = [](size_t size) {
        bytes b(size, 0);
        b[3] = 7;
        return b;
    };
    const struct {
        const char *name;
        bytes last;
    } rows[] = {
        {"shorter than a segment header", of_conv_7(yd_ptcp::PTCP_HEADER_SIZE - 1)},
        {"only the conversation number", of_conv_7(4)},
        {"longer than the largest segment", of_conv_7(yd_ptcp::PTCP_MAX_PACKET + 1)},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(leaving({ack, r.last}), alone);
    }
}

TEST_F(PtcpConversation, MultiplexerGuards)
{
    output_log log;
    auto p = pair();
    auto &m = *p->mux[0];
    char buf[8];
    EXPECT_EQ(m.get_data(12345, buf, 0), -2) << "capacity is checked before the number";
    EXPECT_EQ(m.get_data(12345, buf, sizeof buf), -1);
    EXPECT_EQ(m.send(12345, "a", 1), -1);
    EXPECT_EQ(m.close_ptcp(12345), -1);
    ASSERT_EQ(m.new_ptcp(8), 8);
    p->settle();
    EXPECT_EQ(m.get_data(8, buf, sizeof buf), -1) << "nothing readable";

    log.attach(m);
    EXPECT_EQ(m.close_ptcp(8), 0);
    EXPECT_EQ(m.close_ptcp(8), 0) << "a close under way";
    EXPECT_EQ(log.packets.size(), 1u) << "one reset";
    EXPECT_EQ(m.send(8, "a", 1), -1);
    p->settle();
    EXPECT_EQ(p->count(0, 8, ptcp_state::CLOSED), 1u);
    EXPECT_EQ(m.close_ptcp(8), -1) << "gone with its CLOSED event";
}

TEST_F(PtcpConversation, StoppedMultiplexerRefusesAndForwardsNothing)
{
    output_log log;
    auto p = pair();
    auto &m = *p->mux[0];
    ASSERT_EQ(m.new_ptcp(21), 21);
    ASSERT_EQ(m.new_ptcp(22), 22);
    p->settle();
    const size_t events = p->events[0].size();
    log.attach(m);
    m.stop();
    EXPECT_EQ(log.packets.size(), 2u) << "every conversation is reset";
    EXPECT_EQ(m._state, 2);
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.new_ptcp(23), -1);
    seg_fields f;
    f.conv = 24;
    f.payload = bytes(3, 'x');
    const bytes b = make_segment(f);
    m.notify_packet({{b.data(), b.size()}});
    EXPECT_EQ(m.size(), 0u);
    p->settle();
    EXPECT_EQ(p->events[0].size(), events) << "no event after the stop";
    m.stop(); // a second stop does nothing
}

TEST_F(PtcpConversation, OwnerCallbackThatThrowsDoesNotEscapeTheLoop)
{
    boost::asio::io_context io;
    int calls = 0;
    auto m = std::make_shared<yd_ptcp::ptcp_io>(io, 1400, [&](uint32_t, ptcp_state) {
        ++calls;
        throw std::runtime_error("owner failed");
    });
    std::vector<bytes> out;
    m->_send_cb = [&](hl::shared_buffer &s, std::function<void(bool)>) {
        out.emplace_back(s.data, s.data + s.size);
        throw std::runtime_error("channel failed");
    };
    ASSERT_EQ(m->new_ptcp(31), 31);
    EXPECT_NO_THROW(io.poll());
    EXPECT_EQ(calls, 1) << "OPENED reached the owner";
    EXPECT_EQ(m->send(31, "abc", 3), 1) << "queued; the failed transmission counts as lost";
    ASSERT_EQ(out.size(), 1u);
    io.restart();
    EXPECT_NO_THROW({
        for (int i = 0; i < 5; ++i) {
            clk->advance(200);
            io.poll();
            io.restart();
        }
    });
    EXPECT_GT(out.size(), 1u) << "the clock retransmits after the failures";
    EXPECT_EQ(decode(out.back()).seq, 0u);
    EXPECT_EQ(m->find(31)->_tcp.m_snd_nxt, 3u);
    m->_send_cb = nullptr;
    m->stop();
    io.poll();
}

TEST_F(PtcpConversation, LogLinesCarryThePseudoTcpPrefix)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ptcp_log_" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(path);
    yd_cloud::log::start(yd_cloud::log::instance(), path, 1, 1);
    ASSERT_TRUE(yd_cloud::log::instance().active());
    {
        auto p = pair();
        auto &m = *p->mux[0];
        ASSERT_EQ(m.new_ptcp(5), 5);
        EXPECT_EQ(m.new_ptcp(5), -1);
        char buf[4];
        EXPECT_EQ(m.get_data(5, buf, 0), -2);
        EXPECT_EQ(m.find(5)->connect(), -1);
        p->settle();
    }
    yd_cloud::log::release(yd_cloud::log::instance());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    const std::string all = text.str();
    const char *expected[] = {
        R"(\[ptcp \].*\[\d{1,2}/\d{1,2} \d{1,2}:\d{1,2}:\d{1,2}\]<PTCP>\[new_ptcp:\d+\] new ptcp conv5)",
        R"(<PTCP>\[new_ptcp:\d+\] conv5 has been started)",
        R"(<PTCP>\[get_data:\d+\] conv5, ack read size==0)",
        R"(<PTCP>\[ptcp:\d+\]\[conv=5\] mtu=1400, sd_limit=0, head_size=0, mode=1cp)",
        R"(<PTCP>\[Connect:\d+\]\[conv=5\] conn fail: m_state\(1\) != TCP_LISTEN)",
        R"(<PTCP>\[connect:\d+\]\[conv=5\] connect err)",
    };
    for (const char *re : expected)
        EXPECT_TRUE(std::regex_search(all, std::regex(re))) << re << "\n" << all;
}

} // namespace
