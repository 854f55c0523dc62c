#pragma once
// The device's FTP and FTPS upload settings: servers, login, client
// certificate and key, what is uploaded and how. The login and key secrets
// travel to the caller that asked for them and nowhere else (never a log).

#include "cparambase.h"
#include "parampage.h"

#include <array>

class FTP : public CParamBase {
public:
    static constexpr int32_t kMessageId = 549;
    static constexpr int32_t kParamType = 549;
    static constexpr int32_t kHeadSize = 8800;
    static constexpr int32_t kElementSize = 12;

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::array<uint8_t, kHeadSize> m_head{};
    parampage::RecordCache m_elements{kElementSize};
    std::array<uint8_t, kElementSize> m_element{};
};
