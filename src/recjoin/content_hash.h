#pragma once
// A fast non-cryptographic 64-bit hash of a byte stream, independent of how
// the stream is cut into chunks. It lets a merge check that the container
// holds exactly the bytes that were read from each source without reading
// the sources a second time.

#include <cstddef>
#include <cstdint>

namespace recjoin {

class ContentHash {
public:
    void update(const char *data, size_t len);
    uint64_t finish() const;

private:
    void block(const unsigned char *p);
    uint64_t m_lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
    unsigned char m_tail[32] = {};
    size_t m_tailLen = 0;
    uint64_t m_total = 0;
};

} // namespace recjoin
