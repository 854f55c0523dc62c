# Sources of the encode, video, recording and maintenance pages.
set(PARAM_ENCODE_FAMILY_SOURCES
  encodestream.cpp mainencode.cpp subencode.cpp mobileencode.cpp alarmencode.cpp
  recconfig.cpp recinfo.cpp recplan.cpp recplanipc.cpp recplansmart.cpp
  videoset.cpp videocover.cpp videoroi.cpp videooutput.cpp zerochannel.cpp
)
list(APPEND PARAM_PAGE_SOURCES
  pages_encode.cpp
  encodestream.h mainencode.h subencode.h mobileencode.h alarmencode.h
  recconfig.h recinfo.h recplan.h recplanipc.h recplansmart.h
  videoset.h videocover.h videoroi.h videooutput.h zerochannel.h headrecord.h
  ${PARAM_ENCODE_FAMILY_SOURCES}
)
