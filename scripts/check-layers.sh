#!/usr/bin/env bash
# Layer check: fails when a tracked source includes something its layer may not (rules in check_layers.py).
set -euo pipefail
exec python3 "$(dirname "$0")/check_layers.py" "${1:-$(dirname "$0")/..}"
