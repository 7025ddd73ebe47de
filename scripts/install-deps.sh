#!/usr/bin/env bash
# Installs every Debian package the build, the data pipeline and the tests need.
# Safe to run repeatedly; needs root (or sudo).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  # toolchain and test frameworks
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format
  # platform layer
  qt6-base-dev libqt6opengl6-dev libsdl2-dev libjpeg62-turbo-dev libgl-dev libegl-dev
  libxcb1-dev libgl1-mesa-dri xvfb xauth x11-xserver-utils x11-apps xdotool fonts-liberation
  # audio fixtures and reference decoders
  lame twolame shineenc mjpegtools mpg123 madplay sox libsox-fmt-mp3 eyed3
  # data pipeline
  libnetcdf-dev libshp-dev nlohmann-json3-dev ca-certificates
  # misc
  python3 time desktop-file-utils
  # the Debian package and its checks (scripts/test-package.sh)
  dpkg-dev lintian appstream xdotool
)

command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
