#pragma once
// The live-view controls of each channel: floodlight, flash light, audio
// alarm, line-out volume, red-blue light, the intelligent cross switch and
// the camera's ONVIF version. Read for every channel (900) or one (per
// index); a per-index set sends that channel's record of the last per-index
// read with the changed keys.

#include "parampage.h"

#include <array>

class LiveParam : public CParamBase {
public:
    static constexpr int32_t kMessageId = 715;
    static constexpr int32_t kParamType = 715;
    static constexpr size_t kSize = 64;

    LiveParam();
    // Every channel; the data text is not read.
    std::string queryWithData(std::string data) override;
    std::string queryIndex(int32_t index) override;
    int32_t setIndex(int32_t index, std::string data) override;

private:
    Json::Value render(int32_t index, const uint8_t *record) const;

    // The record of the last per-index read, zero until one came.
    std::array<uint8_t, kSize> m_single{};
    parampage::RecordCache m_all;
};
