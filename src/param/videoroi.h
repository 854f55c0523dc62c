#pragma once
// The regions of interest of a channel's streams: eight areas per stream,
// each with its switch, quality and rectangle, the stream type and its
// frame-rate ceiling. The device answers the first three streams.

#include "cparambase.h"
#include "parampage.h"

class VideoRoi : public CParamBase {
public:
    static constexpr int32_t kMessageId = 591;
    static constexpr int32_t kParamType = 591;
    static constexpr int32_t kSize = 208;

    // 1200 answers the current values too.
    std::string query(bool defaults) override;
    // Writes element i of "data" into cached record i, for every cached
    // record; a record without an element gets zeros.
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{kSize};
};
