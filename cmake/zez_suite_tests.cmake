# Runs inside ctest, not at configure time: lists a GoogleTest executable's
# cases and registers them with ctest, "<program>:<Suite>.*" (two programs
# may have suites of one name), each run as one process with --gtest_filter.
# Every test process first loads its program's shared libraries (with
# FFmpeg's codecs about 180 of them, 30 to 80 ms of CPU here), so a process
# per case spent more on loading than many cases spend on testing. The cases
# of one suite share their fixture and run one after another in one process,
# as they do when the program is run whole.
#
# Suites that take under a second (tests/ctest_costs.txt, the times of an
# earlier run) run ten to a process, "<program>:<A>.*:<B>.*:...", in the
# program's own order: two of three suites took under a second, most of it
# the process's start, and on CI's two cores the test run is bound by the
# processor. A batch's time in that file is shared by its suites, so the
# batches stay the same when the file is refreshed. A suite with no time yet
# (a new one) runs alone. A failing batch names its failing cases, and its
# repeat (scripts/test.sh) reruns the batch.
#
# zez_add_test writes, per program, an include file that calls
# zez_write_suite_tests when the program is newer than its list of suites.
#
# The suites of the programs that store and name times and numbers (the
# database, logs, local recording and playback) are registered once more,
# "fa_IR/<program>:<Suite>.*", under a Persian system locale, whose digits
# must never reach stored text, and in the zone of Tehran (UTC+3:30), as a
# Persian user's computer is, with the label "persian": scripts/test.sh
# leaves them out unless ZEZ_LOCALE_PASS=1 (CI). In one run with the rest they
# fill the cores the other suites' waits leave idle, where a second run after
# the first waited for its last suite. A suite and its Persian twin never run
# at the same time (they share their fixtures' files and ports).
set(zez_locale_programs test_db test_log test_localrecord test_localfileplayer test_playback test_playbackcontrols)

# zez_suite_costs(prog costs_file out_prefix): for each suite of `prog` with a
# time in costs_file (ctest's cost file: "name runs seconds" a line), sets
# <out_prefix><suite> to its time in milliseconds; a batch's time is shared
# evenly by its suites. ctest writes the times with six significant digits.
function(zez_suite_costs prog costs_file out_prefix)
  if(NOT EXISTS "${costs_file}")
    return()
  endif()
  file(STRINGS "${costs_file}" cost_lines REGEX "^${prog}:")
  foreach(line IN LISTS cost_lines)
    if(NOT line MATCHES "^${prog}:([^ ]+) [0-9]+ ([0-9]+)(\\.[0-9]*)?$")
      continue()
    endif()
    set(names "${CMAKE_MATCH_1}")
    set(whole "${CMAKE_MATCH_2}")
    set(fraction "${CMAKE_MATCH_3}000")
    string(SUBSTRING "${fraction}" 1 3 fraction)
    string(REGEX REPLACE "^0+([0-9])" "\\1" fraction "${fraction}")
    math(EXPR ms "${whole} * 1000 + ${fraction}")
    string(REGEX REPLACE "\\.\\*$" "" names "${names}")
    string(REPLACE ".*:" ";" names "${names}")
    list(LENGTH names n)
    if(n EQUAL 0)
      continue()
    endif()
    math(EXPR ms "${ms} / ${n}")
    foreach(name IN LISTS names)
      set(${out_prefix}${name} ${ms} PARENT_SCOPE)
    endforeach()
  endforeach()
endfunction()

function(zez_write_suite_tests exe workdir case_timeout ctest_file costs_file)
  execute_process(
    COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_err
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    # A program that cannot list its cases is registered as one failing test,
    # so the failure shows in the run instead of the cases silently vanishing.
    get_filename_component(prog "${exe}" NAME)
    file(WRITE "${ctest_file}"
      "add_test([=[${prog}.cannot_list_its_cases]=] [==[${exe}]==] --gtest_list_tests)\n")
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    # Comments GoogleTest adds for typed and value-parameterised cases.
    string(REGEX REPLACE "  +#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      set(count_${suite} 0)
      list(APPEND suites "${suite}")
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()
  get_filename_component(prog "${exe}" NAME)
  zez_suite_costs("${prog}" "${costs_file}" ms_)
  # The entries: a list of batches, each a list of suites joined by "|".
  set(batches "")
  set(batch "")
  set(batch_size 0)
  foreach(suite IN LISTS suites)
    if(count_${suite} EQUAL 0)
      continue()
    endif()
    if(DEFINED ms_${suite} AND ms_${suite} LESS 1000)
      if(batch STREQUAL "")
        set(batch "${suite}")
      else()
        string(APPEND batch "|${suite}")
      endif()
      math(EXPR batch_size "${batch_size} + 1")
      if(batch_size EQUAL 10)
        list(APPEND batches "${batch}")
        set(batch "")
        set(batch_size 0)
      endif()
    else()
      list(APPEND batches "${suite}")
    endif()
  endforeach()
  if(NOT batch STREQUAL "")
    list(APPEND batches "${batch}")
  endif()
  # (ctest reads this file without the project's policies: no IN_LIST.)
  list(FIND zez_locale_programs "${prog}" locale_twin)
  set(out "")
  foreach(batch IN LISTS batches)
    string(REPLACE "|" ";" members "${batch}")
    set(filter "")
    set(cases 0)
    foreach(suite IN LISTS members)
      string(APPEND filter "${suite}.*:")
      math(EXPR cases "${cases} + ${count_${suite}}")
    endforeach()
    string(REGEX REPLACE ":$" "" filter "${filter}")
    set(name "${prog}:${filter}")
    # The per-case limit holds for the slowest case; an entry may take that
    # long for each of its cases, but never less than the limit itself.
    math(EXPR limit "${case_timeout} * ${cases}")
    string(APPEND out
      "add_test([=[${name}]=] [==[${exe}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
      " TIMEOUT ${limit} ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen]==])\n")
    if(NOT locale_twin EQUAL -1)
      string(APPEND out
        "add_test([=[fa_IR/${name}]=] [==[${exe}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([=[fa_IR/${name}]=] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
        " TIMEOUT ${limit} LABELS persian"
        " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;LC_ALL=fa_IR.UTF-8;LANG=fa_IR.UTF-8;TZ=Asia/Tehran]==])\n"
        "set_tests_properties([=[${name}]=] [=[fa_IR/${name}]=] PROPERTIES"
        " RESOURCE_LOCK [==[${name}]==])\n")
    endif()
  endforeach()
  file(WRITE "${ctest_file}" "${out}")
endfunction()
