#pragma once
// The asynchronous UDP client under the STUN punching sessions: the same
// status codes, 1000 ms tick, send queue and stop routine as the TCP client,
// with its own socket handling: binding (also ahead of the start, to collect
// local ports), broadcast and IPv4 multicast options, one datagram per sent
// buffer to the buffer's or the client's address, single receives with their
// sender, or a batch mode that drains every waiting datagram into
// length-prefixed records, and closing the socket on demand.
//
// Sending and batch receiving take many datagrams per system call: what a
// handler queues goes out in one call at its end (or at once after it, when
// another handler of the context queued it), and a batch drain reads up to a
// batch of waiting datagrams per call. A drain hands over at most
// `batch_drain_datagrams`, the rest following in a handler of its own once
// what the first one posted has run.
//
// In batch mode the client also asks the kernel for coalesced receives
// (UDP GRO): a run of one sender's datagrams of one size (what a segmented
// send carries) then arrives as one buffer, which the drain cuts back into
// the datagrams' records, so the handlers see what they would without it.
// Where the kernel refuses, the drain reads datagram by datagram.

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <boost/asio/ip/udp.hpp>

#include "client_net.h"
#include "udp_batch.h"

namespace yd_cloud {

template <> class client_net<boost::asio::ip::udp> : public client_net_core {
public:
    using udp = boost::asio::ip::udp;
    // Batch records: 8 reserved bytes, the address size (28), the sender's
    // socket address in 28 bytes, the payload length, the payload.
    static constexpr size_t batch_header_size = 44;
    static constexpr size_t batch_addr_size = 28;
    // Each datagram of a batch receive gets a slot of at least this many
    // bytes (record header included); the slots of one call take at most
    // `batch_slot_bytes`.
    static constexpr size_t batch_slot_min = 2048;
    static constexpr size_t batch_slot_bytes = 256 * 1024;
    // With coalesced receives a slot takes the largest buffer the kernel
    // hands (a whole UDP datagram's worth); this many per call.
    static constexpr size_t batch_offload_slots = 8;
    static constexpr size_t batch_offload_room = 65536;

    // Hands each whole record at the front of `buf` to `take` (payload,
    // length, sender) and consumes it; the first non-zero result stops the
    // walk and is returned. An unfinished record stays.
    using record_fn = std::function<int(const uint8_t *, size_t, const udp::endpoint &)>;
    static int for_each_record(buffer &buf, const record_fn &take);

    client_net(io_context &ctx, const std::string &did, bool log_enabled);
    ~client_net() override;

    void set_remote_endpoint(const udp::endpoint &ep);
    void set_local_endpoint(const udp::endpoint &ep) { m_local_endpoint = ep; }
    // One datagram per buffer: to the buffer's endpoint when it has a port,
    // else to the client's remote address. Queued: sent with the others of
    // the running handler, at its end.
    void send(buffer buf);
    // Sends what is queued now, as many datagrams per call as the socket
    // takes; waits for the socket when it takes no more.
    void flush_sends();
    size_t send_queue_size() const { return m_send_queue.size(); }
    void stop_in_loop(const std::string &msg, const boost::system::error_code &ec, int ret) override;

    // Closes the socket now and returns the port it was bound to (0 when
    // none, or on a second call). Any thread.
    uint16_t force_close_socket();
    // On the object's thread: opens and binds a socket to `port` (0: any);
    // the bound port, or 0 (also when already bound).
    uint16_t bind_port(uint16_t port);
    // The same from any thread, waiting for the result.
    uint16_t bind_port_sync(uint16_t port);
    int receive_buffer_size();
    // On the object's thread; errors are ignored (the kernel may cap it).
    void set_receive_buffer_size(int bytes);
    bool socket_is_open() const { return m_socket.is_open(); }
    // The socket's descriptor, -1 when closed.
    int native_socket() { return m_socket.is_open() ? int(m_socket.native_handle()) : -1; }

    uint16_t local_port() const { return m_local_port; }
    bool bound() const { return m_bound; }
    const udp::endpoint &remote_endpoint() const { return m_remote_endpoint; }
    const udp::endpoint &sender_endpoint() const { return m_sender_endpoint; }

    // Set by the owner once a peer has been chosen.
    bool batch_recv = false;
    // Runs of datagrams of one size to one address leave as one segmented
    // send; cleared when the kernel or the path refuses one.
    bool segmented_send = true;
    // Datagrams handed to `unpacker_batch` per drain, at most (0: all that
    // one receive call brings). The rest of a longer drain follows in a
    // handler posted behind those its handling posted, so the readers it
    // woke empty the conversations' buffers in between: the windows its
    // acknowledgements advertise then stay open while a full window
    // arrives, instead of closing segment by segment until the reader
    // runs at its end.
    size_t batch_drain_datagrams = 16;
    // Coalesced receives in batch mode; cleared by the owner to read
    // datagram by datagram, and by the client when the kernel refuses them.
    bool receive_offload = true;
    // Whether the socket takes them now (after the first batch wait).
    bool receive_offload_active() const { return m_offload_on; }
    // Buffers that held more than one datagram so far. Any thread.
    uint64_t coalesced_receives() const { return m_coalesced.load(std::memory_order_relaxed); }
    uint32_t recv_min_free = 0x8000;
    uint32_t recv_grow_size = 0x20000;

protected:
    virtual int packer(buffer &buf) = 0;
    // After a single receive; the hook consumes what it handles.
    virtual int unpacker_from(buffer &, bool &, const udp::endpoint &) { return -1; }
    virtual int unpacker(buffer &, bool &) { return -1; }
    // After a batch drain, with the datagram records in the buffer.
    virtual int unpacker_batch(buffer &, bool &) { return -1; }

private:
    // Runs flush_sends once the handlers already queued have run (one such
    // run at a time).
    void post_flush();
    void start_in_loop() override;
    void send_heart_beat(buffer buf) override { send(std::move(buf)); }
    void open_socket();
    void session_started();
    void on_received(const boost::system::error_code &ec, size_t n);
    void on_readable(const boost::system::error_code &ec);
    // One batch receive into records; true when it filled every slot (more
    // may wait).
    bool receive_batch();
    // The same with coalesced receives: the buffers land apart from the
    // records and are cut into them.
    bool receive_batch_coalesced();
    // Switches coalesced receives on for batch mode (off outside it).
    void set_offload(bool on);
    void next_receive();
    void on_writable(const boost::system::error_code &ec);
    // `stopping`: the client is stopping; a failure drops the rest quietly.
    void flush_queue(bool stopping);
    bool grow_recv_buffer();

    udp::endpoint m_remote_endpoint{udp::v4(), 0};
    udp::endpoint m_local_endpoint{udp::v4(), 0};
    udp::endpoint m_sender_endpoint{udp::v4(), 0};
    uint16_t m_local_port = 0;
    bool m_bound = false;
    bool m_non_blocking = false;
    udp::resolver m_resolver;
    udp::socket m_socket;
    int32_t m_session_state = 0;
    bool m_send_waiting = false; // for the socket to take more
    bool m_flush_posted = false;
    bool m_in_receive = false;   // a receive handler runs: it flushes at its end
    bool m_offload_on = false;   // the socket takes coalesced receives
    std::vector<uint8_t> m_offload_area; // their landing slots
    // What the last coalesced receive brought and no drain has handed over
    // yet: its slots, the datagrams each holds, and where the next drain
    // starts (slot, datagram). Nothing is received while any is left.
    struct offload_rest {
        udp_batch::in_slot in[batch_offload_slots];
        size_t count[batch_offload_slots] = {};
        size_t got = 0, slot = 0, piece = 0;
        bool full = false; // the call filled every slot: more may wait
        bool pending() const { return slot < got; }
    } m_offload_rest;
    std::atomic<uint64_t> m_coalesced{0};
    std::deque<buffer> m_send_queue;
    buffer m_recv_buffer;
};

using client_net_udp = client_net<boost::asio::ip::udp>;

} // namespace yd_cloud
