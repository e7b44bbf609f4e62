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
    -DNUVREL_GUI=ON -DNUVREL_TESTS=ON -DNUVREL_LINUX_CLUES="$PWD/build/nuvrel-clues" >/dev/null
  cmake --build build-win$bits -j"$jobs"
done

if [ $run_tests = 1 ]; then
  (cd build-win64 && ctest --output-on-failure -j"$jobs")
  if why=$(win32_runs); then
    (cd build-win32 && ctest --output-on-failure -j"$jobs")
  else
    echo "32-bit Windows tests skipped: $why"
  fi
  # The build folders' Wine servers go before the folders may.
  for bits in 32 64; do
    WINEPREFIX="$PWD/build-win$bits/wineprefix" wineserver -k 2>/dev/null || true
  done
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
ls -l dist/
