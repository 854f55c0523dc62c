#pragma once
// Flood light and siren deterrence of each channel's camera: light mode,
// brightness, strobe, siren, red-blue warning light, the detection region
// (a block grid, or up to four rectangles), the alarm linkage of the
// detection and the weekly flood-light schedule.

#include "parampage.h"

class FloodLight : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 838;
    static constexpr int32_t kParamType = 838;
    static constexpr int32_t kSize = 624;

    FloodLight();

protected:
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
