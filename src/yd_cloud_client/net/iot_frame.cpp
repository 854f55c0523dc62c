#include "iot_frame.h"

#include <cstring>

namespace yd_cloud {

namespace {
uint16_t rd16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void wr16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void wr32(uint8_t *p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
} // namespace

frame_result parse_iot_frame(const uint8_t *p, size_t n, iot_frame_view *out)
{
    if (n < k_iot_header_size)
        return frame_result::partial;
    const uint16_t head_len = rd16(p + 2);
    const uint32_t body_len = rd32(p + 4);
    const uint64_t total = uint64_t(k_iot_header_size) + head_len + uint64_t(body_len);
    if (total >= k_iot_frame_limit)
        return frame_result::too_large;
    if (n < total)
        return frame_result::partial;
    out->head_len = head_len;
    out->body_len = body_len;
    out->head = head_len ? p + k_iot_header_size : nullptr;
    out->body = body_len ? p + k_iot_header_size + head_len : nullptr;
    out->total = total;
    return frame_result::complete;
}

int append_iot_frame(buffer &buf, const std::string &head, const std::string &body)
{
    if (head.size() > 0xFFFF || body.size() > 0xFFFFFFFFu)
        return -8;
    const size_t total = k_iot_header_size + head.size() + body.size();
    if (buf.reserve(total) != 0)
        return -7;
    uint8_t *w = buf.write_ptr();
    wr16(w, 0);
    wr16(w + 2, uint16_t(head.size()));
    wr32(w + 4, uint32_t(body.size()));
    if (!head.empty())
        std::memcpy(w + k_iot_header_size, head.data(), head.size());
    if (!body.empty())
        std::memcpy(w + k_iot_header_size + head.size(), body.data(), body.size());
    buf.write_pos += total;
    return 0;
}

int append_iot_heartbeat(buffer &buf)
{
    if (buf.reserve(k_iot_header_size) != 0)
        return -7;
    std::memset(buf.write_ptr(), 0, k_iot_header_size);
    buf.write_pos += k_iot_header_size;
    return 0;
}

} // namespace yd_cloud
