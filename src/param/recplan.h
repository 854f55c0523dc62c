#pragma once
// The weekly recording schedule of a recorder: the normal, motion, alarm, PIR
// and intelligent planes, and on devices that offer smart schedules the
// smart schedule's resolutions and hour masks.

#include "cparambase.h"
#include "parampage.h"

class RecPlan : public CParamBase {
public:
    static constexpr int32_t kMessageId = 520;
    static constexpr int32_t kParamType = 520;
    static constexpr int32_t kSize = 2268;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{kSize};
    // Whether the device of the cache offers smart schedules: some channel
    // of its last read reported it. Found anew by every read.
    uint8_t smartScheduleSeen = 0;
};
