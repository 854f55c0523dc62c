// Bytes from outside the relay path. A first byte of 0 makes the rest a
// reply of the relay service (split at its first NUL byte into head and
// body), read into fresh relay settings. Any other first byte makes the rest
// a relay server's byte stream: messages are cut from it and dispatched to a
// relay session that is not connected, as its receive path would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "session_turn.h"
#include "session_turn_mng.h"

using namespace yd_cloud;

namespace {

session_turn &fuzz_session()
{
    static io_context ctx;
    static std::shared_ptr<session_turn> s =
        std::make_shared<session_turn>(ctx, "fuzz", std::weak_ptr<turn_status_sink>(), 0);
    return *s;
}

void relay_reply(const uint8_t *data, size_t size)
{
    const char *p = reinterpret_cast<const char *>(data);
    const void *nul = std::memchr(p, 0, size);
    const size_t head_len = nul ? size_t(static_cast<const char *>(nul) - p) : size;
    const std::string head(p, head_len);
    const std::string body = head_len < size ? std::string(p + head_len + 1, size - head_len - 1) : std::string();
    p2p_turn_config c;
    const std::string failure = read_relay_reply(head, body, 7, 7, "fuzz", c);
    if (failure.empty() && c.server_list.empty())
        __builtin_trap();
    for (const auto &s : c.server_list)
        if (s.ip.empty() || (s.port & 0xFFFF) == 0)
            __builtin_trap();
}

void relay_stream(const uint8_t *data, size_t size)
{
    session_turn &s = fuzz_session();
    size_t at = 0;
    while (at < size) {
        const relay_msg_view v = cut_relay_msg(data + at, size - at);
        if (v.result != 0) {
            if (v.total < k_relay_msg_limit)
                __builtin_trap();
            return;
        }
        if (!v.complete)
            return;
        if (v.total > size - at || v.payload != data + at + channel_msg_header)
            __builtin_trap();
        const relay_frame_marks m = read_relay_frame_marks(v.payload, v.length);
        if ((m.has_type && v.length < 5) || (m.has_number && v.length < 12))
            __builtin_trap();
        bool alive = false;
        s.dispatch_msg(v.type, v.payload, v.length, alive);
        at += size_t(v.total);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] == 0)
        relay_reply(data + 1, size - 1);
    else
        relay_stream(data + 1, size - 1);
    return 0;
}
