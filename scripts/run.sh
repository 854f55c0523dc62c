#!/usr/bin/env bash
# Runs the program: sets up and builds the tree when needed, then starts
# vmsclient on the current user's profile. Arguments pass to the program.
#
#   scripts/run.sh            the program, as installed for this user
#   scripts/run.sh --demo     a separate demo profile (build/demo-profile, or
#                             $ZEZ_DEMO_PROFILE) with a simulated site: two
#                             recorders of the maker's SDK (4 and 8 channels,
#                             the second an AI recorder with snapped faces)
#                             one ONVIF camera whose streams come from the
#                             GStreamer RTSP server, and a managed PoE switch
#                             they hang on (the topology page), and an AI
#                             recorder on its web API (plates, attendance,
#                             statistics, arming), already in the profile's
#                             device list. Everything the script
#                             started stops when the program ends.
#
# ZEZ_DEMO_PROGRAM names another program to run as the demo's vmsclient (the
# tests' operator driver, which walks the program against the demo site).
# ZEZ_RUN_AS_BUILT=1 runs the programs as the build left them, without
# bringing the build up to date first (the tests, whose own build made them:
# a build here would take the time they give the program).
#
# Needs a display: a desktop, or Xvfb with a screen of at least 1280x800
# (smaller screens make the program restart itself at a smaller scale):
#   xvfb-run -a -s "-screen 0 1920x1080x24" scripts/run.sh --demo
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEZ_BUILD_DIR:-$root/build}

demo=0
if [[ "${1:-}" == "--demo" ]]; then
  demo=1
  shift
fi

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display; run it on a desktop or under Xvfb:" >&2
  echo "  xvfb-run -a -s \"-screen 0 1920x1080x24\" scripts/run.sh${demo:+ --demo}" >&2
  exit 2
fi

if [[ "${ZEZ_RUN_AS_BUILT:-0}" == 1 ]]; then
  if [[ ! -x "$build/bin/vmsclient" ]]; then
    echo "run: no program in $build/bin to run as built" >&2
    exit 2
  fi
elif [[ ! -f "$build/build.ninja" || ! -x "$build/bin/vmsclient" ]]; then
  ZEZ_BUILD_DIR=$build "$root/scripts/setup.sh"
else
  cmake --build "$build" -j "${ZEZ_JOBS:-$(nproc)}" --target vmsclient zez_demo_site YDP2PServer >/dev/null
fi

# Waits for a relaunch of the program (a small screen makes it start itself
# again at a smaller scale and end) before the script ends; $1: the program.
wait_for_relaunch() {
  while pgrep -u "$(id -u)" -f -- "^$1 scale:" >/dev/null 2>&1; do sleep 1; done
}

if ((!demo)); then
  rc=0
  "$build/bin/vmsclient" "$@" || rc=$?
  wait_for_relaunch "$build/bin/vmsclient"
  exit $rc
fi

# ---- demo profile and simulated site ----
profile=${ZEZ_DEMO_PROFILE:-$build/demo-profile}
mkdir -p "$profile/home" "$profile/config" "$profile/runtime"
chmod 700 "$profile/runtime"
export HOME=$profile/home XDG_CONFIG_HOME=$profile/config XDG_RUNTIME_DIR=$profile/runtime
# The customer profile comes from the "company_name" of the default.ini beside
# the program. The demo runs the program from a folder of its own, so that its
# profile can differ from the build's: customer-129 shows the network topology
# tile (PoE switches) beside the AI pages (ZEZ_DEMO_CUSTOMER picks another).
# The program is a hard link (it finds its folder through /proc/self/exe,
# which a symbolic link would resolve back into the build), the rest links.
customer=${ZEZ_DEMO_CUSTOMER:-customer-129}
program_dir=$profile/program
rm -rf "$program_dir"
mkdir -p "$program_dir"
for entry in "$build/bin"/*; do
  name=${entry##*/}
  case "$name" in
    default.ini) sed "s/^company_name=.*/company_name=$customer/" "$entry" >"$program_dir/$name" ;;
    vmsclient)
      chosen=${ZEZ_DEMO_PROGRAM:-$entry}
      ln "$chosen" "$program_dir/$name" 2>/dev/null || cp "$chosen" "$program_dir/$name"
      ;;
    *) ln -s "$entry" "$program_dir/$name" ;;
  esac
done
company=$(sed -n 's/^company_name=//p' "$program_dir/default.ini" | head -n1)
dbfolder=$XDG_CONFIG_HOME/${company:-trelmark}/vmsclient

# The simulators' settings, output and command pipes: in the demo's runtime
# folder, so that the commands printed below name a path that stays put.
tmp=$profile/runtime/demo-site
rm -rf "$tmp"
mkdir -p "$tmp"
pids=()
fds=()
declare -A fd_of
cleanup() {
  # Closing a simulator's stdin ends it; kill what is left.
  for fd in "${fds[@]:-}"; do [[ -n "$fd" ]] && exec {fd}>&- || true; done
  for pid in "${pids[@]:-}"; do [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]:-}"; do [[ -n "$pid" ]] && wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# start NAME COMMAND...: runs COMMAND with its stdin held open by the script.
start() {
  local name=$1
  shift
  mkfifo "$tmp/$name.in"
  "$@" <"$tmp/$name.in" >"$tmp/$name.out" 2>"$tmp/$name.err" &
  pids+=($!)
  exec {fd}>"$tmp/$name.in"
  fds+=("$fd")
  fd_of[$name]=$fd
}
# await NAME PATTERN: the first line of NAME's output that matches.
await() {
  local t
  for ((t = 0; t < 150; t++)); do
    if grep -q "$2" "$tmp/$1.out" 2>/dev/null; then
      grep -m1 "$2" "$tmp/$1.out"
      return 0
    fi
    sleep 0.1
  done
  echo "run: $1 did not start:" >&2
  cat "$tmp/$1.err" >&2
  return 1
}

