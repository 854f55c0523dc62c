# Sources of the I/O and exception alarm pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_alarmio.cpp
)
