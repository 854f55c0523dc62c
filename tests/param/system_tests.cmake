# Tests of the system information, system parameter, FTP schedule and platform pages.
list(APPEND PARAM_TEST_SOURCES
  sysinfo_pages_test.cpp
  sysparam_pages_test.cpp
  ftp_ptz_schedule_test.cpp
  platform_pages_test.cpp
  system_pages_test.cpp
)
