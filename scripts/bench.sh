#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree of their own and runs every one
# to its end (never part of ctest). Each benchmark measures its reference in
# the same run and ends with one line of its figures and ratios naming that
# reference, or with several such lines each starting with its name (one
# per path or case); those lines are repeated at the end. Pass names to run
# only some.
# Exits non-zero when a benchmark failed (the others still run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEZ_BENCH_DIR:-$root/build-bench}
"$root/scripts/setup.sh" >/dev/null
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZEZ_BUILD_TESTS=OFF -DZEZ_BUILD_BENCH=ON
fi
cmake --build "$build" -j "${ZEZ_JOBS:-$(nproc)}" --target benchmarks
shopt -s nullglob
summary=()
failed=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for b in "$build"/bin/bench_*; do
  name=$(basename "$b")
  if (($#)) && [[ ! " $* " == *" $name "* ]]; then continue; fi
  echo "== $name"
  args=()
  # The site benchmark's sizes (devices); ZEZ_SITE_SIZES="20 100" for a short run.
  if [[ $name == bench_site_scale ]]; then read -r -a args <<<"${ZEZ_SITE_SIZES:-100 500 2000}"; fi
  set +e
  "$b" "${args[@]}" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  # The trailing lines that start with the benchmark's name, else its last line.
  mapfile -t own < <(tac "$log" | awk -v p="$name:" 'index($0, p) == 1 { print; next } { exit }' | tac)
  if ((${#own[@]})); then
    summary+=("${own[@]}")
  else
    summary+=("$(tail -n 1 "$log")")
  fi
  if ((rc != 0)); then
    failed+=("$name (exit $rc)")
  fi
done
echo "== summary"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi
