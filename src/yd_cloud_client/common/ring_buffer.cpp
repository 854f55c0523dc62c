#include "ring_buffer.h"

#include <cstring>

ring_buffer::ring_buffer(uint64_t cap) : data(new uint8_t[cap ? cap : 1]), capacity(cap ? cap : 1) {}

ring_buffer::~ring_buffer()
{
    delete[] data;
}

int ring_buffer::write_at_offset(const void *bytes, uint64_t count, uint64_t offset, uint64_t *written)
{
    // Checked term by term so that no sum can wrap: a sequence difference
    // that went below zero arrives here as an offset near 2^32 (or 2^64).
    const uint64_t room = capacity - length;
    if (offset > room || count > room - offset)
        return 0;
    if (count > 0 && !bytes)
        return 0;
    const uint64_t p = (read_pos + length + offset) % capacity;
    const uint64_t first = count < capacity - p ? count : capacity - p;
    const auto *src = static_cast<const uint8_t *>(bytes);
    if (first)
        std::memcpy(data + p, src, first);
    if (count > first)
        std::memcpy(data, src + first, count - first);
    if (written)
        *written = count;
    return 1;
}

void ring_buffer::consume(uint64_t count)
{
    if (count > length)
        count = length;
    length -= count;
    read_pos = (read_pos + count) % capacity;
}

bool ring_buffer::peek(uint64_t offset, void *out, uint64_t count) const
{
    if (offset > capacity || count > capacity - offset)
        return false;
    const uint64_t p = (read_pos + offset) % capacity;
    const uint64_t first = count < capacity - p ? count : capacity - p;
    auto *dst = static_cast<uint8_t *>(out);
    if (first)
        std::memcpy(dst, data + p, first);
    if (count > first)
        std::memcpy(dst + first, data, count - first);
    return true;
}
