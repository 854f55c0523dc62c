/*
 * Folds the stream into four lanes, 8 bytes each per 32-byte block. Up to 31 leftover bytes wait
 * in m_tail between updates, which keeps block borders independent of the chunk sizes.
 */
#include "content_hash.h"

#include <cstring>

namespace recjoin {

namespace {

constexpr uint64_t kMul = 0x9FB21C651E98DF25ull;

inline uint64_t load64(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // host order: both sides of a comparison run on the same host
}

inline uint64_t mix(uint64_t lane, uint64_t v)
{
    lane ^= v;
    lane *= kMul;
    return lane ^ (lane >> 29);
}

} // namespace

void ContentHash::block(const unsigned char *p)
{
    m_lane[0] = mix(m_lane[0], load64(p));
    m_lane[1] = mix(m_lane[1], load64(p + 8));
    m_lane[2] = mix(m_lane[2], load64(p + 16));
    m_lane[3] = mix(m_lane[3], load64(p + 24));
}

void ContentHash::update(const char *data, size_t len)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
    m_total += len;
    // Fill a started block first: after 20 bytes, an update of 20 uses 12 to complete it and keeps
    // 8 as the new tail.
    if (m_tailLen) {
        const size_t take = len < 32 - m_tailLen ? len : 32 - m_tailLen;
        std::memcpy(m_tail + m_tailLen, p, take);
        m_tailLen += take;
        p += take;
        len -= take;
        if (m_tailLen < 32)
            return;
        block(m_tail);
        m_tailLen = 0;
    }
    while (len >= 32) {
        block(p);
        p += 32;
        len -= 32;
    }
    std::memcpy(m_tail, p, len);
    m_tailLen = len;
}

// Changes no state, so updates may continue afterwards. The total length goes in because the tail
// is zero-padded: a stream ending in zeros would otherwise look like a shorter one.
uint64_t ContentHash::finish() const
{
    uint64_t h = m_total * kMul;
    for (uint64_t lane : m_lane)
        h = mix(h, lane);
    unsigned char last[32] = {};
    std::memcpy(last, m_tail, m_tailLen);
    for (int i = 0; i < 4; ++i)
        h = mix(h, load64(last + 8 * i));
    return mix(h, m_tailLen);
}

} // namespace recjoin
