#pragma once
// The certificate installation page (set only): {"CerType", "bInstall",
// "filePath"} sends the certificate file's bytes (a regular file of at most
// 5120 bytes) with its type and length, or with "bInstall" false the type
// and length 0 (ParamType 823, 5144 bytes). A file that does not open, is
// not a regular file or is too large answers 0 with nothing sent.

#include "cparambase.h"

#include <cstdint>
#include <vector>

class SendCertificate : public CParamBase {
public:
    static constexpr int32_t kMessageId = 823;
    static constexpr int32_t kParamType = 823;
    static constexpr uint32_t kSize = 5144;
    static constexpr uint32_t kType = 4, kFile = 8, kFileRoom = 5120, kLength = 5128;

    SendCertificate();
    int32_t set(std::string data) override;

private:
    std::vector<uint8_t> m_record;
};
