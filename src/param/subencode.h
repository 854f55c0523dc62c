#pragma once
// The sub stream's encoding of each channel, with its video switch. Every channel at once:
// one object per channel with "ch", its settings and the stream's
// capability table (read only).

#include "cparambase.h"
#include "encodestream.h"

class SubEncode : public CParamBase {
public:
    static constexpr int32_t kMessageId = 571;
    static constexpr int32_t kParamType = 571;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{encodestream::kSize};
};
