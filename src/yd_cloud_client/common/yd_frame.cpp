#include "yd_frame.h"

#include <limits>
#include <new>

#include "log.h"

namespace yd_cloud {

static_assert(sizeof(std::atomic<int32_t>) <= yd_frame::block_head, "the count must fit in front of the frame");

const char *stream_kind_name(int32_t kind)
{
    static const char *const names[] = {"live",        "local",        "remote",        "remote_cs",    "sync",
                                        "talk_device", "talk_channel", "download_file", "download_time"};
    return (kind >= 1 && kind <= 9) ? names[kind - 1] : "unknown";
}

const char *play_mode_name(int32_t mode)
{
    static const char *const names[] = {"normal", "pause",    "single_frame", "slow16",   "slow8",   "slow4",
                                        "slow2",  "fast2",    "fast4",        "fast8",    "fast16",  "reverse",
                                        "reverse2", "reverse4", "reverse8",   "reverse16"};
    return (mode >= 1 && mode <= 16) ? names[mode - 1] : "unknown";
}

std::atomic<int32_t> *yd_frame::count() const
{
    return reinterpret_cast<std::atomic<int32_t> *>(buffer);
}

int32_t yd_frame::use_count() const
{
    return buffer ? count()->load() : 0;
}

void yd_frame::release()
{
    if (!buffer)
        return;
    std::atomic<int32_t> *c = count();
    if (c->fetch_sub(1) == 1) {
        c->~atomic();
        delete[] buffer;
    }
    buffer = nullptr;
}

int32_t yd_frame::init_size(uint64_t length)
{
    release();
    // A length near the top of the range would wrap the block size round to
    // a small block that the caller then overruns.
    const uint64_t limit = uint64_t(std::numeric_limits<std::ptrdiff_t>::max()) - block_extra;
    uint8_t *p = length <= limit ? new (std::nothrow) uint8_t[size_t(length + block_extra)] : nullptr;
    if (!p) {
        YDC_ERROR(none, "===frame init size error, length:{}", length);
        return -7;
    }
    buffer = p;
    new (buffer) std::atomic<int32_t>(1);
    type = frame_event_kind::media;
    capacity = length;
    size = 0;
    return 0;
}

void yd_frame::reset()
{
    release();
    type = 0;
    value = 0;
    capacity = 0;
    size = 0;
}

yd_frame::yd_frame(const yd_frame &other)
    : type(other.type), value(other.value), capacity(other.capacity), size(other.size), buffer(other.buffer)
{
    if (buffer)
        count()->fetch_add(1);
}

yd_frame::yd_frame(yd_frame &&other) noexcept
    : type(other.type), value(other.value), capacity(other.capacity), size(other.size), buffer(other.buffer)
{
    other.buffer = nullptr;
    other.type = other.value = 0;
    other.capacity = other.size = 0;
}

yd_frame &yd_frame::operator=(const yd_frame &other)
{
    if (this == &other)
        return *this;
    // Take the other reference first: `other` may be the last holder of a
    // block that this frame also holds.
    if (other.buffer)
        other.count()->fetch_add(1);
    release();
    type = other.type;
    value = other.value;
    capacity = other.capacity;
    size = other.size;
    buffer = other.buffer;
    return *this;
}

yd_frame &yd_frame::operator=(yd_frame &&other) noexcept
{
    if (this == &other)
        return *this;
    release();
    type = other.type;
    value = other.value;
    capacity = other.capacity;
    size = other.size;
    buffer = other.buffer;
    other.buffer = nullptr;
    other.type = other.value = 0;
    other.capacity = other.size = 0;
    return *this;
}

} // namespace yd_cloud
