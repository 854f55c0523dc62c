#pragma once
// The device's identity: name, id, versions, addresses, ports and the P2P
// and DDNS state (read only but the name and id), and on request the
// extended information with its P2P switch. Read with a request whose data
// says whether the extended record is wanted.

#include "cparambase.h"

#include <array>

class CSysInfBase : public CParamBase {
public:
    static constexpr int32_t kMessageId = 502;
    static constexpr int32_t kParamType = 502;
    static constexpr int32_t kExtParamType = 803;
    static constexpr int32_t kSize = 700;
    static constexpr int32_t kExtSize = 208;

    std::string queryWithData(std::string data) override; // 900
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kSize> m_info{};
    std::array<uint8_t, kExtSize> m_ext{};
    // Whether the record holds what the device sent (a refused read holds zeros).
    bool m_deviceBytes = false;
    // Whether the last read asked for the extended record, and got it.
    bool m_extAsked = false;
    bool m_extRead = false;
};
