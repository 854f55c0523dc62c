# Sources of the I/O and exception alarm pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_alarmio.cpp
  alarmio.h alarmio.cpp
  alarmnewio.h alarmnewio.cpp
  ioalarmmanage.h ioalarmmanage.cpp
  alarmabnormity.h alarmabnormity.cpp
)
