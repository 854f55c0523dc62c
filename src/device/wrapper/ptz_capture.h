#pragma once
// PTZ commands and device snapshots of the maker's SDK.

#include <string>

extern "C" {
// 0 done; -3 bad JSON; -12 parameter error (unknown type or operation,
// negative channel, no connection, preset or cruise on a newer PTZ); -18 the
// device refused for lack of rights; -1 other failures; -4 no context.
int wrapper_ptz_control(void *context, const char *json);
// 0 taken; -1 refused; -3 bad JSON; -13 not logged in; -4 no context.
int wrapper_capture_from_device(void *context, const char *json);
}

namespace ydw {
// Command code of a "normal" operation (-1 for an unknown text).
int ptz_normal_code(const std::string &operation, bool newPtz);
int ptz_action_value(const std::string &operation, const std::string &flag, bool newPtz);
} // namespace ydw
