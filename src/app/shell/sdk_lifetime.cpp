#include "sdk_lifetime.h"

#include "onvif_api.h"
#include "ydplay.h"
#include "yd_onvifs.h"

#include <cstdlib>

SdkLifetime &makerSdkLifetime()
{
    // The network SDK stand-in keeps no process-wide state to release; its
    // sessions end with their own stops.
    static SdkLifetime guard([] { YdPlayDeinitPlayLib(); });
    return guard;
}

SdkLifetime &onvifLifetime()
{
    // Connections that logouts left ending on their own threads end first:
    // the library's threads and pools go with the release. A stop still
    // waiting on its camera after the exit's wait keeps them: it ends with
    // the process, never on a released library.
    static SdkLifetime guard([] {
        if (onvif_api_settle_stops_at_exit())
            YdOnvifRelease();
    });
    return guard;
}

void releaseSdksAtExit()
{
    static const bool registered = [] {
        std::atexit([] {
            onvifLifetime().release();
            makerSdkLifetime().release();
        });
        return true;
    }();
    (void)registered;
}
