#pragma once
// The lens-cover alarm of each channel: switch, sensitivity and its
// linkage (e-mail, FTP, alarm outputs and latch time, recording, buzzer,
// message, full screen, cloud upload).

#include "parampage.h"

class LensShade : public CParamBase {
public:
    static constexpr int32_t kMessageId = 592;
    static constexpr int32_t kParamType = 592;
    static constexpr size_t kSize = 88;

    LensShade();
    // 1000 and 1200 both read the current values.
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache;
    // The device's alarm outputs as the last render saw them.
    int32_t m_alarmOuts = 0;
};
