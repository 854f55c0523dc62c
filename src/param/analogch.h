#pragma once
// The analog channels of a recorder: name, extended name and status. Only
// the device's analog channels are answered and written; every cached
// record goes back on a set.

#include "parampage.h"

class AnalogCh : public CParamBase {
public:
    static constexpr int32_t kMessageId = 597;
    static constexpr int32_t kParamType = 597;
    static constexpr size_t kSize = 96;

    AnalogCh();
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache;
};
