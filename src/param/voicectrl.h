#pragma once
// The device's audio settings: audio switch, microphone input and line
// output volume, audio codec and sample rate. One record per device; 1200
// answers the current values.

#include "cparambase.h"

#include <array>

class VoiceCtrl : public CParamBase {
public:
    static constexpr int32_t kMessageId = 581;
    static constexpr int32_t kParamType = 581;
    static constexpr int32_t kSize = 24;
    using Record = std::array<unsigned char, kSize>;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    static void onRecord(const void *record, void *user);

    Record m_record{};
};
