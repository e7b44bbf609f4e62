#!/usr/bin/env bash
# The fixer on line art (bench/lineart.py): drawings made in code, the icons
# of Debian's xbitmaps package and DejaVu glyphs at 32 to 64 pixels, each
# fixed keeping the look and with --fewest, each fix checked by the
# script's own line logic and its look measured again.
#
#   bench/lineart.sh [PREFIX...]     (e.g. icon- glyph-: only those pictures)
#
# Builds the tool in build-bench/ (or BUILD), installs xbitmaps and
# python3-pil when missing, writes the pictures and fixes into
# bench/out-lineart/ (or OUT) and prints a table a picture and a summary by
# kind. Figures are in bench/FIXER.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
out=${OUT:-$root/bench/out-lineart}

need=()
[ -d /usr/include/X11/bitmaps ] || need+=(xbitmaps)
/usr/bin/python3 -c 'import PIL' 2>/dev/null || need+=(python3-pil)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
if [ ${#need[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y "${need[@]}" >/dev/null
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DNUVREL_GUI=OFF -DNUVREL_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target nuvrel-clues >/dev/null
/usr/bin/python3 "$root/bench/lineart.py" --tool "$build/nuvrel-clues" --out "$out" "$@"
