# Sources of the schedule, linkage, capture, deterrence and IP channel pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_schedule.cpp
)
