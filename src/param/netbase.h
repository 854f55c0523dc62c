#pragma once
// The basic network page: addresses, ports, DHCP, PPPoE, 3G and wireless
// credentials, UPnP mapping, P2P switch and switch-port addresses of the
// network record (ParamType 511, 460 bytes), with the IPv6 record (600, 136
// bytes) and the RTSP ports of the RTSP record (548, 88 bytes). A read takes
// the defaults of 511 only; 600 and 548 are always current, and a failed or
// refused read of either only leaves its keys out. A write sends 548, then
// 511, then 600 when the last read's "UseIPV6" byte is set, and answers done
// only when every record it sent was taken; a refused 548 stops it (2), a
// failed one too (0), before anything else is sent; a refused 511 or 600
// fails (0). A record the last read did not bring is never sent: the write
// leaves it out, and is refused (0) when it names one of its keys or when
// it is the network record itself.

#include "cparambase.h"
#include "rtspparam.h"

#include <cstdint>
#include <vector>

class NetBase : public CParamBase {
public:
    static constexpr int32_t kMessageId = 511;
    static constexpr int32_t kBaseType = 511, kIpv6Type = 600, kRtspType = kRtspParamType;
    static constexpr uint32_t kBaseSize = 460, kIpv6Size = 136, kRtspSize = sizeof(RtspParam);
    // Which credential texts a write takes, by the new "NetworkMode" or else
    // the set-only "curPage".
    enum NetworkMode : uint8_t { ModePppoe = 1, Mode3g = 3, ModeWireless = 4 };
    enum CurPage : int32_t { PagePppoe = 1, Page3g = 2, PageWireless = 3 };

    NetBase();

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    // The SDK's result of reading `type` into `record` (cleared first).
    int read(int32_t type, std::vector<uint8_t> &record, bool defaults);
    static void onRecord(const void *record, void *user);

    std::vector<uint8_t> m_base, m_ipv6, m_rtsp;
    // Whether each record holds the device's bytes of the last read: a
    // failed or refused read leaves zeros, which a write must not send.
    bool m_baseRead = false, m_ipv6Read = false, m_rtspRead = false;
};
