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

# The tests run under Persian and Arabic system locales too (and read back under
# English (United States)): their glibc locales must exist.
want_locales=(en_US.UTF-8 fa_IR.UTF-8 ar_EG.UTF-8)
have_locales=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
gen_locales=()
for l in "${want_locales[@]}"; do
  norm=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  grep -qx "$norm" <<<"$have_locales" || gen_locales+=("$l")
done
if ((${#gen_locales[@]})); then
  echo "setup: generating locale(s): ${gen_locales[*]}"
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  for l in "${gen_locales[@]}"; do
    # Enables the commented line of /etc/locale.gen, or adds one.
    if ! grep -qE "^${l//./\\.} UTF-8\$" /etc/locale.gen 2>/dev/null; then
      if grep -qE "^# *${l//./\\.} UTF-8\$" /etc/locale.gen 2>/dev/null; then
        $sudo sed -i -E "s/^# *(${l//./\\.} UTF-8)\$/\\1/" /etc/locale.gen
      else
        echo "$l UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
      fi
    fi
  done
  $sudo locale-gen >/dev/null
fi

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
ccache --max-size=10G >/dev/null 2>&1 || true

if [[ ! -f "$build/build.ninja" ]]; then
  # clang++ is the default compiler when installed (CC/CXX given choose
  # another, e.g. CXX=g++): over the precompiled GoogleTest and Qt headers it
  # compiles a test batch in half g++'s time, which outweighs its slower -Og
  # library batches: a cold two-core build took 564 s against g++'s 754 s.
  if [[ -z ${CC:-} && -z ${CXX:-} ]] && command -v clang >/dev/null && command -v clang++ >/dev/null; then
    export CC=clang CXX=clang++
  fi
  cmake -S "$root" -B "$build" -G Ninja ${ZEZ_CMAKE_ARGS:-}
fi
# ZEZ_SETUP_TARGETS (space separated) builds only those targets.
cmake --build "$build" -j "${ZEZ_JOBS:-$(nproc)}" ${ZEZ_SETUP_TARGETS:+--target $ZEZ_SETUP_TARGETS}