# Fixed ports, so the device list written once stays right for later runs
# (ZEZ_DEMO_PORT sets the first of six: the recorders, the camera, the RTSP
# server, the switch, the web-API recorder).
base_port=${ZEZ_DEMO_PORT:-47101}
py=/usr/bin/python3
# The site's settings: recordings of the last three days on every recorder
# channel, PTZ on recorder 1's first channel and on the camera. The switch's
# certificate stays in the profile: the program pins the one it first saw.
"$py" "$root/tools/demo/demo_sims.py" --folder "$tmp" --port "$base_port" --cert-folder "$profile/switch-cert"
# Media the simulators make with ffmpeg are kept for the next runs.
export DEVSIM_CACHE_DIR=${DEVSIM_CACHE_DIR:-$build/devsim-cache}
start rtsp "$py" "$root/tools/rtspsim/rtspsim.py" --port $((base_port + 3)) --width 640 --height 360
# The recorders log the program in as their administrator, who holds every
# right on every channel, so the site's channels open in the live view; they
# hold a few settings pages, which the device settings window reads and saves.
for n in 1 2; do
  start "recorder$n" "$py" "$root/tools/devsim/devsim.py" --face sdk --config "$tmp/recorder$n.json"
done
start camera "$py" "$root/tools/devsim/devsim.py" --face onvif --config "$tmp/camera.json"
# The PoE switch: the program logs in to it over HTTPS and its topology page
# asks it what hangs on its ports.
start switch "$py" "$root/tools/devsim/devsim.py" --face http_api_switch --config "$tmp/switch.json"
# The AI recorder on its web API: its login and its web API share one port.
start recorder3 "$py" "$root/tools/devsim/devsim.py" --face http_api_recorder --config "$tmp/recorder3.json"

# The ports are fixed, so the device list is written while the simulators
# come up, and the program starts without waiting for them.
"$build/bin/zez_demo_site" --folder "$dbfolder" --templates "$build/bin/sqldatabase" \
  --sdk "Demo recorder 1:127.0.0.1:$base_port:4" --sdk "Demo recorder 2:127.0.0.1:$((base_port + 1)):8" \
  --onvif "Demo camera:127.0.0.1:$((base_port + 2))" --switch "Demo switch:127.0.0.1:$((base_port + 4)):9" \
  --web "Demo AI recorder:127.0.0.1:$((base_port + 5)):4" 2>/dev/null
echo "demo: profile $profile"

"$program_dir/vmsclient" "$@" &
program=$!
pids+=("$program")   # stopped with the rest if the script is stopped
ready=1
for sim in recorder1:READY recorder2:READY camera:READY switch:READY recorder3:READY rtsp:PORT; do
  await "${sim%%:*}" "^${sim#*:}" >/dev/null || ready=0
done
((ready)) || echo "run: the program runs without the simulators that did not start" >&2
echo "demo: recorders (maker's SDK, simulated) on 127.0.0.1:$base_port and :$((base_port + 1)), 4 and 8 channels"
echo "demo: ONVIF camera (simulated) on 127.0.0.1:$((base_port + 2)), stream rtsp://127.0.0.1:$((base_port + 3))/h264"
echo "demo: PoE switch (simulated, HTTPS) on 127.0.0.1:$((base_port + 4)), 8 ports: the recorders, the camera, a hub"
echo "demo: AI recorder on its web API (simulated) on 127.0.0.1:$((base_port + 5)), 4 channels"

# A command line to a simulator's stdin acts on its devices; the replies
# land in $tmp/NAME.out.
motion='{"face": "sdk", "cmd": "alarm", "code": 191, "channel": 0, "state": 1}'
input='{"face": "sdk", "cmd": "alarm", "code": 192, "channel": 0, "state": 1}'
echo "demo: raise a motion alarm on recorder 1, channel 1 (\"state\": 0 ends it):"
echo "  echo '$motion' > $tmp/recorder1.in"
echo "demo: raise alarm input 1 of recorder 1:"
echo "  echo '$input' > $tmp/recorder1.in"
link='{"face": "http_api_switch", "cmd": "switch_port", "switch": "Demo switch", "port": 1, "link_state": "offline"}'
echo "demo: take the switch's port 1 down (\"online\" brings it back):"
echo "  echo '$link' > $tmp/switch.in"
# A motion alarm on recorder 1's first channel now and then, ending after ten
# seconds (ZEZ_DEMO_ALARM_EVERY: seconds between them, 0 for none).
every=${ZEZ_DEMO_ALARM_EVERY:-120}
if [[ "$every" =~ ^[0-9]+$ ]] && ((every > 0)); then
  echo "demo: a motion alarm on recorder 1, channel 1 every $every s (ZEZ_DEMO_ALARM_EVERY=0 turns it off)"
  recorder1_fd=${fd_of[recorder1]}
  (
    nap() { sleep "$1" & s=$!; wait $s; }
    trap 'kill $s 2>/dev/null; exit 0' TERM
    while nap "$every"; do
      echo "$motion" >&"$recorder1_fd" || exit 0
      nap 10
      echo "${motion/\"state\": 1/\"state\": 0}" >&"$recorder1_fd" || exit 0
    done
  ) &
  pids+=($!)
fi

rc=0
wait "$program" || rc=$?
rest=()
for pid in "${pids[@]}"; do [[ "$pid" == "$program" ]] || rest+=("$pid"); done
pids=("${rest[@]}")
wait_for_relaunch "$program_dir/vmsclient"
exit $rc
