#pragma once
// One reliable, ordered byte stream carried in datagrams: 32-bit sequence
// numbers counting payload bytes, cumulative acknowledgements, a 16-bit
// window, timestamps, slow start, congestion avoidance, fast retransmit and
// recovery, delayed acknowledgements, window probes and an idle keepalive.
// No handshake and no FIN: the active side is established by `Connect`, the
// passive side by its first segment; a reset or a local decision ends it.
// Segments are never split or merged: one `Send` call is one segment.
//
// It owns no socket and no timer; its owner (a conversation) feeds it
// datagrams and clock calls and receives packets and events through
// `IPseudoTcpNotify`, all on one thread.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "ring_buffer.h"
#include "shared_buffer.h"

namespace yd_ptcp {

// The protocol's 32-bit millisecond clock (follows the library's clock, so
// tests move it by hand). Also keeps the process-wide last value and wrap count.
uint32_t now_ms();
uint64_t now_ms_wraps();

enum : uint32_t {
    PTCP_HEADER_SIZE = 24,
    PTCP_MAX_PACKET = 65535,
    PTCP_RBUF_SIZE = 61440,
    PTCP_SBUF_SIZE = 92160,
    PTCP_WRITE_READY = (PTCP_SBUF_SIZE + PTCP_RBUF_SIZE) / 2,
};

enum : uint8_t {
    PTCP_FLAG_CTL = 0x02,
    PTCP_FLAG_RST = 0x04,
    PTCP_FLAG_RETRANS = 0x40,
};

class IPseudoTcpNotify {
public:
    virtual void OnTcpConnected() = 0;
    virtual void OnTcpReadReady() = 0;
    virtual void OnTcpWriteReady() = 0;
    virtual void OnTcpClosed() = 0;
    virtual void OnTcpClockDue(uint32_t snd_una) = 0;
    // Zero-copy output; this system runs one-copy only.
    virtual int TcpWritePacket(std::list<hl::shared_buffer> &, bool) { return 0; }
    virtual int TcpWritePacket(hl::shared_buffer &packet) = 0;
    virtual void OnTcpNoData() {}
    virtual ~IPseudoTcpNotify() = default;
};

// Pool of the payload-less packets (acknowledgements, probes, resets). Its
// state is shared with every lent buffer, so a buffer still held after the
// protocol is gone is simply freed.
class ack_buffer {
public:
    explicit ack_buffer(uint32_t conv);
    ~ack_buffer();
    void set_size(uint32_t head_size);
    hl::shared_buffer get();
    void close();
    size_t idle_count() const;
    size_t lent_count() const;

private:
    struct pool_state {
        std::mutex mutex; // lent buffers may be dropped on another thread
        uint32_t conv = 0;
        uint32_t size = 0;
        std::vector<uint8_t *> idle;
        size_t lent = 0;
        bool closed = false;
    };
    std::shared_ptr<pool_state> m_state;
};

// Blocks of data packets, one MTU each. A block is lent as a shared buffer
// and lent again once every holder has let go of it (its share is then
// held by the pool alone), so a channel that copies or sends a packet at
// once leaves the same block in use for every packet instead of a heap
// allocation per segment. Held blocks are passed over; at most
// `k_max_blocks` are kept, beyond them packets get blocks of their own. A
// block still held when the pool goes is freed by its last holder.
class segment_pool {
public:
    static constexpr size_t k_max_blocks = 64;
    // Blocks already held are looked at no further than this many before a
    // new block is made: a holder that keeps many packets costs a bounded
    // search per packet.
    static constexpr size_t k_probes = 8;

    // Drops every kept block (a lent one lives on with its holders) and
    // takes blocks of `block_size` bytes from now on.
    void set_block_size(uint32_t block_size);
    // A buffer of `size` bytes (contents not set); from the heap when larger
    // than a block. Empty when no memory could be had.
    hl::shared_buffer get(uint32_t size);
    size_t block_count() const { return m_blocks.size(); }
    size_t lent_count() const;

private:
    std::vector<std::shared_ptr<void>> m_blocks;
    std::vector<uint8_t *> m_bytes;
    uint32_t m_block_size = 0;
    size_t m_next = 0;
};

class PseudoTcp {
public:
    enum TcpState : uint32_t { TCP_LISTEN = 0, TCP_ESTABLISHED = 1, TCP_CLOSED = 2 };
    enum Shutdown : uint32_t { SD_NONE = 0, SD_FORCEFUL = 2, SD_PASSIVE = 3 };
    enum CloseReason : uint32_t { CR_RST = 0, CR_RCVRST = 1, CR_ERR = 2, CR_TMOUT = 3, CR_PCLS = 4, CR_GCLS = 5 };
    enum AckMode : int { SEND_DATA = 0, ACK_DELAYED = 1, ACK_NOW = 2, SEND_RESET = 3 };
    static const char *close_reason_name(uint32_t reason);

    struct Segment {
        uint32_t conv = 0, seq = 0, ack = 0;
        uint8_t flags = 0;
        uint16_t wnd = 0;
        uint32_t tsval = 0, tsecr = 0;
        const uint8_t *data = nullptr;
        uint32_t len = 0;
    };
    struct SSegment {
        uint32_t seq;
        uint32_t len;
        uint8_t xmit;
        bool bCtrl;
    };
    struct RSegment {
        uint32_t seq;
        uint32_t len;
    };

    PseudoTcp(IPseudoTcpNotify *owner, uint32_t conv, bool zero_copy = false);
    ~PseudoTcp();
    PseudoTcp(const PseudoTcp &) = delete;
    PseudoTcp &operator=(const PseudoTcp &) = delete;

