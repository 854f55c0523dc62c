#pragma once
// The people-crossing counter of each channel: its alarm linkage, rule
// switch, scene, sensitivity and type, and up to 32 counting lines.

#include "analyticspage.h"

class PeopleCrossCounting : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 707;
    static constexpr int32_t kParamType = 707;
    PeopleCrossCounting();
};
