# Project-wide build settings and the helpers every folder uses.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(ZEZ_BUILD_TESTS "Build the test executables" ON)
option(ZEZ_BUILD_BENCH "Build the benchmarks (scripts/bench.sh runs them; CI only compiles them)" ON)
option(ZEZ_BUILD_FUZZ "Build the fuzz targets (needs clang)" OFF)
option(ZEZ_UNITY "Unity builds for the big folders and the test executables" ON)
option(ZEZ_PCH "Precompiled GoogleTest and Qt headers for the test executables" ON)

# The default build is the fast one CI uses: no optimisation worth waiting for
# and no debug information. Benchmarks configure a Release tree of their own.
# -Og rather than -O1: code generation is two thirds of a library batch's
# compile, and -Og's smaller set of passes cut it by a quarter to a third
# (the Asio-heavy batches most), while the code still runs near -O1's speed,
# unlike -O0's.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Fast CACHE STRING "Build type" FORCE)
endif()
# clang++ (the default compiler where installed) builds the libraries at
# -O0: its -Og library batches took twice as long, and the whole suite ran no
# slower over -O0 libraries (cold two-core build 411 s against 564 s at -Og;
# the suite 343 s against 355 s).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_FLAGS_FAST "-O0 -g0" CACHE STRING "" FORCE)
  set(CMAKE_C_FLAGS_FAST "-O0 -g0" CACHE STRING "" FORCE)
else()
  set(CMAKE_CXX_FLAGS_FAST "-Og -g0" CACHE STRING "" FORCE)
  set(CMAKE_C_FLAGS_FAST "-Og -g0" CACHE STRING "" FORCE)
endif()
# Test code is not optimised in the fast build: optimising GoogleTest's and
# Qt's template code was a sixth of a test file's compile time, and test code
# itself is never the slow part of a test. The test programs' precompiled
# header is made the same way (GCC uses one only under the same -O).
set(ZEZ_TEST_CXX_OPTIONS $<$<CONFIG:Fast>:-O0>)

