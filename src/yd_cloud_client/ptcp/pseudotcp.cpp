#include "pseudotcp.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "ptcp_log.h"

namespace yd_ptcp {

namespace {

std::atomic<uint32_t> g_last_ms{0};
std::atomic<uint64_t> g_wraps{0};

inline bool before(uint32_t a, uint32_t b)
{
    return int32_t(a - b) < 0;
}
inline bool before_eq(uint32_t a, uint32_t b)
{
    return int32_t(a - b) <= 0;
}

inline void put32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void put16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline uint32_t get32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint16_t get16(const uint8_t *p)
{
    return uint16_t(uint16_t(p[0]) << 8 | p[1]);
}

// Number of idle clock evaluations (counted 2 apiece) after which an idle
// connection probes, and after which it resets itself: about 900 s of
// silence at one evaluation every 4000 ms.
constexpr uint32_t k_idle_probe_ticks = 450;
constexpr uint32_t k_idle_close_ticks = 453;
constexpr int k_default_timeout = 4000;
constexpr int k_closed_timeout = 60000;
constexpr uint32_t k_clock_slack = 100;
constexpr uint32_t k_probe_limit = 15000;
constexpr uint32_t k_backoff_below = 300;
constexpr uint32_t k_rto_min = 100;
constexpr uint32_t k_rto_max = 60000;
constexpr uint32_t k_rto_max_listen = 1000;
constexpr uint32_t k_window_drop_note = 1284;

} // namespace

uint32_t now_ms()
{
    // Read on every segment by every conversation's thread: no lock, and the
    // shared last value is written only when the millisecond has changed, so
    // the threads do not fight over its cache line.
    const uint32_t now = uint32_t(yd_cloud::clock::now_steady_ms());
    if (g_last_ms.load(std::memory_order_relaxed) == now)
        return now;
    const uint32_t prev = g_last_ms.exchange(now);
    if (now < 0x0FFFFFFFu && prev > 0xF0000000u)
        g_wraps.fetch_add(1);
    return now;
}

uint64_t now_ms_wraps()
{
    return g_wraps.load();
}

// ---------------------------------------------------------------- ack_buffer

ack_buffer::ack_buffer(uint32_t conv) : m_state(std::make_shared<pool_state>())
{
    m_state->conv = conv;
    m_state->size = PTCP_HEADER_SIZE;
}

ack_buffer::~ack_buffer()
{
    close();
}

void ack_buffer::set_size(uint32_t head_size)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const uint32_t size = head_size + PTCP_HEADER_SIZE;
    if (size == m_state->size)
        return;
    // Idle blocks of the old size are of no use any more.
    for (auto *p : m_state->idle)
        std::free(p);
    m_state->idle.clear();
    m_state->size = size;
}

hl::shared_buffer ack_buffer::get()
{
    uint8_t *block = nullptr;
    uint32_t size = 0;
    // One lock per acknowledgement: the block is taken and counted as lent
    // together (the count is given back when no block can be made).
    auto unlend = [this] {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->lent)
            --m_state->lent;
    };
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        size = m_state->size;
        if (!m_state->idle.empty()) {
            block = m_state->idle.front();
            m_state->idle.erase(m_state->idle.begin());
        }
        ++m_state->lent;
    }
    if (!block)
        block = static_cast<uint8_t *>(std::malloc(size));
    if (!block) {
        unlend();
        return {};
    }
    std::shared_ptr<pool_state> st = m_state;
    std::shared_ptr<void> owner;
    try {
        owner = std::shared_ptr<void>(block, [st, size](void *p) {
            auto *b = static_cast<uint8_t *>(p);
            std::unique_lock<std::mutex> lock(st->mutex);
            if (st->lent)
                --st->lent;
            if (!st->closed && size == st->size) {
                st->idle.push_back(b);
                return;
            }
            const bool closed = st->closed;
            const uint32_t conv = st->conv;
            lock.unlock();
            // Written before the block goes: the line names its address.
            if (closed)
                PTCP_LOGC(conv, "!!!omg{}, {}", static_cast<void *>(b), size);
            std::free(b);
        });
    } catch (...) {
        // The deleter has run on the block when the owner could not be made.
        return {};
    }
    return hl::shared_buffer(block, std::move(owner), size);
}

void ack_buffer::close()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->closed)
        return;
    m_state->closed = true;
    for (auto *p : m_state->idle)
        std::free(p);
    m_state->idle.clear();
}

size_t ack_buffer::idle_count() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->idle.size();
}

size_t ack_buffer::lent_count() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->lent;
}

// -------------------------------------------------------------- segment_pool

