// Replies of the platform's punch service: the input is split at its first
// NUL byte into the reply head and body; a settings body is applied to a
// fresh punch configuration, which must stay within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "session_stun_mng.h"

using namespace yd_cloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *p = reinterpret_cast<const char *>(data);
    const void *nul = std::memchr(p, 0, size);
    const size_t head_len = nul ? size_t(static_cast<const char *>(nul) - p) : size;
    const std::string head(p, head_len);
    const std::string body = head_len < size ? std::string(p + head_len + 1, size - head_len - 1) : std::string();
    const punch_reply r = read_punch_reply(head, body, 7, 7);
    if (r.kind == punch_reply::refused && r.failure.empty())
        __builtin_trap();
    if (r.kind == punch_reply::settings) {
        p2p_stun_config c;
        if (c.init_iot_config("fuzz", r.body)) {
            if (c.server_list.empty() || c.retransmit.empty() || c.times_per_ip > k_max_times_per_ip ||
                c.socket_number > k_max_socket_number)
                __builtin_trap();
        }
    }
    return 0;
}
