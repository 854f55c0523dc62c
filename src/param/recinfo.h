#pragma once
// The live recording status of each channel: recording or not, stream
// type, frame rate, bit rate, resolution. Read only.

#include "cparambase.h"
#include "parampage.h"

class RecInfo : public CParamBase {
public:
    static constexpr int32_t kMessageId = 702;
    static constexpr int32_t kParamType = 702;
    static constexpr int32_t kSize = 32;

    // There is no default status: 1200 answers the current one.
    std::string query(bool defaults) override;
    // Nothing to write: a set fails.
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{kSize};
};
