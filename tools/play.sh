#!/usr/bin/env bash
# Builds the game into build/ and starts it: in a window when a display exists, otherwise the
# bundled tour in fast headless mode into demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja
cmake --build build --parallel "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/lullaby "$@"
fi
mkdir -p demo
build/lullaby --demo demo "$@"
echo "No display: the tour's screenshots and trace are in $(pwd)/demo"
