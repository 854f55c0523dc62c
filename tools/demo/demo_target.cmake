# The zez_demo program (see demo_main.cpp).
add_executable(zez_demo ${CMAKE_CURRENT_LIST_DIR}/demo_main.cpp)
target_link_libraries(zez_demo PRIVATE device Qt5::Widgets)
set_target_properties(zez_demo PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
