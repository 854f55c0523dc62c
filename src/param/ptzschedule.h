#pragma once
// The weekly schedule of up to eight timed PTZ actions of each channel, with
// the schedule's switch and its recovery time.

#include "parampage.h"

class PtzSchedule : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 868;
    static constexpr int32_t kParamType = 868;
    static constexpr int32_t kSize = 1560;

    PtzSchedule();

protected:
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
