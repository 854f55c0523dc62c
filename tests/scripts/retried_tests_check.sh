#!/usr/bin/env bash
# The retry report of scripts/test.sh: given a ctest log in which tests fail,
# pass, time out and pass on their repeat, it names exactly the tests that
# passed only on their second run, and under a suite the cases that failed in
# its first run (each once, though GoogleTest lists them twice).
set -euo pipefail
script=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cat > "$log" <<'LOG'
Test project /tmp/b
    Start 1: DbTest.Flaky
    Start 2: fuzz_replay.fuzz_x
1/5 Test #1: DbTest.* ...............................***Failed    0.03 sec
[ RUN      ] DbTest.Steady
[       OK ] DbTest.Steady (1 ms)
[ RUN      ] DbTest.Flaky
[  FAILED  ] DbTest.Flaky (2 ms)
[  PASSED  ] 1 test.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] DbTest.Flaky
    Start 1: DbTest.*
1/5 Test #2: fuzz_replay.fuzz_x .....................   Passed    0.03 sec
    Start 3: Cases/Param.Run/1
    Test #1: DbTest.* ...............................   Passed    0.02 sec
3/5 Test #3: Cases/Param.Run/1 ......................***Timeout  300.01 sec
    Start 3: Cases/Param.Run/1
    Test #3: Cases/Param.Run/1 ......................   Passed    0.50 sec
4/5 Test #4: AlwaysBad ..............................***Failed    0.01 sec
[  FAILED  ] AlwaysBad.Case (1 ms)
    Start 4: AlwaysBad
    Test #4: AlwaysBad ..............................***Failed    0.01 sec
5/5 Test #5: Passed.Once ............................   Passed    0.01 sec

80% tests passed, 1 tests failed out of 5
LOG
got=$("$script" "$log")
want=$'passed only on retry (2):\n  DbTest.*\n    DbTest.Flaky\n  Cases/Param.Run/1'
if [[ "$got" != "$want" ]]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$want" "$got"
  exit 1
fi
# A log with no retried case prints nothing.
got=$(printf '1/1 Test #1: A.B ....   Passed    0.01 sec\n' | "$script")
[[ -z "$got" ]] || { printf 'expected nothing, got:\n%s\n' "$got"; exit 1; }
