#pragma once
// The weekly snapshot schedule of each channel: the normal, motion, alarm,
// intelligent and PIR planes of the week slot grid.

#include "parampage.h"

class CaptureJh : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 599;
    static constexpr int32_t kParamType = 599;
    static constexpr int32_t kSize = 396;

    CaptureJh();

protected:
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
