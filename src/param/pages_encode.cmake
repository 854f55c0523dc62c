# Sources of the encode, video, recording and maintenance pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_encode.cpp
)
