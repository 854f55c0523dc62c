#pragma once
// The device's disks: the device-wide overwrite and e-SATA recording
// switches, and the state and sizes of each disk (read only).

#include "cparambase.h"
#include "parampage.h"

#include <array>

class SysInfHdd : public CParamBase {
public:
    static constexpr int32_t kMessageId = 503;
    static constexpr int32_t kParamType = 503;
    static constexpr int32_t kConfigSize = 912;
    static constexpr int32_t kDiskSize = 48;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kConfigSize> m_config{};
    parampage::RecordCache m_disks{kDiskSize};
};
