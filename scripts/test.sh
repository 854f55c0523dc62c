#!/usr/bin/env bash
# Runs the tests (ctest), setting up and building first when needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEZ_BUILD_DIR:-$root/build}
if [[ ! -f "$build/build.ninja" ]]; then
  "$root/scripts/setup.sh"
else
  cmake --build "$build" -j "${ZEZ_JOBS:-$(nproc)}"
fi
export QT_QPA_PLATFORM=offscreen
cd "$build"
# Live tests against real servers (GStreamer, SMTP, the simulators) guard
# their waits with real-time limits; on a loaded machine one may run out, so a
# failed case gets one more run. A fault fails both. A case that passed only on
# its second run is named at the end: it hides a race or a limit too tight.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
ctest --output-on-failure --timeout 300 --repeat until-pass:2 -j "${ZEZ_TEST_JOBS:-$(nproc)}" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
"$root/scripts/retried_tests.sh" "$log"
exit "$rc"
