#pragma once
// A tunnel that the network SDK opens to one port of a device reached by
// address or P2P identifier; it belongs to no device connection.

#include "wrapper_api.h"

#include <string>

extern "C" {
// The open stand-alone tunnel (end it with sdk_release_standalone_instance
// or sdk_stop_standalone_instance), or null for bad JSON or a refusal.
void *wrapper_start_p2p_tunnel(const char *json, sdk_status_callback callback, void *user);
}

namespace ydw {
// The status message of a tunnel state code; "port" only for 101.
std::string tunnel_status_message(int code, int port);
} // namespace ydw
