#pragma once
// The on-screen display of each channel: the channel name in its three
// forms, date and time display, positions, the multi-row texts, watermark,
// alarm mark and colours. The device layer reads this page for the channel
// names of a logged-in device; the live cell's settings panel edits it.

#include "channelrefresh.h"
#include "parampage.h"

class ChLive : public CParamBase {
public:
    static constexpr int32_t kMessageId = 573;
    static constexpr int32_t kParamType = 573;
    static constexpr size_t kSize = 1696;

    ChLive();
    std::string query(bool defaults) override;
    // Refreshes the cached records of the index's channel, answers that one.
    std::string queryIndex(int32_t index) override;
    // Element j of the array is written into cached record j; more
    // elements than cached records fail the set.
    int32_t set(std::string data) override;

private:
    Json::Value render(size_t index, const uint8_t *record) const;

    parampage::RecordCache m_cache;
    // The device whose records the cache holds.
    channelrefresh::Owner m_cacheOf;
};
