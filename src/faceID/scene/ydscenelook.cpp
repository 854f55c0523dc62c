#include "ydscenelook.h"

ydSceneLookFlags &sceneLookFlags()
{
    static ydSceneLookFlags flags;
    return flags;
}
