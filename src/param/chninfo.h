#pragma once
// Read-only information of each channel: alias, status, the three streams'
// resolution, frame rate and bit rate, motion and privacy-zone presence.
// It answers no set: a set fails and sends nothing.

#include "parampage.h"

class ChnInfo : public CParamBase {
public:
    static constexpr int32_t kMessageId = 701;
    static constexpr int32_t kParamType = 701;
    static constexpr size_t kSize = 160;

    ChnInfo();
    // 1000 and 1200 both read the current values.
    std::string query(bool defaults) override;

private:
    parampage::RecordCache m_cache;
};
