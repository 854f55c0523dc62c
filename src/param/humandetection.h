#pragma once
// Human detection rules of each channel with their alarm linkage, rectangles
// and lines.

#include "analyticspage.h"

class HumanDetection : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 705;
    static constexpr int32_t kParamType = 705;
    HumanDetection();
};
