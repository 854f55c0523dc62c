#pragma once
// The VPN client page: switch, protocol, port, server, account, cipher and options of the VPN record (ParamType 872, 392 bytes); defaults are answered with the current values.

#include "singlerecordpage.h"

class NetVPN : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 872;
    NetVPN();
};
