#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree of their own and runs them (never
# part of ctest). Each benchmark prints its figures and the ratio against its
# reference measured in the same run. Pass names to run only some.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEZ_BENCH_DIR:-$root/build-bench}
"$root/scripts/setup.sh" >/dev/null
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZEZ_BUILD_TESTS=OFF -DZEZ_BUILD_BENCH=ON
fi
cmake --build "$build" -j "$(nproc)"
shopt -s nullglob
for b in "$build"/bin/bench_*; do
  name=$(basename "$b")
  if (($#)) && [[ ! " $* " == *" $name "* ]]; then continue; fi
  echo "== $name"
  "$b"
done
