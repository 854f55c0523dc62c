#pragma once
// Automatic maintenance (time and period), the default user, the user
// names (read only) and the IR LED.

#include "cparambase.h"

#include <array>

class CSysMaintain : public CParamBase {
public:
    static constexpr int32_t kMessageId = 525;
    static constexpr int32_t kParamType = 525;
    static constexpr int32_t kSize = 400;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
    // Whether the record holds what the device sent (a refused read holds zeros).
    bool m_deviceBytes = false;
};
