// Bulk transfers between two multiplexers through the seeded impairment
// shim, on virtual time: loss, reordering, duplication and blackouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "ptcp_test_util.h"

namespace {

using namespace ptcp_test;
using yd_ptcp::ptcp_state;

struct flow {
    uint32_t conv = 0;
    uint64_t sent = 0, received = 0, mismatches = 0;
};

// Side 0 opens every conversation and writes `total` bytes into each;
// side 1 opens passively and checks every byte by its position.
class bulk_transfer {
public:
    bulk_transfer(ptcp_pair &p, std::vector<uint32_t> convs, uint64_t total) : m_pair(p), m_total(total)
    {
        for (uint32_t c : convs)
            m_flows[c].conv = c;
        p.on_event[0] = [this](uint32_t conv, ptcp_state ev) {
            if (ev == ptcp_state::OPENED || ev == ptcp_state::WRITEABLE)
                write(conv);
        };
        p.on_event[1] = [this](uint32_t conv, ptcp_state ev) {
            if (ev == ptcp_state::READABLE)
                read(conv);
        };
        for (uint32_t c : convs)
            EXPECT_EQ(p.mux[0]->new_ptcp(c), int(c));
    }
    bool done() const
    {
        for (const auto &kv : m_flows)
            if (kv.second.received < m_total)
                return false;
        return true;
    }
    const std::map<uint32_t, flow> &flows() const { return m_flows; }

private:
    void write(uint32_t conv)
    {
        flow &f = m_flows[conv];
        while (f.sent < m_total) {
            const size_t n = size_t(std::min<uint64_t>(m_chunk.size(), m_total - f.sent));
            for (size_t i = 0; i < n; ++i)
                m_chunk[i] = stream_byte(conv, f.sent + i);
            const int r = m_pair.mux[0]->send(conv, m_chunk.data(), int(n));
            if (r < 0)
                return;
            f.sent += n;
            if (r == 0) {
                // Left pending: the conversation holds its own copy, so the
                // buffer is reused (spoilt here) at once.
                std::memset(m_chunk.data(), 0xEE, m_chunk.size());
                return;
            }
        }
    }
    void read(uint32_t conv)
    {
        flow &f = m_flows[conv];
        int r;
        while ((r = m_pair.mux[1]->get_data(conv, m_buf.data(), uint32_t(m_buf.size()))) > 0) {
            for (int i = 0; i < r; ++i)
                if (m_buf[size_t(i)] != stream_byte(conv, f.received + uint64_t(i)))
                    ++f.mismatches;
            f.received += uint64_t(r);
        }
    }

