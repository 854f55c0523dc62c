# Tests of the encode, video, recording and maintenance pages.
list(APPEND PARAM_TEST_SOURCES
  encode_pages_test.cpp
  video_pages_test.cpp
  recording_pages_test.cpp
)
