#!/usr/bin/env bash
# Installs the packages, builds the program, tools and tests into build/, and prepares the
# globe data in data/ (a no-op when it is up to date).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The data first: the installer the build makes carries it.
if [ -x tools/geodata/build-data.sh ]; then
  tools/geodata/build-data.sh data
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDARIS_WERROR="${VELDARIS_WERROR:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
