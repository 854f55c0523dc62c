#pragma once
// Perimeter zone rules of each channel: the record and keys of the perimeter
// lines, kept under their own ParamType.

#include "analyticspage.h"

class PerimeterZone : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 703;
    static constexpr int32_t kParamType = 703;
    PerimeterZone();
};
