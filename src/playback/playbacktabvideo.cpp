/*
 * Hands the parent and the current-window pointer on to the base window.
 */
#include "playbacktabvideo.h"

PlaybackTabVideo::PlaybackTabVideo(QWidget *parent, Widget_Playback_Video **currentWindow)
    : Widget_Playback_Video(parent, currentWindow)
{
}
