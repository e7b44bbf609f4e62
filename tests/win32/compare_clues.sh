#!/usr/bin/env bash
# nuvrel-clues.exe under Wine against the Linux build's nuvrel-clues, on
# pictures of every layout the reader knows, good and damaged: the same exit
# status, the same message, and the same clue bytes, both on standard output
# ("-": binary, no CR CR LF) and in a clue file. The pictures are the Linux
# build's seeds (fuzz_seeds: every layout, three small pictures each), five
# damaged copies of each layout's largest, and the public BMP suite when it
# is beside the project.
# compare_clues.sh LINUX_BUILD WINDOWS_CLUES SUITE_DIR EMULATOR...
set -uo pipefail
linux_build=$1
windows=$2
suite=$3
shift 3
emulator=("$@")
linux=$linux_build/nuvrel-clues
seeds=$linux_build/fuzz/fuzz_seeds
for program in "$linux" "$seeds"; do
  if [ ! -x "$program" ]; then
    echo "no Linux build of $(basename "$program") at $program: build it first" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/layouts"
"$seeds" "$work/layouts" >/dev/null || exit 1
for seed in "$work"/layouts/*; do
  mv "$seed" "$seed.bmp"
done
# Damaged: the largest picture of each layout cut inside its file header
# and one byte short of its end, with another signature, with a bit count of
# 7, and with a width that no memory holds.
patch() { # file offset bytes
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
for seed in "$work"/layouts/*_2.bmp; do
  base=${seed%.bmp}
  size=$(stat -c %s "$seed")
  head -c 10 "$seed" >"${base}_cut10.bmp"
  head -c $((size - 1)) "$seed" >"${base}_cut_end.bmp"
  cp "$seed" "${base}_signature.bmp" && patch "${base}_signature.bmp" 0 'XX'
  cp "$seed" "${base}_bits7.bmp" && patch "${base}_bits7.bmp" 28 '\x07\x00'
  cp "$seed" "${base}_wide.bmp" && patch "${base}_wide.bmp" 18 '\xff\xff\xff\x7f'
done
pictures=()
while IFS= read -r p; do pictures+=("$p"); done < <(find "$work/layouts" -name '*.bmp' | sort)
if [ -d "$suite" ]; then
  while IFS= read -r p; do pictures+=("$p"); done < <(find "$suite" -name '*.bmp' | sort)
else
  echo "the BMP suite is not at $suite: compared on the seeds alone"
fi
if [ ${#pictures[@]} -lt 100 ]; then
  echo "too few pictures: ${#pictures[@]}" >&2
  exit 1
fi
cd "$work" || exit 1
failed=0
compared=0
for picture in "${pictures[@]}"; do
  "$linux" "$picture" - >"$work/linux.out" 2>"$work/linux.err"
  linux_status=$?
  # The program never fails without a message: a failure without one is
  # Wine that could not start it (seen once in hundreds of runs on a loaded
  # machine), tried again, once, and said.
  for try in 1 2; do
    "${emulator[@]}" "$windows" "$picture" - >"$work/win.out" 2>"$work/win.err"
    win_status=$?
    [ $win_status -ne 0 ] && [ ! -s "$work/win.err" ] && [ $try = 1 ] || break
    echo "Wine did not run $picture (status $win_status): once more"
  done
  # Named with backslashes, the Windows way, for the file output.
  "${emulator[@]}" "$windows" "$picture" "Z:${work//\//\\}\\win.txt" >/dev/null 2>&1
  file_status=$?
  if [ $linux_status -ne $win_status ] || [ $linux_status -ne $file_status ] ||
    ! cmp -s "$work/linux.out" "$work/win.out" || ! cmp -s "$work/linux.err" "$work/win.err"; then
    echo "DIFFERS: $picture (status $linux_status, $win_status, $file_status)"
    head -c 300 "$work/linux.err" "$work/win.err"
    failed=$((failed + 1))
  elif [ $linux_status -eq 0 ] && ! cmp -s "$work/linux.out" "$work/win.txt"; then
    echo "CLUE FILE DIFFERS: $picture"
    failed=$((failed + 1))
  fi
  rm -f "$work/win.txt"
  compared=$((compared + 1))
done
echo "compared $compared pictures, $failed differ"
[ $failed -eq 0 ] && [ $compared -eq ${#pictures[@]} ]