void segment_pool::set_block_size(uint32_t block_size)
{
    if (block_size == m_block_size)
        return;
    m_blocks.clear();
    m_bytes.clear();
    m_next = 0;
    m_block_size = block_size;
}

hl::shared_buffer segment_pool::get(uint32_t size)
{
    hl::shared_buffer out;
    if (size == 0 || size > m_block_size) {
        out.allocate(size);
        return out;
    }
    const size_t n = m_blocks.size();
    for (size_t probe = 0; probe < std::min(n, k_probes); ++probe) {
        const size_t i = (m_next + probe) % n;
        if (m_blocks[i].use_count() != 1)
            continue;
        // The last holder let go, possibly on another thread: its use of
        // the bytes comes before our writing them again.
        std::atomic_thread_fence(std::memory_order_acquire);
        m_next = (i + 1) % n;
        return hl::shared_buffer(m_bytes[i], m_blocks[i], size);
    }
    if (n < k_max_blocks) {
        auto *p = static_cast<uint8_t *>(std::malloc(m_block_size));
        if (p) {
            try {
                m_blocks.emplace_back(p, std::free);
            } catch (...) {
                // The shared_ptr constructor freed the block itself.
                out.allocate(size);
                return out;
            }
            try {
                m_bytes.push_back(p);
            } catch (...) {
                m_blocks.pop_back();
                out.allocate(size);
                return out;
            }
            m_next = 0;
            return hl::shared_buffer(p, m_blocks.back(), size);
        }
    }
    out.allocate(size);
    return out;
}

size_t segment_pool::lent_count() const
{
    size_t lent = 0;
    for (const auto &b : m_blocks)
        lent += b.use_count() > 1;
    return lent;
}

// ----------------------------------------------------------------- PseudoTcp

const char *PseudoTcp::close_reason_name(uint32_t reason)
{
    static const char *const names[] = {"rst", "rcvrst", "err", "tmout", "pcls", "gcls"};
    return reason < 6 ? names[reason] : "unknown";
}

PseudoTcp::PseudoTcp(IPseudoTcpNotify *owner, uint32_t conv, bool zero_copy)
    : m_owner(owner), m_conv(conv), m_ack_pool(conv), m_zero_copy(zero_copy)
{
    const uint32_t now = now_ms();
    m_lastrecv = now;
    m_lastsend = now;
}

PseudoTcp::~PseudoTcp()
{
    PTCP_LOGC(m_conv, "~PseudoTcp");
    m_ack_pool.close();
}

void PseudoTcp::compute_mss()
{
    m_mss = m_mtu - m_head_size - PTCP_HEADER_SIZE;
    m_ssthresh = std::max(m_ssthresh, 2 * m_mss);
    m_cwnd = std::max(m_cwnd, m_mss);
    // A data packet is at most the reservation and one MSS: one MTU.
    m_segment_pool.set_block_size(m_mtu);
}

void PseudoTcp::configure(uint16_t head_size, uint32_t mtu)
{
    m_head_size = head_size;
    m_ack_pool.set_size(head_size);
    // An MTU that leaves no payload room would make every segment refused;
    // keep at least one payload byte.
    m_mtu = std::max<uint32_t>(mtu, uint32_t(head_size) + PTCP_HEADER_SIZE + 1);
    compute_mss();
}

int PseudoTcp::Connect()
{
    if (m_state != TCP_LISTEN) {
        m_last_error = 22;
        PTCP_LOGC(m_conv, "conn fail: m_state({}) != TCP_LISTEN", m_state);
        return -1;
    }
    m_state = TCP_ESTABLISHED;
    compute_mss();
    if (m_owner)
        m_owner->OnTcpConnected();
    return 0;
}

int PseudoTcp::Send(const void *data, uint32_t len)
{
    if (m_state != TCP_ESTABLISHED) {
        m_last_error = 126;
        PTCP_LOGC(m_conv, "conn fail: m_state({}) != TCP_ESTABLISHED", m_state);
        return -1;
    }
    if (m_sbuf.full()) {
        m_bWriteEnable = true;
        m_last_error = 140;
        PTCP_LOGC(m_conv, "m_sbuf full");
        return 0;
    }
    // An empty segment would never be acknowledged (acknowledgements count
    // payload bytes) and would end in the retransmission limit; one longer
    // than the MSS would not fit a datagram of the path's MTU.
    int written = 0;
    if (len > 0 && data && len <= m_mss)
        written = queue(static_cast<const uint8_t *>(data), len);
    else
        PTCP_LOGC(m_conv, "len({}) refused, m_mss={}", len, m_mss);
    attemptSend("Send", SEND_DATA);
    return written;
}

