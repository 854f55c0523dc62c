#pragma once
// The RTSP service page: port, authentication mode, switch, account and
// the anonymous-login and IpEye switches of `RtspParam` (ParamType 548).

#include "rtspparam.h"
#include "singlerecordpage.h"

class RTSP : public SingleRecordPage {
public:
    static constexpr int32_t kMessageId = 548;
    RTSP();
};
