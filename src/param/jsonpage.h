#pragma once
// The JSON message page: a JSON text handed to the device unchanged under the
// maker's JSON parameter message, and the device's first answer handed back.
// The device web window reads IP-camera parameter blobs through it.

#include "cparambase.h"

class JsonPage : public CParamBase {
public:
    static constexpr int32_t kMessageId = 429;
    // How long a query waits for the device's answer.
    static constexpr int kAnswerTimeoutMs = 10000;
    std::string queryWithData(std::string data) override;
};
