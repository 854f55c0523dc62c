# Tests of the detection, perimeter, counting and intelligence pages.
list(APPEND PARAM_TEST_SOURCES
  detection_test.cpp
  perimeter_test.cpp
  counting_test.cpp
)
