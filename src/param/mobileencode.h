#pragma once
// The mobile stream's encoding of each channel, with the device's video
// standard ("TvSystem"). Devices whose login record says so keep it in an
// extended record (with a rectangle, the resolution and an area switch);
// the set takes the record kind the last read found.

#include "cparambase.h"
#include "encodestream.h"

class MobileEncode : public CParamBase {
public:
    static constexpr int32_t kMessageId = 572;
    static constexpr int32_t kParamType = 572;
    static constexpr int32_t kExParamType = 704;
    // The login record's ability bit of the extended record.
    static constexpr uint32_t kExtendedAbility = 1u << 4;

    // The extended record's 1200 answers the current values.
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    parampage::RecordCache m_cache{encodestream::kSize};
    parampage::RecordCache m_exCache{encodestream::kExSize};
    int extendedRecord = 0;
};
