#pragma once
// The network settings of the device's built-in switch: address, mask and
// gateway as four octets each (first octet first), the ports' transmission
// modes (read only) and the switch mode.

#include "cparambase.h"

#include <array>

class SwitchSet : public CParamBase {
public:
    static constexpr int32_t kMessageId = 713;
    static constexpr int32_t kParamType = 713;
    static constexpr int32_t kSize = 48;

    std::string query(bool defaults) override; // 1200 answers the current values too
    int32_t set(std::string data) override;

private:
    static void onRecord(const void *record, void *user);
    std::array<unsigned char, kSize> m_record{};
    const void *m_owner = nullptr; // the device of the last good read
};