int PseudoTcp::queue(const uint8_t *data, uint32_t len)
{
    const uint32_t avail = uint32_t(m_sbuf.capacity - m_sbuf.length);
    const uint64_t need = uint64_t(len) + reservation();
    if (need > avail) {
        PTCP_LOGC(m_conv, "len({}) > available_space({})", len, avail);
        return 0;
    }
    const uint32_t seq =
        m_snd_una + uint32_t(m_sbuf.length) - reservation() * uint32_t(m_slist.size());
    uint64_t written = 0;
    // Placed behind the reservation the record is about to take.
    if (!m_sbuf.write_at_offset(data, len, reservation(), &written) || written != len) {
        PTCP_LOGC(m_conv, "written{}, len{}", written, len);
        return 0;
    }
    push_segment(SSegment{seq, len, 0, false});
    m_sbuf.length += reservation();
    m_sbuf.length += len;
    return int(len);
}

int PseudoTcp::Recv(void *buffer, size_t len)
{
    if (m_state != TCP_ESTABLISHED) {
        m_last_error = 126;
        PTCP_LOGC(m_conv, "conn fail: m_state({}) != TCP_ESTABLISHED", m_state);
        return -1;
    }
    if (len == 0)
        return 0;
    if (m_rbuf.empty()) {
        if (m_shutdown == SD_PASSIVE) {
            closedown(CR_PCLS);
            PTCP_LOGC(m_conv, "SD_PASSIVE & rbuf empty=>close");
            return 0;
        }
        // The reader has drained the ring. The acknowledgements of what it
        // read left before it read (its owner reads from a posted event,
        // after the whole received batch was answered), each offering the
        // window less the bytes still unread; a sender that keeps that
        // window full would wait for the acknowledgement of its next
        // segment to learn of the room. Two segments or more of it are
        // offered at once; a single one is left for that acknowledgement,
        // so that a reader woken for every datagram does not double them.
        if (m_ack_on_read || m_rcv_wnd >= m_wnd_sent + 2 * m_mss) {
            m_ack_on_read = false;
            attemptSend("Recv", ACK_NOW);
        }
        m_bReadEnable = true;
        m_last_error = 140;
        return 0;
    }
    if (!buffer)
        return -1;
    const uint64_t n = std::min<uint64_t>(len, std::min<uint64_t>(m_rbuf.length, INT32_MAX));
    m_rbuf.peek(0, buffer, n);
    m_rbuf.consume(n);
    m_rcv_wnd += uint32_t(n);
    return int(n);
}

void PseudoTcp::Close()
{
    PTCP_LOGC(m_conv, "close_{}", "force");
    m_shutdown = SD_FORCEFUL;
    attemptSend("Close", SEND_RESET);
}

bool PseudoTcp::NotifyPacket(const void *data, size_t len)
{
    if (m_state == TCP_CLOSED) {
        PTCP_LOGC(m_conv, "m_state == TCP_CLOSED");
        return false;
    }
    if (len > PTCP_MAX_PACKET) {
        PTCP_LOGC(m_conv, "len({}) > MAX_PACKET({})", len, uint32_t(PTCP_MAX_PACKET));
        return false;
    }
    if (!data && len)
        return false;
    return parse(static_cast<const uint8_t *>(data), uint32_t(len));
}

bool PseudoTcp::parse(const uint8_t *data, uint32_t len)
{
    if (len < PTCP_HEADER_SIZE) {
        PTCP_LOGC(m_conv, "size({})<head-24", len);
        return false;
    }
    Segment seg;
    seg.conv = get32(data);
    seg.seq = get32(data + 4);
    seg.ack = get32(data + 8);
    seg.flags = data[13];
    seg.wnd = get16(data + 14);
    seg.tsval = get32(data + 16);
    seg.tsecr = get32(data + 20);
    seg.data = data + PTCP_HEADER_SIZE;
    seg.len = len - PTCP_HEADER_SIZE;
    return process(seg);
}

bool PseudoTcp::ack_on_boundary(uint32_t acked) const
{
    uint64_t sum = 0;
    for (const auto &r : m_slist) {
        if (sum >= acked)
            break;
        if (r.xmit == 0)
            return false; // beyond what was ever sent
        sum += r.len;
    }
    return sum == acked;
}

bool PseudoTcp::retransmit_oldest(uint32_t now)
{
    if (m_slist.empty())
        return true;
    if (transmit(m_slist.begin(), now))
        return true;
    closedown(CR_ERR);
    PTCP_LOGC(m_conv, "recovery retransmit failed");
    return false;
}

