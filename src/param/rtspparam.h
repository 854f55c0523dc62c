#pragma once
// The device's RTSP service record (ParamType 548), read and written whole
// by the RTSP page and, for its ports, by the basic network page.

#include <cstddef>
#include <cstdint>

struct RtspParam {
    int32_t size;             // 0: 88
    uint32_t rtspPort;        // 4: "RtspPort"
    uint32_t authMode;        // 8: "enAuthMode"
    uint32_t enable;          // 12: "RtspEnable"
    char userName[32];        // 16: "RtspUserName"
    char password[32];        // 48: "RtspPassword"
    uint8_t checkFlag;        // 80: "Checkflag"
    uint8_t anonymousLogin;   // 81: "anonymousLogin"
    uint8_t ipEyeEnable;      // 82: "IpEyeEnable"
    uint8_t reserved83;       // 83
    uint32_t rtspExtPort;     // 84: "RtspExtPort" (the basic network page's)
};
static_assert(sizeof(RtspParam) == 88, "RTSP record is 88 bytes");
static_assert(offsetof(RtspParam, userName) == 16 && offsetof(RtspParam, password) == 48, "RTSP record layout");
static_assert(offsetof(RtspParam, checkFlag) == 80 && offsetof(RtspParam, rtspExtPort) == 84, "RTSP record layout");

constexpr int32_t kRtspParamType = 548;
