#pragma once
// Restores chosen groups of device settings to their defaults: one flag
// per group, built from zeros by every set.

#include "cparambase.h"

class Defaultparam : public CParamBase {
public:
    static constexpr int32_t kMessageId = 521;
    static constexpr int32_t kParamType = 521;
    static constexpr int32_t kSize = 24;

    int32_t set(std::string data) override;
};
