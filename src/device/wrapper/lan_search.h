#pragma once
// Search for the maker's devices on the LAN (broadcast or an address range
// probed one by one) and the network edit of a found device. Neither needs a
// device context or a login.

#include "wrapper_api.h"

#include <cstdint>

extern "C" {

// 0 when the search was handed to the SDK, -3 for a text that is not a JSON
// object. The callback gets one LAN search JSON text per found device, then
// a null text when the search ends; nothing after that.
int wrapper_start_lan_search(const char *json, sdk_search_callback callback, void *user);
// 0 accepted, -1 refused, -3 not a JSON object.
int wrapper_set_device_network_info(const char *json);
// 1 and the four octets (first octet first) for a dotted IPv4 text, else 0
// with `out` unchanged.
int parse_ipv4_text(const char *text, uint8_t out[4]);

} // extern "C"

namespace ydw {
// The LAN search JSON of one found-device record (the SDK's 396-byte record).
std::string lan_search_record_json(const void *record);
} // namespace ydw
