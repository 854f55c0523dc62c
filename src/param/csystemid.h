#pragma once
// The device's system id.

#include "cparambase.h"

#include <array>

class CSystemID : public CParamBase {
public:
    static constexpr int32_t kMessageId = 558;
    static constexpr int32_t kParamType = 558;
    static constexpr int32_t kSize = 24;

    std::string query(bool defaults) override; // 1200 answers the current value too
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
    // Whether the record holds what the device sent (a refused read holds zeros).
    bool m_deviceBytes = false;
};
