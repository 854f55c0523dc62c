#include "yd_frame.h"

#include <new>

#include "log.h"

namespace yd_cloud {

int32_t yd_frame::init_size(size_t n)
{
    uint8_t *p = new (std::nothrow) uint8_t[n ? n : 1];
    if (!p) {
        YDC_ERROR(play, "===frame init size error, length:{}", n);
        return -7;
    }
    m_storage.reset(p);
    size = n;
    used = 0;
    kind = frame_event_kind::media;
    return 0;
}

} // namespace yd_cloud
