#pragma once
// Shared set-up of the playback control tests: the customer flags back to
// the standard build after each test.

#include "playbackcontrolsenv.h"

#include <gtest/gtest.h>

class PlaybackControlsTest : public ::testing::Test {
protected:
    void TearDown() override { playbackControlFlags() = PlaybackControlFlags(); }
};
