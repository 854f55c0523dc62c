#pragma once
// Face detection rules of each channel with their alarm linkage, rectangles
// and lines. Besides the current values and the defaults of its own
// ParamType, the page reads the defaults of another ParamType on request
// (type 900, {"defaultKind": ParamType}).

#include "analyticspage.h"

class FaceDetection : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 706;
    static constexpr int32_t kParamType = 706;
    FaceDetection();

    std::string queryWithData(std::string data) override;
};
