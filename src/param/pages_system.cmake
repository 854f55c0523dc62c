# Sources of the system information, system parameter, FTP schedule and platform pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_system.cpp
  csysinfbase.h csysinfbase.cpp
  sysinfhdd.h sysinfhdd.cpp
  csysmaintain.h csysmaintain.cpp
  csystemid.h csystemid.cpp
  promanage.h promanage.cpp
  sysparamserial.h sysparamserial.cpp
  sysparamuser.h sysparamuser.cpp
  sysparamptz.h sysparamptz.cpp
  sysparamdst.h sysparamdst.cpp
  ftpplan.h ftpplan.cpp
  ptzschedule.h ptzschedule.cpp
  platformset.h platformset.cpp
  ftp.h ftp.cpp
  eplatform.h eplatform.cpp
  gb28181.h gb28181.cpp
  jsonpage.h jsonpage.cpp
)
