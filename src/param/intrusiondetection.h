#pragma once
// The intrusion algorithm of each channel: the region (up to 16 points) and
// its tuning values.

#include "analyticspage.h"

class IntrusionDetection : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 725;
    static constexpr int32_t kParamType = 725;
    static constexpr size_t kSize = 200;
    static constexpr int32_t kMaxPoints = 16;
    IntrusionDetection();

protected:
    // A record whose point count exceeds its 16 points is not sound.
    bool recordSound(const uint8_t *record) override;
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
