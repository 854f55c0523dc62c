#pragma once
// The Wi-Fi channel page: channel and region of the device's Wi-Fi record (ParamType 717, 56 bytes), with the module's version text read only.

#include "singlerecordpage.h"

class KoralWifi : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 717;
    KoralWifi();
};
