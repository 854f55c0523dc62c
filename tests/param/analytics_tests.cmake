# Tests of the detection, perimeter, counting and intelligence pages.
list(APPEND PARAM_TEST_SOURCES
)
