#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs each
# for a bounded time (FUZZ_SECONDS, default 60) on a copy of its seed corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEZ_FUZZ_DIR:-$root/build-fuzz}
secs=${FUZZ_SECONDS:-60}
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZEZ_BUILD_FUZZ=ON -DZEZ_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=$(cmake --build "$build" --target help | grep -o '^fuzz_[A-Za-z0-9_]*' | sort -u)
if (($#)); then targets="$*"; fi
cmake --build "$build" -j "$(nproc)" --target $targets
shopt -s nullglob
for f in "$build"/bin/fuzz_*; do
  name=$(basename "$f")
  if (($#)) && [[ ! " $* " == *" $name "* ]]; then continue; fi
  corpus=$(mktemp -d)
  seeds=$(find "$root/fuzz" -type d -name "${name#fuzz_}_corpus" | head -1)
  [[ -n "$seeds" ]] && cp -r "$seeds"/. "$corpus"/
  echo "== $name for ${secs}s"
  "$f" -max_total_time="$secs" -timeout=10 "$corpus"
  rm -rf "$corpus"
done
