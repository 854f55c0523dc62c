#include "sdk_lifetime.h"

#include "onvif_api.h"
#include "ydplay.h"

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
    // The adapter starts the library on its first use: connections that
    // logouts left ending on their own threads end first, and the library's
    // threads and pools go with the release. A stop still waiting on its
    // camera after the exit's wait keeps them: it ends with the process,
    // never on a released library. Not started, nothing happens.
    static SdkLifetime guard([] { (void)onvif_api_release_library(); });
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
