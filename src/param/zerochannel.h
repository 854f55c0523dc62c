#pragma once
// The zero channel, the composite stream of several channels: its name,
// position, frame rate, resolution, switch, bit rate, split mode, dwell
// time and the list of 256 channels it shows.

#include "cparambase.h"
#include "parampage.h"

#include <array>

class ZeroChannel : public CParamBase {
public:
    static constexpr int32_t kMessageId = 601;
    static constexpr int32_t kParamType = 601;
    static constexpr int32_t kSize = 352;

    // 1200 answers the current values too.
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
    bool m_delivered = false;
};
