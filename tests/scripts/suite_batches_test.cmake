# The registration of a GoogleTest program's suites with ctest
# (cmake/zez_suite_tests.cmake), run as `cmake -DSCRIPT=... -DWORK=... -P`:
# suites known to be short share a process, ten at most, in the program's
# order (a suite with no time yet, run alone, does not end a batch); a long
# suite runs alone; an entry's limit
# covers all its cases; a batch's time shared by its suites keeps the same
# batches; and a program of the locale pass gets a twin of each entry.
include("${SCRIPT}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# A stand-in program whose listing is that of GoogleTest: Long, then S1..S12
# (S4 of two cases), then New (no time), then S13.
set(listing "Long.\n  A\n")
foreach(i RANGE 1 12)
  string(APPEND listing "S${i}.\n  A\n")
  if(i EQUAL 4)
    string(APPEND listing "  B\n")
  endif()
endforeach()
string(APPEND listing "Param/P.\n  Run/0  # GetParam() = 1\nNew.\n  A\nS13.\n  A\n")
function(write_program name)
  file(WRITE "${WORK}/${name}.listing" "${listing}")
  file(WRITE "${WORK}/${name}" "#!/bin/sh\ncat '${WORK}/${name}.listing'\n")
  file(CHMOD "${WORK}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

set(costs "test_x:Long.* 3 12.5\n")
foreach(i RANGE 1 13)
  string(APPEND costs "test_x:S${i}.* 3 0.25\n")
endforeach()
string(APPEND costs "test_x:Param/P.* 3 0.5\nother:S1.* 3 50\n")
file(WRITE "${WORK}/costs.txt" "${costs}")

set(failures "")
function(expect what text pattern)
  string(REGEX MATCH "${pattern}" hit "${text}")
  if(hit STREQUAL "")
    set(failures "${failures}\n${what}: no match for ${pattern}" PARENT_SCOPE)
  endif()
endfunction()
function(expect_not what text pattern)
  string(REGEX MATCH "${pattern}" hit "${text}")
  if(NOT hit STREQUAL "")
    set(failures "${failures}\n${what}: unexpected ${hit}" PARENT_SCOPE)
  endif()
endfunction()
function(entries file out)
  file(STRINGS "${file}" adds REGEX "^add_test")
  set(names "")
  foreach(a IN LISTS adds)
    string(REGEX MATCH "^add_test\\(\\[=\\[([^]]*)\\]=\\]" m "${a}")
    list(APPEND names "${CMAKE_MATCH_1}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

write_program(test_x)
zez_write_suite_tests("${WORK}/test_x" "${WORK}" 60 "${WORK}/x.cmake" "${WORK}/costs.txt")
entries("${WORK}/x.cmake" got)
set(want
  "test_x:Long.*"
  "test_x:S1.*:S2.*:S3.*:S4.*:S5.*:S6.*:S7.*:S8.*:S9.*:S10.*"
  "test_x:New.*"
  "test_x:S11.*:S12.*:Param/P.*:S13.*")
if(NOT got STREQUAL want)
  string(REPLACE ";" "\n  " got_lines "${got}")
  string(REPLACE ";" "\n  " want_lines "${want}")
  set(failures "${failures}\nentries:\n  ${got_lines}\nwanted:\n  ${want_lines}")
endif()
file(READ "${WORK}/x.cmake" x)
# Eleven cases in the first batch (S4 has two), a minute each.
expect("batch limit" "${x}" "S10\\.\\*\\]=\\] PROPERTIES [^\n]* TIMEOUT 660 ")
expect("batch filter" "${x}" "--gtest_filter=S1\\.\\*:S2\\.\\*:[^]]*:S10\\.\\*\\]==\\]")
expect("single limit" "${x}" "test_x:Long\\.\\*\\]=\\] PROPERTIES [^\n]* TIMEOUT 60 ")
expect_not("no locale twin" "${x}" "fa_IR/")

# The file refreshed after a batched run: the batch's time, shared by its
# suites, keeps them short, so the batches stay as they were; the suites
# timed since then join the last one.
file(WRITE "${WORK}/refreshed.txt"
  "test_x:Long.* 4 11.0\n"
  "test_x:S1.*:S2.*:S3.*:S4.*:S5.*:S6.*:S7.*:S8.*:S9.*:S10.* 1 3.2\n"
  "test_x:S11.*:S12.*:Param/P.* 1 1.1\n"
  "test_x:New.* 1 0.3\ntest_x:S13.* 4 0.2\n")
zez_write_suite_tests("${WORK}/test_x" "${WORK}" 60 "${WORK}/x2.cmake" "${WORK}/refreshed.txt")
entries("${WORK}/x2.cmake" again)
set(want_again
  "test_x:Long.*"
  "test_x:S1.*:S2.*:S3.*:S4.*:S5.*:S6.*:S7.*:S8.*:S9.*:S10.*"
  "test_x:S11.*:S12.*:Param/P.*:New.*:S13.*")
if(NOT again STREQUAL want_again)
  string(REPLACE ";" "\n  " got_lines "${again}")
  set(failures "${failures}\nafter a refresh:\n  ${got_lines}")
endif()

# No times at all: every suite alone, as before batches.
zez_write_suite_tests("${WORK}/test_x" "${WORK}" 60 "${WORK}/x3.cmake" "${WORK}/none.txt")
entries("${WORK}/x3.cmake" alone)
list(LENGTH alone n)
if(NOT n EQUAL 16)
  set(failures "${failures}\nwithout times: ${n} entries, wanted 16")
endif()

# A program of the locale pass: each entry has a Persian twin with the same
# filter, and the two hold a lock of their own (not the program's, which
# would run its entries one at a time).
write_program(test_db)
string(REPLACE "test_x:" "test_db:" db_costs "${costs}")
file(WRITE "${WORK}/db_costs.txt" "${db_costs}")
zez_write_suite_tests("${WORK}/test_db" "${WORK}" 60 "${WORK}/db.cmake" "${WORK}/db_costs.txt")
file(READ "${WORK}/db.cmake" db)
set(b "S11\\.\\*:S12\\.\\*:Param/P\\.\\*:S13\\.\\*")
expect("twin" "${db}" "add_test\\(\\[=\\[fa_IR/test_db:${b}\\]=\\] [^\n]*--gtest_filter=${b}\\]==\\]\\)")
expect("twin locale" "${db}" "fa_IR/test_db:S11[^\n]*LC_ALL=fa_IR\\.UTF-8")
expect("one lock" "${db}" "\\[=\\[test_db:${b}\\]=\\] \\[=\\[fa_IR/test_db:${b}\\]=\\] PROPERTIES RESOURCE_LOCK \\[==\\[test_db:${b}\\]==\\]\\)")

if(failures)
  message(FATAL_ERROR "suite registration:${failures}")
endif()
