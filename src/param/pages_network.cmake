# Sources of the network, network service, IP filter, mail, cloud and JSON pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_network.cpp
  singlerecordpage.h singlerecordpage.cpp
  rtspparam.h
  netbase.h netbase.cpp
  netdns.h netdns.cpp
  netfilter.h netfilter.cpp
  netvpn.h netvpn.cpp
  koralwifi.h koralwifi.cpp
  ieeex.h ieeex.cpp
  rtsp.h rtsp.cpp
  snmp.h snmp.cpp
  ssl.h ssl.cpp
  sxhttps.h sxhttps.cpp
  httpset.h httpset.cpp
  sendcertificate.h sendcertificate.cpp
  ipfilter.h ipfilter.cpp
  ipfilterlist.h ipfilterlist.cpp
  netemail.h netemail.cpp
  newnetemail.h newnetemail.cpp
  normalclosto.h normalclosto.cpp
  normalclostoem.h normalclostoem.cpp
  koralclosto.h koralclosto.cpp
  ydpush.h ydpush.cpp
  ydpushsubscription.h ydpushsubscription.cpp
  paramfile.h paramfile.cpp
  base64text.h base64text.cpp
  jsonpage.h jsonpage.cpp
  cgetsetparam.h cgetsetparam.cpp
)
