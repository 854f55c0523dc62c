#pragma once
// Shared set-up of the playback control tests: the customer flags, the
// settings record's customer profile and the login mode back to the
// standard build after each test.

#include "../../core/settings_sandbox.h"
#include "device_login_mode.h"
#include "model_settings.h"
#include "playbackcontrolsenv.h"
#include "yddevparamwrap.h"

#include <gtest/gtest.h>

class PlaybackControlsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        playbackControlFlags() = PlaybackControlFlags();
        setStandardBuild();
    }
    // A customer profile flag of the settings record, as the build's
    // customer identifier sets it at start-up.
    static void setProfileFlag(int position, bool on)
    {
        sandboxedInstance()->customerProfileFlag[position] = on ? 1 : 0;
    }
    static void setBrandBuild(bool on) { setProfileFlag(YdDevParamWrap::kBrandProfileFlag, on); }
    // The shared flag of the fisheye buttons: on unless a customer turns it off.
    static void setFisheyeFlag(bool on) { setProfileFlag(136, on); }
    static void setDeviceLoginMode(bool on) { DeviceLoginMode = on ? 1 : 0; }
    static void setStandardBuild()
    {
        setBrandBuild(false);
        setFisheyeFlag(true);
        setDeviceLoginMode(false);
    }
};
