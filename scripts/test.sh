#!/usr/bin/env bash
# Runs the tests (ctest), setting up and building first when needed.
#
#   scripts/test.sh [--sanitize=LIST] [ctest arguments...]
#
# --sanitize=address,undefined builds a tree of its own in build-asan/ with
# the address and undefined-behaviour sanitizers and runs the whole suite
# there; --sanitize=thread builds the programs of the threaded code (cloud
# library, ONVIF library, database, device and alarm workers, recorders, and
# the pages and records that hand work to them) in
# build-tsan/ and runs their suites. ctest arguments given replace that
# default choice of suites. A sanitizer report stops its program, so it fails
# its suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=""
args=()
for a in "$@"; do
  case $a in
    --sanitize=*) sanitize=${a#--sanitize=} ;;
    *) args+=("$a") ;;
  esac
done

# The programs whose suites the thread sanitizer runs: the code that starts
# threads of its own or takes callbacks from the stand-ins' threads (the live
# page's cells and the playback windows take the device, player and render
# threads' answers), and the programs whose pages and records hand work to
# the database thread, the device logins' pool or workers of their own
# (rights, device list, LAN search, logs, mail, file import and merge).
tsan_programs=(test_yd_cloud_client test_cloud_storage test_cloud_record test_cloud_play
  test_cloud_p2p test_cloud_netns test_onvif_client test_onvif_rtsp test_db test_services
  test_device test_device_hik test_alarm test_localrecord test_platform_ydnet
  test_platform_ydplay test_preview test_playback test_login test_core test_comm
  test_platform_ydipsound test_recjoin test_log test_search test_Equipmentmanagement)
tsan_regex="^($(IFS='|'; echo "${tsan_programs[*]}")):"

targets=()
if [[ -z $sanitize ]]; then
  build=${ZEZ_BUILD_DIR:-$root/build}
