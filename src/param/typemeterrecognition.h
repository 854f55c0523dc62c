#pragma once
// The pointer-meter reading of each channel: the meter's rectangle, start
// angle, angle scale, initial value, value scale and an enable flag.

#include "analyticspage.h"

class TypeMeterRecognition : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 724;
    static constexpr int32_t kParamType = 724;
    static constexpr size_t kSize = 48;
    TypeMeterRecognition();
};
