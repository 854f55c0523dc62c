#pragma once
// Tuning values of each channel's red-mantle detector: resize factor,
// confidence, filter and background-update times, detection ratios and the
// keep and wait times of its states.

#include "analyticspage.h"

class RedMantleDetection : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 726;
    static constexpr int32_t kParamType = 726;
    static constexpr size_t kSize = 80;
    RedMantleDetection();
};
