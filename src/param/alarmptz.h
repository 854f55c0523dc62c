#pragma once
// The PTZ linkage of each channel's alarms (which PTZ channel moves to which
// preset when the channel's motion, I/O, PIR or intelligent alarm fires),
// with the device's table of defined presets, read only.

#include "parampage.h"

#include <vector>

class AlarmPtz : public CParamBase {
public:
    static constexpr int32_t kMessageId = 814;
    static constexpr int32_t kParamType = 814;
    static constexpr int32_t kSize = 112;
    static constexpr int32_t kPresetTableSize = 65544;

    std::string query(bool defaults) override;
    // The data is the "AllChData" array; the preset table is never sent.
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{kSize};
    std::vector<uint8_t> m_presets = std::vector<uint8_t>(kPresetTableSize); // PtzPresetTable
};