void PseudoTcp::clock_hint()
{
    if (m_rto_start == 0)
        return;
    const uint32_t due = m_rto_start + m_rx_rto;
    const uint32_t armed = m_clock_time + uint32_t(m_clock_timeout);
    if (int32_t(due - armed + k_clock_slack) < 0 && m_owner)
        m_owner->OnTcpClockDue(m_snd_una);
}

bool PseudoTcp::process(Segment &seg)
{
    m_idle_ticks = 0;
    // Everything this segment makes (acknowledgements, the segments they
    // let go, what the owner queues from its callbacks) is stamped with it.
    const clock_scope scope(*this);
    const uint32_t now = scope.now();
    m_lastrecv = now;

    // Reset: unread data stays readable; the reader's drain closes.
    if (seg.flags & PTCP_FLAG_RST) {
        if (!m_rbuf.empty())
            m_shutdown = SD_PASSIVE;
        else
            closedown(CR_RCVRST);
        return true;
    }

    // Timestamp to echo: the segment that carries the byte we last acknowledged.
    if (seg.len > 0 && before_eq(seg.seq, m_last_ack_sent) && uint32_t(m_last_ack_sent - seg.seq) < seg.len)
        m_ts_recent = seg.tsval;

    const bool new_ack = before(m_snd_una, seg.ack) && before_eq(seg.ack, m_snd_nxt);
    if (new_ack && !ack_on_boundary(seg.ack - m_snd_una)) {
        // Only a faulty peer acknowledges part of a segment: it counts as
        // acknowledging nothing new.
        PTCP_LOGC(m_conv, "ack {} off a segment boundary, m_snd_una={}", seg.ack, m_snd_una);
    } else if (new_ack) {
        if (seg.tsecr != 0 && int32_t(now - seg.tsecr) >= 0) {
            const uint32_t rtt = now - seg.tsecr;
            if (m_rx_srtt == 0) {
                m_rx_srtt = rtt;
                m_rx_rttvar = rtt / 2;
            } else {
                const uint32_t delta = rtt > m_rx_srtt ? rtt - m_rx_srtt : m_rx_srtt - rtt;
                m_rx_rttvar = uint32_t((uint64_t(delta) + 3ull * m_rx_rttvar) / 4);
                m_rx_srtt = uint32_t((uint64_t(rtt) + 7ull * m_rx_srtt) / 8);
            }
            const uint64_t rto = uint64_t(m_rx_srtt) + std::max<uint64_t>(1, 4ull * m_rx_rttvar);
            m_rx_rto = uint32_t(std::min<uint64_t>(std::max<uint64_t>(rto, k_rto_min), k_rto_max));
        }
        m_snd_wnd = seg.wnd;
        uint32_t acked = seg.ack - m_snd_una;
        m_snd_una = seg.ack;
        // 0 means no timer: a restart at the clock's 0 instant takes 1.
        m_rto_start = (seg.ack == m_snd_nxt) ? 0 : (now ? now : 1);
        clock_hint();
        const uint32_t total_acked = acked;
        uint32_t segments_acked = 0;
        while (acked > 0 && !m_slist.empty()) {
            const SSegment &r = m_slist.front();
            m_sbuf.consume(uint64_t(reservation()) + r.len);
            acked -= std::min(acked, r.len);
            pop_segment();
            ++segments_acked;
        }
        if (m_dup_acks >= 3 && before(m_snd_una, m_recover)) {
            if (!retransmit_oldest(now))
                return false;
            m_cwnd = m_cwnd - std::min(m_cwnd, total_acked) + m_mss;
        } else if (m_dup_acks >= 3) {
            m_cwnd = std::min(m_ssthresh, (m_snd_nxt - m_snd_una) + m_mss);
            m_dup_acks = 0;
        } else {
            m_dup_acks = 0;
            // Grown per segment acknowledged, not per acknowledgement: a
            // peer answering two segments at once lets the window grow as
            // fast as one answering each. At most two count per
            // acknowledgement, so that one covering a long run does not
            // let a burst go.
            const uint32_t counted = std::min<uint32_t>(segments_acked, 2);
            for (uint32_t k = 0; k < counted; ++k) {
                if (m_cwnd < m_ssthresh)
                    m_cwnd += m_mss;
                else
                    m_cwnd += std::max<uint32_t>(1, uint32_t(uint64_t(m_mss) * m_mss / std::max<uint32_t>(m_cwnd, 1)));
            }
        }
    } else if (seg.ack == m_snd_una) {
        if (seg.wnd < m_snd_wnd && m_snd_wnd - seg.wnd > k_window_drop_note)
            PTCP_LOGC(m_conv, "m_snd_wnd change({}->{}, {})", m_snd_wnd, seg.wnd, m_snd_wnd - seg.wnd);
        m_snd_wnd = seg.wnd;
        if (seg.len == 0) {
            if (m_snd_una == m_snd_nxt) {
                m_dup_acks = 0;
            } else {
                m_dup_acks = uint8_t(m_dup_acks + 1);
                if (m_dup_acks == 3) {
                    if (!retransmit_oldest(now))
                        return false;
                    m_recover = m_snd_nxt;
                    m_ssthresh = std::max((m_snd_nxt - m_snd_una) / 2, 2 * m_mss);
                    m_cwnd = std::min(m_ssthresh, 30 * m_mss) + 3 * m_mss;
                    m_ts_last_fast_retrans = now;
                } else {
                    m_cwnd += m_mss;
                    if (m_dup_acks % 3 == 0 && now > m_ts_last_fast_retrans + m_rx_rto) {
                        if (!retransmit_oldest(now))
                            return false;
                        PTCP_LOGC(m_conv,
                                  "repeat retransmit m_dup_acks={},now={},m_ts_last_fast_retrans={},m_rx_rto={},"
                                  "m_snd_una={}, m_snd_nxt={}",
                                  m_dup_acks, now, m_ts_last_fast_retrans, m_rx_rto, m_snd_una, m_snd_nxt);
                        m_ts_last_fast_retrans = now;
                    }
                }
            }
        }
    }

    if (m_state == TCP_LISTEN) {
        m_state = TCP_ESTABLISHED;
        PTCP_LOGC(m_conv, "State: TCP_ESTABLISHED");
        compute_mss();
        if (m_owner)
            m_owner->OnTcpConnected();
        else
            PTCP_LOGC(m_conv, "no opencb");
    }
    if (m_state == TCP_CLOSED)
        return true; // an owner's callback closed it

    if (m_bWriteEnable && m_sbuf.length < PTCP_WRITE_READY) {
        m_bWriteEnable = false;
        if (m_owner)
            m_owner->OnTcpWriteReady();
        if (m_state == TCP_CLOSED)
            return true;
    }

    int mode = (seg.seq != m_rcv_nxt) ? ACK_NOW : (seg.len > 0 ? ACK_NOW : SEND_DATA);

    if (before(seg.seq, m_rcv_nxt)) {
        if (seg.len > 0)
            PTCP_LOGC(m_conv, "dup recv {}, m_rcv_nxt={}", seg.seq, m_rcv_nxt);
        seg.len = 0;
    }
    const bool ignore = (seg.flags & PTCP_FLAG_CTL) || m_shutdown != SD_NONE;

    {
        const uint64_t free_room = m_rbuf.capacity - m_rbuf.length;
        const uint64_t end = uint64_t(uint32_t(seg.seq - m_rcv_nxt)) + seg.len;
        if (seg.len > 0 && end > free_room) {
            PTCP_LOGC(m_conv, "drop{}-{}", seg.seq, seg.len);
            seg.len = 0;
        }
    }

    bool new_data = false;
    if (seg.len > 0) {
        if (ignore) {
            if (seg.seq == m_rcv_nxt) {
                m_rcv_nxt += seg.len;
                if (m_rbuf.empty()) {
                    m_rbuf.length = seg.len;
                    m_rbuf.consume(seg.len);
                }
                // Stored out-of-order bytes were placed relative to the old
                // m_rcv_nxt; with the ring not moved along they would be
                // read at the wrong place, or be left behind m_rcv_nxt.
                clear_ranges();
            }
        } else {
            const uint32_t offset = seg.seq - m_rcv_nxt;
            if (seg.seq == m_rcv_nxt) {
                m_rbuf.write_at_offset(seg.data, seg.len, 0);
                m_rbuf.length += seg.len;
                m_rcv_nxt += seg.len;
                m_rcv_wnd -= seg.len;
                new_data = true;
                while (!m_ooo_list.empty() && before_eq(m_ooo_list.front().seq, m_rcv_nxt)) {
                    const RSegment &r = m_ooo_list.front();
                    const uint32_t end = r.seq + r.len;
                    if (before(m_rcv_nxt, end)) {
                        const uint32_t e = end - m_rcv_nxt;
                        m_rbuf.length += e;
                        m_rcv_nxt += e;
                        m_rcv_wnd -= e;
                    }
                    pop_range();
                }
            } else {
                // Out of order: written at its final place, counted when the
                // gap fills. Kept once per position (duplicated datagrams, or
                // a peer resending one position with other lengths): a longer
                // one widens the entry. Ordered by distance from m_rcv_nxt so
                // that the order holds across a sequence wrap.
                auto it = m_ooo_list.begin();
                for (; it != m_ooo_list.end(); ++it) {
                    if (uint32_t(it->seq - m_rcv_nxt) >= offset)
                        break;
                }
                if (it != m_ooo_list.end() && it->seq == seg.seq) {
                    if (seg.len > it->len) {
                        m_rbuf.write_at_offset(seg.data, seg.len, offset);
                        it->len = seg.len;
                    }
                } else {
                    m_rbuf.write_at_offset(seg.data, seg.len, offset);
                    insert_range(it, RSegment{seg.seq, seg.len});
                }
            }
        }
    }

    const uint64_t free_after = m_rbuf.capacity - m_rbuf.length;
    if (free_after < m_mss) {
        mode = ACK_DELAYED;
        m_batch_ack = false; // the ring's own rule answers it
    } else if (new_data && mode == ACK_NOW && m_recv_batch && !m_batch_ack) {
        // One acknowledgement per two in-order segments of a batch: this
        // one is answered with the next, or at the batch's end (`end_batch`),
        // as a peer that releases its segments by acknowledgement sends
        // them in pairs. Every other arrival is answered as before.
        m_batch_ack = true;
        mode = SEND_DATA;
    }
    if (!(m_recv_batch && mode == SEND_DATA))
        attemptSend("process", mode);

    if (new_data) {
        if (m_bReadEnable) {
            m_bReadEnable = false;
            if (m_owner)
                m_owner->OnTcpReadReady();
        } else if (free_after < m_mss) {
            m_ack_on_read = true;
        }
    }
    return true;
}

