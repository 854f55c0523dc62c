#pragma once
// The device's general settings: clock, daylight saving time, NTP,
// language, video format, automatic logout and the service site.

#include "cparambase.h"

#include <array>

class SysParamDst : public CParamBase {
public:
    static constexpr int32_t kMessageId = 524;
    static constexpr int32_t kParamType = 524;
    static constexpr int32_t kSize = 292;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
    // Whether the record holds what the device sent (a refused read holds zeros).
    bool m_deviceBytes = false;
};
