#include "playbackcontrolsenv.h"

#include "yddevparamwrap.h"

PlaybackControlFlags &playbackControlFlags()
{
    static PlaybackControlFlags flags;
    return flags;
}

bool subStreamPlaybackAvailable()
{
    return playbackControlFlags().subStreamPlaybackAvailable || YdDevParamWrap::settings().playbackOption;
}
