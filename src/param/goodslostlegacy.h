#pragma once
// Goods-lost rules of each channel: the alarm linkage, the rule switches and
// up to 32 rectangles, each with its enable flag.

#include "analyticspage.h"

class GoodsLostLegacy : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 568;
    static constexpr int32_t kParamType = 568;
    static constexpr size_t kSize = 432;
    GoodsLostLegacy();

protected:
    // The rectangles read clamped one value at a time.
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
};
