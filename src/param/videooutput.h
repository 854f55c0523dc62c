#pragma once
// The device's video outputs: per output its masks (read only), sequence
// time and split mode, resolution, transparency, static and full-screen
// modes and the table of 256 video indexes; the spot outputs' split modes,
// masks and poll flags; HDMI overscan and the two optional switches.

#include "cparambase.h"
#include "parampage.h"

#include <array>

class VideoOutput : public CParamBase {
public:
    static constexpr int32_t kMessageId = 807;
    static constexpr int32_t kParamType = 807;
    static constexpr int32_t kSize = 1216;

    // 1200 answers the current values too.
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
    bool m_delivered = false;
};
