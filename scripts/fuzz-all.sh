#!/usr/bin/env bash
# Builds the libFuzzer targets (own build folder, clang++-14, -DVELDARIS_FUZZ=ON) and runs each
# for N minutes, one after the other on one core, seeded from the real files. Reports executions,
# coverage (cov: edges, ft: features) and crash files per target.
#
# usage: scripts/fuzz-all.sh [minutes per target] [target ...]   (default 2 minutes, all targets)
# environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_WORK (corpora, seeds, logs and
#   crash files; default $FUZZ_BUILD/fuzz-work), VELDARIS_DATA (generated globe data, default data/),
#   MPEG_FILES (folder of MP3/MP2 files, default /work/shared/mpeg-conformance),
#   VIEWER_STATE (a 3dari.ini the viewer wrote, added to the state seeds), FUZZ_JOBS (compile jobs, 2),
#   FUZZ_OPTIONS (more libFuzzer flags for every run, e.g. -max_len=65536).
# Corpora are kept between runs in $FUZZ_WORK/corpus/<target>; nothing here is committed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-2}"
shift || true
seconds="$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')"  # fractions of a minute work too
build="$(realpath -m "${FUZZ_BUILD:-$root/build-fuzz}")"
work="$(realpath -m "${FUZZ_WORK:-$build/fuzz-work}")"
data="$(realpath -m "${VELDARIS_DATA:-$root/data}")"
mpeg="${MPEG_FILES:-/work/shared/mpeg-conformance}"

all_targets=(
  scene_state_fuzz settings_records_fuzz globe_data_fuzz music_PlayerStagesFuzz setup_archive_fuzz
  scene_record_fuzz settings_file_fuzz pack_directory_fuzz jpeg_fuzz elevation_grid_fuzz
  mpeg_core_fuzz mpeg_header_fuzz music_TrackTagFuzz music_StringListFuzz music_BufferFuzz geodata_parsers_fuzz
)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

# --- build ----------------------------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDARIS_FUZZ=ON -DVELDARIS_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14
fi
nice -n 5 cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target "${targets[@]}" fuzz_seeds setup_archive_seed

# --- seeds ----------------------------------------------------------------------------------
seeds="$work/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$work/corpus" "$work/artifacts" "$work/logs"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

seed_dir() { mkdir -p "$seeds/$1" && echo "$seeds/$1"; }

