#pragma once
// A byte array with shared ownership and a size. Pseudo-TCP segments travel
// in these from the protocol through the conversation multiplexer to the
// punched path's send function; copies share the bytes, never copy them.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace hl {

class shared_buffer {
public:
    shared_buffer() = default;
    // Storage with a release function of its own (the control-packet pool).
    shared_buffer(uint8_t *bytes, std::shared_ptr<void> owner, uint64_t n)
        : data(bytes), share(std::move(owner)), size(bytes && share ? n : 0)
    {
        if (!size) {
            data = nullptr;
            share.reset();
        }
    }

    // Replaces the content with a new copy of `count` bytes of `source`;
    // empty for a null source, a count of 0 or a failed allocation.
    void assign(const void *source, uint64_t count);
    // Replaces the content with `count` new, unset bytes; null (and empty)
    // for 0 or a failed allocation.
    uint8_t *allocate(uint64_t count);
    void reset();

    bool empty() const { return size == 0; }
    long use_count() const { return share.use_count(); }

    uint8_t *data = nullptr;
    std::shared_ptr<void> share;
    uint64_t size = 0;
};

} // namespace hl
