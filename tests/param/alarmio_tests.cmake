# Tests of the I/O and exception alarm pages, of the codec every page
# shares, the walk of the registry's page table and the SDK's parameter
# calls.
list(APPEND PARAM_TEST_SOURCES
  paramcodec_test.cpp
  alarmio_test.cpp
  registry_walk_test.cpp
  sdk_params_test.cpp
)
