#pragma once
// The transport of one P2P stream: its parameter record (filled from the
// caller's start JSON and the device's P2P data, guarded by the transport's
// own lock, handed over between an old and a new transport on restarts),
// its task in the P2P registry, and the path the device's task manager binds
// it to. Talk frames and requests for more frames go from the stream through
// here to the bound manager; received frames never pass through.

#include <atomic>
#include <functional>
#include <memory>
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
    // Ends the transport for good: the stream is let go and the task leaves
    // the registry before the call returns.
    int32_t stop(const std::string &reason);

    // Takes over `record` except the unique id, which stays this
    // transport's own once its start named it (before that, the record's).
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

    // How the stream's caller is told a status, on the stream's own loop:
    // with a text, the codes 1 to 3 first report their network state and
    // then the text with the code as its kind; without a text, the code
    // alone is a network state (1 "connecting", 3 "close").
    struct stream_hooks {
        std::function<void(const std::string &text, int32_t code)> post_status;
        std::function<std::string()> log_prefix;
    };
    // The stream this transport feeds; its tasks carry it so the stream
    // lives as long as a path may still hand it frames.
    void set_stream(std::shared_ptr<void> stream, stream_hooks hooks);
    // A stream object of the library (a `stream_base`, or anything with its
    // status operations).
    template <class S> void set_stream(const std::shared_ptr<S> &s)
    {
        std::weak_ptr<S> w = s;
        stream_hooks h;
        h.post_status = [w](const std::string &text, int32_t code) {
            std::shared_ptr<S> p = w.lock();
            if (!p)
                return;
            if (text.empty()) {
                p->notify_net_status(code);
                return;
            }
            p->ctx().post_fn([p, text, code] {
                if (code == 1)
                    p->notify_play_status("connecting", -1, 0);
                else if (code == 2)
                    p->notify_play_status("success", -1, 0);
                else if (code == 3)
                    p->notify_play_status("close", -1, 0);
                p->notify_play_status(text, -1, code);
            });
        };
        h.log_prefix = [w]() {
            std::shared_ptr<S> p = w.lock();
            return p ? p->log_prefix() : std::string("empty");
        };
        set_stream(std::shared_ptr<void>(s), std::move(h));
    }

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

    // From the stream: the next batch of frames is wanted. Goes to the
    // punched path when it is bound, else to the relay; dropped while
    // unbound or stopped.
    void request_more_packet();
    // From the talk stream: one outgoing talk frame, copied before the call
    // returns; dropped while unbound, stopped or (half duplex) not sending.
    void send_talk_data(const uint8_t *data, size_t length);
    // Half-duplex talk: the caller holds the floor from start to stop. Both
    // return once the loop has taken them.
    int32_t start_send_talk_data();
    int32_t stop_send_talk_data();

    struct binding {
        std::shared_ptr<session_stun_mng> stun;
        std::shared_ptr<session_turn_mng> turn;
        int32_t code = -1;
        bool bound = false;
        bool send_now = false;
        bool switched = false;
        uint32_t unbinds = 0;
        bool last_unbind_business_failed = false;
    };
    binding current_binding() const;

private:
    struct p2p_task make_task();
    // The stream's hooks when a stream is attached.
    bool stream(stream_hooks *out) const;
    bool half_duplex() const;
    // Unbinds both paths, letting their managers go outside the lock.
    void release_paths();
    // Records a won session under the lock and returns the head of its log line.
    std::string record_binding(int32_t code, const char *type, const std::function<void(binding &)> &attach);

    mutable std::mutex m_lock;
    stream_net_info m_info;
    // Changed on the transport's loop only; the lock lets other threads
    // look at it.
    binding m_binding;
    std::shared_ptr<void> m_stream;
    stream_hooks m_hooks;
    // Set by the first stop: a tunnel start still queued then does nothing,
    // so no task outlives its transport's stop.
    std::atomic<bool> m_stopped{false};
};

} // namespace yd_cloud
