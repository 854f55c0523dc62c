#pragma once
// A stream's or slot's request for a path, and a manager's report about a
// path: the records the registry hands to the per-device task managers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "stream_net_info.h"

namespace yd_cloud {

class stream_net;

struct p2p_task {
    std::string did;
    const stream_net *net = nullptr; // identifies the transport in log lines
    uint32_t conn_id = 0;
    int32_t last_frame_head = 0;
    std::shared_ptr<stream_net> net_ref;
    std::shared_ptr<void> stream_ref;
    std::shared_ptr<void> stun_mng;
    std::shared_ptr<void> turn_mng;
    bool is_switching = false;
    bool is_stream = true;
};

struct port_map_status {
    bool is_turn = false;
    const stream_net *net = nullptr;
    std::string did;
    uint32_t conn_id = 0;
    uint32_t ptcp = 0;
    int32_t status = 0; // 1 success ... 6 end_ack
    std::string msg;
    uint32_t slot_id = 0;
    std::optional<resume_info> last_frame_info;
};

// Why a device's task manager hears that the device went away.
enum offline_reason : int32_t {
    by_iot_offline = 0,
    by_iot_closed = 1,
    by_did_offline = 3,
    by_did_removed = 4,
};

const char *port_map_status_name(int32_t status);

} // namespace yd_cloud
