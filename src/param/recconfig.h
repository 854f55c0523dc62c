#pragma once
// The recording settings of each channel (switch, stream mode, pre-record,
// audio, resolution and its capability table, off-line recording, encoder
// type) and four device-wide options carried in a head record beside them
// (record mode, pack time, pre-record time, redundant recording).

#include "cparambase.h"
#include "parampage.h"

#include <array>

class RecConfig : public CParamBase {
public:
    static constexpr int32_t kMessageId = 519;
    static constexpr int32_t kParamType = 519;
    static constexpr int32_t kSize = 116;
    static constexpr int32_t kHeaderSize = 8;

    std::string query(bool defaults) override;
    // The device-wide options come from the element that "curCh" of the
    // first element names.
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{kSize};
    std::array<unsigned char, kHeaderSize> m_header{};
};
