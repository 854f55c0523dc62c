#pragma once
// The device's access to the power-grid platform: its name, password and
// ids, the channel ids, the platform's address, id and scene, and the
// ports and expiry.

#include "cparambase.h"

#include <array>

class EPlatform : public CParamBase {
public:
    static constexpr int32_t kMessageId = 709;
    static constexpr int32_t kParamType = 709;
    static constexpr int32_t kSize = 2400;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
};
