/*
 * Holds the program's single set of face hooks, empty until filled in.
 */
#include "playbackfacehooks.h"

PlaybackFaceHooks &PlaybackFaceHooks::get()
{
    static PlaybackFaceHooks hooks;
    return hooks;
}
