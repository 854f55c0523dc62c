// The segment protocol alone, on a manual clock: its owner is a recorder,
// its peer is the test, which writes segments from the header layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ptcp_test_util.h"

namespace {

using namespace ptcp_test;
using yd_ptcp::PseudoTcp;

class PtcpProtocol : public manual_clock_test {
public:
    void make(uint16_t head = 0, uint32_t mtu = 1400, uint32_t conv = 1)
    {
        rec = recorder{};
        tcp = std::make_unique<PseudoTcp>(&rec, conv, false);
        tcp->configure(head, mtu);
        tcp->m_sd_limit = false;
    }
    bool feed(seg_fields f)
    {
        f.conv = tcp->m_conv;
        const bytes b = make_segment(f);
        return tcp->NotifyPacket(b.data(), b.size());
    }
    // A payload-less acknowledgement from the peer.
    bool ack(uint32_t ackno, uint16_t wnd = 61440, uint32_t tsecr = 0)
    {
        seg_fields f;
        f.seq = peer_seq;
        f.ack = ackno;
        f.wnd = wnd;
        f.tsecr = tsecr;
        return feed(f);
    }
    int send_n(uint32_t n, uint8_t fill = 'x')
    {
        const bytes b(n, fill);
        return tcp->Send(b.data(), n);
    }
    void advance_to_rto()
    {
        const uint32_t due = tcp->m_rto_start + tcp->m_rx_rto;
        advance(due - now());
        tcp->NotifyClock(now());
    }
    size_t count_seq(uint32_t seq) const
    {
        return size_t(std::count_if(rec.packets.begin(), rec.packets.end(), [&](const bytes &p) {
            return decode(p).seq == seq && decode(p).payload > 0;
        }));
    }

