#!/usr/bin/env bash
# The page: installs what is missing and builds the WebAssembly build into
# build-web/ (index.html and what it loads, and nuvrel-clues.js, the tool
# for Node). --serve then serves the page on 127.0.0.1 (port
# NUVREL_WEB_PORT, 8026 unless set); --test runs its tests: nuvrel-clues.js
# against the 64-bit Linux build's tool (build/, built first if missing),
# the JavaScript module under Node, and the page in headless chromium.
# tools/web.sh [--serve] [--test]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

serve=0
run_tests=0
for arg in "$@"; do
  case $arg in
    --serve) serve=1 ;;
    --test) run_tests=1 ;;
    *)
      echo "Usage: tools/web.sh [--serve] [--test]" >&2
      exit 2
      ;;
  esac
done

nuvrel_setup_web
jobs=$(nproc)
cmake --preset web >/dev/null
cmake --build --preset web -j"$jobs"
echo "the page: build-web/index.html; the tool under Node: node build-web/nuvrel-clues.js"

if [ $run_tests = 1 ]; then
  nuvrel_setup
  nuvrel_setup_web_tests
  if [ ! -x build/nuvrel-clues ] || [ ! -x build/fuzz/fuzz_seeds ]; then
    echo "web tests: no Linux build to compare with in build/: building it first"
    cmake --preset release >/dev/null
    cmake --build --preset release -j"$jobs" --target nuvrel-clues fuzz_seeds
  fi
  tests/web/run.sh "$PWD/build" "$PWD/build-web"
fi

if [ $serve = 1 ]; then
  port=${NUVREL_WEB_PORT:-8026}
  echo "serving build-web/ on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build-web "$port"
fi
