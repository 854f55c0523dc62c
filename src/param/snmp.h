#pragma once
// The SNMP agent page: ports, switch, version, MAC, communities, trap target
// and the two SNMPv3 users "UserR" and "UserRW" (ParamType 825, 296 bytes).

#include "singlerecordpage.h"

class SNMP : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 825;
    SNMP();

protected:
    void renderMore(Json::Value &out) override;
    int32_t writeMore(const Json::Value &in, std::vector<uint8_t> &record) override;
};
