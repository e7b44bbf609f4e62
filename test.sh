#!/usr/bin/env bash
# Set-up, build and every test: installs what is missing, builds in Release,
# runs ctest, then builds the unit tests again with the address and
# undefined-behaviour sanitizers and runs them too, then the 32-bit Linux
# build and its tests (natively, or under qemu-i386-static where the kernel
# runs no 32-bit programs), then builds the Windows programs and runs their
# tests under Wine (NUVREL_WINDOWS=0 leaves them out). The page's build and
# its tests run after the first build, whose tool they are compared with
# (NUVREL_WEB=0 leaves them out).
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
nuvrel_setup

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake --preset release
cmake --build --preset release -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# The page: the WebAssembly build, its nuvrel-clues.js against build/'s on
# every layout and damaged file, the JavaScript module under Node and the
# page in headless chromium (a few minutes, most of them Node starting once
# a picture). NUVREL_WEB=0 leaves them out.
if [ "${NUVREL_WEB:-1}" = 1 ]; then
  tools/web.sh --test
else
  echo "web build and tests: skipped (NUVREL_WEB=0)"
fi

# The unit tests again under the address and undefined-behaviour sanitizers.
cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs")

# The 32-bit build of the same sources (no window, no sheets) and its tests:
# the unit tests, the fuzz replays, and its nuvrel-clues against the 64-bit
# one's on every layout and damaged file.
cmake --preset i686
cmake --build --preset i686 -j"$jobs"
emulator=$(sed -n 's/^NUVREL_I686_EMULATOR:[A-Z]*=//p' build-i686/CMakeCache.txt)
if [ -n "$emulator" ]; then
  echo "32-bit tests: under $(basename "$emulator") (this kernel runs no 32-bit programs)"
else
  echo "32-bit tests: run natively"
fi
(cd build-i686 && ctest --output-on-failure -j"$jobs")

# The Windows builds and their tests under Wine.
if [ "${NUVREL_WINDOWS:-1}" = 1 ]; then
  tools/windows.sh --test
fi
