/*
 * Answers the settings panel's outside questions through an installed environment or, with none
 * installed, a built-in fallback whose rights come from the preview environment and whose renames
 * go to the channel table.
 */
#include "previewvideosettingenv.h"

#include "previewenv.h"
#include "ydchanneldata.h"
#include "ydgroupchtable.h"

namespace {
PreviewVideoSettingEnv *g_installed = nullptr;
} // namespace

PreviewVideoSettingEnv *PreviewVideoSettingEnv::instance()
{
    static PreviewVideoSettingEnv fallback;
    return g_installed ? g_installed : &fallback;
}

void PreviewVideoSettingEnv::install(PreviewVideoSettingEnv *env) { g_installed = env; }

bool PreviewVideoSettingEnv::mayChangeSettings(const ydChannelData *channel)
{
    // Without a preview environment the answer is no, so settings stay locked.
    YdPreviewEnv *env = YdPreviewEnv::instance();
    return env && env->may(PreviewRight::PtzControl, channel);
}

void PreviewVideoSettingEnv::logImageSetting(const ydChannelData *) {}

bool PreviewVideoSettingEnv::storeChannelName(ydChannelData *channel)
{
    if (!channel)
        return false;
    ydgroupChTable table;
    return table.updateChannel(&channel->row);
}

void PreviewVideoSettingEnv::refreshChannelItem(ydChannelData *) {}
