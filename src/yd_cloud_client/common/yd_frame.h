#pragma once
// One frame event as the library moves it to a stream: a media frame (the
// 40-byte "YDFm" header and its payload in one shared block) or an event
// without data (first-frame notice, end markers, delivery quota, percent).
// Frames cross threads: copies share the block through an atomic reference
// count; the bytes are written before a frame is handed on and only read
// afterwards.

#include <atomic>
#include <cstdint>

#include "yd_frame_header.h"

namespace yd_cloud {

// Names of stream kinds and play modes, used in unique ids, log lines and
// the device requests; "unknown" for a number outside the tables.
const char *stream_kind_name(int32_t kind);
const char *play_mode_name(int32_t mode);

// Network status numbers a stream hears from its transport.
enum net_status : int32_t {
    net_connecting = 1,
    net_success = 2,
    net_close = 3,
};

class yd_frame {
public:
    // Bytes of the block around the frame bytes: the reference count and its
    // padding in front (8), room after the frame that is allocated unfilled.
    static constexpr uint64_t block_head = 8;
    static constexpr uint64_t block_extra = 76;

    yd_frame() = default;
    yd_frame(const yd_frame &other);
    yd_frame(yd_frame &&other) noexcept;
    yd_frame &operator=(const yd_frame &other);
    yd_frame &operator=(yd_frame &&other) noexcept;
    ~yd_frame() { release(); }

    // A new block for `length` frame bytes: 0, or -7 (with an error line)
    // when it cannot be had. The frame becomes a media frame with no bytes
    // filled; a block it held before is released.
    int32_t init_size(uint64_t length);
    // Drops the block reference and clears every field.
    void reset();

    uint8_t *data() { return buffer ? buffer + block_head : nullptr; }
    const uint8_t *data() const { return buffer ? buffer + block_head : nullptr; }
    bool empty() const { return buffer == nullptr; }
    // Holders of the block (0 without one).
    int32_t use_count() const;

    int32_t type = 0;  // frame_event_kind
    int32_t value = 0; // event value (the percent of a progress event)
    uint64_t capacity = 0;
    uint64_t size = 0;
    uint8_t *buffer = nullptr;

private:
    std::atomic<int32_t> *count() const;
    void release();
};

} // namespace yd_cloud
