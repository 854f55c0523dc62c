/*
 * Turns received RTSP response bytes into a status code and header map, finds where one answer
 * ends in a receive buffer, and converts percent-encoded and base64 text. header_parser::consume
 * is fed one byte at a time and keeps its place between calls in state_ and line_; each CR hands
 * the collected line to a pattern check. The blank line ends the block through end_of_block, which
 * also splits the query text. frame_answer works apart from that parser, on a whole buffer, and
 * reports how many bytes the answer takes.
 */
#include "header_parser.h"

#include "rtsp_log.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace rtsp::helper {
namespace {

const std::set<std::string> &single_value_headers()
{
    static const std::set<std::string> names{"age",
                                             "authorization",
                                             "content-length",
                                             "content-type",
                                             "etag",
                                             "expires",
                                             "from",
                                             "host",
                                             "if-modified-since",
                                             "if-unmodified-since",
                                             "last-modified",
                                             "location",
                                             "max-forwards",
                                             "proxy-authorization",
                                             "referer",
                                             "retry-after",
                                             "user-agent"};
    return names;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The cast matters where char is signed. consume ends a line on such a byte and reports bad.
bool top_bit(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

// Gives -1 for a character that is no hex digit; url_decode relies on that to leave a malformed
// escape as it stands.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

// "RTSP/" digit any digit " " three digits, then one or more characters other than CR.
bool response_line_parser(const std::string &line, std::string &code)
{
    // In "RTSP/1.0 200 OK" the digits sit at 5 and 7, the blank at 8 and the code at 9 to 11. The
    // minimum of 13 keeps those indexes in range and asks for one character after the code, so the
    // 12-character "RTSP/1.0 200" is refused.
    if (line.size() < 13 || line.compare(0, 5, "RTSP/") != 0)
        return false;
    if (!is_digit(line[5]) || line[6] == '\n' || !is_digit(line[7]) || line[8] != ' ')
        return false;
    if (!is_digit(line[9]) || !is_digit(line[10]) || !is_digit(line[11]))
        return false;
    for (size_t i = 12; i < line.size(); ++i)
        if (line[i] == '\r' || line[i] == '\n')
            return false;
    // code is written only on success; a refused line leaves the caller's string alone.
    code = line.substr(9, 3);
    return true;
}

bool header_field_parser(const std::string &line, std::string &name, std::string &value)
{
    auto colon = line.find(':');
    if (colon == std::string::npos || line.find('\n') != std::string::npos)
        return false;
    size_t v = colon + 1;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
        ++v;
    name = line.substr(0, colon);
    value = line.substr(v);
    return true;
}

bool query_field_parser(const std::string &text, std::string &key, std::string &value)
{
    // Only the first '=' separates: "a=b=c" gives key "a" and value "b=c". An '&' after it means
    // the text holds more than one field and is refused.
    auto eq = text.find('=');
    if (eq == std::string::npos || text.find('&', eq) != std::string::npos)
        return false;
    key = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

bool status_code_parser(const std::string &code)
{
    return code.size() == 3 && code[0] == '2' && is_digit(code[1]) && is_digit(code[2]);
}

std::string url_decode(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must lie inside the text. "%41" becomes 4 * 16 + 1 = 65, which is 'A',
        // while a cut "%4" or a bad "%zz" is copied unchanged, as is '+'.
        if (text[i] == '%' && i + 2 < text.size()) {
            int h = hex_value(text[i + 1]);
            int l = hex_value(text[i + 2]);
            if (h >= 0 && l >= 0) {
                out.push_back(static_cast<char>(h * 16 + l));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

const char *find_header_name(const char *begin, const char *end, const char *name)
{
    const size_t n = std::strlen(name);
    // A null begin or a range shorter than the name gives null. The length test also keeps p[i]
    // below end in the inner loop.
    for (const char *p = begin; p && static_cast<size_t>(end - p) >= n; ++p) {
        size_t i = 0;
        // Only the buffer's letters are folded, which is why name has to come in lower case.
        while (i < n && (p[i] == name[i] || (p[i] >= 'A' && p[i] <= 'Z' && p[i] - 'A' + 'a' == name[i])))
            ++i;
        if (i == n)
            return p;
    }
    return nullptr;
}

answer_frame frame_answer(const char *buf, size_t total, size_t *need)
{
    if (total < 4)
        return answer_frame::more;
    if (std::memcmp(buf, "RTSP", 4) != 0)
        return answer_frame::not_rtsp;
    // strstr has no length argument, so it depends on the NUL the caller puts at buf[total].
    const char *end = std::strstr(buf, "\r\n\r\n");
    if (!end)
        return answer_frame::more;
    const size_t head = static_cast<size_t>(end - buf) + 4;
    size_t whole = head;
    // The search stops at the end of the header block, so text in the body cannot be taken for a
    // header. With a 120-byte block and a length of 30, whole is 150; an absent, zero or negative
    // length means no body. need is written only when the answer is complete.
    if (const char *cl = find_header_name(buf, buf + head, "content-length:")) {
        int n = 0;
        if (std::sscanf(cl, "%*[^0-9]%i", &n) == 1 && n > 0)
            whole += static_cast<size_t>(n);
    }
    if (total < whole)
        return answer_frame::more;
    *need = whole;
    return answer_frame::complete;
}

// Pieces are decoded after the split, so an escaped "%26" in a value does not separate fields. The
// walk stops at the first empty or malformed piece and keeps what came before: "a=1&&b=2" stores
// only a. A repeated key keeps its last value.
void parse_query(const std::string &text, std::map<std::string, std::string> &map)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t amp = text.find('&', pos);
        std::string piece = text.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        std::string k, v;
        if (piece.empty() || !query_field_parser(piece, k, v))
            return;
        map[url_decode(k)] = url_decode(v);
        if (amp == std::string::npos)
            return;
        pos = amp + 1;
    }
}

std::string header_parser::get(const std::string &name) const
{
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

bool header_parser::add_header_line()
{
    std::string name, value;
    if (!header_field_parser(line_, name, value))
        return false;
    if (!single_value_headers().count(name)) {
        auto it = headers.find(name);
        if (it != headers.end())
            it->second += "," + value;
    }
    std::string lower = name;
    for (auto &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // operator[] creates an empty entry for a new name. An entry that is still empty is replaced
    // instead of joined, so no leading ";" appears.
    auto &entry = headers[lower];
    if (!entry.empty())
        entry += ";" + value;
    else
        entry = value;
    return true;
}

// The state is set first, so the parser is finished whatever the result. After a good end "path"
// and "query" both exist in headers, empty when the response had no such line. The stored query
// stays undecoded because parse_query has to split it first.
header_parser::result header_parser::end_of_block()
{
    state_ = finished;
    std::string path = get("path");
    if (path.find("..") != std::string::npos)
        return bad;
    headers["path"] = url_decode(path);
    std::string q = get("query");
    headers["query"] = q;
    if (!q.empty())
        parse_query(q, query);
    return good;
}

// Returns indeterminate until the blank line gives good or an error gives bad. Once finished, each
// further byte gives bad, so body bytes must not be fed in, and another response needs a new
// parser.
header_parser::result header_parser::consume(char c)
{
    switch (state_) {
    case status_start:
    case status_line:
        if (c == '\r' || top_bit(c)) {
            std::string code;
            if (response_line_parser(line_, code)) {
                headers["status_code"] = code;
                if (c == '\r') {
                    state_ = status_cr;
                    return indeterminate;
                }
            }
            state_ = finished;
            return bad;
        }
        // A bare LF is collected like any other character; the pattern check at the next CR then
        // refuses the line. The same holds for header lines.
        line_.push_back(c);
        state_ = status_line;
        return indeterminate;
    case status_cr:
    case header_cr:
        if (c == '\n') {
            state_ = header_start;
            return indeterminate;
        }
        state_ = finished;
        return bad;
    case header_start:
        if (c == '\r') {
            state_ = blank_cr;
            return indeterminate;
        }
        // line_ still holds the previous line here. The byte in hand is the first of the new line,
        // so it must fall through to be stored.
        line_.clear();
        state_ = header_line;
        [[fallthrough]];
    case header_line:
        if (c == '\r' || top_bit(c)) {
            if (add_header_line() && c == '\r') {
                state_ = header_cr;
                return indeterminate;
            }
            state_ = finished;
            return bad;
        }
        line_.push_back(c);
        return indeterminate;
    case blank_cr:
        if (c == '\n')
            return end_of_block();
        state_ = finished;
        return bad;
    case finished:
        break;
    }
    return bad;
}

// "abc" becomes "YWJj", "ab" becomes "YWI=" and "a" becomes "YQ==". b points into text, so the
// result is built apart and swapped in last. Empty input stays empty and returns false.
bool base64_encode_in_place(std::string &text)
{
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto *b = reinterpret_cast<const unsigned char *>(text.data());
    for (; i + 2 < text.size(); i += 3) {
        uint32_t v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out.push_back(k_alphabet[(v >> 18) & 63]);
        out.push_back(k_alphabet[(v >> 12) & 63]);
        out.push_back(k_alphabet[(v >> 6) & 63]);
        out.push_back(k_alphabet[v & 63]);
    }
    size_t rest = text.size() - i;
    if (rest == 1) {
        uint32_t v = b[i] << 16;
        out.push_back(k_alphabet[(v >> 18) & 63]);
        out.push_back(k_alphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        uint32_t v = (b[i] << 16) | (b[i + 1] << 8);
        out.push_back(k_alphabet[(v >> 18) & 63]);
        out.push_back(k_alphabet[(v >> 12) & 63]);
        out.push_back(k_alphabet[(v >> 6) & 63]);
        out += "=";
    }
    text.swap(out);
    return !text.empty();
}

bool base64_decode_in_place(std::string &text)
{
    // Up to two padding characters are dropped, since the bit count alone tells where the data
    // ends.
    if (!text.empty() && text.back() == '=') {
        text.pop_back();
        if (!text.empty() && text.back() == '=')
            text.pop_back();
    }
    if (text.empty())
        return false;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            v = 0;
        else {
            std::fputs("Base64 decode error!!!!\n", stdout);
            return false;
        }
        // acc gathers 6 bits per character and gives out a byte once 8 are there; older bits fall
        // off the top of the unsigned value. For "YWI" the bits left go 6, 4, 2: two bytes come
        // out and the last 2 bits are dropped. A lone character yields no byte, so the call
        // returns false.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    text.swap(out);
    return !text.empty();
}

} // namespace rtsp::helper
