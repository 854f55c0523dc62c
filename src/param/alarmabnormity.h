#pragma once
// The linkage of the device's six exception alarms: enable, buzzer, message,
// e-mail, alarm output and its hold time, and the per-output selections. Six
// records held in the page, read in the array form. JSON element i edits
// record p(i): the first and the third trade places.

#include "parampage.h"

#include <array>

class AlarmAbnormity : public CParamBase {
public:
    static constexpr int32_t kMessageId = 517;
    static constexpr int32_t kParamType = 517;
    static constexpr size_t kSize = 128;
    static constexpr int kRecords = 6;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;
    // The record of JSON element i.
    static int recordOf(int i) { return i == 0 ? 2 : i == 2 ? 0 : i; }

private:
    int32_t alarmOutCountSeen = 0;
    std::array<std::array<uint8_t, kSize>, kRecords> m_records{};
};
