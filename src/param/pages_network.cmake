# Sources of the network, network service, IP filter, mail, cloud and JSON pages.
list(APPEND PARAM_PAGE_SOURCES
  pages_network.cpp
)
