#!/usr/bin/env bash
# The Debian package end to end, as root on a Debian machine after scripts/test.sh: builds it,
# checks it with lintian, desktop-file-validate and appstreamcli, installs it, runs the viewer
# and the xscreensaver hack under a private Xvfb, checks where the state went and that nothing
# was written under /usr, checks that /uninstall deletes nothing, removes the package and checks
# that none of its files is left. Skips (exit 0) when not root.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: skipped (installing a package needs root)"
  exit 0
fi
fail() {
  echo "test-package: FAILED: $*" >&2
  exit 1
}
bash scripts/install-deps.sh >/dev/null

work=$(mktemp -d /tmp/veldaris-package-test.XXXXXX)
xvfb_pid="" others=()
cleanup() {
  for pid in "${others[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -z "${KEEP_PACKAGE_TEST:-}" ]; then rm -rf "$work"; else echo "test-package: left $work"; fi
}
trap cleanup EXIT

echo "--- build"
[ -d build ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
deb=$(cmake --build build --target deb | tail -n 1)
[ -f "$deb" ] || fail "no package made ($deb)"
echo "$deb"

echo "--- static checks"
out=$(desktop-file-validate packaging/org.tolvane.veldaris.desktop 2>&1) || true
[ -z "$out" ] || fail "desktop-file-validate: $out"
stage=$(dirname "$deb")/deb-stage
metainfo=$(find "$stage" -name '*.metainfo.xml')
out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
if grep -qE '^[EWI]:' <<<"$out"; then fail "appstreamcli validate: $out"; fi
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
if grep -q '^E:' "$work/lintian.txt"; then
  cat "$work/lintian.txt"
  fail "lintian reports errors"
fi
echo "lintian warnings and notes:"
sed 's/^/  /' "$work/lintian.txt"

echo "--- install"
dpkg -r veldaris >/dev/null 2>&1 || true
apt-get install -y -qq --no-install-recommends "$(readlink -f "$deb")" >/dev/null
files=$(dpkg -L veldaris)
[ -x /usr/bin/veldaris ] && [ -x /usr/libexec/xscreensaver/veldaris ] || fail "program or hack not installed"
desktop-file-validate /usr/share/applications/org.tolvane.veldaris.desktop || fail "installed menu entry"

for n in $(seq 110 119); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  break
done
[ -n "$xvfb_pid" ] || fail "no free X display"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy VELDARIS_FIXED_TIME=2026-06-21T12:00:00
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/elsewhere"
chmod 700 "$XDG_RUNTIME_DIR"
shots=${VELDARIS_PACKAGE_SHOTS:-$work}
mkdir -p "$shots"
since="$work/since"
touch "$since"
sleep 1

echo "--- viewer from another folder"
(cd "$work/elsewhere" && VELDARIS_FRAMES=40 VELDARIS_SCREENSHOT="$shots/package-viewer.png" \
  timeout 300 /usr/bin/veldaris /t) || fail "the viewer did not end cleanly"
[ -s "$shots/package-viewer.png" ] || fail "no screenshot of the viewer"
[ -f "$HOME/.local/state/veldaris/3dari.ini" ] || fail "3dari.ini is not in \$XDG_STATE_HOME/veldaris"
[ -f "$HOME/.config/Tolvane/Veldaris.conf" ] || fail "the registry is not in \$XDG_CONFIG_HOME/Tolvane"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files written in the starting folder: $(ls -A "$work/elsewhere")"
# Settings go beside the registry's files, never next to the program.
[ ! -e /usr/lib/veldaris/Veldaris.ini ] || fail "Veldaris.ini written into /usr/lib/veldaris"

echo "--- screensaver in a window made here, as xscreensaver starts it"
xlogo -geometry 800x600+0+0 &
others+=($!)
window=$(xdotool search --sync --onlyvisible --class xlogo | head -n 1)
[ -n "$window" ] || fail "no window for the screensaver"
(cd "$work/elsewhere" && XSCREENSAVER_WINDOW=$window VELDARIS_FRAMES=40 \
  VELDARIS_SCREENSHOT="$shots/package-saver-root.png" timeout 300 /usr/libexec/xscreensaver/veldaris --root) ||
  fail "the hack (--root) did not end cleanly"
(cd "$work/elsewhere" && VELDARIS_FRAMES=40 VELDARIS_SCREENSHOT="$shots/package-saver-window-id.png" \
  timeout 300 /usr/libexec/xscreensaver/veldaris -window-id "$window") ||
  fail "the hack (-window-id) did not end cleanly"
for shot in package-saver-root package-saver-window-id; do
  [ -s "$shots/$shot.png" ] || fail "no screenshot $shot"
  size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' \
    "$shots/$shot.png")
  [ "$size" = "800 600" ] || fail "$shot is $size, not the window's 800 600"
done

echo "--- /uninstall deletes nothing"
(cd "$work/elsewhere" && VELDARIS_NO_DIALOGS=1 timeout 60 /usr/bin/veldaris /uninstall) || fail "/uninstall"
while IFS= read -r f; do
  [ -e "$f" ] || fail "/uninstall removed $f"
done <<<"$files"

written=$(find /usr -xdev -newer "$since" ! -type d 2>/dev/null | head -n 20)
[ -z "$written" ] || fail "written under /usr: $written"

echo "--- remove"
dpkg -r veldaris >/dev/null
left=""
while IFS= read -r f; do
  [ -n "$f" ] && [ ! -d "$f" ] && [ -e "$f" ] && left+="$f "
done <<<"$files"
for d in /usr/lib/veldaris /usr/share/doc/veldaris; do [ -e "$d" ] && left+="$d "; done
[ -z "$left" ] || fail "left after dpkg -r: $left"
echo "test-package: passed"
