#pragma once
// A fixed-size circular byte store. The pseudo-TCP conversations keep their
// received stream and their queued segments in two of these; the owner also
// works on the four fields directly (raising `length` over bytes it placed
// with `write_at_offset`, reading stored bytes in two stretches at the wrap).

#include <cstddef>
#include <cstdint>

class ring_buffer {
public:
    explicit ring_buffer(uint64_t cap);
    ~ring_buffer();
    ring_buffer(const ring_buffer &) = delete;
    ring_buffer &operator=(const ring_buffer &) = delete;

    // Places `count` bytes `offset` bytes after the end of the stored data,
    // all or nothing: 1 when placed (and `written` = count), 0 when they do
    // not fit. `length` and `read_pos` stay as they are.
    int write_at_offset(const void *bytes, uint64_t count, uint64_t offset, uint64_t *written = nullptr);
    int write_at(const void *bytes, uint64_t count, uint64_t offset, uint64_t *written = nullptr)
    {
        return write_at_offset(bytes, count, offset, written);
    }
    // Drops `count` bytes from the front; a count above `length` drops all.
    void consume(uint64_t count);

    // Copies `count` bytes that start `offset` bytes after `read_pos` (stored
    // or placed beyond the stored data) into `out`, in at most two stretches.
    // False, and nothing copied, when the stretch runs past the capacity.
    bool peek(uint64_t offset, void *out, uint64_t count) const;

    uint64_t free_space() const { return capacity - length; }
    bool empty() const { return length == 0; }
    bool full() const { return length == capacity; }

    uint8_t *data = nullptr;
    uint64_t capacity = 0;
    uint64_t length = 0;
    uint64_t read_pos = 0;
};
