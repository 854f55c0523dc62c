#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer and the address and
# undefined-behaviour sanitizers in build-fuzz/, then runs them for a bounded
# time (FUZZ_SECONDS, default 60) each on a copy of its seed corpus, up to
# FUZZ_JOBS at once (default: one per core; FUZZ_BUILD_JOBS for the build).
# Names on the command line pick targets. Each run's log goes to
# build-fuzz/fuzz-logs/<target>.log; crash inputs land beside it. At the end one line per target gives its time, its
# executions and whether it ran clean; the exit status is non-zero when any
# target found a fault.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEZ_FUZZ_DIR:-$root/build-fuzz}
secs=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZEZ_BUILD_FUZZ=ON -DZEZ_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=$(cmake --build "$build" --target help | grep -o '^fuzz_[A-Za-z0-9_]*' | sort -u)
if (($#)); then targets="$*"; fi
# Tools the build runs (the skin picture renderer) carry the sanitizers too:
# Qt's allocations for their whole life are no fault of the fuzzed code.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target $targets

# Qt keeps a few allocations for the life of the process (plugin and codec
# registries, thread data); the leak checker is told about those only, so
# that a leak of ours still fails a run.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# fast_unwind_on_malloc=0: the suppression of Qt's JSON parser names a frame
# that the fast unwinder loses inside Qt, so without it it never matches. The
# slow unwinder costs most of the run's speed, so it is used only where Qt's
# parser can be reached: by a program that calls it at all and is not listed
# in fuzz/fast_unwind_targets (programs whose fuzzed code never reaches it,
# though their libraries do). A target listed by mistake stops on that leak.
# malloc_context_size=255: a deeply nested input puts that frame further
# down than the default 30 frames of a report.
# ASAN_OPTIONS set by the caller is taken for every target.
asan_default="detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=255"
asan_fast="detect_leaks=1:fast_unwind_on_malloc=1"
asan_options() {
  if [[ -n "${ASAN_OPTIONS_GIVEN:-}" ]]; then
    echo "$ASAN_OPTIONS_GIVEN"
    return
  fi
  local imports
  imports=$(nm -D --undefined-only "$build/bin/$1" 2>/dev/null || true)
  if grep -qx "$1" "$root/fuzz/fast_unwind_targets" 2>/dev/null || [[ $imports != *QJsonDocument8fromJson* ]]; then
    echo "$asan_fast"
  else
    echo "$asan_default"
  fi
}
ASAN_OPTIONS_GIVEN=${ASAN_OPTIONS:-}
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

logs="$build/fuzz-logs"
mkdir -p "$logs"
run_one() {
  local name=$1 f="$build/bin/$1" corpus seeds
  corpus=$(mktemp -d)
  # The build names each target's corpus folder (fuzz_corpora.tsv, written
  # by zez_add_fuzzer at configure time).
  seeds=$(awk -F '\t' -v n="$name" '$1 == n { print $2; exit }' "$build/fuzz_corpora.tsv" 2>/dev/null || true)
  if [[ -n "$seeds" && -d "$seeds" ]]; then
    cp -r "$seeds"/. "$corpus"/
  else
    echo "fuzz.sh: $name has no seed corpus" >&2
  fi
  local start=$SECONDS rc=0
  local options
  options=$(asan_options "$name")
  echo "ASAN_OPTIONS=$options" >"$logs/$name.log"
  (cd "$logs" && ASAN_OPTIONS=$options "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$logs/$name-" \
    "$corpus" >>"$logs/$name.log" 2>&1) || rc=$?
  local runs
  # A run that found a fault ends without its "Done" line: no count then
  # (and no exit through set -e before the result line is written).
  runs=$(grep -o 'Done [0-9]* runs' "$logs/$name.log" | grep -o '[0-9]*' | tail -1 || true)
  printf '%-32s %5ss %12s runs  %s\n' "$name" "$((SECONDS - start))" "${runs:-?}" \
    "$( ((rc == 0)) && echo clean || echo "FAULT (see $logs/$name.log)")" >"$logs/$name.result"
  rm -rf "$corpus"
  return $rc
}

shopt -s nullglob
names=()
for f in "$build"/bin/fuzz_*; do
  name=$(basename "$f")
  [[ " $(echo $targets) " == *" $name "* ]] || continue
  names+=("$name")
done
echo "== ${#names[@]} targets, ${secs}s each, $jobs at once; logs in $logs"
failed=0
running=0
for name in "${names[@]}"; do
  rm -f "$logs/$name.result"
  run_one "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
for name in "${names[@]}"; do cat "$logs/$name.result"; done
exit $failed
