#include "ptcp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "ptcp_log.h"

namespace yd_ptcp {

namespace {

// Writes that take longer than this are logged with their duration.
constexpr uint32_t k_slow_write_ms = 100;
// Received batches that take this long are described in the log.
constexpr uint32_t k_slow_batch_ms = 6;
constexpr size_t k_large_batch = 50;

inline uint32_t read_be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

const char *ptcp_state_print_name(uint8_t state)
{
    static const char *const names[] = {"init", "cnn",  "open", "wting", "wtab",  "rdab",   "rdwting", "rdwt",
                                        "clsing", "cls", "rst", "rcvrst", "err", "tmout", "pcls", "gcls"};
    return state < 16 ? names[state] : "unknown";
}

// ----------------------------------------------------------------------- ptcp

ptcp::ptcp(boost::asio::io_context &io, uint32_t conv, uint16_t mtu, uint8_t sd_limit, uint8_t mode_,
           uint16_t head_size, notify_cb_type notify_cb, nodata_cb_type nodata_cb)
    : _tcp(this, conv, mode_ != 0), _io(io), _clock(io), _conv(conv), _notify_cb(std::move(notify_cb)),
      _nodata_cb(std::move(nodata_cb)), mode(mode_)
{
    _tcp.configure(head_size, mtu);
    _tcp.m_sd_limit = sd_limit != 0;
    if (mode == 0)
        _nodata_cb = nullptr;
    PTCP_LOGC(_conv, "mtu={}, sd_limit={}, head_size={}, mode={}", mtu, sd_limit, head_size,
              mode == 0 ? "1cp" : "0cp");
}

ptcp::~ptcp()
{
    _nodata_cb = nullptr;
    _notify_cb = nullptr;
    _batch_cb = nullptr;
    _send_cb = nullptr;
    if (_clock_waiting)
        _clock.cancel();
}

void ptcp::post_event(ptcp_state ev)
{
    if (!_notify_cb)
        return;
    boost::asio::post(_io, [cb = _notify_cb, conv = _conv, ev] {
        try {
            cb(conv, ev);
        } catch (const std::exception &e) {
            PTCP_LOGC(conv, "notify threw: {}", e.what());
        } catch (...) {
            PTCP_LOGC(conv, "notify threw");
        }
    });
}

void ptcp::up_clock(int last_timeout, uint32_t last_una)
{
    if (_clock_waiting) {
        _clock.cancel();
        _clock_waiting = false;
    }
    ++_clock_seq;
    if (_dead)
        return;
    int timeout = 0;
    _tcp.clock_check(_tcp.clock_now(), timeout);
    if (timeout == 0)
        return;
    std::shared_ptr<ptcp> self = weak_from_this().lock();
    if (!self) {
        // Not owned through a shared pointer (or being destroyed): no clock.
        PTCP_LOGC(_conv, "no owner for the clock");
        return;
    }
    const uint64_t seq = _clock_seq;
    if (timeout < 0) {
        PTCP_LOGC(_conv, "timeout = 0, last_timeout={}, last_una={}", last_timeout, last_una);
        // Due now: run on the io context at once, not at the next clock tick.
        boost::asio::post(_io, [self, seq, timeout, last_una] { self->on_clock(seq, timeout, last_una); });
        return;
    }
    _clock.expires_after(std::chrono::milliseconds(timeout));
    _clock_waiting = true;
    _clock.async_wait([self, seq, timeout, last_una](const boost::system::error_code &) {
        self->on_clock(seq, timeout, last_una);
    });
}

void ptcp::on_clock(uint64_t seq, int timeout, uint32_t last_una)
{
    try {
        if (_dead || seq != _clock_seq)
            return;
        _clock_waiting = false;
        _tcp.NotifyClock(now_ms());
        if (_dead)
            return;
        up_clock(timeout, last_una);
    } catch (const std::exception &e) {
        PTCP_LOGC(_conv, "clock threw: {}", e.what());
    } catch (...) {
        PTCP_LOGC(_conv, "clock threw");
    }
}

int ptcp::connect()
{
    if (_tcp.Connect() < 0) {
        PTCP_LOGC(_conv, "connect err");
        return -1;
    }
    return 0;
}

int ptcp::notify_packet(const uint8_t *data, int length)
{
    if (_dead)
        return -1;
    if (!data || length < 0)
        return -1;
    if (_tcp.NotifyPacket(data, size_t(length)))
        return 0;
    PTCP_LOGC(_conv, "recv err");
    return -1;
}

void ptcp::keep_rest()
{
    if (!_send_buf.kept.empty() || _send_buf.sent >= _send_buf.total_len)
        return;
    // The caller may free or reuse its bytes once we return: keep our own
    // copy of what is still to be handed to the protocol.
    _send_buf.kept.assign(_send_buf.data + _send_buf.sent, _send_buf.data + _send_buf.total_len);
    _send_buf.kept_from = _send_buf.sent;
    _send_buf.data = nullptr;
}

int ptcp::send(const void *data, int length, bool resume)
{
    // The duration is only of use for its log line: no clock reads per
    // write while nobody can read that line.
    const bool timed = detail::info_on();
    // One clock read for every segment this write hands over.
    const PseudoTcp::clock_scope scope(_tcp);
    const uint32_t start = scope.now();
    if (!resume) {
        if (_conn_state >= ptcp_state::CLOSING) {
            PTCP_LOGC(_conv, "_conn_state({}) >= ptcp_state::CLOSING", int(_conn_state));
            return -1;
        }
        if (_send_buf.total_len != 0) {
            PTCP_LOGC(_conv, "_send_buf.total_len={}", _send_buf.total_len);
            return -1;
        }
        if (length < 0 || (length > 0 && !data))
            return -1;
        _send_buf.clear();
        _send_buf.data = static_cast<const uint8_t *>(data);
        _send_buf.total_len = uint32_t(length);
    }
    auto left_pending = [&] {
        _tcp.m_bWriteEnable = true;
        keep_rest();
        const ptcp_state s = _conn_state;
        if (s == ptcp_state::READABLE || s == ptcp_state::READ_WRITING || s == ptcp_state::READWRITE)
            _conn_state = ptcp_state::READ_WRITING;
        else if (s < ptcp_state::CLOSING)
            _conn_state = ptcp_state::WRITING;
        const uint32_t t = timed ? now_ms() - start : 0;
        if (t > k_slow_write_ms)
            PTCP_LOGC(_conv, "t={}", t);
        return 0;
    };
    // A write of nothing needs no room: left pending it would never resume.
    if (!resume && _send_buf.total_len > 0 && _tcp.m_sbuf.full())
        return left_pending();

    while (_send_buf.sent < _send_buf.total_len) {
        const uint32_t remaining = _send_buf.total_len - _send_buf.sent;
        const uint64_t free_room = _tcp.m_sbuf.capacity - _tcp.m_sbuf.length;
        if (free_room < remaining && free_room < _tcp.m_mss)
            break;
        const uint32_t chunk = std::min(remaining, _tcp.m_mss);
        const int r = _tcp.Send(_send_buf.at(_send_buf.sent), chunk);
        if (r <= 0)
            break;
        _send_buf.sent += chunk;
        if (_dead)
            break;
    }
    if (_send_buf.sent < _send_buf.total_len)
        return left_pending();

    const ptcp_state s = _conn_state;
    if (s == ptcp_state::READABLE || s == ptcp_state::READ_WRITING || s == ptcp_state::READWRITE)
        _conn_state = ptcp_state::READWRITE;
    else if (s < ptcp_state::READABLE)
        _conn_state = ptcp_state::WRITEABLE;
    _send_buf.clear();
    if ((_conn_state == ptcp_state::WRITEABLE || _conn_state == ptcp_state::READWRITE) && _notify_cb)
        _notify_cb(_conv, ptcp_state::WRITEABLE);
    const uint32_t t = timed ? now_ms() - start : 0;
    if (t > k_slow_write_ms)
        PTCP_LOGC(_conv, "t={}", t);
    return 1;
}

void ptcp::OnTcpConnected()
{
    if (_dead)
        return;
    up_clock(0, 0);
    _conn_state = ptcp_state::OPENED;
    post_event(ptcp_state::OPENED);
    OnTcpNoData();
}

void ptcp::OnTcpReadReady()
{
    if (_dead)
        return;
    const ptcp_state old = _conn_state;
    if (old == ptcp_state::OPENED || old == ptcp_state::WRITEABLE || old == ptcp_state::READWRITE)
        _conn_state = ptcp_state::READWRITE;
    else if (old == ptcp_state::WRITING || old == ptcp_state::READ_WRITING)
        _conn_state = ptcp_state::READ_WRITING;
    else
        _conn_state = ptcp_state::READABLE;
    if (!_notify_cb)
        return;
    if (old == ptcp_state::OPENED)
        post_event(ptcp_state::READABLE); // stays behind the posted OPENED
    else
        _notify_cb(_conv, ptcp_state::READABLE);
}

void ptcp::OnTcpWriteReady()
{
    if (_dead)
        return;
    if (_send_buf.sent < _send_buf.total_len)
        send(nullptr, 0, true);
}

void ptcp::OnTcpClosed()
{
    if (_dead)
        return;
    PTCP_LOGC(_conv, "OnTcpClosed_(state={})", ptcp_state_print_name(uint8_t(_conn_state)));
    _conn_state = ptcp_state::CLOSED;
    _dead = true;
    post_event(ptcp_state::CLOSED);
    _notify_cb = nullptr;
    _send_cb = nullptr;
    _batch_cb = nullptr;
    _send_buf.clear(true);
    if (_clock_waiting) {
        _clock.cancel();
        _clock_waiting = false;
    }
}

void ptcp::OnTcpClockDue(uint32_t snd_una)
{
    if (_dead)
        return;
    up_clock(0, snd_una);
}

int ptcp::TcpWritePacket(hl::shared_buffer &segment)
{
    if (_dead) {
        PTCP_LOGC(_conv, "dead");
        return 2;
    }
    if (!_send_cb) {
        PTCP_LOGC(_conv, "_send_cb=NULL");
        return 2;
    }
    // A channel that fails to take the segment loses it like a dropped
    // datagram (retransmission makes it good); its exception must not unwind
    // through the protocol half-way through its bookkeeping.
    try {
        _send_cb(segment, std::function<void(bool)>());
    } catch (const std::exception &e) {
        PTCP_LOGC(_conv, "send threw: {}", e.what());
        return 2;
    } catch (...) {
        PTCP_LOGC(_conv, "send threw");
        return 2;
    }
    return 0;
}

void ptcp::OnTcpNoData()
{
    if (_dead || !_nodata_cb)
        return;
    _nodata_cb(_conv);
}

// -------------------------------------------------------------------- ptcp_io

ptcp_io::ptcp_io(boost::asio::io_context &io, uint16_t mtu_, notify_cb_type notify_cb)
    : _io(io), mtu(mtu_), _notify_cb(std::move(notify_cb))
{
}

ptcp_io::~ptcp_io()
{
    PTCP_LOG("~ptcp_io");
    _send_cb = nullptr;
    _batch_send_cb = nullptr;
    _nodata_cb = nullptr;
    _notify_cb = nullptr;
    _ptcps.clear();
}

std::shared_ptr<ptcp> ptcp_io::find(uint32_t conv) const
{
    auto it = _ptcps.find(conv);
    return it == _ptcps.end() ? nullptr : it->second;
}

std::shared_ptr<ptcp> ptcp_io::create(uint32_t conv)
{
    std::shared_ptr<ptcp_io> self = weak_from_this().lock();
    if (!self)
        return nullptr;
    auto notify = [self](uint32_t n, ptcp_state ev) { self->on_state(n, ev); };
    auto nodata = [self](uint32_t) {};
    auto c = std::make_shared<ptcp>(_io, conv, mtu, sd_limit, mode, head_size, notify, nodata);
    _ptcps[conv] = c;
    c->_send_cb = [self, conv](hl::shared_buffer &seg, std::function<void(bool)>) { self->write_packet(conv, seg); };
    return c;
}

int ptcp_io::new_ptcp(uint32_t conv)
{
    if (_state != 0) {
        PTCP_LOG("conv{}, state={}", conv, _state);
        return -1;
    }
    if (_ptcps.size() >= k_max_conversations) {
        PTCP_LOG("_ptcps.size()={}", _ptcps.size());
        return -1;
    }
    if (conv == 0) {
        static std::once_flag seeded;
        std::call_once(seeded, [] { std::srand(unsigned(std::time(nullptr))); });
        do {
            conv = uint32_t(std::rand()) % 0x7FFFFFFFu;
        } while (conv == 0 || _ptcps.count(conv));
    } else if (_ptcps.count(conv)) {
        PTCP_LOG("conv{} has been started", conv);
        return -1;
    }
    PTCP_LOG("new ptcp conv{}", conv);
    try {
        auto c = create(conv);
        if (!c)
            return -1;
        c->connect();
    } catch (const std::exception &e) {
        _ptcps.erase(conv);
        PTCP_LOG("conv{} not made: {}", conv, e.what());
        return -1;
    }
    return int(conv);
}

void ptcp_io::notify_packet(const std::vector<packet_range> &batch)
{
    if (_state == 2 || batch.empty()) {
        PTCP_LOG("state = {}, pack_n={}", _state, batch.size());
        return;
    }
    try {
        // The duration and the per-batch text are only of use in a log line.
        const bool diag_on = detail::info_on();
        const uint32_t start = diag_on ? now_ms() : 0;
        if (batch.size() > k_large_batch)
            PTCP_LOG("recv{}", batch.size());
        std::string diag;
        // A batch mostly holds one conversation's datagrams back to back:
        // the registry is looked up again only when the number changes. The
        // list is this object's own, kept between batches (a nested call,
        // which nothing makes, would take a list of its own).
        std::vector<batch_item> nested;
        std::vector<batch_item> &items = _in_batch ? nested : _batch_items;
        struct in_batch_mark {
            bool &flag;
            const bool was;
            explicit in_batch_mark(bool &f) : flag(f), was(f) { flag = true; }
            ~in_batch_mark() { flag = was; }
        } mark(_in_batch);
        items.clear();
        ptcp *last = nullptr;
        uint32_t last_conv = 0;
        bool sorted = true;
        for (const auto &r : batch) {
            if (!r.data || r.size < 4)
                continue;
            const uint32_t conv = read_be32(r.data);
            if (!last || conv != last_conv) {
                auto it = _ptcps.find(conv);
                if (it != _ptcps.end()) {
                    last = it->second.get();
                    last_conv = conv;
                } else {
                    last = nullptr;
                }
            }
            if (last) {
                // A datagram no segment can be is dropped here, like a lost
                // one: left in the group as its last, it would take the
                // group's send path with it (the protocol refuses it before
                // its send path runs).
                if (r.size < PTCP_HEADER_SIZE || r.size > PTCP_MAX_PACKET)
                    continue;
                if (!items.empty() && conv < items.back().conv)
                    sorted = false;
                items.push_back(batch_item{conv, last, &r});
                continue;
            }
            if (r.size < PTCP_HEADER_SIZE)
                continue;
            if (diag_on)
                diag += fmt::format("new{},", conv);
            if (r.size > PTCP_HEADER_SIZE && read_be32(r.data + 4) == 0 && read_be32(r.data + 8) == 0 && _state == 0) {
                // A peer's opening segment: counts against the same cap as
                // our own opens, so a flood of numbers cannot grow the registry.
                if (_ptcps.size() >= k_max_conversations) {
                    PTCP_LOG("_ptcps.size()={}", _ptcps.size());
                    continue;
                }
                auto c = create(conv);
                if (c)
                    c->notify_packet(r.data, int(std::min<uint64_t>(r.size, PTCP_MAX_PACKET + 1)));
            }
        }
        // Groups in ascending conversation number, each in arrival order.
        if (!sorted)
            std::stable_sort(items.begin(), items.end(),
                             [](const batch_item &x, const batch_item &y) { return x.conv < y.conv; });
        size_t groups = 0;
        for (size_t i = 0; i < items.size();) {
            size_t end = i + 1;
            while (end < items.size() && items[end].conv == items[i].conv)
                ++end;
            ++groups;
            // Held for the group: a conversation's callbacks may drop it
            // from the registry.
            const std::shared_ptr<ptcp> c = items[i].conv_ptr->shared_from_this();
            const packet_range &first = *items[i].range;
            if (diag_on && first.size >= PTCP_HEADER_SIZE)
                diag += fmt::format("{}-{}-{},", items[i].conv, end - i,
                                    first.size > PTCP_HEADER_SIZE ? read_be32(first.data + 4) : read_be32(first.data + 8));
            {
                // One clock read for the group: its datagrams came in one
                // receive call, microseconds apart, and each would read the
                // same millisecond again (as would everything its callbacks
                // send).
                const PseudoTcp::clock_scope scope(c->_tcp);
                c->_tcp.m_recv_batch = true;
                for (size_t k = i; k < end; ++k) {
                    if (k + 1 == end)
                        c->_tcp.m_recv_batch = false;
                    const packet_range &r = *items[k].range;
                    c->notify_packet(r.data, int(std::min<uint64_t>(r.size, PTCP_MAX_PACKET + 1)));
                }
                c->_tcp.m_recv_batch = false;
                c->_tcp.end_batch();
            }
            i = end;
        }
        items.clear();
        const uint32_t took = diag_on ? now_ms() - start : 0;
        if (took >= k_slow_batch_ms)
            PTCP_LOG("({},{}){} {}", batch.size(), groups, diag, took);
    } catch (const std::exception &e) {
        PTCP_LOG("batch dropped: {}", e.what());
    } catch (...) {
        PTCP_LOG("batch dropped");
    }
}

void ptcp_io::write_packet(uint32_t conv, hl::shared_buffer &segment)
{
    (void)conv;
    if (!_send_cb)
        return;
    _send_cb(segment, std::function<void(bool)>());
}

void ptcp_io::on_state(uint32_t conv, ptcp_state ev)
{
    if (ev == ptcp_state::CLOSED) {
        auto it = _ptcps.find(conv);
        if (it != _ptcps.end() && it->second->_dead)
            _ptcps.erase(it);
        if (_state == 1 && _ptcps.empty())
            stop_();
    }
    if (_state == 0 && _notify_cb) {
        boost::asio::post(_io, [cb = _notify_cb, conv, ev] {
            try {
                cb(conv, ev);
            } catch (const std::exception &e) {
                PTCP_LOG("conv{} event threw: {}", conv, e.what());
            } catch (...) {
                PTCP_LOG("conv{} event threw", conv);
            }
        });
    }
}

int ptcp_io::send(uint32_t conv, const void *bytes, int length)
{
    if (_state != 0) {
        PTCP_LOG("conv{}, state={}", conv, _state);
        return -1;
    }
    auto it = _ptcps.find(conv);
    if (it == _ptcps.end()) {
        PTCP_LOG("no_conv{}", conv);
        return -1;
    }
    const ptcp_state s = it->second->get_state();
    if (s == ptcp_state::OPENED || s == ptcp_state::WRITEABLE || s == ptcp_state::READWRITE) {
        auto c = it->second; // the call may close it
        return c->send(bytes, length, false);
    }
    PTCP_LOG("_ptcps[{}]->get_state()={}", conv, int(s));
    return -1;
}

int ptcp_io::get_data(uint32_t conv, void *buffer, uint32_t capacity)
{
    if (_state != 0) {
        PTCP_LOG("conv{}, state={}", conv, _state);
        return -1;
    }
    if (capacity == 0) {
        PTCP_LOG("conv{}, ack read size==0", conv);
        return -2;
    }
    auto it = _ptcps.find(conv);
    if (it == _ptcps.end()) {
        PTCP_LOG("no_conv{}", conv);
        return -1;
    }
    auto c = it->second;
    const ptcp_state s = c->get_state();
    if (s == ptcp_state::READABLE || s == ptcp_state::READ_WRITING || s == ptcp_state::READWRITE) {
        const int r = c->_tcp.Recv(buffer, capacity);
        if (r < 1) {
            if (c->_conn_state == ptcp_state::READWRITE)
                c->_conn_state = ptcp_state::WRITEABLE;
            else if (c->_conn_state == ptcp_state::READ_WRITING)
                c->_conn_state = ptcp_state::WRITING;
            else if (c->_conn_state == ptcp_state::READABLE)
                c->_conn_state = ptcp_state::OPENED;
        }
        return r;
    }
    PTCP_LOG("_ptcps[{}]->get_state()={}", conv, int(s));
    return -1;
}

int ptcp_io::close_ptcp(uint32_t conv)
{
    if (_state != 0) {
        PTCP_LOG("conv{}, state={}", conv, _state);
        return -1;
    }
    auto it = _ptcps.find(conv);
    if (it == _ptcps.end()) {
        PTCP_LOG("no_conv{}", conv);
        return -1;
    }
    PTCP_LOG("close{} {}", conv, "force");
    auto c = it->second;
    if (c->_conn_state < ptcp_state::CLOSING) {
        c->_conn_state = ptcp_state::CLOSING;
        c->_tcp.Close();
    }
    return 0;
}

void ptcp_io::stop()
{
    if (_state != 0) {
        PTCP_LOG("state={}", _state);
        return;
    }
    _state = 1;
    PTCP_LOG("stop {}", "force");
    const auto all = _ptcps;
    for (const auto &kv : all) {
        if (kv.second->_conn_state < ptcp_state::CLOSING) {
            kv.second->_conn_state = ptcp_state::CLOSING;
            kv.second->_tcp.Close();
        }
        PTCP_LOG("close {}", kv.first);
    }
    stop_();
}

void ptcp_io::stop_()
{
    if (_state == 2) {
        PTCP_LOG("state={}", _state);
        return;
    }
    _state = 2;
    _send_cb = nullptr;
    _batch_send_cb = nullptr;
    _notify_cb = nullptr;
    _ptcps.clear();
    PTCP_LOG("endof stop()");
}

} // namespace yd_ptcp