    ptcp_pair &m_pair;
    uint64_t m_total;
    std::map<uint32_t, flow> m_flows;
    std::vector<uint8_t> m_chunk = std::vector<uint8_t>(64 * 1024);
    std::vector<uint8_t> m_buf = std::vector<uint8_t>(32 * 1024);
};

class PtcpThroughShim : public manual_clock_test {};

TEST_F(PtcpThroughShim, EightConversationsDeliverEightMebibytesEachDespiteLossReorderAndDuplicates)
{
    udp_shim::impairment imp;
    imp.loss = 0.05;
    imp.duplicate = 0.05;
    imp.reorder = 0.10;
    imp.delay_ms = 5;
    imp.reorder_ms = 30;
    ptcp_pair p(clk, 20261219, imp);
    const uint64_t total = 8ull << 20;
    bulk_transfer bulk(p, {101, 102, 103, 104, 105, 106, 107, 108}, total);

    const auto wall = std::chrono::steady_clock::now();
    const uint64_t t0 = clk->steady_ms();
    ASSERT_TRUE(p.run_until([&] { return bulk.done(); }, 600000));
    const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    for (const auto &kv : bulk.flows()) {
        SCOPED_TRACE(kv.first);
        EXPECT_EQ(kv.second.received, total);
        EXPECT_EQ(kv.second.mismatches, 0u);
        EXPECT_EQ(p.count(1, kv.first, ptcp_state::OPENED), 1u) << "one passive open per conversation";
        EXPECT_EQ(p.count(0, kv.first, ptcp_state::CLOSED), 0u);
    }
    const auto &c = p.shim.count();
    EXPECT_GT(c.dropped, 0u);
    EXPECT_GT(c.duplicated, 0u);
    EXPECT_GT(c.reordered, 0u);
    RecordProperty("virtual_ms", std::to_string(clk->steady_ms() - t0));
    std::printf("8 x 8 MiB: %.1f s of virtual time, %.2f s wall, %llu datagrams, %llu dropped\n",
                double(clk->steady_ms() - t0) / 1000.0, secs, (unsigned long long)c.sent,
                (unsigned long long)c.dropped);
}

TEST_F(PtcpThroughShim, TwentyMillisecondRoundTripsKeepTheWholeWindowInFlight)
{
    // Without loss the sender is held by the receiver's window alone: its
    // whole flight arrives at the receiver as one batch, answered before the
    // reader's posted event drains the ring. What is in flight, sampled every
    // millisecond once slow start is over and while the writer still has
    // bytes to hand over, never falls two segments short of the window (it
    // holds whole segments only: one that would end past it waits), and no
    // segment is sent twice.
    udp_shim::impairment imp;
    imp.delay_ms = 10;
    const double rtt_s = 2 * imp.delay_ms / 1000.0;
    ptcp_pair p(clk, 3, imp);
    const uint32_t conv = 31;
    const uint64_t total = 4ull << 20;
    // Every transmission the sender repeats is counted: none is needed.
    // What the receiver sends back (acknowledgements, window updates) is
    // counted against the data segments: the receiver answers two
    // segments at a time and updates its window once per drained batch.
    uint64_t repeated = 0, data_segments = 0, answers = 0;
    p.mux[0]->_send_cb = [&](hl::shared_buffer &seg, std::function<void(bool)>) {
        const seen h = decode(bytes(seg.data, seg.data + yd_ptcp::PTCP_HEADER_SIZE));
        repeated += (h.flags & yd_ptcp::PTCP_FLAG_RETRANS) ? 1 : 0;
        data_segments += seg.size > yd_ptcp::PTCP_HEADER_SIZE ? 1 : 0;
        p.shim.send(0, clk->steady_ms(), seg);
    };
    p.mux[1]->_send_cb = [&](hl::shared_buffer &seg, std::function<void(bool)>) {
        ++answers;
        p.shim.send(1, clk->steady_ms(), seg);
    };
    bulk_transfer bulk(p, {conv}, total);
    const uint64_t t0 = clk->steady_ms();
    uint64_t samples = 0, in_flight_sum = 0;
    uint32_t least = UINT32_MAX;
    ASSERT_TRUE(p.run_until(
        [&] {
            const auto c = p.mux[0]->find(conv);
            if (c && clk->steady_ms() - t0 >= 200 && bulk.flows().at(conv).sent < total) {
                const uint32_t n = c->_tcp.m_snd_nxt - c->_tcp.m_snd_una;
                ++samples;
                in_flight_sum += n;
                least = std::min(least, n);
            }
            return bulk.done();
        },
        60000));
    EXPECT_EQ(bulk.flows().at(conv).mismatches, 0u);
    EXPECT_EQ(p.shim.count().dropped, 0u);
    EXPECT_EQ(repeated, 0u);
    ASSERT_GT(samples, 500u);
    const uint32_t mss = p.mux[0]->find(conv)->_tcp.m_mss;
    const double mean = double(in_flight_sum) / double(samples);
    const double bound_mib_s = yd_ptcp::PTCP_RBUF_SIZE / rtt_s / 1048576.0;
    const double mib_s = double(total) / 1048576.0 / (double(clk->steady_ms() - t0) / 1000.0);
    const double answers_per_segment = double(answers) / double(std::max<uint64_t>(data_segments, 1));
    std::printf("in flight: mean %.0f B, least %u B (window %u B); %.2f MiB/s of virtual time, %.0f %% of the "
                "window/RTT bound; %.2f packets back per data segment\n",
                mean, least, unsigned(yd_ptcp::PTCP_RBUF_SIZE), mib_s, 100 * mib_s / bound_mib_s, answers_per_segment);
    EXPECT_LE(answers_per_segment, 0.6);
    EXPECT_GE(least, yd_ptcp::PTCP_RBUF_SIZE - 2 * mss);
    EXPECT_GE(mean, double(yd_ptcp::PTCP_RBUF_SIZE - 2 * mss));
    EXPECT_GE(mib_s, 0.9 * bound_mib_s);
}

TEST_F(PtcpThroughShim, BlackoutsAreBridgedUpToTheRetransmissionLimit)
{
    struct blackout_case {
        const char *name;
        uint64_t length_ms;
        bool survives;
    } cases[] = {
        // Retransmissions at 100, 100, 100, 200 and then 400 ms apart: a
        // one-second outage is bridged, one longer than the 15 transmissions
        // (4.5 s) closes the writer with the retransmission limit.
        {"one second", 1000, true},
        {"ten seconds", 10000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        udp_shim::impairment imp;
        imp.loss = 0.01;
        ptcp_pair p(clk, 7, imp);
        const uint64_t start = clk->steady_ms();
        p.shim.blackout(start + 300, start + 300 + c.length_ms);
        const uint64_t total = 4ull << 20;
        bulk_transfer bulk(p, {55}, total);
        const bool finished = p.run_until(
            [&] { return bulk.done() || p.count(0, 55, ptcp_state::CLOSED) > 0; }, 120000);
        ASSERT_TRUE(finished);
        EXPECT_GT(p.shim.count().blacked_out, 0u);
        const flow &f = bulk.flows().at(55);
        EXPECT_EQ(f.mismatches, 0u);
        if (c.survives) {
            EXPECT_EQ(f.received, total);
            EXPECT_EQ(p.count(0, 55, ptcp_state::CLOSED), 0u);
        } else {
            EXPECT_LT(f.received, total);
            EXPECT_EQ(p.count(0, 55, ptcp_state::CLOSED), 1u);
            EXPECT_EQ(p.mux[0]->find(55), nullptr);
        }
    }
}

} // namespace
