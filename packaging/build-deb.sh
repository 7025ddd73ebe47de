#!/usr/bin/env bash
# Builds the Debian package from a staged tree with dpkg-deb. Called by the build's "deb"
# target (cmake --build build --target deb), which passes the version from project().
#   build-deb.sh VERSION PROGRAM DATA_DIR OUT_DIR
# Layout: program and data in /usr/lib/veldaris (read-only; the file "packaged" there makes
# the program keep its state under the user's XDG folders), /usr/bin/veldaris, the
# xscreensaver hack in /usr/libexec/xscreensaver with its description in
# /usr/share/xscreensaver/config, the menu entry, hicolor icons and AppStream metainfo.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 VERSION PROGRAM DATA_DIR OUT_DIR" >&2; exit 2; }
version=$1 program=$(realpath "$2") data=$(realpath "$3") out=$(realpath -m "$4")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
package=veldaris
id=org.tolvane.veldaris
arch=$(dpkg --print-architecture)
maintainer="Veldaris maintainers <maintainers@users.noreply.c-seed-77ea621f.example>"
for f in pack.dat globe16384.lan globe04096.oce; do
  [ -f "$data/$f" ] || { echo "build-deb: $data/$f is missing (tools/geodata/build-data.sh makes it)" >&2; exit 1; }
done

umask 022
stage="$out/deb-stage/${package}_${version}_${arch}"
rm -rf "$out/deb-stage"
mkdir -p "$stage/DEBIAN"
lib="$stage/usr/lib/$package"
share="$stage/usr/share"
doc="$share/doc/$package"
install -d "$lib" "$stage/usr/bin" "$stage/usr/libexec/xscreensaver" "$share/applications" "$share/metainfo" \
  "$share/xscreensaver/config" "$share/man/man1" "$doc"

strip --strip-unneeded --remove-section=.comment --remove-section=.note -o "$lib/veldaris" "$program"
chmod 0755 "$lib/veldaris"
for f in pack.dat globe16384.lan globe04096.oce; do install -m 0644 "$data/$f" "$lib/$f"; done
echo "$package" >"$lib/packaged"
chmod 0644 "$lib/packaged"
install -m 0755 "$here/veldaris.sh" "$stage/usr/bin/veldaris"
install -m 0755 "$here/xscreensaver-hack.sh" "$stage/usr/libexec/xscreensaver/veldaris"
install -m 0644 "$here/veldaris.xml" "$share/xscreensaver/config/veldaris.xml"
install -m 0644 "$here/$id.desktop" "$share/applications/$id.desktop"
gzip -9n -c "$here/veldaris.1" >"$share/man/man1/veldaris.1.gz"
python3 "$here/make-icons.py" icons "$here/globe.png" "$share/icons/hicolor" "$id"

# The release date is the last commit's, so the same tree gives the same package.
date=$(git -C "$source_dir" log -1 --format=%cs 2>/dev/null || date -u +%F)
stamp=$(git -C "$source_dir" log -1 --format=%cD 2>/dev/null || date -uR)
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$here/$id.metainfo.xml" >"$share/metainfo/$id.metainfo.xml"
bash "$here/copyright.sh" "$source_dir/LICENSES" >"$doc/copyright"
printf '%s (%s) unstable; urgency=medium\n\n  * Package built from the project tree.\n\n -- %s  %s\n' \
  "$package" "$version" "$maintainer" "$stamp" | gzip -9n >"$doc/changelog.gz"
find "$stage/usr" -type d -exec chmod 0755 {} +

# Depends: what the program links against, as dpkg-shlibdeps finds it (it wants a
# debian/control to read, so it runs in a scratch folder). The Qt platform plugin is loaded
# at run time, where no linker can see it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$scratch/debian/control"
(cd "$scratch" && dpkg-shlibdeps -O -e"$lib/veldaris" 2>"$scratch/shlibdeps.log") >"$scratch/substvars" ||
  { cat "$scratch/shlibdeps.log" >&2; exit 1; }
depends=$(sed -n 's/^shlibs:Depends=//p' "$scratch/substvars")
[ -n "$depends" ] || { echo "build-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
cat >"$stage/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends, qt6-qpa-plugins
Recommends: libgl1-mesa-dri
Suggests: xscreensaver
Section: education
Priority: optional
Description: desktop 3D globe of the Earth with a screensaver mode
 Veldaris shows the Earth as a lit, relief-shaded sphere to turn, zoom and
 tilt, with borders, lakes, a latitude and longitude grid, cities, the real
 boundary between day and night, stars, sun and moon. In-scene tools list
 cities and countries, measure distances and tell about each country; a
 built-in player plays MP3 files.
 .
 It also runs as an xscreensaver hack ("veldaris" in the programs list).
EOF
(cd "$stage" && find usr -type f -printf '%P\n' | LC_ALL=C sort | sed 's|^|usr/|' | xargs -d '\n' md5sum) \
  >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$out/${package}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
