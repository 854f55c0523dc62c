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
    // the library's threads and pools go with the release.
    static SdkLifetime guard([] {
        onvif_api_settle_stops();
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
