#include "iot_frame.h"

#include "json_util.h"
#include "ydjson.h"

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

namespace {

// Texts that the default writer copies between quotes unchanged.
bool plain_text(const std::string &s)
{
    for (const unsigned char c : s)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\')
            return false;
    return true;
}

void append_member(std::string &out, const char *key, const std::string &text)
{
    out += "\t\"";
    out += key;
    out += "\" : \"";
    out += text;
    out += "\",\n";
}

} // namespace

std::string iot_request_head(const std::string &act, const std::string &msg, uint32_t sid, int32_t seq,
                             const std::string &did, bool gzip)
{
    if (!plain_text(act) || !plain_text(msg) || !plain_text(did)) {
        Json::Value head;
        head["act"] = act;
        head["msg"] = msg;
        head["sid"] = Json::UInt(sid);
        Json::Value via(Json::arrayValue);
        via.append(seq);
        head["via"] = via;
        if (!did.empty())
            head["did"] = did;
        if (gzip)
            head["Content-Encoding"] = "gzip";
        return write_json(head);
    }
    // Members in ascending byte order of their keys, as the writer sorts
    // them ("Content-Encoding" comes first: upper case sorts before lower).
    std::string out;
    out.reserve(96 + act.size() + msg.size() + did.size());
    out += "{\n";
    if (gzip)
        append_member(out, "Content-Encoding", "gzip");
    append_member(out, "act", act);
    if (!did.empty())
        append_member(out, "did", did);
    append_member(out, "msg", msg);
    out += "\t\"sid\" : ";
    out += std::to_string(sid);
    out += ",\n\t\"via\" : \n\t[\n\t\t";
    out += std::to_string(seq);
    out += "\n\t]\n}";
    return out;
}

int append_iot_heartbeat(buffer &buf)
{
    if (buf.reserve(k_iot_header_size) != 0)
        return -7;
    std::memset(buf.write_ptr(), 0, k_iot_header_size);
    buf.write_pos += k_iot_header_size;
    return 0;
}

int read_iot_head(const char *text, size_t size, iot_head *out)
{
    Json::Value h;
    if (!ydjson::parse_object(text, size, h))
        return -4;
    out->msg = ydjson::text_or(ydjson::at(h, "msg"));
    out->act = ydjson::text_or(ydjson::at(h, "act"));
    out->ret = ydjson::text_or(ydjson::at(h, "ret"));
    const Json::Value &via = h["via"];
    out->seq = via.isArray() && !via.empty() ? ydjson::int_or<int32_t>(via[via.size() - 1], 0) : 0;
    const Json::Value *enc = ydjson::present(h, "Content-Encoding");
    out->has_encoding = enc != nullptr;
    out->encoding = enc ? ydjson::text_or(*enc) : std::string();
    if (out->msg.empty() || out->act.empty() || out->ret.empty() || out->seq == 0)
        return -6;
    return 0;
}

bool read_iot_init_reply(const char *text, size_t size, int64_t *max_heartbeat_s, int64_t *heartbeat_timeout_s)
{
    Json::Value b;
    if (!ydjson::parse_object(text, size, b))
        return false;
    *max_heartbeat_s = 0;
    *heartbeat_timeout_s = 0;
    ydjson::get_int(b, "max_heartbeat_time", *max_heartbeat_s, -1, "iot init reply");
    ydjson::get_int(b, "heartbeat_timeout", *heartbeat_timeout_s, -1, "iot init reply");
    return true;
}

} // namespace yd_cloud
