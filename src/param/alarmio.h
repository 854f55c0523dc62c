#pragma once
// The linkage of each alarm input: input setting, alarm output and its hold
// time, buzzer, channels to record, message, e-mail, pop-up, the per-output
// selection, FTP, push, cloud and snapshot. One record per alarm input.

#include "parampage.h"

class AlarmIO : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 518;
    static constexpr int32_t kParamType = 518;
    static constexpr int32_t kIpcParamType = 531; // cameras keep it under their own code
    static constexpr size_t kSize = 136;

    AlarmIO();

protected:
    // The outputs rendered are the device's count at the read; a set writes
    // that many selections and keeps the others as read.
    paramcodec::Limits renderLimits() override;
    paramcodec::Limits writeLimits() override;

private:
    int32_t alarmOutCountSeen = 0;
};
