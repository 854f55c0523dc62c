#pragma once
// The weekly e-mail notification schedules: per-channel layers (motion,
// alarm, intelligent, PIR and further event layers) and one device-wide
// exception schedule, "Event", that travels in a head block beside them.

#include "parampage.h"

#include <array>

class EmailPlan : public CParamBase {
public:
    static constexpr int32_t kMessageId = 578;
    static constexpr int32_t kParamType = 578;
    static constexpr int32_t kSize = 392;
    static constexpr int32_t kHeadSize = 1924;

    std::string query(bool defaults) override;
    // Element j goes to cached record j; "Event" comes from element 0 only.
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{kSize};
    std::array<uint8_t, kHeadSize> m_head{}; // EmailScheduleHead
};