else
  case $sanitize in
    *thread*) build=${ZEZ_BUILD_DIR:-$root/build-tsan} ;;
    *) build=${ZEZ_BUILD_DIR:-$root/build-asan} ;;
  esac
  export ZEZ_CMAKE_ARGS="-DZEZ_SANITIZE=$sanitize -DZEZ_BUILD_BENCH=OFF ${ZEZ_CMAKE_ARGS:-}"
  # The sanitizer set-up (its options and suppressions) is g++'s; setup.sh
  # would otherwise choose clang++.
  if [[ -z ${CC:-} && -z ${CXX:-} ]]; then
    export CC=gcc CXX=g++
  fi
  if [[ $sanitize == *thread* ]]; then
    targets=("${tsan_programs[@]}")
    ((${#args[@]})) || args=(-R "$tsan_regex")
  fi
  # Programs the build itself runs (the skin picture renderer) carry the
  # sanitizers too; Qt's allocations for the life of such a tool are not ours,
  # nor are the races the thread sanitizer sees inside Qt's thread pool (Qt
  # is not built with it, so its locks are invisible to it).
  export ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
fi
export ZEZ_BUILD_DIR=$build
if [[ ! -f "$build/build.ninja" ]]; then
  if ((${#targets[@]})); then
    ZEZ_SETUP_TARGETS="${targets[*]}" "$root/scripts/setup.sh"
  else
    "$root/scripts/setup.sh"
  fi
else
  cmake --build "$build" -j "${ZEZ_JOBS:-$(nproc)}" ${targets[@]:+--target "${targets[@]}"}
fi

if [[ -n $sanitize ]]; then
  # Qt keeps a few allocations for the life of the process (plugin and codec
  # registries, thread data): the leak checker is told about those by name,
  # so that a leak of ours still fails its suite.
  common="print_stacktrace=1:halt_on_error=1"
  export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=0${ZEZ_ASAN_OPTIONS:+:$ZEZ_ASAN_OPTIONS}"
  export LSAN_OPTIONS="$common:suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="$common${ZEZ_UBSAN_OPTIONS:+:$ZEZ_UBSAN_OPTIONS}"
  # The suites on an X server (xvfb-run) and the web engine's suites draw with
  # the raster engine; Qt's xcb plugin would still load the GL driver, whose
  # 128 bytes left at exit come with a stack the fast unwinder cuts at the
  # unloaded driver, so the suppression of Qt's loader cannot meet them.
  # Without the GL integration a leak of ours still shows.
  [[ $sanitize == *address* ]] && export QT_XCB_GL_INTEGRATION=none
  # Qt, glib and SQLCipher are not built with the thread sanitizer: their own
  # memory accesses are invisible to it, and so are the copies, allocations
  # and frees they make through the C library; it still sees their locks and
  # descriptor hand-overs.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:ignore_noninstrumented_modules=1${ZEZ_TSAN_OPTIONS:+:$ZEZ_TSAN_OPTIONS}"
  [[ -f $root/scripts/tsan.supp ]] && TSAN_OPTIONS+=":suppressions=$root/scripts/tsan.supp"
fi
export QT_QPA_PLATFORM=offscreen
# The settings Qt keeps for the user (the file dialog's last folder, its
# column widths: QtProject.conf) are the run's own: a test must neither read
# what the developer's own work left there nor leave its own behind.
config_home=$(mktemp -d /tmp/zez-config.XXXXXX)
export XDG_CONFIG_HOME=$config_home
# A zone the system does not know is UTC to the C library and to Qt, without
# a word: a run meant for another zone would pass as a UTC run.
if [[ -n ${TZ:-} && $TZ != :* && $TZ == */* && ! -f /usr/share/zoneinfo/$TZ ]]; then
  echo "test.sh: TZ=$TZ is not a zone of /usr/share/zoneinfo (Debian package tzdata)" >&2
  exit 2
fi
# The real peers some tests start (nginx, ip, tc) live in the system folders a
# normal user's PATH leaves out.
for d in /usr/sbin /sbin; do
  [[ ":$PATH:" == *":$d:"* ]] || PATH="$PATH:$d"
done
export PATH
cd "$build"
# ctest starts the longest suites first when it knows their times; a fresh
# build knows none and would start the two-minute suites last, with the other
# cores idle behind them. tests/ctest_costs.txt holds times of an earlier run
# (copy a full run's Testing/Temporary/CTestCostData.txt over it to refresh);
# ctest keeps its own from then on.
if [[ ! -f Testing/Temporary/CTestCostData.txt && -f $root/tests/ctest_costs.txt ]]; then
  mkdir -p Testing/Temporary
  cp "$root/tests/ctest_costs.txt" Testing/Temporary/CTestCostData.txt
fi
# Live tests against real servers (GStreamer, SMTP, the simulators) guard
# their waits with real-time limits; on a loaded machine one may run out, so a
# failed case gets one more run. A fault fails both. A case that passed only on
# its second run is named at the end: it hides a race or a limit too tight.
# The simulators the suites start (hundreds a suite) keep their compiled
# modules in the build tree, whatever the environment says about bytecode.
export PYTHONPYCACHEPREFIX=$build/devsim-cache/bytecode
# The suites make the same small clips with ffmpeg and read them with ffprobe
# many times over; each run of either loads two hundred libraries first. A
# run whose result follows from its arguments and its input files' bytes is
# made once and copied out again (tests/support/toolcache).
# Runs of files the suites write afresh each time are never asked for again:
# what no run used for a week goes.
export PATH="$root/tests/support/toolcache:$PATH" ZEZ_TOOL_CACHE=$build/tool-cache
[[ -d $ZEZ_TOOL_CACHE ]] && find "$ZEZ_TOOL_CACHE" -type f -mtime +7 -delete 2>/dev/null || true
unset PYTHONDONTWRITEBYTECODE
# How many suites at once: one per core, but at least eight on a machine of
# few cores: the suites wait on their simulators, servers and programs for
# most of their time, so two cores with two suites stood idle most of it, and
# with six still a quarter of it (eight: an eighth, the whole run 15 % sooner).
jobs=$(nproc)
((jobs >= 8)) || jobs=8
log=$(mktemp)
# The suites start the device simulator thousands of times; an interpreter's
# start and the faces' imports were most of each start's processor time. A
# fork server loaded once makes each start a fork (tests/support/
# devsim_process.cpp asks it when ZEZ_DEVSIM_FORKSERVER names its socket, and
# starts the interpreter itself when it is not there). It ends with this run,
# whatever ends the run; ZEZ_DEVSIM_FORKSERVER=off runs without it.
forkserver_pid=""
stop_forkserver() {
  if [[ -n $forkserver_pid ]]; then
    kill "$forkserver_pid" 2>/dev/null || true
    wait "$forkserver_pid" 2>/dev/null || true
    forkserver_pid=""
  fi
}
sockdir=""
trap 'stop_forkserver; rm -f "$log"; rm -rf "$config_home"; [[ -z $sockdir ]] || rm -rf "$sockdir"' EXIT
if [[ ${ZEZ_DEVSIM_FORKSERVER:-} == off ]]; then
  unset ZEZ_DEVSIM_FORKSERVER
else
  # A socket of this run's own: two runs on one tree must not take over or
  # remove each other's server, and a short path keeps within a socket
  # name's 108 bytes however deep the tree is.
  sockdir=$(mktemp -d /tmp/zez-devsim.XXXXXX)
  sock=$sockdir/forkserver.sock
  # Its one line, READY, says it listens; the run goes on without it when it
  # does not come up.
  coproc FORKSERVER { exec /usr/bin/python3 -S "$root/tools/devsim/forkserver.py" "$sock"; }
  forkserver_pid=$FORKSERVER_PID
  if read -r -t 60 ready <&"${FORKSERVER[0]}" && [[ $ready == READY ]]; then
    export ZEZ_DEVSIM_FORKSERVER=$sock
  else
    echo "test.sh: the simulator's fork server did not start; each simulator starts its own interpreter" >&2
    stop_forkserver
    unset ZEZ_DEVSIM_FORKSERVER
  fi
fi
# The suites' second run under a Persian system locale (label "persian",
# see cmake/zez_suite_tests.cmake) is CI's: ZEZ_LOCALE_PASS=1 runs it with
# the rest.
[[ ${ZEZ_LOCALE_PASS:-} == 1 ]] || args=(-LE persian ${args[@]:+"${args[@]}"})
set +e
ctest --output-on-failure --timeout 300 --repeat until-pass:2 -j "${ZEZ_TEST_JOBS:-$jobs}" ${args[@]:+"${args[@]}"} 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
"$root/scripts/retried_tests.sh" "$log"
exit "$rc"
