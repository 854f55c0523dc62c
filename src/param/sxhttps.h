#pragma once
// The HTTPS certificate page: switch, file type and the certificate and key
// the device holds (ParamType 827, 10296 bytes); defaults are answered with
// the current values. A write with both "CerFile" and "KeyFile" sends the
// two files' bytes (the certificate, then directly the key) with their
// lengths; without both it sends an empty file part. Both files must be
// regular files that open, and fit 10240 bytes together: else the write
// answers kCannotOpen or kTooLarge with nothing sent.

#include "singlerecordpage.h"

class SXHTTPS : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 827;
    static constexpr uint32_t kSize = 10296;
    static constexpr uint32_t kLengths = 16, kFiles = 56, kFileRoom = 10240;
    static constexpr int32_t kCannotOpen = 10, kTooLarge = 11;
    SXHTTPS();

protected:
    int32_t writeMore(const Json::Value &in, std::vector<uint8_t> &record) override;
};
