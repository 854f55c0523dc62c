# Tests of the I/O and exception alarm pages, of the codec every page
# shares, and the walk of the registry's page table.
list(APPEND PARAM_TEST_SOURCES
  paramcodec_test.cpp
  alarmio_test.cpp
  registry_walk_test.cpp
)
