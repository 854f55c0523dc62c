# Tests of the system information, system parameter, FTP schedule and platform pages.
list(APPEND PARAM_TEST_SOURCES
)
