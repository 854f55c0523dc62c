#pragma once
// The stream bridge a device session keeps per live or playback stream. The
// RTSP client side implements it; the session only starts, stops and forgets
// bridges through this interface.

namespace yd_onvifs {

class rtsp_base {
public:
    virtual ~rtsp_base() = default;
    virtual void stop() = 0;
    virtual bool is_running(bool flag) = 0;
};

} // namespace yd_onvifs
