# Sources of the system information, system parameter, FTP schedule and platform pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_system.cpp
)
