# Sources of the detection, perimeter, counting and intelligence pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_analytics.cpp
  analyticspage.h analyticspage.cpp
  ivarules.h
  facedetection.h facedetection.cpp
  humandetection.h humandetection.cpp
  intrusiondetection.h intrusiondetection.cpp
  redmantledetection.h redmantledetection.cpp
  perimeterline.h perimeterline.cpp
  perimeterzone.h perimeterzone.cpp
  goodslostlegacy.h goodslostlegacy.cpp
  peoplecrosscounting.h peoplecrosscounting.cpp
  typemeterrecognition.h typemeterrecognition.cpp
  showintell.h showintell.cpp
  intelligentplan.h intelligentplan.cpp
  intelligentnewuser.h intelligentnewuser.cpp
  bemlovafd.h bemlovafd.cpp
)
