#pragma once
// What the RTSP fuzz targets share: the client's log lines (written to
// stdout) silenced once, and the connection of a made-up camera.
#include "client_types.h"

#include <cstdio>

namespace fuzz_rtsp {

inline void silence_stdout()
{
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
}

// A camera at a documentation address (nothing is ever sent to it).
inline rtsp::connect_param camera()
{
    rtsp::connect_param p;
    p.host = "192.0.2.1";
    p.port = "554";
    p.path = "/stream";
    return p;
}

} // namespace fuzz_rtsp