# Scene state and settings files (shipped, written by the real parts, a settings file with
# themes) and the globe's data files out of the pack.
export ASAN_OPTIONS=detect_leaks=0  # for the seed makers; the fuzz runs below set their own
"$(find "$build" -name fuzz_seeds -type f -perm -u+x | head -1)" "$tmp/state" "$data/pack.dat" > /dev/null
[ -n "${VIEWER_STATE:-}" ] && [ -f "$VIEWER_STATE" ] && cp "$VIEWER_STATE" "$tmp/state/viewer-3dari.ini"
for t in scene_state_fuzz scene_record_fuzz; do cp "$tmp"/state/*3dari.ini "$(seed_dir $t)/"; done
for t in settings_records_fuzz settings_file_fuzz music_StringListFuzz; do cp "$tmp"/state/*Veldaris.ini "$(seed_dir $t)/"; done

# The globe's data files (first byte: which file), whole and cut short; the pictures; the
# beginnings of the pack and the grids.
d="$(seed_dir globe_data_fuzz)"
i=0
for f in country.bin site.bin CARTE.BIN2 CARTE.ZONES; do
  if [ -f "$tmp/state/$f" ]; then
    sel="$(printf '\\x%02x' $i)"
    { printf "$sel"; cat "$tmp/state/$f"; } > "$d/$f"
    { printf "$sel"; head -c 16384 "$tmp/state/$f"; } > "$d/$f.16k"
  fi
  i=$((i + 1))
done
cp "$tmp"/state/*.jpg "$(seed_dir jpeg_fuzz)/" 2> /dev/null || true
[ -f "$data/pack.dat" ] && head -c 65536 "$data/pack.dat" > "$(seed_dir pack_directory_fuzz)/pack.dat.64k"
for g in globe02048.lan globe16384.lan; do
  [ -f "$data/$g" ] && head -c 262144 "$data/$g" > "$(seed_dir elevation_grid_fuzz)/$g.256k"
done

# MPEG audio: the conformance streams (read in place, never copied into the tree) and short lame
# encodings; the core target's first byte picks its options.
mkdir -p "$tmp/mp3"
if command -v lame > /dev/null && command -v python3 > /dev/null; then
  python3 - "$tmp/tone.wav" << 'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", int(8000 * math.sin(i * 0.05)), int(6000 * math.sin(i * 0.031)))
                           for i in range(44100 // 2)))
EOF
  lame --quiet -b 128 "$tmp/tone.wav" "$tmp/mp3/lame-cbr.mp3" || true
  lame --quiet -V 4 --tt Title --ta Artist --add-id3v2 "$tmp/tone.wav" "$tmp/mp3/lame-vbr-tagged.mp3" || true
  lame --quiet -m m -b 32 --resample 22.05 "$tmp/tone.wav" "$tmp/mp3/lame-mono-22k.mp3" || true
fi
if [ -d "$mpeg" ]; then
  find "$mpeg" -maxdepth 1 \( -name '*.bit' -o -name '*.mp3' -o -name '*.mp2' \) -size -200k -exec cp {} "$tmp/mp3/" \;
fi
for t in music_PlayerStagesFuzz music_TrackTagFuzz mpeg_header_fuzz; do cp "$tmp"/mp3/* "$(seed_dir $t)/" 2> /dev/null || true; done
d="$(seed_dir mpeg_core_fuzz)"
for f in "$tmp"/mp3/*; do { printf '\x00'; head -c 65536 "$f"; } > "$d/$(basename "$f")"; done

# The installer's archive: its own build mode over a tree of the installation's files (the big
# data files cut short).
stage="$tmp/setup/Veldaris"
mkdir -p "$stage/docs"
head -c 65536 "$(find "$build" -name setup_archive_seed -type f -perm -u+x | head -1)" > "$stage/veldaris"
cp "$tmp"/state/shipped-Veldaris.ini "$stage/Veldaris.ini"
cp "$root/setup/readme.htm" "$stage/readme.htm"
cp "$root/tools/geodata/readme.txt" "$stage/docs/readme.txt"
for g in pack.dat globe16384.lan globe04096.oce; do [ -f "$data/$g" ] && head -c 8192 "$data/$g" > "$stage/$g"; done
"$(find "$build" -name setup_archive_seed -type f -perm -u+x | head -1)" "$tmp/setup" "$(seed_dir setup_archive_fuzz)/installer-archive"

# --- runs -----------------------------------------------------------------------------------
unset ASAN_OPTIONS
# Paths stay absolute: scene_state_fuzz changes the current folder once it has started.
summary="$work/summary.txt"
printf '%-24s %12s %8s %8s %8s  %s\n' target executions cov ft corpus crashes | tee "$summary"
for t in "${targets[@]}"; do
  exe="$(find "$build" -name "$t" -type f -perm -u+x | head -1)"
  if [ -z "$exe" ]; then
    echo "$t: not built" | tee -a "$summary"
    continue
  fi
  corpus="$work/corpus/$t"
  artifacts="$work/artifacts/$t"
  mkdir -p "$corpus" "$artifacts" "$seeds/$t"
  log="$work/logs/$t.log"
  touch "$log.start"
  # One process on one core, at the lowest priority: the machine is shared.
  (cd "$tmp" && VELDARIS_FUZZ_DATA="$data" nice -n 19 "$exe" -max_total_time="$seconds" -timeout=60 \
    -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$artifacts/" ${FUZZ_OPTIONS:-} "$corpus" "$seeds/$t" \
    > "$log" 2>&1) || true
  execs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1)"
  cov="$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<< "$last")"
  ft="$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<< "$last")"
  corp="$(sed -n 's/.*corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<< "$last")"
  crashes="$(find "$artifacts" -type f -newer "$log.start" | wc -l)"
  printf '%-24s %12s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$crashes" | tee -a "$summary"
  find "$artifacts" -type f -newer "$log.start" | sed 's/^/    /' | tee -a "$summary"
done
echo "logs: $work/logs, crash files: $work/artifacts, summary: $summary"
