# Sources of the live, channel, image, motion, PIR and video-blind pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_live.cpp
  channelrefresh.h channelrefresh.cpp
  chlive.h chlive.cpp
  liveparam.h liveparam.cpp
  analogch.h analogch.cpp
  chninfo.h chninfo.cpp
  imgctrl.h imgctrl.cpp
  lensshade.h lensshade.cpp
  fisheye.h fisheye.cpp
  alarmareapage.h alarmareapage.cpp
  alarmmotion.h alarmmotion.cpp
  alarmpir.h alarmpir.cpp
  alarmblock.h alarmblock.cpp
)
