#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing. Sourced by run.sh and test.sh.
set -euo pipefail

# g++-multilib builds the 32-bit Linux build (gcc -m32, build-i686/), and
# qemu-user-static runs its programs where the kernel runs no 32-bit ones.
nuvrel_packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  libcairo2-dev fonts-dejavu-core
  poppler-utils libxml2-utils
  g++-multilib qemu-user-static
)

# The Windows builds' own: the cross compilers (the -posix thread variants,
# for std::thread), Wine's 64-bit loader, a virtual X display for the
# window's tests, zip for the packages and unzip to try them. Only
# tools/windows.sh asks for them, so the Linux build does not pay for them.
nuvrel_windows_packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64
  xvfb xauth
  zip unzip
)

# The page's: Debian's emscripten (em++ 3.1.6), and for its tests Debian's
# chromium driven headless through chromium-driver by python3-selenium.
# Only tools/web.sh asks for them.
nuvrel_web_packages=(emscripten)
nuvrel_web_test_packages=(chromium chromium-driver python3-selenium)

nuvrel_setup() {
  nuvrel_install "${nuvrel_packages[@]}"
}

nuvrel_setup_windows() {
  nuvrel_install "${nuvrel_windows_packages[@]}"
}

nuvrel_setup_web() {
  nuvrel_install "${nuvrel_web_packages[@]}"
}

nuvrel_setup_web_tests() {
  nuvrel_install "${nuvrel_web_test_packages[@]}"
}

nuvrel_install() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
