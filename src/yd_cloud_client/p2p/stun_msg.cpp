#include "stun_msg.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace yd_cloud {
namespace stun_msg {

namespace {

uint32_t u32le(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t u16le(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void put(std::vector<uint8_t> &out, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> with_prefix(uint8_t type, size_t body_length)
{
    std::vector<uint8_t> out;
    out.reserve(prefix_size + body_length);
    out.push_back(type);
    put(out, body_length, 4);
    return out;
}

} // namespace

int read_prefix(const uint8_t *data, size_t size, view &out)
{
    if (!data || size < prefix_size)
        return -1;
    out.type = data[0];
    out.body_length = u32le(data + 1);
    if (uint64_t(out.body_length) + prefix_size >= max_message)
        return -28;
    out.body = data + prefix_size;
    out.available = size - prefix_size;
    return out.available < out.body_length ? 1 : 0;
}

bool read_synack(const view &v, synack_body &out)
{
    // The fixed fields must lie inside both the datagram and the body.
    const size_t n = std::min<size_t>(v.available, v.body_length);
    if (n < 10)
        return false;
    out.socket_id = u32le(v.body);
    out.ipv4_le = u32le(v.body + 4);
    out.port = u16le(v.body + 8);
    out.uuid.assign(reinterpret_cast<const char *>(v.body + 10), n - 10);
    return true;
}

bool read_candidate(const view &v, candidate_body &out)
{
    const size_t n = std::min<size_t>(v.available, v.body_length);
    if (n < 12)
        return false;
    out.first_ipv4_le = u32le(v.body);
    out.second_ipv4_le = u32le(v.body + 4);
    out.first_port = u16le(v.body + 8);
    out.second_port = u16le(v.body + 10);
    return true;
}

std::vector<uint8_t> make_verify_code(uint32_t retransmit_ms, uint32_t pair_timeout_ms, uint64_t random)
{
    std::vector<uint8_t> out = with_prefix(verify_code, 17);
    out.push_back(code_mark);
    put(out, retransmit_ms, 4);
    put(out, pair_timeout_ms, 4);
    put(out, random, 8);
    return out;
}

std::vector<uint8_t> make_syn(uint32_t socket_id, uint32_t ipv4_le, uint16_t port, const std::string &uuid)
{
    std::vector<uint8_t> out = with_prefix(syn, 10 + uuid.size());
    put(out, socket_id, 4);
    put(out, ipv4_le, 4);
    put(out, port, 2);
    out.insert(out.end(), uuid.begin(), uuid.end());
    return out;
}

std::vector<uint8_t> make_candidate_ack(uint64_t random)
{
    std::vector<uint8_t> out = with_prefix(candidate_ack, 9);
    out.push_back(code_mark);
    put(out, random, 8);
    return out;
}

std::vector<uint8_t> make_heartbeat()
{
    return with_prefix(heartbeat, 0);
}

std::string ipv4_text(uint32_t ipv4_le)
{
    char text[INET_ADDRSTRLEN] = {};
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", ipv4_le & 0xFF, (ipv4_le >> 8) & 0xFF, (ipv4_le >> 16) & 0xFF,
                  ipv4_le >> 24);
    return text;
}

bool parse_ipv4(const std::string &text, uint32_t &ipv4_le)
{
    in_addr a{};
    if (text.empty() || inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    uint8_t b[4];
    std::memcpy(b, &a.s_addr, 4); // network order in memory
    ipv4_le = u32le(b);
    return true;
}

uint64_t address_key(const std::string &ip, uint16_t port)
{
    uint32_t v = 0;
    if (port == 0 || !parse_ipv4(ip, v))
        return 0;
    return address_key(v, port);
}

} // namespace stun_msg
} // namespace yd_cloud
