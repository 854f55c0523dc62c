#pragma once
// The passive-infrared alarm of each channel: the motion alarm's linkage
// and area, with a detection area of eight points.

#include "alarmareapage.h"

class AlarmPIR : public AlarmAreaPage {
public:
    static constexpr int32_t kMessageId = 723;
    static constexpr int32_t kParamType = 723;
    static constexpr size_t kSize = 472;
    AlarmPIR();
};
