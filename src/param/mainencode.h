#pragma once
// The main stream's encoding of each channel. Every channel at once:
// one object per channel with "ch", its settings and the stream's
// capability table (read only).

#include "cparambase.h"
#include "encodestream.h"

class MainEncode : public CParamBase {
public:
    static constexpr int32_t kMessageId = 570;
    static constexpr int32_t kParamType = 570;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{encodestream::kSize};
};
