#!/usr/bin/env bash
# What the viewer costs while nobody touches it, how fast it starts and how much memory it
# takes, side by side with xscreensaver's glplanet in one run; and its frame rate while a
# scripted drag keeps the camera moving.
#
#   bench/viewer-cost/run.sh [build-dir] [rounds] [start]
#
#   build-dir  holds bin/veldaris (default: build); configure it Release or RelWithDebInfo
#   rounds     how many times the table is measured (default 3)
#   start      measure only the start-up rows (a round takes ~30 s instead of ~2 min), with the
#              CPU seconds to the first swap and where the peak RSS lies
#   GLPLANET=path  the comparison program (default /usr/libexec/xscreensaver/glplanet)
#   BASELINE=path  with `start`: another veldaris executable (an earlier build) measured in the
#                  same rounds, rows before-t and before-s
#
# A private Xvfb at 1024x768x24, Mesa's software renderer, the viewer with no state file and
# the default settings in a folder of links to data/. Each program runs alone; every buffer swap
# is time-stamped by the swap logger of bench/viewer-compare. Rows:
#   idle CPU %       CPU time of all threads (utime + stime) over 15 s after a 5 s settle (from
#                    the first swap, which a loaded machine delays), in % of one core: the viewer
#                    on the whole Earth (/t), glplanet with its own pacing (`glplanet -root`)
#   first swap /t    seconds from the launch of the process to its first buffer swap; glplanet's
#   first swap /s    in the same column for both rows
#   peak RSS 8 s     VmHWM 8 s after the launch (at the first swap when that comes later), MiB:
#                    the viewer, the screensaver, glplanet
# With `start`, per program: the first swap in wall seconds and in CPU seconds of all its threads
# (a loaded machine stretches the first, hardly the second), the peak RSS and the resident MiB at
# that moment by origin: heap and anonymous memory, libLLVM (Mesa's shader compiler),
# swrast_dri (Mesa), the Qt libraries, everything else.
#   drag fps         swaps per second while xdotool drags the globe in circles (from 3 s after
#                    the first swap, the first second of the drag left out); glplanet -delay 0
#                    spinning under the same drag, as in bench/viewer-compare
# The viewer runs with its pacing on (the default); VELDARIS_PACING=0 in the environment of
# this script measures it unpaced. The load average before and after is printed with the table.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
glplanet=${GLPLANET:-/usr/libexec/xscreensaver/glplanet}
exe=$build/bin/veldaris
[ -x "$exe" ] || { echo "no $exe: build the veldaris target first" >&2; exit 1; }
[ -x "$glplanet" ] || { echo "no $glplanet (set GLPLANET)" >&2; exit 1; }
[ -f "$root/data/pack.dat" ] || { echo "no generated data in $root/data" >&2; exit 1; }
for tool in Xvfb xdotool cc; do command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done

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

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# launch <log> <command...>: starts the command with the swap logger; sets child and launched.
launch() {
  local log=$1
  shift
  rm -f "$log" "$work/run"/*.ini
  rm -rf "${work:?}/config"/*
  launched=$EPOCHREALTIME
  (cd "$work/run" && exec env DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb VELDARIS_NO_DIALOGS=1 SWAP_LOG_FILE="$log" \
    LD_PRELOAD="$work/swap_log.so" "$@" >/dev/null 2>&1) &
  child=$!
}
finish() {
  kill "$child" 2>/dev/null || true
  wait "$child" 2>/dev/null || true
  child=""
}
# seconds from the launch to the first swap, waiting up to a minute for it
await_first_swap() {
  local i
  for i in $(seq 600); do [ -s "$1" ] && break; sleep 0.1; done
  awk -v s="$launched" -v n="$EPOCHREALTIME" 'NR == 1 { t = $1 - s } END { printf "%.2f", t ? t : n - s }' "$1" 2>/dev/null ||
    awk -v s="$launched" -v n="$EPOCHREALTIME" 'BEGIN { printf "%.2f", n - s }'
}
sleep_until() { sleep "$(awk -v t="$1" -v s="$launched" -v n="$EPOCHREALTIME" 'BEGIN { d = s + t - n; print (d > 0 ? d : 0) }')"; }
first_swap() { [ -s "$1" ] && awk -v s="$launched" 'NR == 1 { printf "%.2f", $1 - s }' "$1" || echo -; }
# CPU seconds of the process at its first swap (second column of the swap log)
first_cpu() { [ -s "$1" ] && awk 'NR == 1 { printf "%.2f", $2 }' "$1" || echo -; }
# resident MiB by origin: "heap+anon LLVM swrast Qt rest"
rss_parts() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { n = $6; next }
    /^Rss:/ {
      k = (n == "" || n ~ /^\[(heap|anon)/) ? 1 : n ~ /libLLVM/ ? 2 : n ~ /swrast_dri/ ? 3 : n ~ /libQt6/ ? 4 : 5
      kb[k] += $2
    }
    END { printf "%d %d %d %d %d", kb[1] / 1024, kb[2] / 1024, kb[3] / 1024, kb[4] / 1024, kb[5] / 1024 }' \
    "/proc/$1/smaps" 2>/dev/null ||
    echo "0 0 0 0 0"
}
# swaps per second in the log between from and to seconds after the launch
rate() { awk -v s="$launched" -v a="$2" -v b="$3" '$1 - s >= a && $1 - s < b { n++ } END { printf "%.1f", n / (b - a) }' "$1"; }

# idle <log> <command...>: "first-swap peak-MiB-at-8s cpu-%"
idle() {
  local log=$1
  shift
  launch "$log" "$@"
  local first
  first=$(await_first_swap "$log")
  sleep_until 8
  local peak
  peak=$(peak_kb "$child")
  local settled
  settled=$(awk -v f="$first" 'BEGIN { print (f + 5 > 8 ? f + 5 : 8) }')
  sleep_until "$settled"
  local c0
  c0=$(cpu_ticks "$child")
  sleep_until "$(awk -v t="$settled" 'BEGIN { print t + 15 }')"
  local c1
  c1=$(cpu_ticks "$child")
  finish
  echo "$(first_swap "$log") $(( ${peak:-0} / 1024 )) $(awk -v d=$((c1 - c0)) -v t="$ticks" 'BEGIN { printf "%.1f", 100 * d / t / 15 }')"
}

# drag <log> <command...>: swaps per second while the pointer drags circles over the window.
drag() {
  local log=$1
  shift
  launch "$log" "$@"
  local first from
  first=$(await_first_swap "$log")
  sleep_until "$(awk -v f="$first" 'BEGIN { print f + 3 }')"
  from=$(awk -v s="$launched" -v n="$EPOCHREALTIME" 'BEGIN { printf "%.2f", n - s + 1 }')
  DISPLAY=$display xdotool mousemove 512 384 mousedown 1
  local i
  for i in $(seq 0 249); do
    # shellcheck disable=SC2046  # the two coordinates are two arguments
    DISPLAY=$display xdotool mousemove $(awk -v i="$i" 'BEGIN { printf "%d %d", 512 + 150 * cos(i / 20), 384 + 150 * sin(i / 20) }')
    sleep 0.02
  done
  DISPLAY=$display xdotool mouseup 1
  local until
  until=$(awk -v s="$launched" -v n="$EPOCHREALTIME" 'BEGIN { printf "%.2f", n - s }')
  finish
  rate "$log" "$from" "$until"
}

# start_up <log> <command...>: "wall-first-swap cpu-first-swap peak-MiB heap LLVM swrast Qt rest"
start_up() {
  local log=$1
  shift
  launch "$log" "$@"
  local first
  first=$(await_first_swap "$log")
  sleep_until 8
  local peak parts
  peak=$(peak_kb "$child")
  parts=$(rss_parts "$child")
  finish
  echo "$(first_swap "$log") $(first_cpu "$log") $(( ${peak:-0} / 1024 )) $parts"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; Xvfb $display 1024x768x24"
if [ "${3:-}" = start ]; then
  printf '%-5s %-8s | %-14s | %-9s | %-30s\n' round program "first swap s" "peak RSS" "resident MiB at 8 s"
  printf '%-5s %-8s | %-14s | %-9s | %-30s\n' "" "" "wall / CPU" "MiB" "heap LLVM swrast Qt rest"
  for round in $(seq "$rounds"); do
    # The order turns each round, so no program always starts right after the same one.
    programs=("veldaris-t|env VELDARIS_VIEW=10,20,14000 $exe /t" "veldaris-s|$exe /s" "glplanet|$glplanet -root")
    [ -n "${BASELINE:-}" ] &&
      programs+=("before-t|env VELDARIS_VIEW=10,20,14000 $BASELINE /t" "before-s|$BASELINE /s")
    n=${#programs[@]}
    for i in $(seq 0 $((n - 1))); do
      IFS='|' read -r name command <<<"${programs[$(((i + round - 1) % n))]}"
      # shellcheck disable=SC2086  # the command is words
      read -r up cpu mib heap llvm swrast qt rest <<<"$(start_up "$work/$name.log" $command)"
      printf '%-5s %-10s | %5s / %-6s | %-9s | %4s %4s %6s %3s %4s\n' "$round" "$name" "$up" "$cpu" "$mib" "$heap" \
        "$llvm" "$swrast" "$qt" "$rest"
    done
  done
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi
echo "veldaris pacing: ${VELDARIS_PACING:-on}"
printf '%-5s | %-15s | %-19s | %-19s | %-23s | %-15s\n' round "idle CPU % v/g" "first swap /t v/g" \
  "first swap /s v/g" "peak RSS 8 s /t /s g" "drag fps v/g"
for round in $(seq "$rounds"); do
  read -r tUp tMiB tCpu <<<"$(idle "$work/t.log" env VELDARIS_VIEW=10,20,14000 "$exe" /t)"
  read -r sUp sMiB _ <<<"$(idle "$work/s.log" "$exe" /s)"
  read -r gUp gMiB gCpu <<<"$(idle "$work/g.log" "$glplanet" -root)"
  vDrag=$(drag "$work/d.log" env VELDARIS_VIEW=10,20,14000 "$exe" /t)
  gDrag=$(drag "$work/gd.log" "$glplanet" -root -delay 0)
  printf '%-5s | %6s / %-6s | %7s / %-9s | %7s / %-9s | %5s / %-5s / %-7s | %5s / %-7s\n' "$round" "$tCpu" "$gCpu" \
    "$tUp" "$gUp" "$sUp" "$gUp" "$tMiB" "$sMiB" "$gMiB" "$vDrag" "$gDrag"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
