# Tests of the I/O and exception alarm pages, and of the codec they share.
list(APPEND PARAM_TEST_SOURCES
  paramcodec_test.cpp
  alarmio_test.cpp
)
