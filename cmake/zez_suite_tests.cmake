# Runs inside ctest, not at configure time: lists a GoogleTest executable's
# cases and registers one ctest test per suite, "<program>:<Suite>.*" (two
# programs may have suites of one name), run as one process with
# --gtest_filter. Every test process first loads its program's
# shared libraries (with FFmpeg's codecs about 180 of them, a quarter of a
# second of CPU here), so a process per case spent more on loading than many
# cases spend on testing. The cases of one suite share their fixture and run
# one after another in one process, as they do when the program is run whole.
#
# zez_add_test writes, per program, an include file that calls
# zez_write_suite_tests when the program is newer than its list of suites.
#
# The suites of the programs that store and name times and numbers (the
# database, logs, local recording and playback) are registered once more,
# "fa_IR/<program>:<Suite>.*", under a Persian system locale, whose digits
# must never reach stored text, with the label "persian": scripts/test.sh
# leaves them out unless ZEZ_LOCALE_PASS=1 (CI). In one run with the rest they
# fill the cores the other suites' waits leave idle, where a second run after
# the first waited for its last suite. A suite and its Persian twin never run
# at the same time (they share their fixtures' files and ports).
set(zez_locale_programs test_db test_log test_localrecord test_localfileplayer test_playback test_playbackcontrols)

function(zez_write_suite_tests exe workdir case_timeout ctest_file)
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
  # (ctest reads this file without the project's policies: no IN_LIST.)
  list(FIND zez_locale_programs "${prog}" locale_twin)
  set(out "")
  foreach(suite IN LISTS suites)
    if(count_${suite} EQUAL 0)
      continue()
    endif()
    # The per-case limit holds for the slowest case; a suite may take that
    # long for each of its cases, but never less than the limit itself.
    math(EXPR limit "${case_timeout} * ${count_${suite}}")
    string(APPEND out
      "add_test([=[${prog}:${suite}.*]=] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([=[${prog}:${suite}.*]=] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
      " TIMEOUT ${limit} ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen]==])\n")
    if(NOT locale_twin EQUAL -1)
      string(APPEND out
        "add_test([=[fa_IR/${prog}:${suite}.*]=] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([=[fa_IR/${prog}:${suite}.*]=] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
        " TIMEOUT ${limit} LABELS persian"
        " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;LC_ALL=fa_IR.UTF-8;LANG=fa_IR.UTF-8]==])\n"
        "set_tests_properties([=[${prog}:${suite}.*]=] [=[fa_IR/${prog}:${suite}.*]=] PROPERTIES"
        " RESOURCE_LOCK [==[${prog}:${suite}]==])\n")
    endif()
  endforeach()
  file(WRITE "${ctest_file}" "${out}")
endfunction()
