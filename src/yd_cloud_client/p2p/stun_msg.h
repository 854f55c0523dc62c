#pragma once
// The datagrams of a punching session, read and written as pure functions
// over bytes: every datagram starts with a 5-byte prefix (type, body length
// as u32 little-endian) and its body follows. IPv4 addresses travel as four
// bytes in network order; the library holds them as those four bytes read
// as a little-endian u32 (`ipv4_le`).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yd_cloud {
namespace stun_msg {

enum type : uint8_t {
    heartbeat = 150,
    null_probe = 151,
    syn = 152,
    synack = 153,
    ptcp_data = 154,
    verify_code = 201,
    server_ok = 202,
    server_candidate = 203,
    candidate_ack = 204,
};

constexpr size_t prefix_size = 5;
// A message (prefix and body) this long or longer cannot be ours.
constexpr uint32_t max_message = 1u << 24;
// The mark byte in front of the verify code and the candidate ack.
constexpr uint8_t code_mark = 0x43;

struct view {
    uint8_t type = 0;
    uint32_t body_length = 0;
    const uint8_t *body = nullptr; // the bytes after the prefix
    size_t available = 0;          // bytes after the prefix in the datagram
};
// 0 a whole message; 1 a message cut short (to be ignored); -1 shorter than
// the prefix; -28 a body length that cannot be ours.
int read_prefix(const uint8_t *data, size_t size, view &out);

struct synack_body {
    uint32_t socket_id = 0;
    uint32_t ipv4_le = 0;
    uint16_t port = 0;
    std::string uuid; // what follows the port (the syn's uuid, echoed)
};
// False when the body is shorter than its fixed fields.
bool read_synack(const view &v, synack_body &out);

struct candidate_body {
    uint32_t first_ipv4_le = 0, second_ipv4_le = 0;
    uint16_t first_port = 0, second_port = 0;
};
bool read_candidate(const view &v, candidate_body &out);

std::vector<uint8_t> make_verify_code(uint32_t retransmit_ms, uint32_t pair_timeout_ms, uint64_t random);
std::vector<uint8_t> make_syn(uint32_t socket_id, uint32_t ipv4_le, uint16_t port, const std::string &uuid);
std::vector<uint8_t> make_candidate_ack(uint64_t random);
std::vector<uint8_t> make_heartbeat();

// Dotted IPv4 text of the four address bytes; false for text that is not a
// dotted IPv4 address.
std::string ipv4_text(uint32_t ipv4_le);
bool parse_ipv4(const std::string &text, uint32_t &ipv4_le);
// 0 for an empty or foreign address text or port 0; else the address in
// bits 0-31 and the port in bits 32-47.
uint64_t address_key(const std::string &ip, uint16_t port);
inline uint64_t address_key(uint32_t ipv4_le, uint16_t port)
{
    return port == 0 ? 0 : (uint64_t(port) << 32) | ipv4_le;
}

} // namespace stun_msg
} // namespace yd_cloud
