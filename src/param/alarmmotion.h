#pragma once
// The motion alarm of each channel: sensitivity by day and night, channel
// switch, the detection area, the linkage (e-mail, buzzer, recording, on-
// screen message, full screen, alarm outputs, FTP, push, cloud, snapshot,
// light, loudspeaker, audio alert, wireless sensor, illumination ring),
// alarm duration, human detection and distance.

#include "alarmareapage.h"

class AlarmMotion : public AlarmAreaPage {
public:
    static constexpr int32_t kMessageId = 516;
    static constexpr int32_t kParamType = 516;
    static constexpr size_t kSize = 440;
    AlarmMotion();
};
