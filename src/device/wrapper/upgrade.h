#pragma once
// Firmware upgrade of a device of the maker's SDK, or of the cameras behind
// a recorder, with progress reported as status messages.

#include "wrapper_api.h"

#include <string>

extern "C" {
typedef void (*sdk_upgrade_status_callback)(const char *json, int number, void *user);
// The running session (stop it with sdk_stop_instance), or null.
void *wrapper_start_upgrade(void *context, const char *json, sdk_upgrade_status_callback callback, void *user);
}

namespace ydw {
// Upgrade kind of a "file type" text; 0 for a text outside the table.
int upgrade_kind(const std::string &fileType);
// The status message of an SDK upgrade code (text written with the default
// writer); value is the percentage (394) or the camera report (402).
std::string upgrade_status_message(int code, int64_t value);
} // namespace ydw
