#pragma once
// The IP filter lists page: a black list and a white list of 64 address
// ranges each, with switches and counts (ParamType 863, 5136 bytes). Both
// lists always carry all 64 entries; a write stores every entry, those the
// data lacks as zeros.

#include "singlerecordpage.h"

class IPFilterList : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 863;
    static constexpr uint32_t kSize = 5136, kEntries = 64;
    IPFilterList();

protected:
    void renderMore(Json::Value &out) override;
    int32_t writeMore(const Json::Value &in, std::vector<uint8_t> &record) override;
};
