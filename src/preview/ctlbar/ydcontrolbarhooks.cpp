/*
 * Keeps one process-wide hook pointer and falls back to a static default object, whose record tag
 * request goes straight to the cell.
 */
#include "ydcontrolbarhooks.h"

#include "previewvideoframe.h"

namespace {
YdControlBarHooks *g_hooks = nullptr;
} // namespace

YdControlBarHooks *YdControlBarHooks::instance()
{
    static YdControlBarHooks fallback;
    return g_hooks ? g_hooks : &fallback;
}

void YdControlBarHooks::install(YdControlBarHooks *hooks) { g_hooks = hooks; }

void YdControlBarHooks::addRecordTag(PreviewVideoFrame *frame)
{
    if (frame)
        frame->addRecordTag();
}
