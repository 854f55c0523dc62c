# Sources of the schedule, linkage, capture, deterrence and IP channel pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_schedule.cpp
  alarmplan.h alarmplan.cpp
  emailplan.h emailplan.cpp
  alarmptz.h alarmptz.cpp
  vornreport.h vornreport.cpp
  captureset.h captureset.cpp
  capturejh.h capturejh.cpp
  floodlight.h floodlight.cpp
  soundalarm.h soundalarm.cpp
  voicectrl.h voicectrl.cpp
  ipcset.h ipcset.cpp
)