find_program(ZEZ_CCACHE ccache)
if(ZEZ_CCACHE)
  # Paths under the source tree are hashed relative to it, so a fresh clone in
  # another folder (CI) reuses what a session compiled.
  set(ZEZ_LAUNCHER /usr/bin/env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${ZEZ_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${ZEZ_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZEZ_LAUNCHER})
  # A compile that uses a precompiled header is cached only when ccache may
  # trust the header's defines and time macros, and may hash a .gch that was
  # written moments before the compile started.
  set(ZEZ_PCH_LAUNCHER /usr/bin/env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${ZEZ_CCACHE})
endif()

# lld links about as fast as mold here; Debian 12's mold (1.10) lays out a
# one-byte TLS segment so that the loader refuses some of our programs
# ("cannot apply additional memory protection after relocation").
find_program(ZEZ_LLD ld.lld)
if(ZEZ_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# clang writes the modification times of the headers into a precompiled
# header and refuses it when they differ: a .pch that ccache hands to a fresh
# clone (new times, same contents) would stop the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# The fuzz build instruments every library, so that the fuzzer sees coverage
# inside the parsers, not only in the target's own file.
if(ZEZ_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Sanitizer builds (scripts/test.sh --sanitize=...): ZEZ_SANITIZE is the
# comma list given to -fsanitize (address,undefined or thread), for every
# library, program and test, compiled and linked alike. Line tables (-g1) make
# a report name the file and line; frame pointers let the fast unwinder walk
# our frames. Empty (the default) leaves the build as it is.
set(ZEZ_SANITIZE "" CACHE STRING "Sanitizers for -fsanitize= (g++), e.g. address,undefined or thread")
if(ZEZ_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "ZEZ_SANITIZE is set up for g++")
  endif()
  set(zez_sanitize ${ZEZ_SANITIZE})
  # g++'s "undefined" leaves out a float converted to an integer it cannot
  # hold (a device's 1e10 read as an int): asked for by name.
  if(zez_sanitize MATCHES "undefined")
    string(APPEND zez_sanitize ",float-cast-overflow")
  endif()
  add_compile_options(-fsanitize=${zez_sanitize} -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=${zez_sanitize})
endif()

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC ON)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Sql Xml Svg Concurrent Test)

# Everything we produce lands in one folder, so that the program finds the
# files it ships beside itself (default.ini, debug.ini, Language/, ...).
set(ZEZ_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ZEZ_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${ZEZ_BIN_DIR})

# zez_add_folders(dir...): add each sub-folder that has a CMakeLists.txt.
# A folder that appears later (or gets its CMakeLists.txt later) changes the
# modification time of its parent (or of itself), which re-runs the configure.
function(zez_add_folders)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir ${ARGN})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# zez_fast_target(target): unity build for a folder library that compiles
# cleanly that way (anonymous namespaces must not collide).
# Batches of 32: even over the precompiled headers a batch re-reads the
# folder's own headers and emits every inline and template function its files
# use once more, and a CI machine of two cores has no use for more objects.
function(zez_fast_target target)
  if(ZEZ_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
  endif()
endfunction()

# zez_add_test(name SOURCES... LIBS...): one GoogleTest executable per library,
# registered with ctest a test per suite or batch of short suites (see
# zez_suite_tests.cmake: the
# suites are listed when ctest runs, so a new case needs no re-configure).
# Widgets run offscreen. TIMEOUT is the limit per case.
# Test files compile in unity batches (a file's anonymous namespace and
# static helpers share a batch with its neighbours: names must not collide)
# over the precompiled headers of zez_test_pch, the bulk of a test file's
# compile time being GoogleTest and Qt headers.
set(ZEZ_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/zez_suite_tests.cmake)
function(zez_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE zez_test_support ${T_LIBS})
  zez_test_compile(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(zez_exe [==[$<TARGET_FILE:${name}>]==])
set(zez_list [==[${list_file}]==])
set(zez_script [==[${ZEZ_SUITE_SCRIPT}]==])
set(zez_costs [==[${PROJECT_SOURCE_DIR}/tests/ctest_costs.txt]==])
if(EXISTS \"\${zez_exe}\")
  if(NOT EXISTS \"\${zez_list}\" OR
     NOT \"\${zez_list}\" IS_NEWER_THAN \"\${zez_exe}\" OR
     NOT \"\${zez_list}\" IS_NEWER_THAN \"\${zez_script}\" OR
     NOT \"\${zez_list}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     (EXISTS \"\${zez_costs}\" AND NOT \"\${zez_list}\" IS_NEWER_THAN \"\${zez_costs}\"))
    include(\"\${zez_script}\")
    zez_write_suite_tests(\"\${zez_exe}\" [==[${CMAKE_CURRENT_BINARY_DIR}]==] ${T_TIMEOUT} \"\${zez_list}\" \"\${zez_costs}\")
  endif()
  include(\"\${zez_list}\")
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# zez_test_compile(target): the unity batches and precompiled headers of a
# GoogleTest executable (its compile definitions include zez_test_pch's).
# Batches of 16: code generation of GoogleTest's and Qt's templates, made once
# per batch, is half of a test batch's compile.
function(zez_test_compile target)
  if(ZEZ_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A test file included into its batch counts as a header to GCC, which
    # then warns about every fixture of the file's anonymous namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_compile_options(${target} PRIVATE ${ZEZ_TEST_CXX_OPTIONS})
  # The cloud library's test programs stay on it too: a header holding the
  # cloud library's Asio, spdlog and fmt headers beside the test headers
  # saved 7 s over their eight batches (their time goes to instantiating and
  # emitting templates, not to parsing) and took 4 to 6 s to make, a gain
  # lost in the noise of a build.
  zez_reuse_pch(zez_test_pch ${target})
endfunction()

# zez_add_fuzzer(name SOURCES... LIBS... [CORPUS dir]): a fuzz target over
# LLVMFuzzerTestOneInput. With clang and ZEZ_BUILD_FUZZ it is a libFuzzer
# program (scripts/fuzz.sh runs it for a bounded time); in the normal build it
# is linked with a small driver that feeds it every file of its corpus, and
# that replay runs as a ctest, so the seeds keep passing.
# No fuzz target declares Qt meta-objects, so none pays for a moc scan.
function(zez_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  # scripts/fuzz.sh seeds each run from this map (target, tab, corpus folder),
  # so a corpus folder may have any name. fuzz/CMakeLists.txt empties it at
  # every configure.
  if(F_CORPUS)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz_corpora.tsv "${name}\t${F_CORPUS}\n")
  endif()
  if(ZEZ_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    # The replay driver is compiled once, not once per target.
    if(NOT TARGET zez_fuzz_replay)
      add_library(zez_fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
      set_target_properties(zez_fuzz_replay PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
    target_link_libraries(${name} PRIVATE zez_fuzz_replay)
    if(F_CORPUS)
      add_test(NAME fuzz_replay.${name} COMMAND ${name} ${F_CORPUS})
      # Qt's libraries keep no frame pointers, so the fast unwinder stops at
      # their first frame and the leak checker cannot match Qt's own known
      # leaks (a deeply nested JSON input) to their suppressions: the
      # replays, small and quick, take whole stacks.
      if(ZEZ_SANITIZE MATCHES "address")
        set_tests_properties(fuzz_replay.${name} PROPERTIES ENVIRONMENT
          "ASAN_OPTIONS=print_stacktrace=1:halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=255")
      endif()
    endif()
  endif()
endfunction()

# zez_reuse_pch(pch target...): each target compiles over the precompiled
# headers of the OBJECT library `pch`, which must be made with the target's
# compile definitions and options (GCC refuses it otherwise).
function(zez_reuse_pch pch)
  if(NOT ZEZ_PCH OR NOT TARGET ${pch})
    return()
  endif()
  foreach(t ${ARGN})
    target_precompile_headers(${t} REUSE_FROM ${pch})
    if(ZEZ_PCH_LAUNCHER)
      set_target_properties(${t} PROPERTIES CXX_COMPILER_LAUNCHER "${ZEZ_PCH_LAUNCHER}")
    endif()
  endforeach()
endfunction()

# zez_link_closure(target out [USAGE]): the target and every target it links,
# directly or through others' interface links, into `out`. With USAGE only
# those whose headers and definitions reach the target's compile: a static
# library's private links (link-only) are left out.
function(zez_link_closure target out)
  set(usage OFF)
  if(ARGV2 STREQUAL "USAGE")
    set(usage ON)
  endif()
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(props INTERFACE_LINK_LIBRARIES)
    if(t STREQUAL target AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND props LINK_LIBRARIES)
    endif()
    foreach(p ${props})
      get_target_property(v ${t} ${p})
      foreach(l ${v})
        if(usage AND l MATCHES "^\\$<LINK_ONLY:")
          continue()
        endif()
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        if(TARGET ${l})
          get_target_property(alias ${l} ALIASED_TARGET)
          if(alias)
            set(l ${alias})
          endif()
          list(APPEND todo ${l})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# zez_has_pch(target out): whether the target already has precompiled
# headers, its own or another target's.
function(zez_has_pch target out)
  get_target_property(own ${target} PRECOMPILE_HEADERS)
  get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(own OR reuse)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# zez_share_lib_pch(): every library under src/ that uses Qt (Qt5::Core among
# the libraries it links, directly or through others) compiles over the
# precompiled headers of zez_lib_pch, unless it has headers of its own; so
# does every program of the project that uses Qt and has none of its own (the
# program, the benchmarks, the tools, the test driver): Qt5::Core compiles
# its users with -fPIC, as the header is made (GCC refuses a header made with
# -fPIC where -fPIE is used), and a benchmark spent two thirds of its compile
# parsing Qt. Called once all targets exist, so a new library or program
# needs nothing to take part.
function(zez_share_lib_pch)
  if(NOT ZEZ_PCH OR NOT TARGET zez_lib_pch)
    return()
  endif()
  zez_collect_targets(${PROJECT_SOURCE_DIR}/src targets)
  zez_built_programs(programs)
  list(APPEND targets ${programs})
  list(REMOVE_DUPLICATES targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(t STREQUAL "zez_lib_pch" OR NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$")
      continue()
    endif()
    zez_has_pch(${t} has)
    if(has)
      continue()
    endif()
    zez_link_closure(${t} closure)
    if(NOT "Qt5::Core" IN_LIST closure)
      continue()
    endif()
    zez_reuse_pch(zez_lib_pch ${t})
  endforeach()
endfunction()

# zez_family_pch(lib pch): the precompiled headers of a library family that
# does not use Qt (its heavy headers are Asio's, spdlog's and the like):
# `pch` holds them, made with the definitions `lib` hands on (it links
# `lib`, or what gives them). A program that compiles against `lib` and has
# no precompiled header of its own reuses it (zez_share_family_pch), so a new
# fuzz target or benchmark needs nothing.
function(zez_family_pch lib pch)
  set_property(GLOBAL APPEND PROPERTY ZEZ_FAMILY_PCHS "${lib}|${pch}")
endfunction()

# zez_add_family_pch(pch header lib [DEFINITIONS d...] LIBS l...): the OBJECT
# library `pch` holding `header` precompiled, made with the definitions and
# the libraries' usage requirements given (those `lib` hands its users), and
# registered as the family header of `lib` (zez_family_pch).
function(zez_add_family_pch pch header lib)
  cmake_parse_arguments(P "" "" "DEFINITIONS;LIBS" ${ARGN})
  add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/src/pch/lib_pch.cpp)
  if(P_DEFINITIONS)
    target_compile_definitions(${pch} PRIVATE ${P_DEFINITIONS})
  endif()
  target_link_libraries(${pch} PRIVATE ${P_LIBS})
  set_target_properties(${pch} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  if(ZEZ_PCH)
    target_precompile_headers(${pch} PRIVATE ${header})
    if(ZEZ_PCH_LAUNCHER)
      set_target_properties(${pch} PROPERTIES CXX_COMPILER_LAUNCHER "${ZEZ_PCH_LAUNCHER}")
    endif()
    zez_family_pch(${lib} ${pch})
  endif()
endfunction()

# zez_family_pch_of(target out): the precompiled header of the one family
# whose library the target compiles against, into `out`; empty when none is,
# or when several are (a header made without the other family's definitions
# does not match the target's: GCC skips it where the headers test them,
# clang would take it as it is).
function(zez_family_pch_of target out)
  set(${out} "" PARENT_SCOPE)
  if(NOT ZEZ_PCH)
    return()
  endif()
  get_property(families GLOBAL PROPERTY ZEZ_FAMILY_PCHS)
  if(NOT families)
    return()
  endif()
  zez_link_closure(${target} closure USAGE)
  set(found)
  foreach(f ${families})
    string(REPLACE "|" ";" f "${f}")
    list(GET f 0 lib)
    list(GET f 1 pch)
    if(lib IN_LIST closure AND TARGET ${pch} AND NOT target STREQUAL pch)
      list(APPEND found ${pch})
    endif()
  endforeach()
  list(LENGTH found n)
  if(n EQUAL 1)
    set(${out} ${found} PARENT_SCOPE)
  endif()
endfunction()

# zez_share_family_pch(): every program with no precompiled header yet (the
# fuzz targets and benchmarks of the cloud and ONVIF libraries: no Qt, so
# zez_share_lib_pch gave them none) reuses its library family's. Each of
# them spent most of its compile parsing Asio (a cloud fuzz target 0.9 s of
# 1.6 s, the ONVIF ones 1.7 s of 2.9 s). The families' headers are made for
# static libraries, with -fPIC, and both compilers refuse such a header where
# -fPIE is used: these programs compile with -fPIC, as Qt's users do.
# Called after zez_share_lib_pch, so that a program that uses Qt keeps
# Qt's header.
function(zez_share_family_pch)
  if(NOT ZEZ_PCH)
    return()
  endif()
  zez_built_programs(programs)
  foreach(t ${programs})
    zez_has_pch(${t} has)
    if(has)
      continue()
    endif()
    zez_family_pch_of(${t} pch)
    if(pch)
      target_compile_options(${t} PRIVATE -fPIC)
      zez_reuse_pch(${pch} ${t})
    endif()
  endforeach()
endfunction()

# zez_trim_autogen(): switches off moc, uic and rcc for each target none of
# whose files needs them: most test programs and several libraries declare no
# meta-object, and each such target still paid for a scan, a moc_predefs run
# and the compile of an empty mocs_compilation.cpp, all before its first
# object could start. A file is looked at where moc would look: the target's
# sources and the headers beside them with the same base name. Decided at
# configure time: a file of such a target that gains a Q_OBJECT later needs
# a re-run of cmake (adding a file to a target does that anyway).
function(zez_trim_autogen)
  zez_built_targets(targets)
  set(moc_re "(Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#[ \t]*include[ \t]*[\"<]([^\">]*/)?(moc_[^\">]*|[^\">]*\\.moc)[\">])")
  set(uic_re "#[ \t]*include[ \t]*[\"<][^\">]*ui_")
  foreach(t ${targets})
    get_target_property(moc ${t} AUTOMOC)
    get_target_property(uic ${t} AUTOUIC)
    get_target_property(rcc ${t} AUTORCC)
    if(NOT moc AND NOT uic AND NOT rcc)
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(srcs ${t} SOURCES)
    get_target_property(macros ${t} AUTOMOC_MACRO_NAMES)
    set(re "${moc_re}")
    if(macros)
      list(JOIN macros "|" extra)
      set(re "(${moc_re}|${extra})")
    endif()
    set(need_moc OFF)
    set(need_uic OFF)
    set(need_rcc OFF)
    foreach(src ${srcs})
      if(src MATCHES "\\$<")
        # A source named by a generator expression: not known here.
        set(need_moc ON)
        set(need_uic ON)
        set(need_rcc ON)
        break()
      endif()
      get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${dir}")
      if(path MATCHES "\\.qrc$")
        set(need_rcc ON)
        continue()
      endif()
      if(NOT EXISTS "${path}")
        # Generated later: it might need anything.
        get_source_file_property(skip "${path}" TARGET_DIRECTORY ${t} SKIP_AUTOGEN)
        get_source_file_property(skip_moc "${path}" TARGET_DIRECTORY ${t} SKIP_AUTOMOC)
        if(NOT skip AND NOT skip_moc)
          set(need_moc ON)
          set(need_uic ON)
        endif()
        continue()
      endif()
      if(NOT path MATCHES "\\.(c|cc|cpp|cxx|c\\+\\+|h|hh|hpp|hxx|h\\+\\+)$")
        continue()
      endif()
      get_filename_component(stem "${path}" NAME_WLE)
      get_filename_component(sdir "${path}" DIRECTORY)
      set(files "${path}")
      foreach(ext h hh hpp hxx h++ _p.h)
        if(ext STREQUAL "_p.h")
          set(f "${sdir}/${stem}_p.h")
        else()
          set(f "${sdir}/${stem}.${ext}")
        endif()
        if(EXISTS "${f}" AND NOT f STREQUAL path)
          list(APPEND files "${f}")
        endif()
      endforeach()
      foreach(f ${files})
        if(NOT need_moc)
          file(STRINGS "${f}" hit REGEX "${re}" LIMIT_COUNT 1)
          if(hit)
            set(need_moc ON)
          endif()
        endif()
        if(NOT need_uic)
          file(STRINGS "${f}" hit REGEX "${uic_re}" LIMIT_COUNT 1)
          if(hit)
            set(need_uic ON)
          endif()
        endif()
      endforeach()
    endforeach()
    foreach(tool moc uic rcc)
      string(TOUPPER ${tool} TOOL)
      if(${tool} AND NOT need_${tool})
        set_target_properties(${t} PROPERTIES AUTO${TOOL} OFF)
      endif()
    endforeach()
  endforeach()
endfunction()

# zez_fold_moc(): a unity target compiles its moc code inside its last unity
# batch instead of in a mocs_compilation.cpp of its own, which re-read the
# precompiled header and the target's headers only to compile moc's tables.
# The generated mocs_compilation.cpp is kept out of the build (header only)
# and a source of the target's own includes it. Called after
# zez_trim_autogen, so only targets that still run moc take part.
function(zez_fold_moc)
  if(NOT ZEZ_UNITY)
    return()
  endif()
  zez_built_targets(targets)
  foreach(t ${targets})
    get_target_property(moc ${t} AUTOMOC)
    get_target_property(unity ${t} UNITY_BUILD)
    if(NOT moc OR NOT unity)
      continue()
    endif()
    get_target_property(bin ${t} BINARY_DIR)
    get_target_property(autogen_dir ${t} AUTOGEN_BUILD_DIR)
    if(NOT autogen_dir)
      set(autogen_dir ${bin}/${t}_autogen)
    endif()
    set(mocs ${autogen_dir}/mocs_compilation.cpp)
    set(fold ${bin}/${t}_moc_in_unity.cpp)
    set(text "// The moc code of ${t}, compiled in its last unity batch.\n#include \"${mocs}\"\n")
    if(EXISTS ${fold})
      file(READ ${fold} old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL text)
      file(WRITE ${fold} "${text}")
    endif()
    set_source_files_properties(${mocs} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${t} PRIVATE ${fold})
    set_source_files_properties(${fold} TARGET_DIRECTORY ${t} PROPERTIES SKIP_AUTOGEN ON)
  endforeach()
endfunction()

function(zez_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    zez_collect_targets(${d} sub)
    list(APPEND targets ${sub})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets of the whole project whose type matches `types`, into `out`.
function(zez_targets_of_type types out)
  zez_collect_targets(${PROJECT_SOURCE_DIR} all)
  set(found)
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "${types}")
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The targets of the whole project that compile or link something (not the
# custom and interface ones), into `out`.
function(zez_built_targets out)
  zez_targets_of_type("^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$" found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The programs (executables) of the whole project, into `out`.
function(zez_built_programs out)
  zez_targets_of_type("^EXECUTABLE$" found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zez_check_layers(): fails the configure when a library breaks the layering
# that keeps a change from rebuilding everything: `core` links no library of
# ours but the platform stand-ins and its own (its skin pictures), and nothing outside the program's top
# (src/app, and its tests and benchmarks) links or includes from it.
function(zez_check_layers)
  set(app_dir ${PROJECT_SOURCE_DIR}/src/app)
  zez_collect_targets(${PROJECT_SOURCE_DIR} all_targets)
  set(app_targets)
  foreach(t ${all_targets})
    get_target_property(src ${t} SOURCE_DIR)
    if(src MATCHES "^${app_dir}(/|$)")
      list(APPEND app_targets ${t})
    endif()
  endforeach()
  foreach(t ${all_targets})
    get_target_property(type ${t} TYPE)
    get_target_property(src ${t} SOURCE_DIR)
    if(type STREQUAL "UTILITY" OR src MATCHES "^${PROJECT_SOURCE_DIR}/(src|tests|bench)/app(/|$)")
      continue()
    endif()
    set(links)
    foreach(p LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(v ${t} ${p})
      if(v)
        list(APPEND links ${v})
      endif()
    endforeach()
    foreach(l ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(l IN_LIST app_targets)
        message(FATAL_ERROR "${t} (${src}) links ${l} of the program's top folder src/app")
      endif()
      if(t STREQUAL "core" AND TARGET ${l})
        get_target_property(imported ${l} IMPORTED)
        get_target_property(lsrc ${l} SOURCE_DIR)
        if(NOT imported AND NOT lsrc MATCHES "^${PROJECT_SOURCE_DIR}/src/(platform|core)(/|$)")
          message(FATAL_ERROR "core links ${l}: it may link no library of ours but the platform stand-ins and its own")
        endif()
      endif()
    endforeach()
    foreach(p INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(v ${t} ${p})
      foreach(i ${v})
        if(i MATCHES "^${app_dir}(/|$)")
          message(FATAL_ERROR "${t} (${src}) includes from ${i} of the program's top folder")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# zez_web_module(name archive libs...): the module `name` (lib<name>.so
# beside the programs) made of the static library `archive`'s objects alone,
# linked to the shared libraries `libs`; every other symbol of its objects
# comes from the program that opens it, which is linked with
# zez_opens_module() so that it holds and exports them.
function(zez_web_module name archive)
  set(dir ${CMAKE_BINARY_DIR}/webpages)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_module.cpp
       "// The module's code is its archive's; the entry is in the archive.\n")
  add_library(${name} MODULE ${CMAKE_CURRENT_BINARY_DIR}/${name}_module.cpp)
  add_dependencies(${name} ${archive})
  target_link_libraries(${name} PRIVATE "-Wl,--whole-archive" $<TARGET_FILE:${archive}> "-Wl,--no-whole-archive"
                        ${ARGN})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${archive}>)
  find_program(ZEZ_NM NAMES nm REQUIRED)
  add_custom_command(
    OUTPUT ${dir}/${name}.stamp
    BYPRODUCTS ${dir}/${name}_symbols.ld ${dir}/${name}_symbols.dyn
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -DNM=${ZEZ_NM} -DMODULE=$<TARGET_FILE:${name}> -DOUT_LD=${dir}/${name}_symbols.ld
            -DOUT_DYN=${dir}/${name}_symbols.dyn -P ${PROJECT_SOURCE_DIR}/cmake/module_symbols.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${dir}/${name}.stamp
    DEPENDS ${name} ${PROJECT_SOURCE_DIR}/cmake/module_symbols.cmake
    COMMENT "Listing the symbols ${name} takes from the program")
  add_custom_target(${name}_symbols ALL DEPENDS ${dir}/${name}.stamp)
endfunction()

# zez_opens_module(target name): the program `target` opens the module
# `name`: it holds every object the module needs and exports its symbols.
function(zez_opens_module target name)
  set(dir ${CMAKE_BINARY_DIR}/webpages)
  add_dependencies(${target} ${name}_symbols ${name})
  target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol-list=${dir}/${name}_symbols.dyn"
                      "${dir}/${name}_symbols.ld")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/${name}_symbols.ld ${dir}/${name}_symbols.dyn)
endfunction()

# zez_opens_web_pages(target): the program `target` opens the modules of the
# web windows and of the online maps.
function(zez_opens_web_pages target)
  zez_opens_module(${target} zezwebpages)
  zez_opens_module(${target} zezonlinemaps)
endfunction()

# zez_link_lazily(target scope dep...): `target` uses the shared libraries
# `dep` (imported targets such as pkg-config's, or shared libraries of ours)
# with their headers, but links a stub of each of their functions in place
# of the libraries, so that a program opens each library the first time one
# of its functions is called and not at start
# (src/platform/lazyload/lazyload.h). The stubs are made from the libraries
# themselves at build time; a library's variables cannot be reached this way
# (the link fails). Elsewhere than on x86-64 the libraries are linked as
# they are.
# Sanitized and fuzzing builds link the libraries as they are: the
# undefined-behaviour checks of a virtual call need the classes' type
# information, which only the library itself holds, and those builds are
# never timed for their start. zez_link_stubs links the stubs in every
# build (the stubs' own tests, whose libraries have no classes).
function(zez_link_lazily target scope)
  if(ZEZ_SANITIZE OR ZEZ_BUILD_FUZZ)
    target_link_libraries(${target} ${scope} ${ARGN})
    return()
  endif()
  zez_link_stubs(${target} ${scope} ${ARGN})
endfunction()

function(zez_link_stubs target scope)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    target_link_libraries(${target} ${scope} ${ARGN})
    return()
  endif()
  foreach(dep ${ARGN})
    if(NOT TARGET ${dep})
      # A library file found by find_library.
      if(NOT IS_ABSOLUTE "${dep}")
        message(FATAL_ERROR "zez_link_lazily: ${dep} is neither a target defined before ${target} nor a file")
      endif()
      zez_lazy_file(${target} ${scope} ${dep})
      continue()
    endif()
    get_target_property(type ${dep} TYPE)
    get_target_property(imported ${dep} IMPORTED)
    if(type STREQUAL "SHARED_LIBRARY" AND NOT imported)
      get_target_property(dirs ${dep} INTERFACE_INCLUDE_DIRECTORIES)
      if(dirs)
        target_include_directories(${target} ${scope} ${dirs})
      endif()
      add_dependencies(${target} ${dep})
      zez_lazy_stub(${target} ${scope} ${dep} $<TARGET_FILE:${dep}> ${dep})
      continue()
    endif()
    foreach(p INCLUDE_DIRECTORIES COMPILE_OPTIONS COMPILE_DEFINITIONS)
      get_target_property(v ${dep} INTERFACE_${p})
      if(v)
        if(p STREQUAL "INCLUDE_DIRECTORIES")
          target_include_directories(${target} SYSTEM ${scope} ${v})
        elseif(p STREQUAL "COMPILE_OPTIONS")
          target_compile_options(${target} ${scope} ${v})
        else()
          target_compile_definitions(${target} ${scope} ${v})
        endif()
      endif()
    endforeach()
    # An imported library of its own file (Qt's modules, FindCURL's), or
    # an interface of library files (pkg-config's).
    set(file "")
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "UNKNOWN_LIBRARY")
      get_target_property(configs ${dep} IMPORTED_CONFIGURATIONS)
      foreach(c ${configs})
        get_target_property(file ${dep} IMPORTED_LOCATION_${c})
        if(file)
          break()
        endif()
      endforeach()
      if(NOT file)
        get_target_property(file ${dep} IMPORTED_LOCATION)
      endif()
    endif()
    get_target_property(libs ${dep} INTERFACE_LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    foreach(lib ${file} ${libs})
      zez_lazy_file(${target} ${scope} ${lib})
    endforeach()
  endforeach()
endfunction()

# zez_lazy_file(target scope lib): the stubs of `lib` when it is a shared
# library's file, else `lib` linked as it is (a target, a flag).
function(zez_lazy_file target scope lib)
  if(NOT IS_ABSOLUTE "${lib}" OR NOT lib MATCHES "\\.so(\\.[0-9.]+)?$")
    target_link_libraries(${target} ${scope} ${lib})
    return()
  endif()
  get_filename_component(base "${lib}" NAME)
  string(REGEX REPLACE "\\.so.*$" "" base "${base}")
  zez_lazy_stub(${target} ${scope} ${base} ${lib} ${lib})
endfunction()

# zez_lazy_stub(target scope name file depends): links `target` with the
# stubs of the shared library `file` (made once per `name`), rebuilt when
# `depends` (the file, or the target that makes it) changes.
function(zez_lazy_stub target scope name file depends)
  find_program(ZEZ_NM NAMES nm REQUIRED)
  find_program(ZEZ_READELF NAMES readelf REQUIRED)
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(stub zez_lazy_${id})
  if(NOT TARGET ${stub})
    set(out ${CMAKE_BINARY_DIR}/lazyload/${id}_stubs.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lazyload
      COMMAND ${CMAKE_COMMAND} -DNM=${ZEZ_NM} -DREADELF=${ZEZ_READELF} -DLIB=${file} -DID=${id} -DOUT=${out}
              -P ${PROJECT_SOURCE_DIR}/cmake/lazy_stubs.cmake
      DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/lazy_stubs.cmake
      COMMENT "Writing the stubs of ${name}")
    add_library(${stub} STATIC ${out})
    target_link_libraries(${stub} PUBLIC lazyload)
    set_target_properties(${stub} PROPERTIES UNITY_BUILD OFF)
    if(TARGET ${depends})
      # A library of ours is found where it is built, as its link would
      # have found it.
      target_link_options(${stub} INTERFACE "LINKER:-rpath,$<TARGET_FILE_DIR:${depends}>")
    endif()
  endif()
  target_link_libraries(${target} ${scope} ${stub})
endfunction()
