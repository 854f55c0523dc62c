#pragma once
// The device's access to a management platform: its id on the platform,
// the platform's address and port, and the choice, switch and protocol.

#include "cparambase.h"

#include <array>

class PlatformSet : public CParamBase {
public:
    static constexpr int32_t kMessageId = 529;
    static constexpr int32_t kParamType = 529;
    static constexpr int32_t kSize = 88;

    PlatformSet();
    std::string query(bool defaults) override; // 1200 answers the current values too
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
    // Whether the record holds what the device sent (a refused read holds zeros).
    bool m_deviceBytes = false;
};
