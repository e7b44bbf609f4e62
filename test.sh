#!/usr/bin/env bash
# Set-up, build and every test: installs what is missing, builds in Release,
# runs ctest, then builds the unit tests again with the address and
# undefined-behaviour sanitizers and runs them too.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
nuvrel_setup

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# The unit tests again under the address and undefined-behaviour sanitizers.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVREL_SANITIZE=ON -DNUVREL_GUI=OFF
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ctest --output-on-failure -j"$jobs")
