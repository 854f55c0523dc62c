#!/usr/bin/env bash
# Sets up and builds everything: installs the Debian packages of
# scripts/packages.txt that are missing, configures and builds into build/.
# Idempotent: when nothing changed it only checks and returns.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEZ_BUILD_DIR:-$root/build}

mapfile -t pkgs < <(grep -v '^\s*#' "$root/scripts/packages.txt" | grep -v '^\s*$')
missing=()
for p in "${pkgs[@]}"; do
  st=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$st" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
ccache --max-size=10G >/dev/null 2>&1 || true

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja ${ZEZ_CMAKE_ARGS:-}
fi
# ZEZ_SETUP_TARGETS (space separated) builds only those targets.
cmake --build "$build" -j "${ZEZ_JOBS:-$(nproc)}" ${ZEZ_SETUP_TARGETS:+--target $ZEZ_SETUP_TARGETS}
