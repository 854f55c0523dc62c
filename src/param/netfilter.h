#pragma once
// The address filter page: a switch, a mode and up to 16 rows of 8 address
// bytes with a type each (ParamType 809, 304 bytes), as {"FilterEnable",
// "FilterMode", "RowNum", "RowsData": [{"Type", "AddressArr"}]}. A write
// takes the row count from the rows given (16 at most); rows past it keep
// their bytes. Defaults are answered with the current values.

#include "singlerecordpage.h"

class NetFilter : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 809;
    static constexpr int32_t kMaxRows = 16;
    NetFilter();

protected:
    void renderMore(Json::Value &out) override;
    int32_t writeMore(const Json::Value &in, std::vector<uint8_t> &record) override;
};
