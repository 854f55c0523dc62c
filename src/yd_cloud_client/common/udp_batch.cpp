#include "udp_batch.h"

#include <sys/uio.h>
#include <netinet/udp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace yd_cloud::udp_batch {

int receive(int fd, in_slot *slots, size_t n)
{
    n = std::min(n, k_max_datagrams);
    if (fd < 0 || !slots || n == 0) {
        errno = EINVAL;
        return -1;
    }
    mmsghdr msgs[k_max_datagrams];
    iovec iov[k_max_datagrams];
    // Room for the size of coalesced datagrams, the only control message a
    // socket of ours is given.
    union control {
        char buf[CMSG_SPACE(sizeof(int))];
        cmsghdr align;
    } ctl[k_max_datagrams];
    std::memset(msgs, 0, sizeof(mmsghdr) * n);
    for (size_t i = 0; i < n; ++i) {
        iov[i].iov_base = slots[i].data;
        iov[i].iov_len = slots[i].room;
        slots[i].from = sockaddr_in6{};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_name = &slots[i].from;
        msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in6);
        msgs[i].msg_hdr.msg_control = ctl[i].buf;
        msgs[i].msg_hdr.msg_controllen = sizeof ctl[i].buf;
    }
    int got;
    do {
        got = ::recvmmsg(fd, msgs, unsigned(n), MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    for (int i = 0; i < got; ++i) {
        msghdr &h = msgs[i].msg_hdr;
        slots[i].truncated = (h.msg_flags & MSG_TRUNC) != 0;
        slots[i].size = std::min<size_t>(msgs[i].msg_len, slots[i].room);
        slots[i].segment = 0;
        for (cmsghdr *c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
            if (c->cmsg_level != SOL_UDP || c->cmsg_type != UDP_GRO || c->cmsg_len < CMSG_LEN(sizeof(int)))
                continue;
            int segment = 0;
            std::memcpy(&segment, CMSG_DATA(c), sizeof segment);
            if (segment > 0)
                slots[i].segment = size_t(segment);
        }
    }
    return got;
}

bool set_receive_offload(int fd, bool on)
{
    const int value = on ? 1 : 0;
    return ::setsockopt(fd, SOL_UDP, UDP_GRO, &value, sizeof value) == 0;
}

size_t datagram_count(const in_slot &s)
{
    if (s.segment == 0 || s.segment > s.size)
        return (s.size != 0 && !s.truncated) ? 1 : 0;
    // Every datagram but the last is `segment` bytes: those lying whole in
    // the written bytes are intact; a tail shorter than a segment is the
    // last datagram, unless the buffer was cut there.
    const size_t whole = s.size / s.segment;
    return whole + ((s.size % s.segment != 0 && !s.truncated) ? 1 : 0);
}

datagram_piece datagram_at(const in_slot &s, size_t i)
{
    if (s.segment == 0 || s.segment > s.size)
        return {0, s.size};
    const size_t offset = i * s.segment;
    return {offset, std::min(s.segment, s.size - offset)};
}

int send(int fd, const out_datagram *d, size_t n)
{
    n = std::min(n, k_max_datagrams);
    if (fd < 0 || !d || n == 0) {
        errno = EINVAL;
        return -1;
    }
    mmsghdr msgs[k_max_datagrams];
    iovec iov[k_max_datagrams];
    std::memset(msgs, 0, sizeof(mmsghdr) * n);
    for (size_t i = 0; i < n; ++i) {
        iov[i].iov_base = const_cast<uint8_t *>(d[i].data);
        iov[i].iov_len = d[i].size;
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_name = const_cast<sockaddr *>(d[i].to);
        msgs[i].msg_hdr.msg_namelen = d[i].to_len;
    }
    int sent;
    do {
        sent = ::sendmmsg(fd, msgs, unsigned(n), MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return sent;
}

int send_runs(int fd, const out_run *r, size_t n)
{
    n = std::min(n, k_max_datagrams);
    if (fd < 0 || !r || n == 0) {
        errno = EINVAL;
        return -1;
    }
    mmsghdr msgs[k_max_datagrams];
    union control {
        char buf[CMSG_SPACE(sizeof(uint16_t))];
        cmsghdr align;
    } ctl[k_max_datagrams];
    std::memset(msgs, 0, sizeof(mmsghdr) * n);
    for (size_t i = 0; i < n; ++i) {
        msghdr &h = msgs[i].msg_hdr;
        h.msg_iov = const_cast<iovec *>(r[i].iov);
        h.msg_iovlen = r[i].count;
        h.msg_name = const_cast<sockaddr *>(r[i].to);
        h.msg_namelen = r[i].to_len;
        if (r[i].count > 1 && r[i].segment != 0) {
            std::memset(ctl[i].buf, 0, sizeof ctl[i].buf);
            h.msg_control = ctl[i].buf;
            h.msg_controllen = sizeof ctl[i].buf;
            cmsghdr *c = CMSG_FIRSTHDR(&h);
            c->cmsg_level = SOL_UDP;
            c->cmsg_type = UDP_SEGMENT;
            c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
            const uint16_t segment = r[i].segment;
            std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
        }
    }
    int sent;
    do {
        sent = ::sendmmsg(fd, msgs, unsigned(n), MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return sent;
}

boost::asio::ip::udp::endpoint endpoint_of(const sockaddr_in6 &from)
{
    using boost::asio::ip::udp;
    if (from.sin6_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, &from, sizeof(v4));
        boost::asio::ip::address_v4::bytes_type b{};
        std::memcpy(b.data(), &v4.sin_addr.s_addr, 4);
        return udp::endpoint(boost::asio::ip::address_v4(b), ntohs(v4.sin_port));
    }
    if (from.sin6_family == AF_INET6) {
        boost::asio::ip::address_v6::bytes_type b{};
        std::memcpy(b.data(), &from.sin6_addr, 16);
        return udp::endpoint(boost::asio::ip::address_v6(b, from.sin6_scope_id), ntohs(from.sin6_port));
    }
    return udp::endpoint();
}

} // namespace yd_cloud::udp_batch
