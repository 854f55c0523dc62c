# Sources of the live, channel, image, motion, PIR and video-blind pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_live.cpp
)
