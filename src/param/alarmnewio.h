#pragma once
// The newer alarm-input linkage: three linkage units per record, each with
// its recording channels, output groups and PTZ linkage (preset, patrol,
// pattern, mode) for up to 256 channels. The reply holds three objects per
// record: object i is unit i / n of record i % n (n records).

#include "parampage.h"

class AlarmNewIO : public CParamBase {
public:
    static constexpr int32_t kMessageId = 808;
    static constexpr int32_t kParamType = 808;
    static constexpr size_t kSize = 3632;
    static constexpr int kUnits = 3;

    AlarmNewIO() : m_cache(kSize) {}
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache;
};
