#pragma once
// The alarm stream's encoding of each channel, shown beside the channel's
// main stream: the main-stream keys at the top level of each channel's
// object and the alarm stream's in its "AlarmStream" object. A set sends
// the alarm streams first and the main streams only when that was taken.

#include "cparambase.h"
#include "encodestream.h"

class AlarmEncode : public CParamBase {
public:
    static constexpr int32_t kMessageId = 815;
    static constexpr int32_t kAlarmParamType = 815;
    static constexpr int32_t kMainParamType = 570;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_main{encodestream::kSize};
    parampage::RecordCache m_alarm{encodestream::kSize};
};
