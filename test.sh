#!/usr/bin/env bash
# Set-up, build and every test: installs what is missing, builds in Release,
# runs ctest, then builds the unit tests again with the address and
# undefined-behaviour sanitizers and runs them too, then builds the Windows
# programs and runs their tests under Wine (NUVREL_WINDOWS=0 leaves them out).
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
nuvrel_setup

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake --preset release
cmake --build --preset release -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# The unit tests again under the address and undefined-behaviour sanitizers.
cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs")

# The Windows builds and their tests under Wine.
if [ "${NUVREL_WINDOWS:-1}" = 1 ]; then
  tools/windows.sh --test
fi
