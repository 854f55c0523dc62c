# Tests of the network, network service, IP filter, mail, cloud and JSON pages.
list(APPEND PARAM_TEST_SOURCES
  network_pages_test.cpp
  netservice_pages_test.cpp
)
list(APPEND PARAM_TEST_SOURCES ipfilter_pages_test.cpp)
list(APPEND PARAM_TEST_SOURCES cloud_pages_test.cpp)
list(APPEND PARAM_TEST_SOURCES json_pages_test.cpp)
list(APPEND PARAM_TEST_SOURCES secret_pages_test.cpp)
list(APPEND PARAM_TEST_SOURCES spoiled_pages_test.cpp)
