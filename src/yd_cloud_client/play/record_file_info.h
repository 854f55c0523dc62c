#pragma once
// The file information of the exported interface: a record file's time
// range and, on request, a cover picture decoded from its first video
// frames, both handed to the caller's callback before the call returns.

#include <cstdint>

namespace yd_cloud {

// `json`: "file name", "enable video cover", "video cover type"; `callback`
// a yd_cloud_file_info_callback. 0, -3 for JSON that does not parse, the
// record file's open code, -21 without a time range, or the picture saver's
// code when the cover cannot be encoded.
int32_t record_file_info(const char *json, void *callback, void *user);

} // namespace yd_cloud
