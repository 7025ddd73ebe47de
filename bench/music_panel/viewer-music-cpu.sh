#!/usr/bin/env bash
# Processor time of the whole viewer showing the whole Earth: with the music player switched off,
# playing a 128 kb/s MP3 without its panel, and playing with the panel and spectrum bars.
#   bench/music_panel/viewer-music-cpu.sh [build-dir] [seconds]
# Runs under its own Xvfb, sound through SDL's disk driver into /dev/null (a real-time sink).
# Needs Xvfb, sox, lame and the generated data in data/. Not run by ctest.
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
top=$(cd "$(dirname "$0")/../.." && pwd)
viewer="$build/bin/veldaris"
writer="$build/bin/write-music-settings"
[ -x "$viewer" ] && [ -x "$writer" ] || { echo "build the veldaris and write-music-settings targets first" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v sox >/dev/null && command -v lame >/dev/null ||
  { echo "Xvfb, sox and lame are needed" >&2; exit 1; }
[ -f "$top/data/pack.dat" ] || { echo "no generated data in data/" >&2; exit 1; }

tmp=$(mktemp -d)
display=":$((70 + $$ % 20))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
sleep 1
sox -n -r 44100 -c 2 "$tmp/in.wav" synth $((seconds + 20)) sine 110-3520 pinknoise vol 0.4
lame --quiet -b 128 "$tmp/in.wav" "$tmp/bench.mp3"
hz=$(getconf CLK_TCK)

# The same number of frames with and without music: the drawing costs the same, so the
# difference in processor time is what the music player adds.
frames=$((seconds * 15))
run() {  # on|nopanel|off -> "cpu-seconds wall-seconds"
  dir="$tmp/$1"
  mkdir -p "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  for f in "$top"/data/*; do ln -s "$f" "$dir/"; done
  "$writer" "$dir/Veldaris.ini" "$1" "$tmp/bench.mp3"
  TIMEFORMAT='%U %S %R'
  { time (cd "$dir" && DISPLAY=$display XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime" \
      LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
      VELDARIS_FRAMES=$frames "$viewer" /t >/dev/null 2>&1); } 2>&1 | awk '{printf "%.2f %.2f", $1 + $2, $3}'
}

off=$(run off)
quiet=$(run nopanel)
on=$(run on)
echo "viewer, whole Earth, $frames frames (cpu s, wall s): without music $off, playing without the panel $quiet," \
  "playing with the panel $on"
echo "$off $quiet" | awk '{printf "the player alone costs %.2f%% of one core (extra cpu %.2f s over %.1f s)\n",
  ($3 - $1) / $4 * 100, $3 - $1, $4}'
echo "$off $on" | awk '{printf "player and panel cost %.2f%% of one core (extra cpu %.2f s over %.1f s)\n",
  ($3 - $1) / $4 * 100, $3 - $1, $4}'
