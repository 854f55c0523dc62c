# Tests of the schedule, linkage, capture, deterrence and IP channel pages.
list(APPEND PARAM_TEST_SOURCES
  schedule_test.cpp
  capture_test.cpp
  deterrence_test.cpp
  ipcset_test.cpp
)
