#pragma once
// The information of a record file for the application: its time range and,
// on request, a cover picture decoded from its first video frames, handed to
// the caller's callback before the call returns.

#include <cstdint>

#include "yd_cloud_client.h"

namespace yd_cloud {

// The block's "file name", "enable video cover" and "video cover type";
// 0, -8 (null block, text or callback), -3 (text does not parse), the record
// file's open code, -21 (no time range), or the picture saver's code.
int32_t get_file_info(const yd_cloud_callback_param *block);

} // namespace yd_cloud
