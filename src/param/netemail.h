#pragma once
// The alarm e-mail page: SMTP server, sender account, three receivers, port, switches and interval (ParamType 514, 264 bytes), sent back at its own size.

#include "singlerecordpage.h"

class NetEmail : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 514;
    NetEmail();
};
