#include "buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "log.h"

namespace yd_cloud {

namespace {
constexpr size_t k_classes[] = {128, 192, 256, 384, 512, 1024, 2048, 3072, 4096, 8192, 12288, 16384,
                            24576, 32768, 49152, 65536, 98304, 131072, 196608, 262144, 393216, 524288,
                            786432, 1048576};

// The blocks of the small classes (up to a datagram's 2048) a thread gave
// back, kept for its next requests of the same class: the buffer of every
// sent segment and acknowledgement then takes no trip through the heap. At
// most `k_kept_per_class` each; the rest, and the cache itself when its
// thread ends, go back to the heap.
constexpr size_t k_kept_classes = 7;
constexpr size_t k_kept_per_class = 64;
static_assert(k_classes[k_kept_classes - 1] == 2048, "the kept classes end at a datagram's block");

// Trivially destructible, so that it stays readable for the whole life of
// its thread: a buffer freed by a thread-local or static object destroyed
// after the guard below still finds `state` and goes to the heap.
struct kept_blocks {
    uint8_t *blocks[k_kept_classes][k_kept_per_class];
    size_t count[k_kept_classes];
    enum : unsigned char { unused, live, dead } state;
};
thread_local kept_blocks t_kept;

// Made on a thread's first kept block; its end gives the blocks back.
struct kept_guard {
    void arm() { t_kept.state = kept_blocks::live; }
    ~kept_guard()
    {
        t_kept.state = kept_blocks::dead;
        for (size_t c = 0; c < k_kept_classes; ++c) {
            for (size_t i = 0; i < t_kept.count[c]; ++i)
                std::free(t_kept.blocks[c][i]);
            t_kept.count[c] = 0;
        }
    }
};
thread_local kept_guard t_guard;

// The kept class a block of exactly `capacity` bytes belongs to, or -1.
int kept_class(size_t capacity)
{
    for (size_t c = 0; c < k_kept_classes; ++c)
        if (k_classes[c] == capacity)
            return int(c);
    return -1;
}
} // namespace

buffer_pool &buffer_pool::instance()
{
    static buffer_pool pool;
    return pool;
}

size_t buffer_pool::class_size(size_t size)
{
    for (size_t c : k_classes)
        if (c >= size)
            return c;
    return size;
}

uint8_t *buffer_pool::alloc(size_t size)
{
    if (size == 0 || size > max_size)
        return nullptr;
    auto *p = static_cast<uint8_t *>(std::malloc(size));
    if (!p)
        YDC_ERROR(none, "===buffer_pool_malloc_failed, size:{}", size);
    return p;
}

void buffer_pool::free(uint8_t *block)
{
    std::free(block);
}

uint8_t *buffer_pool::alloc_class(size_t capacity)
{
    const int c = kept_class(capacity);
    if (c >= 0 && t_kept.state == kept_blocks::live && t_kept.count[c] > 0)
        return t_kept.blocks[c][--t_kept.count[c]];
    return alloc(capacity);
}

void buffer_pool::free_class(uint8_t *block, size_t capacity)
{
    if (!block)
        return;
    const int c = kept_class(capacity);
    if (c >= 0 && t_kept.state == kept_blocks::unused)
        t_guard.arm();
    if (c >= 0 && t_kept.state == kept_blocks::live && t_kept.count[c] < k_kept_per_class) {
        t_kept.blocks[c][t_kept.count[c]++] = block;
        return;
    }
    std::free(block);
}

size_t buffer_pool::kept_count(size_t capacity)
{
    const int c = kept_class(capacity);
    return c >= 0 && t_kept.state == kept_blocks::live ? t_kept.count[c] : 0;
}

buffer::~buffer()
{
    buffer_pool::instance().free_class(data, capacity);
}

buffer::buffer(buffer &&o) noexcept
    : data(o.data), read_pos(o.read_pos), write_pos(o.write_pos), capacity(o.capacity), endpoint(o.endpoint),
      tag(std::move(o.tag))
{
    o.data = nullptr;
    o.read_pos = o.write_pos = o.capacity = 0;
}

buffer &buffer::operator=(buffer &&o) noexcept
{
    if (this != &o) {
        buffer_pool::instance().free_class(data, capacity);
        data = o.data;
        read_pos = o.read_pos;
        write_pos = o.write_pos;
        capacity = o.capacity;
        endpoint = o.endpoint;
        tag = std::move(o.tag);
        o.data = nullptr;
        o.read_pos = o.write_pos = o.capacity = 0;
    }
    return *this;
}

int buffer::reserve(size_t n)
{
    if (!data) {
        read_pos = write_pos = 0;
        const size_t cap = buffer_pool::class_size(n == 0 ? 1 : n);
        uint8_t *p = buffer_pool::instance().alloc_class(cap);
        if (!p)
            return -7;
        data = p;
        capacity = cap;
        return 0;
    }
    if (capacity - write_pos >= n)
        return 0;
    if (capacity - write_pos + read_pos >= n) {
        const size_t unread = readable();
        std::memmove(data, data + read_pos, unread);
        write_pos = unread;
        read_pos = 0;
        return 0;
    }
    const size_t unread = readable();
    if (n > buffer_pool::max_size || unread + n > buffer_pool::max_size)
        return -7;
    const size_t cap = buffer_pool::class_size(unread + n);
    uint8_t *p = buffer_pool::instance().alloc_class(cap);
    if (!p)
        return -7;
    std::memcpy(p, data + read_pos, unread);
    buffer_pool::instance().free_class(data, capacity);
    data = p;
    capacity = cap;
    write_pos = unread;
    read_pos = 0;
    return 0;
}

int buffer::append(const void *p, size_t n)
{
    if (int r = reserve(n))
        return r;
    if (n)
        std::memcpy(data + write_pos, p, n);
    write_pos += n;
    return 0;
}

} // namespace yd_cloud
