#include "sdk_lifetime.h"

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
    static SdkLifetime guard([] { YdOnvifRelease(); });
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
