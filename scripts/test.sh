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
ctest --output-on-failure --timeout 300 -j "${ZEZ_TEST_JOBS:-$(nproc)}" "$@"
