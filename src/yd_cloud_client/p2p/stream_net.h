#pragma once
// The transport of one P2P stream, as far as the facade and the registry
// need it: its parameter record (filled from the caller's start JSON and the
// device's P2P data, guarded by the transport's own lock) and the hand-over
// of that record between an old and a new transport on restarts.

#include <mutex>
#include <optional>
#include <string>

#include "client_base.h"
#include "p2p_managers.h"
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

    // The stream has room for more frames: the path it is bound to asks the
    // device for its next packet of them. Nothing while stopped or unbound.
    void notify_net_frame_status();

    // The stream this transport feeds; its tasks carry it so the stream
    // lives as long as a path may still hand it frames.
    void set_stream(std::shared_ptr<void> stream);

    // The path the stream runs on, set by the device's task manager; each is
    // posted to the transport's loop. Bind codes: 0 the path existed when the
    // stream asked, 1 the path just came up, 2 a move from a relay to a
    // punched path was acknowledged.
    void bind_p2p(const std::shared_ptr<session_stun_mng> &stun, int32_t code);
    void bind_p2p(const std::shared_ptr<session_turn_mng> &turn, int32_t code);
    // `business_failed`: the path ended with a business error.
    void unbind_p2p(bool business_failed);
    // The relay ended the stream after its move to the punched path.
    void turn_switch_to_stun();

    struct binding {
        std::shared_ptr<session_stun_mng> stun;
        std::shared_ptr<session_turn_mng> turn;
        int32_t code = -1;
        bool switched = false;
        uint32_t unbinds = 0;
        bool last_unbind_business_failed = false;
    };
    binding current_binding() const;

private:
    struct p2p_task make_task();

    mutable std::mutex m_lock;
    stream_net_info m_info;
    binding m_binding;
    std::shared_ptr<void> m_stream;
};

} // namespace yd_cloud
