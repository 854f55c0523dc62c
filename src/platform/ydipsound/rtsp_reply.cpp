#include "rtsp_reply.h"

#include <cctype>

namespace ydipsound {

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

bool parseReplyHead(const std::string &head, RtspReply *reply)
{
    const std::size_t blank = head.find("\r\n\r\n");
    if (blank == std::string::npos)
        return false;
    std::size_t at = head.find("\r\n");
    const std::string status = head.substr(0, at);
    // Three digits and nothing glued to them: a longer number is no status,
    // and converting it would run past an int.
    if (status.compare(0, 9, "RTSP/1.0 ") != 0 || status.size() < 12 || !isDigit(status[9]) ||
        !isDigit(status[10]) || !isDigit(status[11]) || (status.size() > 12 && status[12] != ' '))
        return false;
    reply->status = (status[9] - '0') * 100 + (status[10] - '0') * 10 + (status[11] - '0');
    // Each header line up to the blank line; `at` is always on a line end.
    while (at < blank) {
        const std::size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end - at - 2);
        at = end;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        for (char &c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ')
            ++v;
        reply->headers[key] = line.substr(v);
    }
    return true;
}

std::string headerParam(const std::string &value, const std::string &key)
{
    std::size_t at = 0;
    while ((at = value.find(key + '=', at)) != std::string::npos) {
        if (at == 0 || value[at - 1] == ' ' || value[at - 1] == ',') {
            at += key.size() + 1;
            std::string out;
            if (at < value.size() && value[at] == '"') {
                const std::size_t end = value.find('"', at + 1);
                out = value.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
            } else {
                out = value.substr(at, value.find(',', at) - at);
            }
            return out.size() > 256 ? std::string() : out;
        }
        at += key.size();
    }
    return {};
}

bool bodyLength(const RtspReply &reply, std::size_t limit, std::size_t *length)
{
    const auto it = reply.headers.find("content-length");
    *length = 0;
    if (it == reply.headers.end())
        return true;
    const std::string &text = it->second;
    std::size_t n = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        n = n * 10 + std::size_t(text[i] - '0');
        if (n > limit)
            return false;
    }
    // Spaces may close the line; nothing else may follow the digits.
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] != ' ' && text[j] != '\t')
            return false;
    // An empty value announces no body, as a missing one does.
    if (i == 0 && text.find_first_not_of(" \t") != std::string::npos)
        return false;
    *length = n;
    return true;
}

} // namespace ydipsound