void PseudoTcp::packet(const char *caller, uint32_t seq, uint8_t flags, uint32_t offset, uint32_t len, bool retrans)
{
    (void)caller;
    const uint32_t now = clock_now();
    if (retrans)
        flags |= PTCP_FLAG_RETRANS;
    hl::shared_buffer buf;
    const uint32_t total = reservation() + len;
    if (len > 0) {
        buf = m_segment_pool.get(total);
        if (!buf.data || !m_sbuf.peek(offset, buf.data, total))
            return; // lost like a dropped datagram; retransmission makes it good
    } else {
        buf = m_ack_pool.get();
        if (buf.size < total)
            return;
    }
    uint8_t *h = buf.data + m_head_size;
    put32(h, m_conv);
    put32(h + 4, seq);
    put32(h + 8, m_rcv_nxt);
    h[12] = 0;
    h[13] = flags;
    m_wnd_sent = std::min<uint32_t>(m_rcv_wnd, 0xFFFF);
    put16(h + 14, uint16_t(m_wnd_sent));
    put32(h + 16, now);
    put32(h + 20, m_ts_recent);
    m_last_ack_sent = m_rcv_nxt;
    m_batch_ack = false;
    if (m_owner)
        m_owner->TcpWritePacket(buf);
    m_ack_due = 0;
    if (len > 0)
        m_lastsend = now;
}

