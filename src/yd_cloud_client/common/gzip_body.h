#pragma once
// Gzip bodies of the IoT signalling: compression of request bodies and
// inflation of reply bodies, each bounded by a size limit. Failures give an
// empty text; nothing is thrown or logged.

#include <cstddef>
#include <cstdint>
#include <string>

namespace yd_cloud {

// Output caps of the entry points. Replies are capped well below the
// gigabyte a peer could otherwise make us allocate.
constexpr uint64_t k_gzip_compress_limit = 2000000000ull;
constexpr uint64_t k_gunzip_reply_limit = 64ull * 1024 * 1024;

std::string gzip_body(const void *bytes, size_t length);
std::string gunzip_body(const void *bytes, size_t length);

// The workers; they throw std::runtime_error with a text on failure.
std::string gzip_compress_text(uint64_t limit, int level, const void *bytes, size_t length);
std::string gzip_decompress_text(uint64_t limit, const void *bytes, size_t length);

} // namespace yd_cloud
