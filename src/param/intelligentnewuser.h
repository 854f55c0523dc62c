#pragma once
// Tuning values of an analytics algorithm per channel: delay and miss
// counts, region and person size limits, crop use, frame count, a rectangle,
// a switch and snapshot settings.

#include "analyticspage.h"

class IntelligentNewUser : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 826;
    static constexpr int32_t kParamType = 826;
    static constexpr size_t kSize = 208;
    IntelligentNewUser();

protected:
    // "Rect": {"x", "y", "w", "h"}, four signed 16-bit values.
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
