#pragma once
// The weekly schedule of FTP uploads of each channel, one plane per trigger
// (normal, motion, alarm, PIR, intelligent).

#include "parampage.h"

class FtpPlan : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 866;
    static constexpr int32_t kParamType = 866;
    static constexpr int32_t kSize = 456;

    FtpPlan();

protected:
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
