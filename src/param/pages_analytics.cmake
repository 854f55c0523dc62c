# Sources of the detection, perimeter, counting and intelligence pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_analytics.cpp
)
