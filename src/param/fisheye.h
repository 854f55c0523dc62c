#pragma once
// The fisheye settings of the device: two mount and display modes, the
// code mode, four position rectangles and the current and saved position.
// One record, held in the page.

#include "parampage.h"

#include <array>

class FishEye : public CParamBase {
public:
    static constexpr int32_t kMessageId = 711;
    static constexpr int32_t kParamType = 711;
    static constexpr size_t kSize = 80;

    // 1000 and 1200 both read the current values.
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_record{};
};
