#!/usr/bin/env bash
# Set-up, build and start the program: installs what is missing, builds in
# Release and starts the window.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
nuvrel_setup

cmake --preset release >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/nuvrel ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to show the window on: use build/nuvrel-clues INPUT OUTPUT to work without one." >&2
    exit 1
  fi
  exec build/nuvrel
fi
exec build/nuvrel-clues --help
