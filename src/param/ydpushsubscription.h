#pragma once
// The push subscription page: which events are pushed (ParamType 728, 620
// bytes, read into a record of the call). A write reads the device's record
// first and changes only the bytes its keys name; a refusal of either call
// for lack of rights answers 2.

#include "cparambase.h"

#include <cstdint>

class YdPushSubscription : public CParamBase {
public:
    static constexpr int32_t kMessageId = 728;
    static constexpr int32_t kParamType = 728;
    static constexpr uint32_t kSize = 620;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;
};
