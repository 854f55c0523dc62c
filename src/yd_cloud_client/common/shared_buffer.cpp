#include "shared_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace hl {

void shared_buffer::reset()
{
    data = nullptr;
    share.reset();
    size = 0;
}

uint8_t *shared_buffer::allocate(uint64_t count)
{
    reset();
    if (count == 0)
        return nullptr;
    auto *p = static_cast<uint8_t *>(std::malloc(size_t(count)));
    if (!p)
        return nullptr;
    try {
        share = std::shared_ptr<void>(p, std::free);
    } catch (...) {
        // The shared_ptr constructor frees the storage itself when it throws.
        return nullptr;
    }
    data = p;
    size = count;
    return p;
}

void shared_buffer::assign(const void *source, uint64_t count)
{
    reset();
    if (!source || count == 0)
        return;
    auto *p = static_cast<uint8_t *>(std::malloc(size_t(count)));
    if (!p)
        return;
    std::memcpy(p, source, size_t(count));
    // A failure to make the share frees the storage and is passed on.
    share = std::shared_ptr<void>(p, std::free);
    data = p;
    size = count;
}

} // namespace hl
