#pragma once
// The weekly alarm schedules: each record is one week of half-hour slots
// with eight independent layers, "Alarm1" to "Alarm8". What a record and a
// layer stand for (channels, alarm inputs, alarm outputs) is the device's;
// the page passes all eight layers through.

#include "parampage.h"

class AlarmPlan : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 716;
    static constexpr int32_t kParamType = 716;
    static constexpr int32_t kSize = 392;

    AlarmPlan();

protected:
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
