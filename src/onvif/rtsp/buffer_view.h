#pragma once
// A non-owning view of a byte range. Views never keep their bytes alive.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hl {

struct buffer_view {
    const uint8_t *data = nullptr;
    uint64_t size = 0;

    buffer_view() = default;
    buffer_view(const void *p, uint64_t n)
    {
        if (p && n) {
            data = static_cast<const uint8_t *>(p);
            size = n;
        }
    }
    bool empty() const { return size == 0; }
};

using frame_record = std::vector<buffer_view>;

} // namespace hl
