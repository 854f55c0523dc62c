#pragma once
// The weekly recording schedule of a camera: the normal, motion, alarm, PIR
// and sound planes of the recorder's schedule record. A set takes each
// plane as the ten arrays of slot-mask keys ("NormalLo", "NormalHi", ...)
// or as the read answers it ("Normal": 7 day objects); a plane in neither
// form keeps the device's slots.

#include "cparambase.h"
#include "parampage.h"

class RecPlanIPC : public CParamBase {
public:
    static constexpr int32_t kMessageId = 160825;
    static constexpr int32_t kParamType = 520;
    static constexpr int32_t kSize = 2268;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{kSize};
};
