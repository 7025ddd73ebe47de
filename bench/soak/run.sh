#!/usr/bin/env bash
# Memory soak: the screensaver (`veldaris /s`) with the music player going through a playlist,
# for a given time under an Xvfb, its resident memory, threads and descriptors sampled from /proc.
#   bench/soak/run.sh [build-dir] [minutes] [display] [out-dir]
# Defaults: build, 25 minutes, :41, a new folder under $TMPDIR. Sound goes through SDL's disk
# driver into /dev/null (plays in real time). MPEG files: $MPEG_FILES (default
# /work/shared/mpeg-conformance; linked, never copied) plus lame encodings made here.
# SOAK_HEAPTRACK=1 runs the program under heaptrack (slower; the profile lands in out-dir).
# Prints a line per sample and at the end the start, end and peak figures and the growth per
# hour over the first and the second half. Needs Xvfb, lame, python3 and the data in data/.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
minutes=${2:-25}
display=${3:-:41}
out=${4:-$(mktemp -d "${TMPDIR:-/tmp}/veldaris-soak-XXXXXX")}
mpeg=${MPEG_FILES:-/work/shared/mpeg-conformance}
viewer="$build/bin/veldaris"
writer="$build/bin/write-music-settings"
[ -x "$viewer" ] && [ -x "$writer" ] || { echo "build the veldaris and write-music-settings targets first" >&2; exit 1; }
[ -f "$top/data/pack.dat" ] || { echo "no generated data in data/" >&2; exit 1; }
mkdir -p "$out/run" "$out/config" "$out/runtime" "$out/music"
chmod 700 "$out/runtime"

xvfb=
if ! DISPLAY=$display xdpyinfo >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 2
fi
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# The playlist: the Layer III conformance streams (as .mp3 links) and three lame encodings of a
# two-minute sweep at different rates and modes.
for f in "$mpeg"/*.bit; do [ -f "$f" ] && ln -sf "$f" "$out/music/$(basename "${f%.bit}").mp3"; done
python3 - "$out/sweep.wav" <<'EOF'
import math, struct, sys, wave
rate, seconds = 44100, 120
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
    phase = 0.0
    frames = bytearray()
    for i in range(rate * seconds):
        phase += 2 * math.pi * (110 + 3000 * i / (rate * seconds)) / rate
        s = int(9000 * math.sin(phase))
        frames += struct.pack("<hh", s, -s)
    w.writeframes(bytes(frames))
EOF
lame --quiet -b 128 "$out/sweep.wav" "$out/music/sweep-cbr128.mp3"
lame --quiet -V 2 "$out/sweep.wav" "$out/music/sweep-vbr.mp3"
lame --quiet -m m -b 64 --resample 22.05 "$out/sweep.wav" "$out/music/sweep-mono22.mp3"
rm -f "$out/sweep.wav"
for f in "$top"/data/*; do ln -sf "$f" "$out/run/"; done
"$writer" "$out/run/Veldaris.ini" on "$out"/music/*.mp3

wrap=()
if [ "${SOAK_HEAPTRACK:-0}" = 1 ]; then
  wrap=(heaptrack -o "$out/heaptrack")
fi
(cd "$out/run" && exec env DISPLAY="$display" XDG_CONFIG_HOME="$out/config" XDG_STATE_HOME="$out/config" \
  XDG_RUNTIME_DIR="$out/runtime" LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 QT_QPA_PLATFORM=xcb \
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null nice -n 10 "${wrap[@]}" "$viewer" /s >"$out/program.log" 2>&1) &
pid=$!
sleep 3
# The program itself (under heaptrack it is a child of the wrapper): the process running its file.
prog=$pid
for candidate in $pid $(pgrep -P "$pid") $(for c in $(pgrep -P "$pid"); do pgrep -P "$c"; done); do
  [ "$(readlink "/proc/$candidate/exe" 2>/dev/null)" = "$viewer" ] && prog=$candidate && break
done

csv="$out/rss.csv"
echo "seconds,rss_kb,hwm_kb,threads,fds" >"$csv"
start=$(date +%s)
end=$((start + minutes * 60))
while [ "$(date +%s)" -lt "$end" ] && kill -0 "$prog" 2>/dev/null; do
  now=$(($(date +%s) - start))
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$prog/status")
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$prog/status")
  threads=$(awk '/^Threads/ {print $2}' "/proc/$prog/status")
  fds=$(ls "/proc/$prog/fd" | wc -l)
  echo "$now,$rss,$hwm,$threads,$fds" | tee -a "$csv"
  # The mappings after the warm-up and at each later sample: what grew shows in their difference.
  [ "$now" -ge 60 ] && [ ! -f "$out/smaps-start" ] && cp "/proc/$prog/smaps" "$out/smaps-start"
  cp "/proc/$prog/smaps" "$out/smaps-end" 2>/dev/null || true
  sleep 30
done
kill -0 "$prog" 2>/dev/null || echo "the program ended before the time was up (see $out/program.log)"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=

python3 - "$csv" <<'EOF'
import csv, sys
rows = [r for r in csv.DictReader(open(sys.argv[1]))]
if len(rows) < 4:
    sys.exit("too few samples")
t = [int(r["seconds"]) for r in rows]
rss = [int(r["rss_kb"]) / 1024 for r in rows]
def slope(a, b):  # least-squares MB per hour over samples a..b
    xs, ys = t[a:b], rss[a:b]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    den = sum((x - mx) ** 2 for x in xs) or 1
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den * 3600
warm = min(2, len(rows) - 2)  # the first minute fills caches
half = (len(rows) + warm) // 2
print(f"samples {len(rows)} over {t[-1] / 60:.1f} min; RSS start {rss[0]:.1f} MB, after 1 min {rss[warm]:.1f} MB,"
      f" end {rss[-1]:.1f} MB, peak {max(rss):.1f} MB, min after warm-up {min(rss[warm:]):.1f} MB")
print(f"growth: first half {slope(warm, half):+.2f} MB/h, second half {slope(half, len(rows)):+.2f} MB/h;"
      f" threads {rows[warm]['threads']} -> {rows[-1]['threads']}, descriptors {rows[warm]['fds']} -> {rows[-1]['fds']}")
EOF
# Mappings whose resident size changed between the warm-up and the end (KB).
if [ -f "$out/smaps-start" ] && [ -f "$out/smaps-end" ]; then
  python3 - "$out/smaps-start" "$out/smaps-end" <<'EOF'
import re, sys
def rss(path):
    maps, key = {}, None
    for line in open(path):
        m = re.match(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$", line)
        if m:
            key = (m.group(1), m.group(3) or "[anonymous]")
        elif line.startswith("Rss:") and key:
            maps[key] = int(line.split()[1])
    return maps
a, b = rss(sys.argv[1]), rss(sys.argv[2])
changes = sorted(((b.get(k, 0) - a.get(k, 0), k) for k in set(a) | set(b)), reverse=True)
print("mappings whose resident size changed after the warm-up:")
for d, (start, name) in [c for c in changes if c[0] != 0][:12]:
    print(f"  {d:+8d} KB  {start} {name}")
EOF
fi
echo "samples: $csv, program output: $out/program.log"
