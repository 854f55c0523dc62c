#pragma once
// A stream's or slot's request for a path, and a manager's report about a
// path: the records the registry hands to the per-device task managers.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "stream_net_info.h"

namespace yd_cloud {

class stream_net;
class session_stun_mng;
class session_turn_mng;

// One stream that wants a path (a task) or one punching or relay attempt of
// a device (a slot); copies share the managers and the transport.
struct p2p_task {
    std::string did;
    const stream_net *net = nullptr; // identifies the transport in log lines
    uint32_t conn_id = 0;
    int32_t last_frame_head = 0;
    std::shared_ptr<stream_net> net_ref;
    std::shared_ptr<void> stream_ref;
    std::shared_ptr<session_stun_mng> stun;
    std::shared_ptr<session_turn_mng> turn;
    // Black lists: the registry tick at or after which the entry expires.
    uint32_t after_time = 0;
    bool is_switching = false;
    bool is_stream = true;
};

// A STUN marker that waits for the registry's complex-punch grant; it never
// expires by time.
constexpr uint32_t complex_stun_marker = 0xFFFFFFFEu;

struct port_map_status {
    bool is_turn = false;
    const stream_net *net = nullptr;
    std::string did;
    uint32_t conn_id = 0; // 0: about the path itself, else one stream on it
    uint32_t ptcp = 0;
    int32_t status = 0; // 1 success ... 6 end_ack
    std::string msg;
    // The reporting manager, compared with the ones slots and tasks hold.
    const void *manager = nullptr;
    uint32_t slot_id = 0;
    std::optional<resume_info> last_frame_info;
    uint32_t after_try = 0; // STUN: ms before the next try, 0 when none was asked
    std::string uuid;
    // STUN path failure: the last frame of each stream the path carried.
    std::optional<std::map<uint32_t, std::pair<bool, resume_info>>> last_frame_infos;
    bool is_easy_stun = false;
};

enum port_map_code : int32_t {
    pm_success = 1,
    pm_fail = 2,
    pm_all_end = 3,
    pm_business_error = 4,
    pm_change_ack = 5,
    pm_end_ack = 6,
};

// Why a device's task manager hears that the device went away.
enum offline_reason : int32_t {
    by_iot_offline = 0,
    by_iot_closed = 1,
    by_did_online = 2,
    by_did_offline = 3,
    by_did_removed = 4,
    by_add_task = 5,
    by_remove_task = 6,
    by_notify_failed_consume_one = 7,
};

const char *reason_name(int32_t reason);

const char *port_map_status_name(int32_t status);

} // namespace yd_cloud
