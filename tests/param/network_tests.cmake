# Tests of the network, network service, IP filter, mail, cloud and JSON pages.
list(APPEND PARAM_TEST_SOURCES
)
