/*
 * Converts between the protocol's bytes and the program's values: message headers, fixed-size
 * records, hex, JSON, addresses and dates. The functions keep no state between calls and report
 * bad input through their result, except the record writers, which leave out a field that does not
 * fit. A received header goes through decodeHeader first, and its length counts only if ok is set.
 */
#include "ydnet_wire.h"

#include "ydjson.h"

#include "ydnet.h"

#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ydnet {

namespace {
// Does no bounds check; the callers make sure that n bytes fit at p.
void putLe(unsigned char *p, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t getLe32(const unsigned char *p)
{
    // Each byte is widened before the shift, as a top byte of 0x80 or more would not fit a signed
    // int once shifted by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

std::string encodeMessage(uint16_t type, uint32_t id, const std::string &body)
{
    // The header starts zeroed, which leaves bytes 6 and 7 at the zero the format asks for.
    std::string out(kHeaderSize, '\0');
    auto *p = reinterpret_cast<unsigned char *>(&out[0]);
    std::memcpy(p, "YDSP", 4);
    putLe(p + 4, type, 2);
    putLe(p + 8, id, 4);
    putLe(p + 12, body.size(), 4);
    out += body;
    return out;
}

HeaderInfo decodeHeader(const unsigned char *h)
{
    HeaderInfo info;
    if (std::memcmp(h, "YDSP", 4) != 0)
        return info;
    info.type = uint16_t(h[4] | h[5] << 8);
    info.id = getLe32(h + 8);
    info.length = getLe32(h + 12);
    // A body of exactly kMaxBody bytes still passes. The other fields are filled in even when the
    // length is refused.
    info.ok = info.length <= kMaxBody;
    return info;
}

void putU8(unsigned char *rec, size_t size, size_t off, uint64_t v)
{
    if (off + 1 <= size)
        putLe(rec + off, v, 1);
}
void putU16(unsigned char *rec, size_t size, size_t off, uint64_t v)
{
    if (off + 2 <= size)
        putLe(rec + off, v, 2);
}
void putU32(unsigned char *rec, size_t size, size_t off, uint64_t v)
{
    // In a 48-byte record, offset 44 is the last that fits; at 45 nothing is written.
    if (off + 4 <= size)
        putLe(rec + off, v, 4);
}
void putU64(unsigned char *rec, size_t size, size_t off, uint64_t v)
{
    if (off + 8 <= size)
        putLe(rec + off, v, 8);
}
void putText(unsigned char *rec, size_t size, size_t off, size_t width, const std::string &text)
{
    // A width of 0 must stop here, since width - 1 below would wrap to a huge count.
    if (width == 0 || off + width > size)
        return;
    // Clearing the whole field removes old text and supplies the final zero: "abcde" in width 4 is
    // stored as "abc" and a zero.
    std::memset(rec + off, 0, width);
    std::memcpy(rec + off, text.data(), std::min(text.size(), width - 1));
}

std::string hexText(const void *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const auto *b = static_cast<const unsigned char *>(data);
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[b[i] >> 4];
        out[2 * i + 1] = digits[b[i] & 15];
    }
    return out;
}

bool hexBytes(const std::string &hex, std::string &out)
{
    auto nibble = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    // An odd length leaves out untouched, while a bad digit further on leaves it partly filled. An
    // empty text succeeds with no bytes.
    if (hex.size() % 2)
        return false;
    out.assign(hex.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = char(hi << 4 | lo);
    }
    return true;
}

std::string compactJson(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["commentStyle"] = "None";
    return Json::writeString(b, v);
}

bool parseJsonObject(const std::string &text, Json::Value &out)
{
    return ydjson::parse_object(text, out);
}

bool makeAddress(const std::string &ip, long port, sockaddr_in &sa, bool refuseAny)
{
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    // The port is checked as a long, before it is narrowed: 65616 would otherwise turn into port
    // 80. inet_pton resolves no host names.
    if (port < 1 || port > 65535 || inet_pton(AF_INET, ip.c_str(), &sa.sin_addr) != 1 ||
        (refuseAny && sa.sin_addr.s_addr == 0))
        return false;
    sa.sin_port = htons(uint16_t(port));
    return true;
}

std::string dateTimeText(const sdk_date_time &t)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

} // namespace ydnet
