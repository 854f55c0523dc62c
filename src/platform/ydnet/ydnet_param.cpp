// Parameter record calls and the device log search of the network SDK
// stand-in: the records cross the control link as hex.

#include "ydnet_param.h"

#include "connection_request.h"
#include "ydjson.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A device never sends more entries than this in one answer.
constexpr int64_t kMaxLogBytes = 8 << 20;

std::string hexOf(const void *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const auto *b = static_cast<const unsigned char *>(data);
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

int nibble(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// The bytes of a hex member; false when it is not hex text.
bool bytesOf(const Json::Value &v, std::string &out)
{
    std::string text;
    if (!ydjson::to_string(v, text) || text.size() % 2 != 0)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    out.resize(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
    return true;
}

} // namespace

extern "C" {

int YdNetQueryLog(uint64_t handle, const LogQueryRequest *request)
{
    if (!request || !request->query)
        return 0;
    Json::Value req, reply;
    req["op"] = "log_query";
    req["query"] = hexOf(request->query, sizeof(LogQuery));
    if (!ydnet::connectionCall(handle, req, reply))
        return 0;
    if (ydjson::int_or<int>(ydjson::at(reply, "result"), 0) == 0)
        return 0;
    const int32_t size = ydjson::int_or<int32_t>(ydjson::at(reply, "entry_size"), 0, 0, 1 << 16);
    std::string entries;
    if (!bytesOf(ydjson::at(reply, "entries"), entries)) {
        ydjson::log_reason("log search: \"entries\" is not hex");
        return 0;
    }
    if (entries.empty() || size <= 0)
        return 1;
    if (entries.size() % size_t(size) != 0 || int64_t(entries.size()) > kMaxLogBytes) {
        ydjson::log_reason("log search: the entries are not whole or too many");
        return 0;
    }
    const int32_t count = int32_t(entries.size() / size_t(size));
    std::vector<char> block(8 + entries.size());
    std::memcpy(block.data(), &count, 4);
    std::memcpy(block.data() + 4, &size, 4);
    std::memcpy(block.data() + 8, entries.data(), entries.size());
    if (request->callback)
        request->callback(block.data(), 1, request->user);
    return 1;
}

} // extern "C"
