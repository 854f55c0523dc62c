#pragma once
// One frame event as the library moves it to a stream: a media frame (the
// 40-byte "YDFm" header and its payload in shared storage) or an event
// without data (first-frame notice, end markers).

#include <cstdint>
#include <memory>

#include "yd_frame_header.h"

namespace yd_cloud {

class yd_frame {
public:
    // Storage for `n` bytes of header and payload; 0, or -7 (with an error
    // line) when it cannot be had. The frame becomes a media frame with no
    // bytes used yet.
    int32_t init_size(size_t n);

    int32_t kind = frame_event_kind::media;
    size_t size = 0;
    size_t used = 0;

    uint8_t *data() { return m_storage ? m_storage.get() : nullptr; }
    const uint8_t *data() const { return m_storage ? m_storage.get() : nullptr; }
    bool empty() const { return !m_storage; }
    // Copies share the storage.
    long use_count() const { return m_storage.use_count(); }

private:
    std::shared_ptr<uint8_t[]> m_storage;
};

} // namespace yd_cloud
