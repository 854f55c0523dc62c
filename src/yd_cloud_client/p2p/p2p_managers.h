#pragma once
// What the per-device task manager needs of the two kinds of path it runs:
// a STUN manager (one punched path, shared by the device's streams up to its
// stream limit) and a relay manager (one relay, one stream). Every operation
// only posts work to the manager's own io context or reads under the
// manager's own lock, so the task manager can call them with the registry
// mutex held. The punching and relay layers implement them; the task manager
// creates them through a factory so that tests can run it over fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "io_pool.h"

namespace yd_cloud {

class client_mng_iot;
struct p2p_task;

class session_stun_mng {
public:
    virtual ~session_stun_mng() = default;
    virtual void start(const std::string &msg) = 0;
    // `conn_id` 0 stops the whole path, any other value one stream on it.
    virtual void stop(const std::string &msg, uint32_t conn_id) = 0;
    // Starts a stream's business over the punched path; a non-empty
    // `turn_uuid` moves a stream that runs on that relay over to this path.
    virtual void start_business(const std::string &msg, const p2p_task &task, const std::string &turn_uuid) = 0;
    virtual void add_stream_count(uint32_t conn_id, const std::string &reason) = 0;
    virtual void del_stream_count(uint32_t conn_id, const std::string &reason) = 0;
    // The path has room for one more counted stream.
    virtual bool can_add_stream() = 0;
    virtual void stop_cache_msg(uint32_t conn_id) = 0;
    virtual void after_return_foreground() = 0;
    // From the stream transport: the stream wants its next batch of frames,
    // or sends one talk frame (the bytes are copied before the call
    // returns). A path that carries neither ignores them.
    virtual void request_more_packet(uint32_t conn_id) { (void)conn_id; }
    virtual void send_talk_data(const uint8_t *data, size_t length, uint32_t conn_id)
    {
        (void)data;
        (void)length;
        (void)conn_id;
    }
};

class session_turn_mng {
public:
    virtual ~session_turn_mng() = default;
    virtual void start(const std::string &msg) = 0;
    virtual void stop(const std::string &msg) = 0;
    virtual void start_business(const std::string &msg, const p2p_task &task) = 0;
    // The relay's uuid (empty until the relay is up).
    virtual std::string get_uuid() = 0;
    // Ends a stream on the relay once it runs on a punched path.
    virtual void send_end(uint32_t ptcp, const std::string &uuid) = 0;
    virtual void after_return_foreground() = 0;
    // From the stream transport, as on the punched path: the next batch of
    // frames, or one talk frame (copied before the call returns).
    virtual void request_more_packet(uint32_t conn_id) { (void)conn_id; }
    virtual void send_talk_data(const uint8_t *data, size_t length, uint32_t conn_id)
    {
        (void)data;
        (void)length;
        (void)conn_id;
    }
};

// What a new manager is made with.
struct p2p_manager_args {
    io_context *ctx = nullptr;
    std::string did;
    void *iot_context = nullptr;
    std::weak_ptr<client_mng_iot> iot;
    uint32_t serial = 0;       // the slot's key: the manager reports it back as `slot_id`
    uint32_t stun_index = 0;   // STUN: managers of the device made before this one
    bool easy_stun = true;     // STUN
    bool support_easy_stun = true;
};

struct p2p_manager_factory {
    std::function<std::shared_ptr<session_stun_mng>(const p2p_manager_args &)> make_stun;
    std::function<std::shared_ptr<session_turn_mng>(const p2p_manager_args &)> make_turn;
};

} // namespace yd_cloud
