#pragma once
// The weekly smart (intelligent) recording schedule of each channel: one
// plane.

#include "cparambase.h"
#include "parampage.h"

class RecPlanSmart : public CParamBase {
public:
    static constexpr int32_t kMessageId = 585;
    static constexpr int32_t kParamType = 585;
    static constexpr int32_t kSize = 392;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{kSize};
};
