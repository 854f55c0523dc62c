#pragma once
// The serial PTZ settings of each channel (protocol, line settings, cruise
// switch, signal type, focus mode, PTZ address) and, per channel, its cruise
// times and eight tours of 32 preset steps.

#include "cparambase.h"
#include "parampage.h"

#include <array>

class SysParamPTZ : public CParamBase {
public:
    static constexpr int32_t kMessageId = 510;
    static constexpr int32_t kParamType = 510;
    static constexpr int32_t kSize = 1300;
    // A set answer: two channels with their cruise on share a PTZ address.
    static constexpr int32_t kDuplicateAddress = 5;

    std::string query(bool defaults) override;
    std::string queryIndex(int32_t index) override;
    int32_t set(std::string data) override;
    int32_t setIndex(int32_t index, std::string data) override;

private:
    parampage::RecordCache m_channels{kSize};
    // The record of the last per-index read, and whether the device sent it.
    std::array<uint8_t, kSize> m_single{};
    bool m_singleRead = false;
};
