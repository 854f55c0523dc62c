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

// The heartbeat frame: 8 zero bytes.
int append_iot_heartbeat(buffer &buf);

} // namespace yd_cloud
