#include "playbackcontrolsenv.h"

PlaybackControlFlags &playbackControlFlags()
{
    static PlaybackControlFlags flags;
    return flags;
}
