#pragma once
// Face capture of each channel: sensitivity, quality enhancement, picture
// quality, image sizes and types, face size limits, scene number and sending
// options. Both queries read the current values; the objects carry no "ch".

#include "analyticspage.h"

class BemlovaFD : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 817;
    static constexpr int32_t kParamType = 817;
    static constexpr size_t kSize = 96;
    BemlovaFD();
};
