#pragma once
// The transport of one P2P stream, as far as the facade and the registry
// need it: its parameter record (filled from the caller's start JSON and the
// device's P2P data, guarded by the transport's own lock) and the hand-over
// of that record between an old and a new transport on restarts.

#include <mutex>
#include <optional>
#include <string>

#include "client_base.h"
#include "p2p_types.h"
#include "stream_net_info.h"

namespace yd_cloud {

class stream_net : public client_base {
public:
    // `caller_value` is the opaque first argument of the start export;
    // `kind` the stream's kind (0 without a stream).
    stream_net(io_context &ctx, void *caller_value, int32_t kind);

    // Fills the record from the start JSON and the device data; 0 or a
    // negative result (-3 JSON, -8 no caller value, -17 unknown kind,
    // -41 download by file without its ids, -42 talk without a channel,
    // -44 no "msg_id").
    int32_t start(const std::string &json, const p2p_device_info &dev, const std::string &reason);
    int32_t stop(const std::string &reason);

    // Takes over `record` except the unique id, which stays this
    // transport's own.
    int32_t set_stream_net_info(const stream_net_info &record);
    // Takes over only the continuity fields; nothing without a value.
    int32_t set_stream_net_info(const std::optional<resume_info> &resume);

    // Posts the tunnel start: the registry is asked for a path.
    int32_t async_start_p2p_tunnel(const std::string &reason);
    // Hand the stream's task to the registry, or take it back.
    int32_t start_p2p_tunnel(const std::string &reason);
    int32_t stop_p2p_tunnel(const std::string &reason);

    // A copy taken under the lock.
    stream_net_info info() const;

private:
    struct p2p_task make_task();

    mutable std::mutex m_lock;
    stream_net_info m_info;
};

} // namespace yd_cloud
