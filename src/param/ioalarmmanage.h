#pragma once
// The names of the device's 16 sensors with a change flag each, and one
// dispatch flag: one record held in the page, read in the buffer form.

#include "parampage.h"

#include <array>

class IOAlarmManage : public CParamBase {
public:
    static constexpr int32_t kMessageId = 818;
    static constexpr int32_t kParamType = 818;
    static constexpr size_t kSize = 1056;

    std::string query(bool defaults) override; // 1200 reads the current values too
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
};
