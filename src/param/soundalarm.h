#pragma once
// The sound detection alarm of each channel: the sound-level rise and
// decline detectors, their alarm linkage (alarm outputs, recording
// channels, e-mail, FTP, cloud upload, snapshots) and the weekly schedule.

#include "parampage.h"

class SoundAlarm : public parampage::RecordArrayPage {
public:
    static constexpr int32_t kMessageId = 861;
    static constexpr int32_t kParamType = 861;
    static constexpr int32_t kSize = 664;
    // Alarm output bytes the record holds.
    static constexpr int32_t kMaxAlarmOuts = 17;

    SoundAlarm();

    // The device's alarm-output count as the last rendering of a record found it.
    int32_t lastAlarmOutCount = 0;

protected:
    paramcodec::Limits renderLimits() override;
    paramcodec::Limits writeLimits() override;
    void renderMore(size_t index, const uint8_t *record, Json::Value &obj) override;
    bool writeMore(size_t index, const Json::Value &element, uint8_t *record) override;
};
