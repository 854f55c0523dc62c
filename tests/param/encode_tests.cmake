# Tests of the encode, video, recording and maintenance pages.
list(APPEND PARAM_TEST_SOURCES
)
