#pragma once
// The privacy covers of each channel: the switch, the shelter mode and
// either eight cover areas (mode 0) or a grid of 48 bytes (mode 1), four
// more areas, the mosaic level and the picture size the areas refer to.

#include "cparambase.h"
#include "parampage.h"

#include <array>
#include <vector>

class VideoCover : public CParamBase {
public:
    static constexpr int32_t kMessageId = 509;
    static constexpr int32_t kParamType = 509;
    static constexpr int32_t kSize = 308;
    using Record = std::array<unsigned char, kSize>;

    std::string query(bool defaults) override;
    // Refreshes the cached record of one channel and answers it; "err" for
    // a channel the last every-channel read of this device did not cache.
    std::string queryIndex(int32_t index) override;
    int32_t set(std::string data) override;

private:
    static void onChannel(const void *record, void *user);

    parampage::RecordCache m_cache{kSize};
    // The device of the last every-channel read: its context and session (a
    // new context may take a freed one's address).
    const void *m_cacheOwner = nullptr;
    uint64_t m_cacheSession = 0;
};
