#pragma once
// The device's serial port: protocol, baud rate, data and stop bits,
// parity, keyboard switch and flow control.

#include "cparambase.h"

#include <array>

class SysParamSerial : public CParamBase {
public:
    static constexpr int32_t kMessageId = 504;
    static constexpr int32_t kParamType = 504;
    static constexpr int32_t kSize = 12;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
    // Whether the record holds what the device sent (a refused read holds zeros).
    bool m_deviceBytes = false;
};
