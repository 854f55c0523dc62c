#pragma once
// The growable byte buffer of every network message, and the pool its
// storage blocks come from.

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/asio/ip/udp.hpp>

namespace yd_cloud {

class buffer_pool {
public:
    static buffer_pool &instance();
    // A block of the class size for `size` (exactly `size` above 1 MiB);
    // null for 0, for more than 0x3FFFFFFF bytes, or when memory is short.
    uint8_t *alloc(size_t size);
    void free(uint8_t *block);
    // The same for a buffer's block of `capacity` bytes (a class size):
    // the small classes come from, and go back to, blocks the calling
    // thread gave back before.
    uint8_t *alloc_class(size_t capacity);
    void free_class(uint8_t *block, size_t capacity);
    // How many blocks of `capacity` bytes the calling thread keeps.
    static size_t kept_count(size_t capacity);
    // The capacity a request of `size` bytes gets.
    static size_t class_size(size_t size);
    static constexpr size_t max_size = 0x3FFFFFFF;
};

class buffer {
public:
    buffer() = default;
    ~buffer();
    buffer(buffer &&o) noexcept;
    buffer &operator=(buffer &&o) noexcept;
    buffer(const buffer &) = delete;
    buffer &operator=(const buffer &) = delete;

    // Makes room for `n` bytes at write_pos: 0, or -7 when no block could be
    // had (the buffer is then unchanged).
    int reserve(size_t n);
    // Appends bytes (reserve + copy); 0 or -7.
    int append(const void *p, size_t n);

    size_t readable() const { return size_t(write_pos - read_pos); }
    size_t writable() const { return size_t(capacity - write_pos); }
    const uint8_t *read_ptr() const { return data + read_pos; }
    uint8_t *write_ptr() { return data + write_pos; }

    uint8_t *data = nullptr;
    uint64_t read_pos = 0;
    uint64_t write_pos = 0;
    uint64_t capacity = 0;
    boost::asio::ip::udp::endpoint endpoint{boost::asio::ip::udp::v4(), 0};
    std::string tag;
};

} // namespace yd_cloud
