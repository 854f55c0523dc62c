#pragma once
// The weekly analytics schedule of each channel in four planes
// ("Intelligent", "AI_FD", "AI_PD", "aiIntelligent"), kept in the recording
// schedule record. Where the "Intelligent" plane lives depends on the
// device; cameras keep no face, person or AI plane here.

#include "analyticspage.h"

class IntelligentPlan : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 522;
    static constexpr int32_t kParamType = 520;
    IntelligentPlan();

protected:
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
