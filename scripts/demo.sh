#!/usr/bin/env bash
# Try it: starts the device simulator with a few devices of the maker's SDK
# (live H.264 made by ffmpeg) and a window that plays one live channel of them
# through the device SDK facade and the player. Needs a display: a desktop,
# or e.g. `xvfb-run -a scripts/demo.sh`. Arguments pass to the window program
# (zez_demo --help); ZEZ_DEMO_DEVICES sets how many devices (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${ZEZ_DEMO_DEVICES:-3}

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "demo: no display; run it on a desktop or under Xvfb: xvfb-run -a scripts/demo.sh" >&2
  exit 2
fi

# The window program is built with the tree (target zez_demo).
build=${ZEZ_BUILD_DIR:-$root/build}
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j "${ZEZ_JOBS:-3}" --target zez_demo >/dev/null

tmp=$(mktemp -d)
pids=()
cleanup() {
  # Closing a simulator's stdin ends it; kill what is left.
  for fd in "${fds[@]:-}"; do [[ -n "$fd" ]] && exec {fd}>&- || true; done
  for pid in "${pids[@]:-}"; do [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
fds=()
trap cleanup EXIT

kinds=(nvr ipc dvr nvr ipc dvr)
for ((i = 0; i < count; i++)); do
  cat >"$tmp/devsim$i.json" <<JSON
{"sdk": {"size": "640x360", "fps": 25, "seconds": 4, "channels": 4, "kind": "${kinds[i % 6]}",
         "device_info": {"DeviceName": "Demo device $((i + 1))"}}}
JSON
  mkfifo "$tmp/in$i"
  /usr/bin/python3 "$root/tools/devsim/devsim.py" --face sdk --config "$tmp/devsim$i.json" \
    <"$tmp/in$i" >"$tmp/out$i" 2>"$tmp/err$i" &
  pids+=($!)
  exec {fd}>"$tmp/in$i" # keeps the simulator's stdin open while the demo runs
  fds+=("$fd")
done

devices=()
for ((i = 0; i < count; i++)); do
  for ((t = 0; t < 200; t++)); do
    grep -q '^READY' "$tmp/out$i" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^READY .*"port": *\([0-9][0-9]*\).*/\1/p' "$tmp/out$i")
  if [[ -z "$port" ]]; then
    echo "demo: simulator $i did not start:" >&2
    cat "$tmp/err$i" >&2
    exit 1
  fi
  echo "demo: device $((i + 1)) (simulated) on 127.0.0.1:$port"
  devices+=(--device "127.0.0.1:$port")
done

"$build/bin/zez_demo" "${devices[@]}" "$@"
