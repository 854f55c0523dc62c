# Tests of the schedule, linkage, capture, deterrence and IP channel pages.
list(APPEND PARAM_TEST_SOURCES
)
