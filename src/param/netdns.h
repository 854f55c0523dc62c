#pragma once
// The dynamic DNS page: host, account, service code and the P2P key of the device's DDNS record (ParamType 512, 304 bytes), sent back at its own size.

#include "singlerecordpage.h"

class NetDNS : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 512;
    NetDNS();
};