void PseudoTcp::attemptSend(const char *caller, int mode)
{
    if (mode == SEND_RESET) {
        packet(caller, m_snd_nxt, PTCP_FLAG_RST, 0, 0, false);
        closedown(CR_RST);
        PTCP_LOGC(m_conv, "closedown");
        return;
    }
    const uint32_t now = clock_now();
    for (;;) {
        if (m_state == TCP_CLOSED)
            return;
        uint32_t cwnd = m_cwnd;
        if (m_dup_acks == 1 || m_dup_acks == 2)
            cwnd += m_dup_acks * m_mss;
        const uint32_t window = std::min(m_snd_wnd, cwnd);
        const uint32_t in_flight = m_snd_nxt - m_snd_una;
        const uint32_t usable = in_flight < window ? window - in_flight : 0;

        const auto unsent = first_unsent();
        uint32_t available = 0;
        if (unsent != m_slist.end())
            available = uint32_t(m_sbuf.length) - m_sent_records * reservation() - in_flight;
        available = std::min(available, m_mss);
        available = std::min(available, usable);
        // A segment is never split, and one that ends past the peer's window
        // finds no room when the peer's ring still holds what it has not read
        // (a whole flight arriving in one batch before its reader runs): it
        // is dropped, and its retransmission halves the congestion window.
        // It waits for the acknowledgements that make room for all of it;
        // with nothing in flight none would come, and it goes out as before.
        if (available != 0 && in_flight != 0 && uint64_t(in_flight) + unsent->len > m_snd_wnd)
            available = 0;

        if (available == 0) {
            if (mode == SEND_DATA)
                return;
            if (mode == ACK_NOW || m_ack_due != 0) {
                packet(caller, m_snd_nxt, 0, 0, 0, false);
            } else {
                m_ack_due = now;
                if (m_ack_due == 0)
                    m_ack_due = 1; // 0 means none owed
                // The owner's clock is short already while a retransmission
                // or a window probe is due; otherwise it may idle for 4000 ms
                // and must be re-run for the owed acknowledgement. (A closed
                // peer window sets no probe deadline with nothing queued.)
                const bool probe_due = m_snd_wnd == 0 && !m_slist.empty();
                if (m_rto_start == 0 && !probe_due && m_owner)
                    m_owner->OnTcpClockDue(m_snd_una);
            }
            return;
        }
        if (!transmit(unsent, now))
            return;
        mode = SEND_DATA;
    }
}

