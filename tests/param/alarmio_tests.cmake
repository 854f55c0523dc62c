# Tests of the I/O and exception alarm pages.
list(APPEND PARAM_TEST_SOURCES
)
