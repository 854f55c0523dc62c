#pragma once
// Helpers of the pseudo-TCP tests: a manual clock fixture, a recording
// protocol owner, and segments built from the header layout by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "pseudotcp.h"

namespace ptcp_test {

using bytes = std::vector<uint8_t>;

inline void be32(bytes &b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
inline uint32_t rd32(const bytes &b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
inline uint16_t rd16(const bytes &b, size_t at)
{
    return uint16_t(b[at] << 8 | b[at + 1]);
}

struct seg_fields {
    uint32_t conv = 1, seq = 0, ack = 0;
    uint8_t flags = 0;
    uint16_t wnd = 61440;
    uint32_t tsval = 0, tsecr = 0;
    bytes payload;
};

inline bytes make_segment(const seg_fields &f)
{
    bytes b;
    be32(b, f.conv);
    be32(b, f.seq);
    be32(b, f.ack);
    b.push_back(0);
    b.push_back(f.flags);
    b.push_back(uint8_t(f.wnd >> 8));
    b.push_back(uint8_t(f.wnd));
    be32(b, f.tsval);
    be32(b, f.tsecr);
    b.insert(b.end(), f.payload.begin(), f.payload.end());
    return b;
}

// Header of a produced packet, read back at `head` (the owner's reservation).
struct seen {
    uint32_t conv, seq, ack;
    uint8_t reserved, flags;
    uint16_t wnd;
    uint32_t tsval, tsecr;
    size_t payload;
};
inline seen decode(const bytes &b, size_t head = 0)
{
    return seen{rd32(b, head),     rd32(b, head + 4), rd32(b, head + 8),  b[head + 12], b[head + 13],
                rd16(b, head + 14), rd32(b, head + 16), rd32(b, head + 20), b.size() - head - 24};
}

inline std::string hex(const bytes &b)
{
    static const char *d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

inline bytes text_bytes(const std::string &s)
{
    return bytes(s.begin(), s.end());
}

// An owner that records everything the protocol tells it.
struct recorder : yd_ptcp::IPseudoTcpNotify {
    std::vector<bytes> packets;
    int connected = 0, read_ready = 0, write_ready = 0, closed = 0;
    std::vector<uint32_t> clock_due;
    void OnTcpConnected() override { ++connected; }
    void OnTcpReadReady() override { ++read_ready; }
    void OnTcpWriteReady() override { ++write_ready; }
    void OnTcpClosed() override { ++closed; }
    void OnTcpClockDue(uint32_t una) override { clock_due.push_back(una); }
    using yd_ptcp::IPseudoTcpNotify::TcpWritePacket;
    int TcpWritePacket(hl::shared_buffer &p) override
    {
        packets.emplace_back(p.data, p.data + p.size);
        return 0;
    }
};

// Every test of these files runs on a manual clock that starts away from 0
// (0 is the protocol's "no timer" value).
class manual_clock_test : public ::testing::Test {
public:
    void SetUp() override
    {
        clk = std::make_shared<yd_cloud::manual_clock>();
        yd_cloud::clock::set_instance(clk);
        clk->advance(start_ms);
    }
    void TearDown() override { yd_cloud::clock::set_instance(nullptr); }
    uint32_t now() const { return uint32_t(clk->steady_ms()); }
    void advance(uint64_t ms) { clk->advance(ms); }

    static constexpr uint64_t start_ms = 1000;
    std::shared_ptr<yd_cloud::manual_clock> clk;
};

} // namespace ptcp_test

#include <boost/asio/io_context.hpp>

#include "ptcp.h"
#include "udp_shim.h"

namespace ptcp_test {

// Two multiplexers on one io context, joined through the shim: side 0 is
// "client", side 1 "device". Events are recorded per side.
struct ptcp_pair {
    struct event {
        uint32_t conv;
        yd_ptcp::ptcp_state ev;
    };
    ptcp_pair(std::shared_ptr<yd_cloud::manual_clock> c, uint64_t seed, udp_shim::impairment imp, uint16_t mtu = 1400)
        : clk(std::move(c)), shim(seed, imp)
    {
        for (int side = 0; side < 2; ++side) {
            mux[side] = std::make_shared<yd_ptcp::ptcp_io>(io, mtu, [this, side](uint32_t conv, yd_ptcp::ptcp_state ev) {
                events[side].push_back(event{conv, ev});
                if (on_event[side])
                    on_event[side](conv, ev);
            });
            mux[side]->_send_cb = [this, side](hl::shared_buffer &seg, std::function<void(bool)>) {
                shim.send(side, clk->steady_ms(), seg);
            };
            shim.attach(side, [this, side](const std::vector<std::pair<const uint8_t *, size_t>> &b) {
                std::vector<yd_ptcp::packet_range> batch;
                for (const auto &r : b)
                    batch.push_back(yd_ptcp::packet_range{r.first, r.second});
                mux[side]->notify_packet(batch);
            });
        }
    }
    ~ptcp_pair()
    {
        for (auto &m : mux)
            m->stop();
        settle();
    }
    // Runs what is ready now, including datagrams due now.
    size_t settle()
    {
        size_t total = 0;
        for (;;) {
            size_t n = io.poll();
            io.restart();
            n += shim.pump(clk->steady_ms());
            if (!n)
                return total;
            total += n;
        }
    }
    // Moves virtual time on 1 ms at a time until `done` (false when
    // `limit_ms` passed first).
    bool run_until(const std::function<bool()> &done, uint64_t limit_ms)
    {
        settle();
        for (uint64_t t = 0; !done(); ++t) {
            if (t >= limit_ms)
                return false;
            clk->advance(1);
            settle();
        }
        return true;
    }
    size_t count(int side, uint32_t conv, yd_ptcp::ptcp_state ev) const
    {
        size_t n = 0;
        for (const auto &e : events[side])
            n += (e.conv == conv && e.ev == ev);
        return n;
    }

    std::shared_ptr<yd_cloud::manual_clock> clk;
    boost::asio::io_context io;
    udp_shim shim;
    std::shared_ptr<yd_ptcp::ptcp_io> mux[2];
    std::vector<event> events[2];
    std::function<void(uint32_t, yd_ptcp::ptcp_state)> on_event[2];
};

// Position-keyed test bytes: any loss, repeat or reordering shows.
inline uint8_t stream_byte(uint32_t conv, uint64_t pos)
{
    uint64_t x = (pos >> 3) * 0x9E3779B97F4A7C15ull ^ (uint64_t(conv) << 32);
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return uint8_t(x >> ((pos & 7) * 8));
}

} // namespace ptcp_test
