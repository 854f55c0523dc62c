#pragma once
// The HTTP alarm push page: switch, alarm type, target name, URL, account
// and nine alarm entries "data" (ParamType 804, 1028 bytes); defaults are
// answered with the current values. A write always writes all nine entries,
// those the data lacks as zeros and empty texts.

#include "singlerecordpage.h"

class HttpSet : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 804;
    static constexpr uint32_t kEntries = 9;
    HttpSet();

protected:
    void renderMore(Json::Value &out) override;
    int32_t writeMore(const Json::Value &in, std::vector<uint8_t> &record) override;
};
