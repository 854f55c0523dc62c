#pragma once
// The push registration page (set only): registers a phone for push
// messages with five integers and seven texts of at most 256 bytes
// (ParamType 596, 1824 bytes, built anew for every write); the integer
// "time out" travels in the request itself. Texts must be JSON strings (a
// missing one is empty). A refusal for lack of rights answers 2.

#include "cparambase.h"

#include <cstdint>

class YdPush : public CParamBase {
public:
    static constexpr int32_t kMessageId = 596;
    static constexpr int32_t kParamType = 596;
    static constexpr uint32_t kSize = 1824;
    // The request's word after Count, where the time-out travels.
    static constexpr size_t kTimeOutOffset = 28;

    int32_t set(std::string data) override;
};
