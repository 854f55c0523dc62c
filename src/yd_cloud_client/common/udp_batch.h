#pragma once
// Many datagrams per system call on one UDP socket: `recvmmsg` takes every
// datagram waiting (up to one batch) in one call, `sendmmsg` hands a queue
// of datagrams to the kernel in one call. A pseudo-TCP conversation in bulk
// costs a data segment one way and an acknowledgement the other per MSS;
// one call per datagram (plus a wake-up per receive) is what bounds it.
//
// Neither call waits: the socket's owner waits for readiness on its io
// context and calls again.
//
// With receive offload on, the kernel may go further and hand a run of one
// sender's datagrams as one coalesced buffer (a segmented send on loopback
// arrives that way whole); the slot then says the datagrams' size and
// `datagram_count` / `datagram_at` cut it back into the datagrams.

#include <sys/socket.h>
#include <sys/uio.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include <boost/asio/ip/udp.hpp>

namespace yd_cloud::udp_batch {

// Datagrams per system call, both ways.
constexpr size_t k_max_datagrams = 64;

// A place for one received datagram: `room` bytes at `data`. After
// `receive`: `size` bytes were written, `truncated` when the datagram was
// longer than `room` (its tail is lost), `from` is the sender, and
// `segment` is 0, or, when the kernel coalesced several datagrams of that
// sender into the slot, their size (the last may be shorter).
struct in_slot {
    uint8_t *data = nullptr;
    size_t room = 0;
    size_t size = 0;
    bool truncated = false;
    size_t segment = 0;
    sockaddr_in6 from{}; // the larger socket address form; IPv4 senders fill its sockaddr_in prefix
};

// Asks the kernel for coalesced receives on `fd` (or no more, `on` false):
// false when it refuses (errno kept); the socket then receives datagram by
// datagram as before.
bool set_receive_offload(int fd, bool on);

// The whole datagrams a received slot holds, in arrival order: none for an
// empty or cut single datagram; for a coalesced one every datagram that
// lies whole in the bytes written (of a cut buffer the cut one and what
// followed it are lost, like lost datagrams).
size_t datagram_count(const in_slot &s);
struct datagram_piece {
    size_t offset = 0;
    size_t size = 0;
};
// The `i`th of them (i < datagram_count).
datagram_piece datagram_at(const in_slot &s, size_t i);

// Receives up to `n` (at most k_max_datagrams) waiting datagrams into the
// slots, in arrival order: the number received, 0 when nothing waits, -1 on
// another failure (errno is kept).
int receive(int fd, in_slot *slots, size_t n);

// One datagram to send.
struct out_datagram {
    const uint8_t *data = nullptr;
    size_t size = 0;
    const sockaddr *to = nullptr;
    socklen_t to_len = 0;
};

// Sends the first datagrams of `d` (at most k_max_datagrams) in one call:
// the number the kernel took (a prefix of `d`), 0 when the socket cannot
// take any now (wait until it is writable), -1 on a failure of the first
// datagram (errno is kept; a failure after the first shows as a shorter
// count, and the next call reports it).
int send(int fd, const out_datagram *d, size_t n);

// Datagrams of one size to one destination, sent as one segmented send: the
// kernel does the protocol work once and cuts the run into datagrams of
// `segment` bytes (the last may be shorter) on the way out; the peer sees
// ordinary datagrams.
constexpr size_t k_max_run = 64;           // datagrams per run
constexpr size_t k_max_run_bytes = 65000;  // payload of one run: one IP datagram's worth
struct out_run {
    const iovec *iov = nullptr; // one per datagram
    size_t count = 0;
    uint16_t segment = 0;       // the datagrams' size; 0 for a run of one
    const sockaddr *to = nullptr;
    socklen_t to_len = 0;
};
// Sends the first runs of `r` (at most k_max_datagrams) in one call: the
// number of runs the kernel took, 0 when the socket cannot take any now,
// -1 on a failure of the first run (errno kept; a refused segmented send
// reads EIO, EINVAL or EOPNOTSUPP).
int send_runs(int fd, const out_run *r, size_t n);

// The sender of a slot as an endpoint (IPv4 or IPv6; an unset address for
// another family).
boost::asio::ip::udp::endpoint endpoint_of(const sockaddr_in6 &from);

} // namespace yd_cloud::udp_batch
