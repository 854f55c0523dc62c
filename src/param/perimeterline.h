#pragma once
// Perimeter line rules of each channel: the alarm linkage, the rule switches
// and up to 32 lines.

#include "analyticspage.h"

class PerimeterLine : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 566;
    static constexpr int32_t kParamType = 566;
    PerimeterLine();
};
