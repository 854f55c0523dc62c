#pragma once
// Reporting of the device's status to up to two report servers: their
// addresses and ports, the report period and the report types offered and
// enabled. One record per device; 1200 answers the current values.

#include "cparambase.h"

#include <array>

class VORNReport : public CParamBase {
public:
    static constexpr int32_t kMessageId = 810;
    static constexpr int32_t kParamType = 810;
    static constexpr int32_t kSize = 160;
    using Record = std::array<unsigned char, kSize>;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    Record m_record{};
};