bool PseudoTcp::transmit(std::list<SSegment>::iterator rec, uint32_t now)
{
    const uint32_t limit = m_state == TCP_ESTABLISHED ? 15 : 30;
    if (rec->xmit >= limit) {
        PTCP_LOGC(m_conv, "too many retransmits({})", rec->xmit);
        return false;
    }
    // The records before the first unsent one are counted; any other record
    // is the oldest (retransmissions) or found by walking.
    uint32_t index = 0;
    const bool first_send = rec == first_unsent();
    if (first_send) {
        index = m_sent_records;
    } else if (rec != m_slist.begin()) {
        for (auto it = m_slist.begin(); it != rec; ++it)
            ++index;
    }
    const uint32_t offset = (rec->seq - m_snd_una) + reservation() * index;
    packet("transmit", rec->seq, rec->bCtrl ? PTCP_FLAG_CTL : 0, offset, rec->len, rec->xmit != 0);
    if (rec->xmit == 0)
        m_snd_nxt += rec->len;
    if (first_send) {
        ++m_unsent;
        ++m_sent_records;
    }
    rec->xmit += 1;
    if (m_rto_start == 0) {
        m_rto_start = now;
        if (m_rto_start == 0)
            m_rto_start = 1;
    }
    if (rec->len > 0)
        clock_hint();
    return true;
}

void PseudoTcp::end_batch()
{
    if (!m_batch_ack)
        return;
    m_batch_ack = false;
    if (m_state != TCP_ESTABLISHED)
        return;
    const clock_scope scope(*this);
    // Segments the batch's acknowledgements let go carry the owed
    // acknowledgement; with none, it goes out alone.
    attemptSend("end_batch", ACK_NOW);
}

void PseudoTcp::NotifyClock(uint32_t now)
{
    const clock_scope scope(*this, now);
    if (m_state == TCP_CLOSED) {
        PTCP_LOGC(m_conv, "m_state == TCP_CLOSED");
        return;
    }
    if (m_rto_start != 0 && before_eq(m_rto_start + m_rx_rto, now)) {
        if (m_slist.empty()) {
            PTCP_LOGC(m_conv, "rto with nothing queued, m_snd_una={}, m_snd_nxt={}", m_snd_una, m_snd_nxt);
        } else {
            auto first = m_slist.begin();
            if (!transmit(first, now)) {
                PTCP_LOGC(m_conv, "timeout retransmit failed");
                closedown(CR_ERR);
                return;
            }
            if (m_rx_rto < k_backoff_below && first->xmit > 3)
                m_rx_rto = std::min(2 * m_rx_rto, m_state == TCP_LISTEN ? k_rto_max_listen : k_rto_max);
        }
        m_rto_start = now ? now : 1;
    }
    if (!m_slist.empty() && m_slist.front().len > m_snd_wnd && m_snd_wnd < m_mss &&
        before_eq(m_lastsend + m_rx_rto, now)) {
        if (now - m_lastrecv >= k_probe_limit) {
            PTCP_LOGC(m_conv, "more than 15000(now{}, m_lastrecv{})", now, m_lastrecv);
            closedown(CR_TMOUT);
            return;
        }
        PTCP_LOGC(m_conv, "probe window,snd_nxt={}, m_rx_rto={}, len={}, m_snd_wnd={}", m_snd_nxt, m_rx_rto,
                  m_slist.front().len, m_snd_wnd);
        packet("NotifyClock", m_snd_nxt - 1, 0, 0, 0, false);
        m_lastsend = now;
        m_rx_rto = std::min(2 * m_rx_rto, k_rto_max);
    }
    if (m_ack_due != 0 && before_eq(m_ack_due + m_delack_time, now))
        packet("NotifyClock", m_snd_nxt, 0, 0, 0, false);
}

