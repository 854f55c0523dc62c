#!/usr/bin/env bash
# Runs the date-dependent test suites with the system clock set, through
# libfaketime, to days where date code tends to break: a Gregorian year's last
# day, a Persian year's last day, a leap day, and the two summer-time changes
# of Europe/Berlin (a skipped and a repeated hour). The clock starts at the
# given moment and then runs at its normal rate. The monotonic clock gets the
# same offset: left alone, pthread_cond_timedwait on it returns at once under
# libfaketime. Even so libfaketime does not shift the deadline of Python's
# timed waits (threading.Event.wait, a sem_clockwait on the monotonic clock),
# so a simulator's delayed reply never comes and the cases that hold replies
# back fail; leaving python3 out of the faking instead gives the simulators
# another "now" than the client's. The control day (today, through
# libfaketime) shows which failures are libfaketime's: compare a day's
# failures with it. The tests that depend on the date install their own clock
# (yd::Clock) and hold without libfaketime.
#
#   scripts/test_dates.sh [ctest regex]      (default: the date suites)
#
# Each day's ctest log goes to build/dates/<day>.log; the script ends with a
# table of the failures per day and fails when there is any.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEZ_BUILD_DIR:-$root/build}
regex=${1:-'^test_(faceid|playback|localrecord|log|alarm|db|widgets|switch|emap)'}
lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1
if [[ ! -f $lib ]]; then
  echo "libfaketime is missing (Debian package faketime)" >&2
  exit 2
fi
# name|TZ|start (read in that zone; "UTC" marks a moment given in UTC)
# The control day is today, through libfaketime as well: a suite that fails
# there too is broken by libfaketime, not by the date.
days=(
  "control-today|UTC|now"
  "gregorian-year-end|UTC|2026-12-31 12:00:00"
  "persian-year-end|UTC|2027-03-20 12:00:00"
  "leap-day|UTC|2028-02-29 12:00:00"
  "summer-time-starts|Europe/Berlin|2027-03-28 01:30:00 UTC"
  "summer-time-ends-first|Europe/Berlin|2027-10-31 00:30:00 UTC"
  "summer-time-ends-second|Europe/Berlin|2027-10-31 01:30:00 UTC"
)
only=${ZEZ_DATES:-}
# ZEZ_DATES_EXCLUDE: a ctest regex of suites to leave out (e.g. the video ones)
exclude=()
if [[ -n ${ZEZ_DATES_EXCLUDE:-} ]]; then
  exclude=(-E "$ZEZ_DATES_EXCLUDE")
fi
mkdir -p "$build/dates"
export QT_QPA_PLATFORM=offscreen
summary=()
rc=0
for entry in "${days[@]}"; do
  IFS='|' read -r name zone start <<<"$entry"
  if [[ -n $only && ! $name =~ $only ]]; then
    continue
  fi
  log="$build/dates/$name.log"
  echo "== $name: TZ=$zone $start"
  # An offset from now, in seconds: unambiguous in the repeated hour.
  offset=$(( $(TZ=$zone date -d "$start" +%s) - $(date +%s) ))
  (( offset >= 0 )) && offset="+$offset"
  (cd "$build" && TZ=$zone LD_PRELOAD=$lib FAKETIME="$offset" \
     FAKETIME_DONT_RESET=1 \
     ctest --output-on-failure --timeout 300 --repeat until-pass:2 -j "${ZEZ_TEST_JOBS:-4}" -R "$regex" "${exclude[@]}" >"$log" 2>&1)
  day_rc=$?
  tail -n 3 "$log"
  failed=$(sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true)
  if [[ $day_rc -ne 0 ]]; then
    rc=1
    summary+=("$name: FAILED"$'\n'"$failed")
  else
    summary+=("$name: passed")
  fi
done
echo
printf '%s\n' "${summary[@]}"
exit $rc
