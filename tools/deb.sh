#!/usr/bin/env bash
# Builds the Debian package dist/nuvrel_0.2_amd64.deb: a Release build of
# its own in build-deb/, hardened as Debian builds its packages, packed by
# CPack (dependencies found by dpkg-shlibdeps), then checked by lintian,
# whose errors fail the script.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
nuvrel_packages+=(lintian)
nuvrel_setup

cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DNUVREL_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now"
cmake --build build-deb -j"$(nproc)"
rm -rf build-deb/package
(cd build-deb && cpack -G DEB -B package)
mkdir -p dist
deb=dist/nuvrel_0.2_amd64.deb
mv build-deb/package/nuvrel_0.2_amd64.deb "$deb"
lintian --fail-on error --display-info "$deb"
echo "Made $deb"
