/*
 * Answers build and customer questions for the playback controls, through one process-wide record
 * of switches that callers may change in place and through queries that ask other models at each
 * call.
 */
#include "playbackcontrolsenv.h"

#include "device_login_mode.h"
#include "model_settings.h"
#include "yddevparamwrap.h"

namespace {
// The fisheye buttons of the playback control bars.
constexpr int kFisheyeProfileFlag = 136;

bool profileFlag(int position)
{
    // A missing settings instance counts as a flag that is off, so callers need no null check.
    const Model_Settings *s = Model_Settings::instance();
    return s && s->hasCustomerProfileFlag(position);
}
} // namespace

PlaybackControlFlags &playbackControlFlags()
{
    static PlaybackControlFlags flags;
    return flags;
}

bool subStreamPlaybackAvailable()
{
    return playbackControlFlags().subStreamPlaybackAvailable || YdDevParamWrap::settings().playbackOption;
}

// The capability model answers for the same build.
static_assert(YdDevParamWrap::kBrandProfileFlag == Model_Settings::kBrandProfileFlag, "one brand build");

bool playbackBrandBuild() { return Model_Settings::isBrandBuild(); }

bool playbackFisheyeSupported() { return profileFlag(kFisheyeProfileFlag); }

bool playbackDeviceLoginMode() { return DeviceLoginMode != 0; }