    recorder rec;
    std::unique_ptr<PseudoTcp> tcp;
    uint32_t peer_seq = 0;
};

TEST_F(PtcpProtocol, RefusesDataUntilEstablishedAndConnectsOnce)
{
    make();
    char buf[4];
    EXPECT_EQ(tcp->Send("ab", 2), -1);
    EXPECT_EQ(tcp->m_last_error, 126u);
    EXPECT_EQ(tcp->Recv(buf, sizeof buf), -1);
    EXPECT_TRUE(rec.packets.empty());

    EXPECT_EQ(tcp->Connect(), 0);
    EXPECT_EQ(rec.connected, 1);
    EXPECT_EQ(tcp->m_state, PseudoTcp::TCP_ESTABLISHED);
    EXPECT_TRUE(rec.packets.empty()) << "no handshake";
    EXPECT_EQ(tcp->Connect(), -1);
    EXPECT_EQ(tcp->m_last_error, 22u);
    EXPECT_EQ(rec.connected, 1);
}

TEST_F(PtcpProtocol, MssFollowsMtuAndHeadSize)
{
    struct mss_case {
        uint16_t head;
        uint32_t mtu, mss, ssthresh, cwnd;
    } cases[] = {
        {0, 1400, 1376, 61440, 8160},
        {16, 1400, 1360, 61440, 8160},
        // A large MTU widens both windows to the MSS rules.
        {0, 40000, 39976, 2 * 39976, 39976},
    };
    for (const auto &c : cases) {
        make(c.head, c.mtu);
        EXPECT_EQ(tcp->m_mss, c.mss);
        EXPECT_EQ(tcp->m_ssthresh, c.ssthresh);
        EXPECT_EQ(tcp->m_cwnd, c.cwnd);
    }
}

TEST_F(PtcpProtocol, SegmentsTakeSequenceNumbersAndReservations)
{
    make();
    tcp->Connect();
    EXPECT_EQ(send_n(100), 100);
    EXPECT_EQ(tcp->m_slist.back().seq, 0u);
    EXPECT_EQ(tcp->m_sbuf.length, 124u);
    EXPECT_EQ(send_n(100), 100);
    EXPECT_EQ(tcp->m_slist.back().seq, 100u);
    EXPECT_EQ(tcp->m_sbuf.length, 248u);
    // The peer's window is 1 before its first acknowledgement: the first
    // segment goes whole, the second waits.
    ASSERT_EQ(rec.packets.size(), 1u);
    EXPECT_EQ(decode(rec.packets[0]).payload, 100u);

    ack(100);
    ASSERT_EQ(rec.packets.size(), 2u);
    EXPECT_EQ(decode(rec.packets[1]).seq, 100u);
    EXPECT_EQ(tcp->m_sbuf.length, 124u) << "the acknowledged segment left the ring with its reservation";
}

// Segments are never split: while anything is in flight, one that would end
// past the peer's window waits for the acknowledgements that make room for
// all of it (a peer whose ring still holds what it has not read would drop
// it); with nothing in flight it goes out whole, as the first segment does
// against the window of 1 (no acknowledgement would ever come otherwise).
// The congestion window is opened wide: only the peer's window holds.
TEST_F(PtcpProtocol, SegmentEndingPastThePeersWindowWaitsWhileAnythingIsInFlight)
{
    const uint32_t mss = 1376;
    struct window_case {
        const char *name;
        uint16_t wnd;      // offered with the acknowledgement of the first segment
        uint32_t sent;     // whole segments that then leave
        uint16_t next_wnd; // offered with the acknowledgement of the second
        uint32_t then;     // segments that leave after it
    } cases[] = {
        {"44 segments and 896 bytes", 61440, 44, 61440, 1},
        {"three whole segments", 3 * mss, 3, 3 * mss, 1},
        {"a byte short of three", 3 * mss - 1, 2, 3 * mss - 1, 1},
        {"the unread second segment keeps the edge where it was", 3 * mss, 3, 2 * mss, 0},
        {"a byte short of one, nothing in flight", mss - 1, 1, mss - 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        make();
        ASSERT_EQ(tcp->m_mss, mss);
        tcp->Connect();
        tcp->m_cwnd = tcp->m_ssthresh = 1u << 20;
        int queued = 0;
        while (queued < 60 && send_n(mss) == int(mss))
            ++queued;
        ASSERT_EQ(queued, 60);
        auto data_sent = [&] {
            return size_t(std::count_if(rec.packets.begin(), rec.packets.end(),
                                        [](const bytes &p) { return decode(p).payload > 0; }));
        };
        ASSERT_EQ(data_sent(), 1u);
        ack(mss, c.wnd);
        EXPECT_EQ(data_sent(), 1 + c.sent);
        EXPECT_LE(tcp->m_snd_nxt - tcp->m_snd_una, std::max<uint32_t>(c.wnd, mss));
        ack(2 * mss, c.next_wnd);
        EXPECT_EQ(data_sent(), 1 + c.sent + c.then);
        for (const auto &p : rec.packets)
            EXPECT_EQ(decode(p).flags & yd_ptcp::PTCP_FLAG_RETRANS, 0);
    }
}

TEST_F(PtcpProtocol, SendRefusesWhatDoesNotFitAndRaisesWriteReadyWhenDrained)
{
    make();
    tcp->Connect();
    int queued = 0;
    while (send_n(1376) == 1376)
        ++queued;
    EXPECT_EQ(queued, 92160 / 1400);
    EXPECT_FALSE(tcp->m_bWriteEnable) << "a segment that does not fit leaves the flag alone";
    const uint64_t left = tcp->m_sbuf.capacity - tcp->m_sbuf.length;
    ASSERT_GT(left, 24u);
    EXPECT_EQ(send_n(uint32_t(left - 24)), int(left - 24)) << "fills the ring exactly";
    EXPECT_TRUE(tcp->m_sbuf.full());
    EXPECT_EQ(send_n(1), 0);
    EXPECT_TRUE(tcp->m_bWriteEnable);
    EXPECT_EQ(tcp->m_last_error, 140u);

    ack(1376);
    EXPECT_EQ(rec.write_ready, 0) << "still above the write-ready threshold";
    while (tcp->m_sbuf.length >= yd_ptcp::PTCP_WRITE_READY && tcp->m_snd_nxt != tcp->m_snd_una)
        ack(tcp->m_snd_nxt);
    EXPECT_LT(tcp->m_sbuf.length, uint64_t(yd_ptcp::PTCP_WRITE_READY));
    EXPECT_EQ(rec.write_ready, 1);
    EXPECT_FALSE(tcp->m_bWriteEnable);
}

// Byte-exact packets: each case builds a state and names the packet it
// expects last, written from the header layout (conv, seq, ack, reserved,
// flags, wnd, tsval, tsecr, payload).
TEST_F(PtcpProtocol, PacketsAreByteExact)
{
    struct packet_case {
        const char *name;
        uint16_t head;
        std::function<void(PtcpProtocol &)> steps;
        const char *expected;
    };
    const packet_case cases[] = {
        {"first data segment", 0,
         [](PtcpProtocol &t) { t.tcp->Send("hello", 5); },
         "01020304" "00000000" "00000000" "00" "00" "f000" "000003e8" "00000000" "68656c6c6f"},
        {"its retransmission after the timeout", 0,
         [](PtcpProtocol &t) {
             t.tcp->Send("hello", 5);
             t.advance_to_rto();
         },
         "01020304" "00000000" "00000000" "00" "40" "f000" "0000044c" "00000000" "68656c6c6f"},
        {"acknowledgement of received bytes echoes their timestamp", 0,
         [](PtcpProtocol &t) {
             seg_fields f;
             f.tsval = 0x11223344;
             f.payload = text_bytes("abc");
             t.feed(f);
         },
         "01020304" "00000000" "00000003" "00" "00" "effd" "000003e8" "11223344"},
        {"reset on close", 0,
         [](PtcpProtocol &t) {
             t.tcp->Send("hello", 5);
             t.tcp->Close();
         },
         "01020304" "00000005" "00000000" "00" "04" "f000" "000003e8" "00000000"},
        {"window probe one below the next sequence number", 0,
         [](PtcpProtocol &t) {
             t.tcp->Send("hello", 5);
             t.ack(5, 0);
             t.tcp->Send("world", 5);
             t.advance(100);
             t.tcp->NotifyClock(t.now());
         },
         "01020304" "00000004" "00000000" "00" "00" "f000" "0000044c" "00000000"},
        {"head room left in front of the header", 16,
         [](PtcpProtocol &t) { t.tcp->Send("hi", 2); },
         "01020304" "00000000" "00000000" "00" "00" "f000" "000003e8" "00000000" "6869"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // clock back at 1000 ms
        make(c.head, 1400, 0x01020304);
        tcp->Connect();
        c.steps(*this);
        ASSERT_FALSE(rec.packets.empty());
        const bytes &p = rec.packets.back();
        ASSERT_GE(p.size(), c.head + 24u);
        EXPECT_EQ(hex(bytes(p.begin() + c.head, p.end())), c.expected);
        EXPECT_EQ(decode(p, c.head).wnd, tcp->m_rbuf.capacity - tcp->m_rbuf.length);
    }
}

TEST_F(PtcpProtocol, RoundTripSamplesSetTheTimeout)
{
    struct rtt_case {
        uint32_t rtt, srtt, rttvar, rto;
    } cases[] = {
        {80, 80, 40, 240},
        {20, 20, 10, 100}, // 60 is raised to the lower bound
        {30000, 30000, 15000, 60000}, // and 90000 lowered to the upper one
    };
    for (const auto &c : cases) {
        SetUp();
        make();
        tcp->Connect();
        const uint32_t sent_at = now();
        send_n(10);
        advance(c.rtt);
        ack(10, 61440, sent_at);
        EXPECT_EQ(tcp->m_rx_srtt, c.srtt);
        EXPECT_EQ(tcp->m_rx_rttvar, c.rttvar);
        EXPECT_EQ(tcp->m_rx_rto, c.rto);
    }
}

TEST_F(PtcpProtocol, TimeoutsBackOffAndTheFifteenthTransmissionIsTheLast)
{
    make();
    tcp->Connect();
    send_n(10);
    ack(10); // opens the window, no round-trip sample
    send_n(20);
    ASSERT_EQ(count_seq(10), 1u);
    std::vector<uint32_t> rto_after;
    for (int xmit = 2; xmit <= 15; ++xmit) {
        advance_to_rto();
        ASSERT_EQ(count_seq(10), size_t(xmit));
        rto_after.push_back(tcp->m_rx_rto);
    }
    const std::vector<uint32_t> expected = {100, 100, 200, 400, 400, 400, 400, 400, 400, 400, 400, 400, 400, 400};
    EXPECT_EQ(rto_after, expected);
    EXPECT_EQ(tcp->m_cwnd, 8160u + 1376u) << "a timeout does not shrink the window";
    EXPECT_EQ(rec.closed, 0);

    advance_to_rto();
    EXPECT_EQ(count_seq(10), 15u) << "no 16th transmission";
    EXPECT_EQ(tcp->m_state, PseudoTcp::TCP_CLOSED);
    EXPECT_EQ(std::string(PseudoTcp::close_reason_name(tcp->close_reason())), "err");
    EXPECT_EQ(rec.closed, 1);
    tcp->NotifyClock(now() + 1000);
    EXPECT_EQ(count_seq(10), 15u) << "a closed connection ignores its clock";
}

TEST_F(PtcpProtocol, PartialAcknowledgementAtClockZeroKeepsTheRetransmissionTimer)
{
    // The 32-bit millisecond clock passes 0 every 49.7 days; 0 is also the
    // "no timer" value, so a timer restarted at that instant must not stop.
    make();
    tcp->Connect();
    int to = 0;
    tcp->clock_check(now(), to); // the first answer
    send_n(10);
    ack(10); // opens the window
    send_n(20);
    send_n(30);
    ASSERT_EQ(tcp->m_snd_nxt, 60u);
    advance((uint64_t(1) << 32) - now()); // now_ms() reads 0
    ASSERT_EQ(yd_ptcp::now_ms(), 0u);
    ack(30); // the 20-byte segment; the 30-byte one is still in flight
    ASSERT_EQ(tcp->m_snd_una, 30u);
    tcp->clock_check(yd_ptcp::now_ms(), to);
    EXPECT_GT(to, 0);
    EXPECT_LE(to, int(tcp->m_rx_rto) + 1) << "the retransmission timer runs (a tick late at most)";
    const size_t before = count_seq(30);
    advance(tcp->m_rx_rto + 1);
    tcp->NotifyClock(yd_ptcp::now_ms());
    EXPECT_EQ(count_seq(30), before + 1) << "the segment in flight is retransmitted";
}

TEST_F(PtcpProtocol, ResetClosesOrDrainsFirst)
{
    // Empty receive ring: closed at once.
    make();
    tcp->Connect();
    seg_fields rst;
    rst.flags = yd_ptcp::PTCP_FLAG_RST;
    EXPECT_TRUE(feed(rst));
    EXPECT_EQ(tcp->m_state, PseudoTcp::TCP_CLOSED);
    EXPECT_STREQ(PseudoTcp::close_reason_name(tcp->close_reason()), "rcvrst");
    EXPECT_FALSE(feed(seg_fields{})) << "a closed connection takes no datagrams";

    // Unread data: readable first, closed by the reader's drain.
    make();
    tcp->Connect();
    seg_fields data;
    data.payload = text_bytes("tail");
    feed(data);
    rst.seq = 4;
    feed(rst);
    EXPECT_EQ(tcp->m_state, PseudoTcp::TCP_ESTABLISHED);
    EXPECT_EQ(tcp->m_shutdown, uint32_t(PseudoTcp::SD_PASSIVE));
    seg_fields late;
    late.seq = 4;
    late.payload = text_bytes("more");
    feed(late);
    char buf[16];
    ASSERT_EQ(tcp->Recv(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "tail") << "data after the reset is not stored";
    EXPECT_EQ(tcp->Recv(buf, sizeof buf), 0);
    EXPECT_EQ(tcp->m_state, PseudoTcp::TCP_CLOSED);
    EXPECT_STREQ(PseudoTcp::close_reason_name(tcp->close_reason()), "pcls");
    EXPECT_EQ(rec.closed, 1);
}

TEST_F(PtcpProtocol, DuplicateAcknowledgementsRetransmitOnce)
{
    struct dup_case {
        const char *name;
        uint32_t wait_before_sixth; // ms after the third duplicate
        bool sixth_retransmits;
    } cases[] = {{"sixth within the timeout", 0, false}, {"sixth after the timeout", 101, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        make();
        tcp->Connect();
        send_n(100);
        ack(100);
        for (int i = 0; i < 4; ++i)
            send_n(100);
        ASSERT_EQ(tcp->m_snd_nxt, 500u);
        const uint32_t mss = tcp->m_mss;

        // A duplicate carrying payload counts for the window only.
        seg_fields with_data;
        with_data.ack = 100;
        with_data.wnd = 30000;
        with_data.payload = text_bytes("p");
        feed(with_data);
        EXPECT_EQ(tcp->m_dup_acks, 0);
        EXPECT_EQ(tcp->m_snd_wnd, 30000u);
        peer_seq = 1;

        const size_t before = count_seq(100);
        const uint32_t cwnd0 = tcp->m_cwnd;
        ack(100);
        ack(100);
        EXPECT_EQ(tcp->m_cwnd, cwnd0 + 2 * mss);
        EXPECT_EQ(count_seq(100), before);
        ack(100);
        EXPECT_EQ(count_seq(100), before + 1) << "fast retransmit at the third";
        const uint32_t in_flight = 400;
        const uint32_t ssthresh = std::max(in_flight / 2, 2 * mss);
        EXPECT_EQ(tcp->m_ssthresh, ssthresh);
        EXPECT_EQ(tcp->m_cwnd, std::min(ssthresh, 30 * mss) + 3 * mss);
        EXPECT_EQ(tcp->m_recover, 500u);
        EXPECT_NE(decode(rec.packets.back()).flags & yd_ptcp::PTCP_FLAG_RETRANS, 0);
        ack(100);
        ack(100);
        EXPECT_EQ(count_seq(100), before + 1);
        advance(c.wait_before_sixth);
        ack(100);
        EXPECT_EQ(count_seq(100), before + (c.sixth_retransmits ? 2 : 1));

        // A partial acknowledgement retransmits the next hole; the full one
        // ends the recovery.
        ack(200);
        EXPECT_EQ(count_seq(200), 2u);
        ack(500);
        EXPECT_EQ(tcp->m_dup_acks, 0);
        EXPECT_EQ(tcp->m_cwnd, std::min(tcp->m_ssthresh, mss));
    }
}

// The congestion window grows per segment an acknowledgement covers, two at
// most: a receiver answering every second segment lets it grow as fast as
// one answering each, and one acknowledgement of a long run lets no burst go.
TEST_F(PtcpProtocol, CongestionWindowGrowsPerSegmentAcknowledgedTwoAtMost)
{
    struct growth_case {
        const char *name;
        bool avoidance;   // past the slow start threshold
        uint32_t covered; // segments the one acknowledgement covers
        uint32_t counted; // of them, those that grow the window
    } cases[] = {
        {"slow start, one segment", false, 1, 1},
        {"slow start, two segments", false, 2, 2},
        {"slow start, four segments", false, 4, 2},
        {"congestion avoidance, one segment", true, 1, 1},
        {"congestion avoidance, two segments", true, 2, 2},
        {"congestion avoidance, four segments", true, 4, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        make();
        tcp->Connect();
        const uint32_t mss = tcp->m_mss;
        send_n(mss);
        ack(mss); // opens the peer's window
        for (int i = 0; i < 5; ++i)
            send_n(mss);
        ASSERT_EQ(tcp->m_snd_nxt, 6 * mss);
        if (c.avoidance)
            tcp->m_ssthresh = 2 * mss;
        uint32_t expected = tcp->m_cwnd;
        for (uint32_t k = 0; k < c.counted; ++k)
            expected += c.avoidance ? std::max<uint32_t>(1, mss * mss / expected) : mss;
        ack(mss + c.covered * mss);
        EXPECT_EQ(tcp->m_snd_una, mss + c.covered * mss);
        EXPECT_EQ(tcp->m_cwnd, expected);
    }
}

TEST_F(PtcpProtocol, AcknowledgementsBeyondOrInsideSegmentsChangeNothing)
{
    make();
    tcp->Connect();
    send_n(100);
    ack(100);
    send_n(100);
    send_n(100);
    ASSERT_EQ(tcp->m_snd_nxt, 300u);
    const uint32_t wnd = tcp->m_snd_wnd;
    struct bad_ack {
        const char *name;
        uint32_t ack;
    } cases[] = {{"beyond what was sent", 301}, {"inside the second segment", 150}, {"far ahead", 0x80000000u}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t ring = tcp->m_sbuf.length;
        ack(c.ack, 1234);
        EXPECT_EQ(tcp->m_snd_una, 100u);
        EXPECT_EQ(tcp->m_snd_wnd, wnd);
        EXPECT_EQ(tcp->m_dup_acks, 0);
        EXPECT_EQ(tcp->m_slist.size(), 2u);
        EXPECT_EQ(tcp->m_sbuf.length, ring);
    }
    ack(200);
    EXPECT_EQ(tcp->m_snd_una, 200u);
    EXPECT_EQ(tcp->m_slist.size(), 1u);
    EXPECT_EQ(tcp->m_sbuf.length, 124u);
}

TEST_F(PtcpProtocol, OutOfOrderSegmentsAreKeptOnceAndJoinedWhenTheGapFills)
{
    make();
    tcp->Connect();
    auto data_seg = [](uint32_t seq, char c) {
        seg_fields f;
        f.seq = seq;
        f.payload = bytes(100, uint8_t(c));
        return f;
    };
    feed(data_seg(200, 'c'));
    feed(data_seg(100, 'b'));
    feed(data_seg(100, 'b')); // duplicated on the way
    feed(data_seg(200, 'c'));
    ASSERT_EQ(tcp->m_ooo_list.size(), 2u);
    EXPECT_EQ(tcp->m_ooo_list.front().seq, 100u);
    EXPECT_EQ(tcp->m_rbuf.length, 0u);
    EXPECT_EQ(rec.read_ready, 0);
    // Every out-of-order segment is answered at once with what is missing.
    EXPECT_EQ(decode(rec.packets.back()).ack, 0u);

    feed(data_seg(0, 'a'));
    EXPECT_TRUE(tcp->m_ooo_list.empty());
    EXPECT_EQ(tcp->m_rcv_nxt, 300u);
    EXPECT_EQ(tcp->m_rbuf.length, 300u);
    EXPECT_EQ(tcp->m_rcv_wnd, 61440u - 300u);
    EXPECT_EQ(rec.read_ready, 1);
    std::string got(300, 0);
    ASSERT_EQ(tcp->Recv(got.data(), got.size()), 300);
    EXPECT_EQ(got, std::string(100, 'a') + std::string(100, 'b') + std::string(100, 'c'));

    feed(data_seg(100, 'z')); // old: discarded whole
    EXPECT_EQ(tcp->m_rcv_nxt, 300u);
    EXPECT_TRUE(tcp->m_ooo_list.empty());
}

TEST_F(PtcpProtocol, OutOfOrderSegmentsOfOneStartOfDifferentLengthsAreKeptOnce)
{
    // A peer that resends one position with ever other lengths must not grow
    // the list by an entry per datagram: one entry per position, as long as
    // the longest.
    make();
    tcp->Connect();
    auto seg_at_100 = [](uint32_t len) {
        seg_fields f;
        f.seq = 100;
        for (uint32_t i = 0; i < len; ++i)
            f.payload.push_back(uint8_t('A' + i % 26));
        return f;
    };
    for (uint32_t len : {10u, 50u, 20u, 50u, 1u})
        feed(seg_at_100(len));
    for (uint32_t len = 2; len < 400; ++len)
        feed(seg_at_100(len % 60 + 1));
    ASSERT_EQ(tcp->m_ooo_list.size(), 1u);
    EXPECT_EQ(tcp->m_ooo_list.front().seq, 100u);
    EXPECT_EQ(tcp->m_ooo_list.front().len, 60u);

    seg_fields gap;
    gap.payload = bytes(100, '0');
    feed(gap);
    EXPECT_TRUE(tcp->m_ooo_list.empty());
    EXPECT_EQ(tcp->m_rcv_nxt, 160u);
    std::string got(200, 0);
    ASSERT_EQ(tcp->Recv(got.data(), got.size()), 160);
    std::string want(100, '0');
    for (uint32_t i = 0; i < 60; ++i)
        want += char('A' + i % 26);
    EXPECT_EQ(got.substr(0, 160), want);
}

TEST_F(PtcpProtocol, SkippedControlPayloadDoesNotMisplaceStoredSegments)
{
    make();
    tcp->Connect();
    auto data_seg = [](uint32_t seq, const char *s, uint8_t flags = 0) {
        seg_fields f;
        f.seq = seq;
        f.flags = flags;
        f.payload = text_bytes(s);
        return f;
    };
    feed(data_seg(0, "aaaa"));
    feed(data_seg(12, "eeee")); // stored ahead
    feed(data_seg(4, "bbbb", yd_ptcp::PTCP_FLAG_CTL)); // consumed, not stored
    EXPECT_EQ(tcp->m_rcv_nxt, 8u);
    feed(data_seg(8, "dddd"));
    std::string got(32, 0);
    const int n = tcp->Recv(got.data(), got.size());
    ASSERT_GT(n, 0);
    got.resize(size_t(n));
    EXPECT_EQ(got, "aaaadddd") << "nothing read from where the stored segment is not";
    feed(data_seg(12, "eeee")); // the peer's retransmission
    got.assign(32, 0);
    ASSERT_EQ(tcp->Recv(got.data(), got.size()), 4);
    EXPECT_EQ(got.substr(0, 4), "eeee");
}

TEST_F(PtcpProtocol, SegmentsOutsideTheWindowAreDroppedWhole)
{
    struct room_case {
        const char *name;
        uint32_t seq;
        bool kept;
    } cases[] = {
        {"ends exactly at the window", 61440 - 100, true},
        {"one byte beyond", 61440 - 99, false},
        {"far ahead", 0x7FFFFF00u, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        make();
        tcp->Connect();
        seg_fields f;
        f.seq = c.seq;
        f.payload = bytes(100, 'q');
        EXPECT_TRUE(feed(f));
        EXPECT_EQ(tcp->m_ooo_list.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(tcp->m_rcv_nxt, 0u);
    }
}

TEST_F(PtcpProtocol, DatagramSizesAreChecked)
{
    struct size_case {
        size_t len;
        bool taken;
    } cases[] = {{23, false}, {24, true}, {65535, true}, {65536, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.len);
        make();
        bytes b = make_segment(seg_fields{});
        b.resize(c.len, 'd');
        EXPECT_EQ(tcp->NotifyPacket(b.data(), b.size()), c.taken);
        EXPECT_EQ(tcp->m_state, c.taken ? PseudoTcp::TCP_ESTABLISHED : PseudoTcp::TCP_LISTEN)
            << "the passive side is established by its first segment";
        EXPECT_EQ(rec.connected, c.taken ? 1 : 0);
    }
}

TEST_F(PtcpProtocol, FullReceiveRingDelaysTheAckAndTheDrainReopensIt)
{
    make();
    tcp->Connect();
    uint32_t seq = 0;
    seg_fields f;
    f.payload = bytes(1376, 'r');
    while (tcp->m_rbuf.capacity - tcp->m_rbuf.length >= tcp->m_mss) {
        f.seq = seq;
        feed(f);
        seq += 1376;
    }
    const size_t acks = rec.packets.size();
    EXPECT_EQ(acks, size_t(seq / 1376 - 1)) << "the segment that filled the ring got no ack yet";
    EXPECT_NE(tcp->m_ack_due, 0u);
    EXPECT_TRUE(tcp->m_ack_on_read);
    EXPECT_EQ(rec.read_ready, 1);

    std::vector<char> buf(8192);
    while (tcp->Recv(buf.data(), buf.size()) > 0) {
    }
    ASSERT_EQ(rec.packets.size(), acks + 1) << "exactly one window update";
    const seen s = decode(rec.packets.back());
    EXPECT_EQ(s.ack, seq);
    EXPECT_EQ(s.wnd, 61440);
    EXPECT_EQ(s.payload, 0u);
    EXPECT_EQ(tcp->Recv(buf.data(), buf.size()), 0);
    EXPECT_EQ(rec.packets.size(), acks + 1);
}

// A peer that was offered the whole empty ring (61440) sends whole segments
// while any of it is left: 44 segments of 1376 bytes fill 60544, and the
// 45th goes out too, ending 480 bytes past the ring. Read after every
// datagram, the ring never holds more than one segment and all 45 fit. Read
// only after a batch of all 45, the 45th finds 896 bytes free and is dropped
// whole (the peer's retransmission makes it good); the drained ring is then
// offered again in one window update. The packets are the protocol's own.
TEST_F(PtcpProtocol, SegmentPastTheRingOfABatchIsDroppedWholeAndTheDrainReopensTheWindow)
{
    const uint32_t mss = 1376, segments = 45;
    struct batch_case {
        const char *name;
        bool one_batch;
        uint32_t stored;        // bytes taken into the ring
        const char *last_two;   // the last two packets sent, from the header layout
    } cases[] = {
        {"read after every datagram", false, segments * mss,
         // acks of the 44th and 45th segment, each built before its read
         "00000007" "00000000" "0000ec80" "00" "00" "eaa0" "000003e8" "0000002c" "|"
         "00000007" "00000000" "0000f1e0" "00" "00" "eaa0" "000003e8" "0000002d"},
        {"read after a batch of all 45", true, (segments - 1) * mss,
         // the dropped 45th is answered at once, as an acknowledgement is
         // owed already (the 44th left less than one MSS); it covers the
         // 43rd and 44th (answered in pairs) and echoes the 43rd's stamp;
         // the drain offers the whole ring again
         "00000007" "00000000" "0000ec80" "00" "00" "0380" "000003e8" "0000002b" "|"
         "00000007" "00000000" "0000ec80" "00" "00" "f000" "000003e8" "0000002b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        make(0, 1400, 7);
        ASSERT_EQ(tcp->m_mss, mss);
        tcp->Connect();
        std::vector<char> out(65536);
        uint64_t delivered = 0;
        auto drain = [&] {
            int n;
            while ((n = tcp->Recv(out.data(), out.size())) > 0)
                delivered += uint64_t(n);
        };
        for (uint32_t i = 0; i < segments; ++i) {
            seg_fields f;
            f.seq = i * mss;
            f.tsval = i + 1; // marks which segment each acknowledgement echoes
            f.payload = bytes(mss, uint8_t('a' + i % 26));
            tcp->m_recv_batch = c.one_batch && i + 1 < segments;
            ASSERT_TRUE(feed(f));
            if (!c.one_batch)
                drain();
        }
        drain();
        EXPECT_EQ(delivered, c.stored);
        EXPECT_EQ(tcp->m_rcv_nxt, c.stored);
        EXPECT_TRUE(tcp->m_ooo_list.empty());
        EXPECT_EQ(tcp->m_ack_due, 0u) << "no acknowledgement is left owed";
        ASSERT_GE(rec.packets.size(), 2u);
        EXPECT_EQ(hex(rec.packets[rec.packets.size() - 2]) + "|" + hex(rec.packets.back()), c.last_two);
    }
}

// The segments of a received batch are acknowledged two at a time (an odd
// last one alone) before the reader runs, offering the window less the
// bytes still unread. The drain that follows
// offers the emptied ring in one window update once it has grown by two
// segments or more since the last packet; a reader woken for every single
// segment leaves it to the next acknowledgement (no doubled acknowledgements),
// and one reading in small pieces still sends one update, at the drain.
TEST_F(PtcpProtocol, DrainAfterABatchOffersTheEmptiedRingOnce)
{
    const uint32_t mss = 1376;
    struct drain_case {
        const char *name;
        uint32_t batch;   // segments received before the reader runs
        size_t piece;     // bytes per read
        bool update;      // a window update follows the drain
    } cases[] = {
        {"one segment per read", 1, 65536, false},
        {"two segments per read", 2, 65536, true},
        {"ten segments per read", 10, 65536, true},
        {"ten segments read 500 bytes at a time", 10, 500, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        make();
        tcp->Connect();
        std::vector<char> out(c.piece);
        uint32_t seq = 0;
        for (int round = 0; round < 3; ++round) {
            const size_t before = rec.packets.size();
            for (uint32_t i = 0; i < c.batch; ++i) {
                seg_fields f;
                f.seq = seq;
                f.payload = bytes(mss, uint8_t('a' + i));
                tcp->m_recv_batch = i + 1 < c.batch;
                ASSERT_TRUE(feed(f));
                seq += mss;
            }
            ASSERT_EQ(rec.packets.size(), before + (c.batch + 1) / 2) << "one acknowledgement per two segments";
            for (size_t k = before; k < rec.packets.size(); ++k) {
                // The k-th covers its pair, or the odd last segment.
                const uint32_t covered = std::min<uint32_t>(2 * uint32_t(k - before + 1), c.batch);
                EXPECT_EQ(decode(rec.packets[k]).ack, seq - (c.batch - covered) * mss);
                EXPECT_EQ(decode(rec.packets[k]).wnd, 61440 - covered * mss);
            }
            EXPECT_FALSE(tcp->m_batch_ack);
            uint64_t read = 0;
            int n;
            while ((n = tcp->Recv(out.data(), out.size())) > 0)
                read += uint64_t(n);
            EXPECT_EQ(read, uint64_t(c.batch) * mss);
            const size_t acks = (c.batch + 1) / 2;
            ASSERT_EQ(rec.packets.size(), before + acks + (c.update ? 1 : 0));
            if (c.update) {
                const seen u = decode(rec.packets.back());
                EXPECT_EQ(u.ack, seq);
                EXPECT_EQ(u.wnd, 61440);
                EXPECT_EQ(u.payload, 0u);
            }
            EXPECT_EQ(tcp->Recv(out.data(), out.size()), 0);
            EXPECT_EQ(rec.packets.size(), before + acks + (c.update ? 1 : 0)) << "a second drain sends nothing";
        }
    }
}

TEST_F(PtcpProtocol, DelayedAcknowledgementGoesOutAtItsInterval)
{
    make();
    tcp->Connect();
    seg_fields f;
    f.payload = bytes(1376, 'r');
    uint32_t seq = 0;
    while (tcp->m_rbuf.capacity - tcp->m_rbuf.length >= tcp->m_mss) {
        f.seq = seq;
        feed(f);
        seq += 1376;
    }
    const size_t acks = rec.packets.size();
    ASSERT_FALSE(rec.clock_due.empty()) << "the owner is asked to run its clock for the owed ack";
    int timeout = 0;
    tcp->clock_check(now(), timeout);
    EXPECT_EQ(timeout, 100);
    advance(99);
    tcp->NotifyClock(now());
    EXPECT_EQ(rec.packets.size(), acks);
    advance(1);
    tcp->NotifyClock(now());
    ASSERT_EQ(rec.packets.size(), acks + 1);
    EXPECT_EQ(decode(rec.packets.back()).ack, seq);
    EXPECT_EQ(tcp->m_ack_due, 0u);
}

TEST_F(PtcpProtocol, ClockCheckAnswers)
{
    struct clock_case {
        const char *name;
        std::function<void(PtcpProtocol &)> steps;
        int timeout;
        bool result;
    };
    const clock_case cases[] = {
        {"nothing pending, later evaluations", [](PtcpProtocol &t) {
             int to;
             t.tcp->clock_check(t.now(), to);
         }, 4000, true},
        {"retransmission timer running", [](PtcpProtocol &t) {
             t.tcp->Send("abc", 3);
             t.advance(30);
         }, 70, true},
        {"after a forceful close", [](PtcpProtocol &t) { t.tcp->Close(); }, 4000, false},
        {"after a received reset", [](PtcpProtocol &t) {
             seg_fields r;
             r.flags = yd_ptcp::PTCP_FLAG_RST;
             t.feed(r);
         }, 60000, false},
    };
    make();
    tcp->Connect();
    int first = 0;
    tcp->clock_check(now(), first);
    EXPECT_EQ(first, 100) << "the first idle evaluation";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        make();
        tcp->Connect();
        int to = 0;
        tcp->clock_check(now(), to); // the first answer
        c.steps(*this);
        EXPECT_EQ(tcp->clock_check(now(), to), c.result);
        EXPECT_EQ(to, c.timeout);
    }
}

TEST_F(PtcpProtocol, IdleConnectionProbesThenResetsItself)
{
    make();
    tcp->Connect();
    int to = 0;
    tcp->clock_check(now(), to); // the first one, not counted
    ASSERT_EQ(to, 100);
    std::vector<int> probes_at;
    int eval = 0;
    while (tcp->m_state != PseudoTcp::TCP_CLOSED && eval < 300) {
        advance(4000);
        ++eval;
        const size_t before = rec.packets.size();
        tcp->clock_check(now(), to);
        if (rec.packets.size() > before && decode(rec.packets.back()).flags == 0) {
            EXPECT_EQ(decode(rec.packets.back()).seq, tcp->m_snd_nxt - 1);
            probes_at.push_back(eval);
        }
    }
    EXPECT_EQ(probes_at, (std::vector<int>{226, 227}));
    EXPECT_EQ(eval, 228);
    EXPECT_EQ(decode(rec.packets.back()).flags, yd_ptcp::PTCP_FLAG_RST);
    EXPECT_STREQ(PseudoTcp::close_reason_name(tcp->close_reason()), "rst");
    EXPECT_EQ(to, 0);

    // Any received segment starts the count again.
    make();
    tcp->Connect();
    tcp->clock_check(now(), to);
    for (int i = 0; i < 200; ++i)
        tcp->clock_check(now(), to);
    ack(0);
    EXPECT_EQ(tcp->m_idle_ticks, 0u);
}

TEST_F(PtcpProtocol, ClosedWindowIsProbedUntilSilenceCloses)
{
    make();
    tcp->Connect();
    send_n(10);
    ack(10, 0); // the peer's window closes
    send_n(10);
    EXPECT_EQ(count_seq(10), 0u) << "nothing goes into a closed window";
    std::vector<uint32_t> rto;
    while (tcp->m_state != PseudoTcp::TCP_CLOSED && rto.size() < 20) {
        advance(tcp->m_lastsend + tcp->m_rx_rto - now());
        tcp->NotifyClock(now());
        rto.push_back(tcp->m_rx_rto);
    }
    EXPECT_EQ(rto, (std::vector<uint32_t>{200, 400, 800, 1600, 3200, 6400, 12800, 12800}));
    EXPECT_STREQ(PseudoTcp::close_reason_name(tcp->close_reason()), "tmout");
}

TEST_F(PtcpProtocol, ZeroWindowWithNothingQueuedIsNotAnOverdueClock)
{
    make();
    tcp->Connect();
    int to = 0;
    tcp->clock_check(now(), to); // the first answer
    send_n(10);
    ack(10, 0); // everything acknowledged, window closed
    for (int i = 0; i < 3; ++i) {
        advance(1000);
        tcp->NotifyClock(now());
        tcp->clock_check(now(), to);
        EXPECT_EQ(to, 4000) << "nothing to probe for: idle, not overdue";
    }
    send_n(10); // now there is: the probe deadline counts
    tcp->clock_check(now(), to);
    EXPECT_LE(to, 0);
    tcp->NotifyClock(now());
    EXPECT_EQ(decode(rec.packets.back()).seq, tcp->m_snd_nxt - 1) << "a window probe";
    tcp->clock_check(now(), to);
    EXPECT_EQ(to, int(tcp->m_rx_rto));
}

TEST_F(PtcpProtocol, CloseTwiceReportsOnce)
{
    make();
    tcp->Connect();
    tcp->Close();
    tcp->Close();
    EXPECT_EQ(rec.closed, 1);
    ASSERT_EQ(rec.packets.size(), 2u) << "a reset goes out on every close";
    EXPECT_EQ(decode(rec.packets[1]).flags, yd_ptcp::PTCP_FLAG_RST);
    EXPECT_EQ(tcp->Send("a", 1), -1);
}

// The control-packet pool: a block is lent once and counted while held,
// released blocks are lent again oldest first, and a block still held when
// the pool closes is freed on release instead of returning.
TEST(PtcpAckPool, LendsCountsReusesOldestFirstAndFreesAfterClose)
{
    yd_ptcp::ack_buffer pool(9);
    pool.set_size(4);
    hl::shared_buffer a = pool.get(), b = pool.get(), c = pool.get();
    ASSERT_TRUE(a.data && b.data && c.data);
    EXPECT_EQ(a.size, 4u + yd_ptcp::PTCP_HEADER_SIZE);
    EXPECT_NE(a.data, b.data);
    EXPECT_EQ(pool.lent_count(), 3u);
    EXPECT_EQ(pool.idle_count(), 0u);

    uint8_t *const first_back = b.data, *const second_back = a.data;
    b = hl::shared_buffer();
    a = hl::shared_buffer();
    EXPECT_EQ(pool.lent_count(), 1u);
    EXPECT_EQ(pool.idle_count(), 2u);
    hl::shared_buffer d = pool.get();
    EXPECT_EQ(d.data, first_back) << "the oldest idle block goes out first";
    hl::shared_buffer e = pool.get();
    EXPECT_EQ(e.data, second_back);
    EXPECT_EQ(pool.lent_count(), 3u);
    EXPECT_EQ(pool.idle_count(), 0u);

    pool.close();
    d = hl::shared_buffer();
    EXPECT_EQ(pool.lent_count(), 2u);
    EXPECT_EQ(pool.idle_count(), 0u) << "a closed pool keeps nothing";
}


// The data-packet pool: a block is lent again only once nobody holds it,
// larger packets and packets beyond the kept blocks come from the heap, and
// a held block outlives a size change and the pool itself.
TEST(PtcpSegmentPool, LendsFreeBlocksOnlyAndHeldBlocksOutliveThePool)
{
    using yd_ptcp::segment_pool;
    constexpr uint32_t block = 64;
    auto fill = [](hl::shared_buffer &b, uint8_t v) { std::memset(b.data, v, size_t(b.size)); };
    auto all = [](const hl::shared_buffer &b, uint8_t v) {
        return b.data && std::all_of(b.data, b.data + b.size, [v](uint8_t x) { return x == v; });
    };

    struct pool_case {
        const char *name;
        std::function<void(segment_pool &)> run;
    };
    const pool_case cases[] = {
        {"a released block is lent again, at the size asked",
         [&](segment_pool &pool) {
             hl::shared_buffer a = pool.get(10);
             ASSERT_TRUE(a.data);
             uint8_t *const first = a.data;
             a = hl::shared_buffer();
             hl::shared_buffer b = pool.get(block);
             EXPECT_EQ(b.data, first);
             EXPECT_EQ(b.size, uint64_t(block));
             EXPECT_EQ(pool.block_count(), 1u);
         }},
        {"a held block is passed over and keeps its bytes",
         [&](segment_pool &pool) {
             hl::shared_buffer a = pool.get(block);
             fill(a, 0xAA);
             hl::shared_buffer copy = a; // a second holder
             a = hl::shared_buffer();
             hl::shared_buffer b = pool.get(block);
             ASSERT_TRUE(b.data);
             EXPECT_NE(b.data, copy.data);
             fill(b, 0xBB);
             EXPECT_TRUE(all(copy, 0xAA));
             EXPECT_EQ(pool.lent_count(), 2u);
         }},
        {"a packet larger than a block comes from the heap",
         [&](segment_pool &pool) {
             hl::shared_buffer big = pool.get(block + 1);
             ASSERT_TRUE(big.data);
             EXPECT_EQ(big.size, uint64_t(block) + 1);
             fill(big, 1);
             EXPECT_EQ(pool.block_count(), 0u);
         }},
        {"beyond the kept blocks every packet still gets bytes of its own",
         [&](segment_pool &pool) {
             std::vector<hl::shared_buffer> held;
             for (size_t i = 0; i < segment_pool::k_max_blocks + 5; ++i) {
                 held.push_back(pool.get(block));
                 ASSERT_TRUE(held.back().data);
                 fill(held.back(), uint8_t(i));
             }
             EXPECT_EQ(pool.block_count(), segment_pool::k_max_blocks);
             for (size_t i = 0; i < held.size(); ++i)
                 EXPECT_TRUE(all(held[i], uint8_t(i))) << i;
         }},
        {"a size change drops the kept blocks, a held one lives on",
         [&](segment_pool &pool) {
             hl::shared_buffer a = pool.get(block);
             fill(a, 0x5A);
             pool.set_block_size(block * 2);
             EXPECT_EQ(pool.block_count(), 0u);
             EXPECT_TRUE(all(a, 0x5A));
             hl::shared_buffer b = pool.get(block * 2);
             ASSERT_TRUE(b.data);
             EXPECT_NE(b.data, a.data);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        segment_pool pool;
        pool.set_block_size(block);
        c.run(pool);
    }

    hl::shared_buffer survivor;
    {
        segment_pool pool;
        pool.set_block_size(block);
        survivor = pool.get(block);
        fill(survivor, 0x77);
    }
    EXPECT_TRUE(all(survivor, 0x77)) << "the pool is gone, its lent block is not";
}

// Segments of varied lengths leave through a narrow window and come back as
// whole, partial and duplicate acknowledgements and timeouts, filling the
// send ring past its end many times over. Every data packet must carry the
// stream bytes of its own sequence range, first transmissions in order and
// without gaps; an owner that keeps the packet buffers it was given (as a
// channel queueing them would) must find them unchanged by later packets.
TEST_F(PtcpProtocol, EveryDataPacketCarriesTheBytesOfItsSequenceRange)
{
    struct holder : recorder {
        bool hold = false;
        std::vector<hl::shared_buffer> held;
        int TcpWritePacket(hl::shared_buffer &p) override
        {
            recorder::TcpWritePacket(p);
            if (hold)
                held.push_back(p);
            return 0;
        }
    };
    struct stream_case {
        const char *name;
        uint16_t head;
        bool hold;
    } cases[] = {
        {"no head room, packets copied at once", 0, false},
        {"no head room, packets held", 0, true},
        {"16 bytes of head room, packets held", 16, true},
    };
    const uint64_t goal = 600 * 1024;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        holder own;
        own.hold = c.hold;
        PseudoTcp t(&own, 1, false);
        t.configure(c.head, 1400);
        t.m_sd_limit = false;
        t.Connect();
        const uint32_t mss = t.m_mss;
        const uint32_t lengths[] = {mss, 7, 500, mss, 1, 900, mss, mss};
        auto peer = [&](uint32_t ackno, uint16_t wnd) {
            const bytes b = make_segment(seg_fields{1, 0, ackno, 0, wnd, 0, 0, {}});
            t.NotifyPacket(b.data(), b.size());
        };
        // The acknowledgement number that ends the first `n` sent records.
        auto boundary = [&](size_t n) {
            uint32_t a = t.m_snd_una;
            for (const auto &r : t.m_slist) {
                if (!n-- || r.xmit == 0)
                    break;
                a += r.len;
            }
            return a;
        };
        uint64_t queued = 0;
        size_t next_len = 0;
        for (unsigned step = 0; t.m_snd_una < goal && step < 20000; ++step) {
            for (;;) {
                const uint32_t len = lengths[next_len % (sizeof lengths / sizeof *lengths)];
                bytes b(len);
                for (uint32_t i = 0; i < len; ++i)
                    b[i] = stream_byte(1, queued + i);
                if (t.Send(b.data(), len) != int(len))
                    break;
                queued += len;
                ++next_len;
            }
            const uint16_t wnd = step % 7 == 3 ? 3000 : 61440;
            switch (step % 5) {
            case 0:
                peer(t.m_snd_nxt, wnd);
                break;
            case 1:
                peer(boundary(1), wnd);
                break;
            case 2:
                if (t.m_rto_start != 0) {
                    advance(t.m_rto_start + t.m_rx_rto - now());
                    t.NotifyClock(now());
                } else
                    peer(t.m_snd_nxt, wnd);
                break;
            case 3:
                for (int i = 0; i < 3; ++i)
                    peer(t.m_snd_una, wnd);
                peer(boundary(t.m_slist.size() / 2), wnd);
                break;
            default:
                peer(boundary(t.m_slist.size() / 2), wnd);
                break;
            }
            ASSERT_NE(t.m_state, PseudoTcp::TCP_CLOSED);
        }
        ASSERT_GE(t.m_snd_una, goal);

        uint32_t next_first = 0;
        size_t data_packets = 0;
        for (const bytes &p : own.packets) {
            const seen h = decode(p, c.head);
            if (h.payload == 0)
                continue;
            ++data_packets;
            bool right = true;
            for (size_t i = 0; i < h.payload && right; ++i)
                right = p[c.head + 24 + i] == stream_byte(1, uint64_t(h.seq) + i);
            ASSERT_TRUE(right) << "packet at seq " << h.seq << ", " << h.payload << " bytes";
            if (!(h.flags & yd_ptcp::PTCP_FLAG_RETRANS)) {
                ASSERT_EQ(h.seq, next_first) << "first transmissions follow each other";
                next_first = h.seq + uint32_t(h.payload);
            }
        }
        EXPECT_GE(uint64_t(next_first), goal);
        EXPECT_GT(data_packets, size_t(next_len / 2));
        if (c.hold) {
            ASSERT_EQ(own.held.size(), own.packets.size());
            for (size_t i = 0; i < own.held.size(); ++i)
                ASSERT_EQ(bytes(own.held[i].data, own.held[i].data + own.held[i].size), own.packets[i])
                    << "held packet " << i << " was overwritten";
        }
    }
}

// The receive side over many windows: segments arrive reversed, even ones
// first, each twice, or the last first, and the reader drains after each
// window; the ring wraps. What is read must be the stream, in order, with
// nothing left in the out-of-order list.
TEST_F(PtcpProtocol, SegmentsArrivingInAnyOrderAreReadBackInOrder)
{
    constexpr uint32_t per_window = 8, seg_len = 500, windows = 40;
    struct order_case {
        const char *name;
        std::vector<uint32_t> order; // indexes within a window
    } cases[] = {
        {"reversed", {7, 6, 5, 4, 3, 2, 1, 0}},
        {"odd ones first", {1, 3, 5, 7, 0, 2, 4, 6}},
        {"each twice, reversed", {7, 7, 6, 5, 6, 4, 3, 4, 2, 1, 2, 0, 0, 1, 3, 5}},
        {"the last first", {7, 0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        make();
        tcp->Connect();
        uint64_t read = 0;
        for (uint32_t w = 0; w < windows; ++w) {
            for (uint32_t i : c.order) {
                seg_fields f;
                f.seq = (w * per_window + i) * seg_len;
                for (uint32_t k = 0; k < seg_len; ++k)
                    f.payload.push_back(stream_byte(2, uint64_t(f.seq) + k));
                feed(f);
            }
            EXPECT_TRUE(tcp->m_ooo_list.empty()) << "window " << w;
            bytes got(per_window * seg_len + 1);
            const int r = tcp->Recv(got.data(), got.size());
            ASSERT_EQ(r, int(per_window * seg_len)) << "window " << w;
            for (int k = 0; k < r; ++k)
                ASSERT_EQ(got[size_t(k)], stream_byte(2, read + uint64_t(k))) << "window " << w << ", byte " << k;
            read += uint64_t(r);
        }
        EXPECT_EQ(read, uint64_t(windows) * per_window * seg_len);
        EXPECT_EQ(tcp->m_rcv_wnd, 61440u);
    }
}
} // namespace
