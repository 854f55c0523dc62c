# Until the tree's own list adds tools/demo, scripts/demo.sh configures a tree
# with -DCMAKE_PROJECT_zez_INCLUDE=<this file>: the program's target is made at
# the end of the top folder, once every library is defined.
set(ZEZ_DEMO_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${ZEZ_DEMO_DIR}/demo_target.cmake)
