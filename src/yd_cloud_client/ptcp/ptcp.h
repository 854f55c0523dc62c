#pragma once
// Pseudo-TCP conversations and their multiplexer on one datagram channel.
//
// `ptcp` wraps one protocol object: it runs the protocol's clock on a timer
// of its io context, hands an application write to the protocol one MSS at a
// time (resuming by itself when the protocol has room), keeps a small state
// that the multiplexer consults, and reports opened / readable / writable /
// closed. `ptcp_io` keeps the conversations by number (at most 1024, passive
// opens included), dispatches received datagrams by the number in their first
// four bytes, routes their output to the channel and posts their events to
// its owner. Everything runs on the owner's io context thread, unlocked.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "clock.h"
#include "pseudotcp.h"
#include "shared_buffer.h"

namespace yd_ptcp {

enum class ptcp_state : uint8_t {
    INIT = 0,
    CONNECTING = 1,
    OPENED = 2,
    WRITING = 3,
    WRITEABLE = 4,
    READABLE = 5,
    READ_WRITING = 6,
    READWRITE = 7,
    CLOSING = 8,
    CLOSED = 9,
};
const char *ptcp_state_print_name(uint8_t state);

using send_cb_type = std::function<void(hl::shared_buffer &, std::function<void(bool)>)>;
using notify_cb_type = std::function<void(uint32_t, ptcp_state)>;
using nodata_cb_type = std::function<void(uint32_t)>;

class ptcp : public IPseudoTcpNotify, public std::enable_shared_from_this<ptcp> {
public:
    ptcp(boost::asio::io_context &io, uint32_t conv, uint16_t mtu, uint8_t sd_limit, uint8_t mode, uint16_t head_size,
         notify_cb_type notify_cb, nodata_cb_type nodata_cb);
    ~ptcp() override;

    int connect();
    int notify_packet(const uint8_t *data, int length);
    // -1 refused, 0 accepted and not yet completely handed over (the rest is
    // kept in a copy of our own, so the caller's bytes are free at return),
    // 1 completely handed over.
    int send(const void *data, int length, bool resume);
    ptcp_state get_state() const { return _conn_state; }
    void up_clock(int last_timeout, uint32_t last_una);

    void OnTcpConnected() override;
    void OnTcpReadReady() override;
    void OnTcpWriteReady() override;
    void OnTcpClosed() override;
    void OnTcpClockDue(uint32_t snd_una) override;
    using IPseudoTcpNotify::TcpWritePacket;
    int TcpWritePacket(hl::shared_buffer &segment) override;
    void OnTcpNoData() override;

    bool _dead = false;
    PseudoTcp _tcp;
    ptcp_state _conn_state = ptcp_state::INIT;
    boost::asio::io_context &_io;
    yd_cloud::timer _clock;
    uint64_t _clock_seq = 1;
    uint32_t _conv;
    send_cb_type _send_cb;
    notify_cb_type _notify_cb;
    nodata_cb_type _nodata_cb;
    std::function<void()> _batch_cb; // zero-copy batch output; never set here
    uint8_t mode;

    struct pending_write {
        const uint8_t *data = nullptr; // caller's bytes, only during the call
        std::vector<uint8_t> kept;     // the not yet handed-over rest, copied
        uint32_t kept_from = 0;        // `sent` when the rest was copied
        uint32_t total_len = 0;
        uint32_t sent = 0;
        const uint8_t *at(uint32_t pos) const
        {
            return kept.empty() && data ? data + pos : kept.data() + (pos - kept_from);
        }
        // Back to no write pending. The copy's storage is kept for the next
        // write that pends (a bulk sender's writes all do) unless it is
        // large; a closing conversation gives it back.
        void clear(bool release = false)
        {
            data = nullptr;
            kept.clear();
            if (release || kept.capacity() > k_kept_storage)
                std::vector<uint8_t>().swap(kept);
            kept_from = total_len = sent = 0;
        }
        static constexpr size_t k_kept_storage = 1u << 20;
    } _send_buf;

private:
    void on_clock(uint64_t seq, int timeout, uint32_t last_una);
    void keep_rest();
    void post_event(ptcp_state ev);
    bool _clock_waiting = false;
};

// One range of a received batch.
struct packet_range {
    const uint8_t *data;
    uint64_t size;
};

class ptcp_io : public std::enable_shared_from_this<ptcp_io> {
public:
    static constexpr size_t k_max_conversations = 1024;

    ptcp_io(boost::asio::io_context &io, uint16_t mtu, notify_cb_type notify_cb);
    ~ptcp_io();

    int new_ptcp(uint32_t conv);
    int close_ptcp(uint32_t conv);
    int send(uint32_t conv, const void *bytes, int length);
    int get_data(uint32_t conv, void *buffer, uint32_t capacity);
    void notify_packet(const std::vector<packet_range> &batch);
    void stop();

    size_t size() const { return _ptcps.size(); }
    std::shared_ptr<ptcp> find(uint32_t conv) const;

    uint8_t _state = 0; // 0 running, 1 stopping, 2 stopped
    std::map<uint32_t, std::shared_ptr<ptcp>> _ptcps;
    boost::asio::io_context &_io;
    uint16_t mtu;
    uint16_t head_size = 0;
    send_cb_type _send_cb;
    std::function<void()> _batch_send_cb;
    nodata_cb_type _nodata_cb;
    notify_cb_type _notify_cb;
    uint8_t sd_limit = 0;
    uint8_t mode = 0;

private:
    // One registered datagram of a received batch, with its conversation.
    struct batch_item {
        uint32_t conv;
        ptcp *conv_ptr;
        const packet_range *range;
    };
    std::vector<batch_item> _batch_items;
    bool _in_batch = false;

    void stop_();
    void on_state(uint32_t conv, ptcp_state ev);
    void write_packet(uint32_t conv, hl::shared_buffer &segment);
    std::shared_ptr<ptcp> create(uint32_t conv);
};

} // namespace yd_ptcp
