#pragma once
// The video-blind alarm page: the devices of this system keep no such
// records, so every read and every set fails without asking the device.

#include "cparambase.h"

class AlarmBlock : public CParamBase {
public:
    static constexpr int32_t kMessageId = 582;
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;
};