bool PseudoTcp::clock_check(uint32_t now, int &timeout)
{
    timeout = k_default_timeout;
    if (m_shutdown == SD_FORCEFUL) {
        PTCP_LOGC(m_conv, "m_shutdown == SD_FORCEFUL");
        return false;
    }
    if (m_state == TCP_CLOSED) {
        timeout = k_closed_timeout;
        PTCP_LOGC(m_conv, "closing");
        return false;
    }
    int32_t t = k_default_timeout;
    if (m_ack_due != 0)
        t = std::min(t, int32_t(m_ack_due + m_delack_time - now));
    if (m_rto_start != 0)
        t = std::min(t, int32_t(m_rto_start + m_rx_rto - now));
    // The probe deadline counts only while there is a segment to probe for:
    // a zero window with nothing queued sends no probe, and a deadline that
    // nothing moves would make the owner spin on an overdue clock.
    if (m_snd_wnd == 0 && !m_slist.empty())
        t = std::min(t, int32_t(m_lastsend + m_rx_rto - now));
    timeout = t;
    if (t == k_default_timeout) {
        if (m_first_clock) {
            m_first_clock = false;
            timeout = 100;
        } else if (!m_sbuf.empty()) {
            if (m_sbuf.length > uint64_t(m_snd_nxt - m_snd_una)) {
                attemptSend("clock_check", SEND_DATA);
                PTCP_LOGC(m_conv, "call send");
            }
        } else {
            const uint32_t c = m_idle_ticks;
            if (c > k_idle_close_ticks) {
                PTCP_LOGC(m_conv, "More than 1h NODATA arrive, keepalive timeout close");
                attemptSend("clock_check", SEND_RESET);
                closedown(CR_TMOUT);
                timeout = 0;
                return true;
            }
            m_idle_ticks = c + 2;
            if (c >= k_idle_probe_ticks) {
                PTCP_LOGC(m_conv, "probe window,snd_nxt={}, m_rx_rto={}, len={}, m_snd_wnd={}", m_snd_nxt, m_rx_rto,
                          0, m_snd_wnd);
                packet("clock_check", m_snd_nxt - 1, 0, 0, 0, false);
                m_lastsend = now;
            }
        }
    } else if (t == 0) {
        timeout = -1;
    }
    m_clock_timeout = timeout;
    m_clock_time = now;
    return true;
}

std::list<PseudoTcp::SSegment>::iterator PseudoTcp::first_unsent()
{
    // The cached record is the right one while it is unsent, carries the
    // next sequence number and follows only sent records; otherwise (the
    // list changed in a way the bookkeeping below does not follow) look
    // again, as a walk from the front would.
    if (m_unsent != m_slist.end() ? (m_unsent->xmit == 0 && m_unsent->seq == m_snd_nxt)
                                  : m_sent_records == m_slist.size())
        return m_unsent;
    m_sent_records = 0;
    m_unsent = m_slist.begin();
    while (m_unsent != m_slist.end() && !(m_unsent->seq == m_snd_nxt && m_unsent->xmit == 0)) {
        ++m_unsent;
        ++m_sent_records;
    }
    return m_unsent;
}

void PseudoTcp::push_segment(const SSegment &rec)
{
    if (m_spare_segments.empty())
        m_slist.push_back(rec);
    else {
        m_slist.splice(m_slist.end(), m_spare_segments, m_spare_segments.begin());
        m_slist.back() = rec;
    }
    if (m_unsent == m_slist.end())
        m_unsent = std::prev(m_slist.end());
}

void PseudoTcp::pop_segment()
{
    if (m_unsent == m_slist.begin())
        ++m_unsent;
    else if (m_sent_records)
        --m_sent_records;
    m_spare_segments.splice(m_spare_segments.begin(), m_slist, m_slist.begin());
}

void PseudoTcp::insert_range(std::list<RSegment>::iterator at, const RSegment &rec)
{
    if (m_spare_ranges.empty()) {
        m_ooo_list.insert(at, rec);
        return;
    }
    auto node = m_spare_ranges.begin();
    *node = rec;
    m_ooo_list.splice(at, m_spare_ranges, node);
}

void PseudoTcp::pop_range()
{
    m_spare_ranges.splice(m_spare_ranges.begin(), m_ooo_list, m_ooo_list.begin());
}

void PseudoTcp::clear_ranges()
{
    m_spare_ranges.splice(m_spare_ranges.begin(), m_ooo_list);
}

void PseudoTcp::closedown(uint32_t reason)
{
    if (m_state == TCP_CLOSED)
        return;
    PTCP_LOGC(m_conv, "State: TCP_CLOSED({})", close_reason_name(reason));
    m_state = TCP_CLOSED;
    m_close_reason = reason;
    if (m_owner)
        m_owner->OnTcpClosed();
}

} // namespace yd_ptcp