    // m_mss := m_mtu - m_head_size - 24, widening ssthresh and cwnd to it.
    void compute_mss();
    // The owner's configuration: reservation in front of every header and
    // the MTU, then the MSS computation.
    void configure(uint16_t head_size, uint32_t mtu);

    int Connect();
    int Send(const void *data, uint32_t len);
    int Recv(void *buffer, size_t len);
    void Close();
    bool NotifyPacket(const void *data, size_t len);
    // After the last datagram of a received batch (`m_recv_batch` was set
    // for those before it): sends the acknowledgement an odd in-order
    // segment of the batch still owes.
    void end_batch();
    void NotifyClock(uint32_t now);
    bool clock_check(uint32_t now, int &timeout);

    uint32_t conv() const { return m_conv; }

    // The protocol's clock reads. Within a scope they all answer the value
    // read when the outermost scope of this connection began: the calls
    // made for one received segment, or for one write of its owner, happen
    // within microseconds and would read the same millisecond again and
    // again. Scopes never outlive the call that opens them.
    uint32_t clock_now() const { return m_clock_scopes ? m_scope_now : now_ms(); }
    class clock_scope {
    public:
        explicit clock_scope(PseudoTcp &tcp) : m_tcp(tcp)
        {
            if (m_tcp.m_clock_scopes++ == 0)
                m_tcp.m_scope_now = now_ms();
        }
        clock_scope(PseudoTcp &tcp, uint32_t now) : m_tcp(tcp)
        {
            if (m_tcp.m_clock_scopes++ == 0)
                m_tcp.m_scope_now = now;
        }
        ~clock_scope() { --m_tcp.m_clock_scopes; }
        clock_scope(const clock_scope &) = delete;
        clock_scope &operator=(const clock_scope &) = delete;
        uint32_t now() const { return m_tcp.m_scope_now; }

    private:
        PseudoTcp &m_tcp;
    };
    uint32_t close_reason() const { return m_close_reason; }

    // Fields the owner (and tests) read or write directly.
    IPseudoTcpNotify *m_owner;
    uint32_t m_shutdown = SD_NONE;
    uint32_t m_last_error = 0;
    uint32_t m_state = TCP_LISTEN;
    uint32_t m_conv;
    bool m_bReadEnable = true;
    bool m_bWriteEnable = false;
    std::list<RSegment> m_ooo_list;
    uint32_t m_rcv_nxt = 0;
    uint32_t m_rcv_wnd = PTCP_RBUF_SIZE;
    uint32_t m_lastrecv;
    ring_buffer m_rbuf{PTCP_RBUF_SIZE};
    std::list<SSegment> m_slist;
    uint32_t m_snd_nxt = 0;
    uint32_t m_snd_wnd = 1;
    uint32_t m_lastsend;
    uint32_t m_snd_una = 0;
    ring_buffer m_sbuf{PTCP_SBUF_SIZE};
    uint32_t m_mss = 272;
    uint32_t m_mtu = 65535;
    uint32_t m_rto_start = 0;
    uint32_t m_ts_recent = 0;
    uint32_t m_last_ack_sent = 0;
    uint32_t m_wnd_sent = PTCP_RBUF_SIZE; // the window the last packet offered
    uint32_t m_rx_rttvar = 0;
    uint32_t m_rx_srtt = 0;
    uint32_t m_rx_rto = 100;
    uint32_t m_ssthresh = PTCP_RBUF_SIZE;
    uint32_t m_cwnd = 8160;
    uint8_t m_dup_acks = 0;
    uint32_t m_recover = 0;
    uint32_t m_ack_due = 0;
    uint32_t m_delack_time = 100;
    bool m_sd_limit = true;
    uint32_t m_head_size = 0;
    bool m_recv_batch = false;
    // An in-order segment of the running batch is not acknowledged yet.
    bool m_batch_ack = false;
    bool m_ack_on_read = false;
    ack_buffer m_ack_pool;
    segment_pool m_segment_pool;
    bool m_first_clock = true;
    int m_clock_timeout = 0;
    uint32_t m_idle_ticks = 0;
    bool m_zero_copy;
    uint32_t m_ts_last_fast_retrans = 0;
    uint32_t m_clock_time = 0;

private:
    bool parse(const uint8_t *data, uint32_t len);
    bool process(Segment &seg);
    int queue(const uint8_t *data, uint32_t len);
    void attemptSend(const char *caller, int mode);
    bool transmit(std::list<SSegment>::iterator rec, uint32_t now);
    void packet(const char *caller, uint32_t seq, uint8_t flags, uint32_t offset, uint32_t len, bool retrans);
    // The first record never sent, found again only when the list was
    // changed behind the cached position.
    std::list<SSegment>::iterator first_unsent();
    void push_segment(const SSegment &rec);
    void pop_segment();
    void insert_range(std::list<RSegment>::iterator at, const RSegment &rec);
    void pop_range();
    void clear_ranges();
    void closedown(uint32_t reason);
    bool retransmit_oldest(uint32_t now);
    bool ack_on_boundary(uint32_t acked) const;
    uint32_t reservation() const { return m_head_size + PTCP_HEADER_SIZE; }
    void clock_hint();

    uint32_t m_close_reason = UINT32_MAX;
    uint32_t m_clock_scopes = 0;
    uint32_t m_scope_now = 0;

    // Sent records lead `m_slist` (segments go out in order), so the first
    // unsent one and the count before it are kept instead of walking the
    // list for every segment sent.
    std::list<SSegment>::iterator m_unsent = m_slist.end();
    uint32_t m_sent_records = 0;
    // Nodes of released records, reused for new ones: no allocation per
    // queued or out-of-order segment once the lists have reached their size.
    std::list<SSegment> m_spare_segments;
    std::list<RSegment> m_spare_ranges;
};

} // namespace yd_ptcp
