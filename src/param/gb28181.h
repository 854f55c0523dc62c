#pragma once
// The device's GB/T 28181 registration: the SIP server's address, port and
// id, the device and channel ids, the password, the alarm id, the switch,
// the transport and the local port.

#include "cparambase.h"

#include <array>

class GB28181 : public CParamBase {
public:
    static constexpr int32_t kMessageId = 722;
    static constexpr int32_t kParamType = 722;
    static constexpr int32_t kSize = 4348;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
    // Whether the record holds what the device sent (a refused read holds zeros).
    bool m_deviceBytes = false;
};
