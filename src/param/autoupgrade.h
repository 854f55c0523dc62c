#pragma once
// The automatic firmware upgrade switch and its prompt switch, with the
// device type and software version the device reports (read only).

#include "cparambase.h"

#include <array>

class AutoUpgrade : public CParamBase {
public:
    static constexpr int32_t kMessageId = 556;
    static constexpr int32_t kParamType = 556;
    static constexpr int32_t kSize = 88;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<unsigned char, kSize> m_record{};
    // The device of the last good read: a set without one would send zeros
    // (or another device's bytes) for every kept byte.
    const void *m_owner = nullptr;
};
