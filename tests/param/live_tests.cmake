# Tests of the live, channel, image, motion, PIR and video-blind pages.
list(APPEND PARAM_TEST_SOURCES
  live_test.cpp
)
