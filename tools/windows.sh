#!/usr/bin/env bash
# The Windows programs (the window nuvrel.exe and the tool nuvrel-clues.exe):
# installs the cross compilers and Wine when missing, builds build-win32/
# (i686) and build-win64/ (x86_64) and packs
# dist/nuvrel-0.2-win32.zip and dist/nuvrel-0.2-win64.zip.
#   tools/windows.sh          build and pack
#   tools/windows.sh --test   also run the tests under Wine (64-bit always,
#                             32-bit where this machine runs 32-bit programs;
#                             the window's on a virtual X display)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
nuvrel_setup_windows

run_tests=0
[ "${1:-}" = "--test" ] && run_tests=1
jobs=${NUVREL_JOBS:-$(nproc)}
version=0.2

# Whether the 32-bit programs can run here: Wine's 32-bit loader is there and
# the kernel runs 32-bit code (some kernels are built without it, and Wine
# then fails with "Exec format error").
win32_runs() {
  if [ ! -x /usr/lib/wine/wine ]; then
    echo "no 32-bit Wine loader (/usr/lib/wine/wine, Debian's wine32:i386)"
    return 1
  fi
  if ! WINEPREFIX="$PWD/build-win32/wineprefix" WINEDEBUG=-all \
    /usr/lib/wine/wine cmd /c exit 0 >/dev/null 2>&1; then
    echo "this kernel does not run 32-bit programs"
    return 1
  fi
  return 0
}

for bits in 32 64; do
  if [ $bits = 32 ]; then toolchain=cmake/mingw-w64-i686.cmake; else toolchain=cmake/mingw-w64-x86_64.cmake; fi
  cmake -S . -B build-win$bits --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DNUVREL_GUI=ON -DNUVREL_FORM_TOOLKIT=win32 -DNUVREL_TESTS=ON -DNUVREL_LINUX_BUILD="$PWD/build" >/dev/null
  cmake --build build-win$bits -j"$jobs"
done

# The tests of one build under Wine. The build's Wine server is started
# first and kept for the whole run, the prefix's services brought up once
# before any test, and the server stopped after the last. A test that hangs
# is stopped after two minutes and tried again, at most twice: a fault of
# ours hangs every time.
wine_tests() {
  local build=$1 loader=$2
  local prefix=$PWD/$build/wineprefix
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  mkdir -p "$prefix"
  WINEPREFIX=$prefix "$wineserver" -p
  tools/wine-run.sh "$loader" "$prefix" cmd /c exit 0 >/dev/null 2>&1 || true
  local status=0
  (cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 120 --repeat after-timeout:3) || status=$?
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  return $status
}

if [ $run_tests = 1 ]; then
  wineserver=/usr/lib/wine/wineserver64
  wine_tests build-win64 wine64
  if why=$(win32_runs); then
    wine_tests build-win32 wine
  else
    echo "32-bit Windows tests skipped: $why"
  fi
fi

# The packages: the programs and a short read-me with Windows line ends.
mkdir -p dist
for bits in 32 64; do
  stage=$(mktemp -d)
  for program in nuvrel.exe nuvrel-clues.exe; do
    [ -f build-win$bits/$program ] && cp build-win$bits/$program "$stage/"
  done
  sed 's/$/\r/' >"$stage/README.txt" <<TEXT
Nuvrel $version for ${bits}-bit Windows (Windows 7 and later)

nuvrel.exe is the program's window: type the picture's name and the clue
file's name into its two boxes (they start as bitmap.bmp and noname.txt, in
the folder the program was started in) and press the start button. The
clue file is written; a failure is shown in an error box.

nuvrel-clues.exe does the same from the command line: it turns a
black-and-white BMP picture into the clues of a nonogram:

    nuvrel-clues.exe [--] INPUT OUTPUT

OUTPUT "-" writes the clues to standard output. nuvrel-clues.exe --help
tells more. The programs need nothing installed: unpack them and run them.
TEXT
  rm -f "dist/nuvrel-$version-win$bits.zip"
  (cd "$stage" && zip -q -X "$OLDPWD/dist/nuvrel-$version-win$bits.zip" ./*)
  rm -rf "$stage"
done

# A package unpacked into an empty folder runs in a Wine prefix of its own
# that has nothing else in it, and gives the Linux build's clues.
if [ $run_tests = 1 ]; then
  fresh=$(mktemp -d)
  unzip -q "dist/nuvrel-$version-win64.zip" -d "$fresh/unpacked"
  build/fuzz/fuzz_seeds "$fresh" >/dev/null
  picture=$fresh/rle8_2
  expected=$(build/nuvrel-clues "$picture" - | od -c)
  got=$(tools/wine-run.sh wine64 "$fresh/prefix" "$fresh/unpacked/nuvrel-clues.exe" "$picture" - | od -c)
  WINEPREFIX=$fresh/prefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$fresh"
  if [ "$expected" != "$got" ]; then
    echo "the unpacked 64-bit package in a fresh prefix did not give the Linux build's clues" >&2
    exit 1
  fi
  echo "the unpacked 64-bit package runs in a fresh prefix"
fi
ls -l dist/
