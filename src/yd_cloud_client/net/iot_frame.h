#pragma once
// Frames of the IoT signalling, in both directions: an 8-byte header
// (u16 reserved, u16 head length, u32 body length, little-endian), a JSON
// head and a body. Pure functions over bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "buffer.h"

namespace yd_cloud {

constexpr size_t k_iot_header_size = 8;
// A frame of this many bytes or more is refused on receipt.
constexpr uint64_t k_iot_frame_limit = 0x1000000;

struct iot_frame_view {
    const uint8_t *head = nullptr;
    uint16_t head_len = 0;
    const uint8_t *body = nullptr;
    uint32_t body_len = 0;
    uint64_t total = 0;
    bool heartbeat() const { return head_len == 0 && body_len == 0; }
};

enum class frame_result { complete, partial, too_large };

// Looks at the bytes at `p`: a complete frame (filled into `out`), a partial
// one (more bytes needed), or one too large to accept.
frame_result parse_iot_frame(const uint8_t *p, size_t n, iot_frame_view *out);

// Appends one frame; 0, -7 when the buffer cannot grow, -8 when the head is
// longer than its 16-bit length field allows.
int append_iot_frame(buffer &buf, const std::string &head, const std::string &body);

// The JSON head of an outgoing request ("act", "msg", "sid", "via" = [seq],
// "did" when not empty, "Content-Encoding": "gzip" when `gzip`), in the
// JSON library's default writer form (tab indentation, members in key
// order). Heads of plain printable ASCII texts are written directly, byte
// for byte what that writer gives; others go through the writer itself.
std::string iot_request_head(const std::string &act, const std::string &msg, uint32_t sid, int32_t seq,
                             const std::string &did, bool gzip);

// The heartbeat frame: 8 zero bytes.
int append_iot_heartbeat(buffer &buf);

// What the manager reads from a received frame's JSON head.
struct iot_head {
    std::string msg, act, ret;
    int32_t seq = 0; // the last element of "via"
    bool has_encoding = false;
    std::string encoding; // "Content-Encoding" as text
};

// Reads a frame's head: 0; -4 when it is not a JSON object; -6 when "msg",
// "act" or "ret" is empty or "via" does not end with a non-zero 32-bit
// integer (a "via" of 2^32 is refused, not cut down).
int read_iot_head(const char *text, size_t size, iot_head *out);

// The heartbeat times of an "ok" init reply, in seconds; a member that is
// absent, not an integer, or out of range reads as 0 (not used). False when
// the body is not a JSON object.
bool read_iot_init_reply(const char *text, size_t size, int64_t *max_heartbeat_s, int64_t *heartbeat_timeout_s);

} // namespace yd_cloud
