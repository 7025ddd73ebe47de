#!/usr/bin/env bash
# The viewer side by side with xscreensaver's glplanet in one run: frame rate, start-up time and
# peak memory, both programs counted the same way.
#
#   bench/viewer-compare/run.sh [build-dir] [seconds] [flight-seconds] [rounds]
#
#   build-dir       holds bin/veldaris (default: build); configure it Release
#   seconds         wall time of each view scenario per program (default 20)
#   flight-seconds  wall time of the screensaver flight (default 60: the memory figure is read
#                   at its end)
#   rounds          how many times the whole table is measured (default 1)
#   GLPLANET=path   the comparison program (default /usr/libexec/xscreensaver/glplanet, run as
#                   `glplanet -root -delay 0`)
#
# Starts a private Xvfb at 1024x768x24 and runs each scenario once per program, one after the
# other, with Mesa's software renderer. Every buffer swap (glXSwapBuffers/eglSwapBuffers) is
# time-stamped by an LD_PRELOAD shim (swap_log.c, built here with the system compiler):
#   fps         swaps in whole one-second windows from the first swap: median and minimum
#   start-up    from the launch of the process to its first swap, in seconds
#   peak RSS    VmHWM of the process just before it is stopped, in MiB
# The viewer starts with no state file and the default settings (amplification 100) in a folder
# of links to data/. Scenarios:
#   whole-earth     the whole Earth (VELDARIS_VIEW 10,20,14000)
#   himalaya-2000   looking down on the Himalaya from 2,000 km (86.9,28,2000)
#   alps-horizon    the Alps at the horizon from 300 km, looking south (10,55,300,74,180)
#   svalbard        Svalbard's mountains from 300 km, looking north into the polar bands
#                   (16,75,300,70,0)
#   saver-flight    screensaver mode (/s): its own path flight
# glplanet draws its spinning Earth in every scenario; its rows are a control for the load.
# The viewer runs with its pacing off (VELDARIS_PACING=0), drawing as fast as it can, as
# glplanet does with -delay 0.
# The machine is shared: the load average before and after is printed with the table.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-20}
flightSeconds=${3:-60}
rounds=${4:-1}
glplanet=${GLPLANET:-/usr/libexec/xscreensaver/glplanet}
exe=$build/bin/veldaris
[ -x "$exe" ] || { echo "no $exe: build the veldaris target first" >&2; exit 1; }
[ -x "$glplanet" ] || { echo "no $glplanet (set GLPLANET)" >&2; exit 1; }
[ -f "$root/data/pack.dat" ] && [ -f "$root/data/globe02048.lan" ] || { echo "no generated data in $root/data" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
command -v cc >/dev/null || { echo "no C compiler for the swap logger" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
child=""
cleanup() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

. "$root/bench/support/private-display.sh"
build_swap_logger
start_private_display || exit 1
prepare_run_folder

# measure <seconds> <log> <command...>: runs the command for that long with the swap logger;
# prints "launch-time peak-kB".
measure() {
  local secs=$1 log=$2
  shift 2
  rm -f "$log" "$work/run"/*.ini
  rm -rf "${work:?}/config"/*
  local start=$EPOCHREALTIME
  (cd "$work/run" && exec env DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb VELDARIS_NO_DIALOGS=1 SWAP_LOG_FILE="$log" \
    LD_PRELOAD="$work/swap_log.so" "$@" >/dev/null 2>&1) &
  child=$!
  sleep "$secs"
  local peak
  peak=$(awk '/^VmHWM:/ { print $2 }' /proc/$child/status 2>/dev/null || true)
  kill "$child" 2>/dev/null || true
  wait "$child" 2>/dev/null || true
  child=""
  echo "$start ${peak:-0}"
}

# summary <log> <launch> <peak-kB>: "median min start-up MiB" (fps over whole seconds).
summary() {
  [ -s "$1" ] || { echo "- - - $(( $3 / 1024 ))"; return; }
  awk -v launch="$2" -v peak="$3" '
    NR == 1 { first = $1 }
    { last = $1; bin = int($1 - first); count[bin]++ }
    END {
      n = int(last - first)  # whole windows only
      for (i = 0; i < n; ++i) v[i] = count[i] + 0
      for (i = 0; i < n; ++i) for (j = i + 1; j < n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      if (n == 0) { med = "-"; lo = "-" } else { med = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2; lo = v[0] }
      printf "%s %s %.2f %.0f\n", med, lo, first - launch, peak / 1024
    }' "$1"
}

scenarios=(
  "whole-earth|/t|10,20,14000"
  "himalaya-2000|/t|86.9,28,2000"
  "alps-horizon|/t|10,55,300,74,180"
  "svalbard|/t|16,75,300,70,0"
  "saver-flight|/s|"
)

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; Xvfb $display 1024x768x24"
printf '%-14s %5s | %-16s | %-16s | %-17s | %-17s\n' scenario secs "veldaris fps" "glplanet fps" "start-up s v/g" \
  "peak RSS MiB v/g"
printf '%-14s %5s | %-16s | %-16s | %-17s | %-17s\n' "" "" "median / min" "median / min" "" ""
for round in $(seq "$rounds"); do
  for s in "${scenarios[@]}"; do
    IFS='|' read -r name mode view <<<"$s"
    secs=$seconds
    [ "$mode" = /s ] && secs=$flightSeconds
    read -r vStart vPeak <<<"$(measure "$secs" "$work/v.log" env VELDARIS_PACING=0 VELDARIS_VIEW="$view" "$exe" "$mode")"
    read -r gStart gPeak <<<"$(measure "$secs" "$work/g.log" "$glplanet" -root -delay 0)"
    read -r vMed vMin vUp vMiB <<<"$(summary "$work/v.log" "$vStart" "$vPeak")"
    read -r gMed gMin gUp gMiB <<<"$(summary "$work/g.log" "$gStart" "$gPeak")"
    printf '%-14s %5s | %7s / %-6s | %7s / %-6s | %7s / %-7s | %7s / %-7s\n' "$name" "$secs" "$vMed" "$vMin" \
      "$gMed" "$gMin" "$vUp" "$gUp" "$vMiB" "$gMiB"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
