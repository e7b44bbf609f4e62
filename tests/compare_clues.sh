#!/usr/bin/env bash
# Another build's nuvrel-clues against the 64-bit Linux build's, on pictures
# of every layout the reader knows, good and damaged: the same exit status,
# the same message, and the same clue bytes, both on standard output ("-":
# binary, no CR CR LF) and in a clue file. The other build is a Windows one
# (run under Wine) or the 32-bit Linux one (natively, or under
# qemu-i386-static). The pictures are the Linux build's seeds (fuzz_seeds:
# every layout, three small pictures each), five damaged copies of each
# layout's largest, and the public BMP suite when it is beside the project.
# compare_clues.sh LINUX_BUILD OTHER_CLUES SUITE_DIR windows|posix [EMULATOR...]
# The fourth argument says how the other build names the clue file: a
# Windows name with backslashes, or the POSIX one.
set -uo pipefail
linux_build=$1
other=$2
suite=$3
names=$4
shift 4
emulator=("$@")
source "$(dirname "$0")/layouts.sh"
seed_layouts "$linux_build" || exit 1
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
case $names in
  windows) clue_file="Z:${work//\//\\}\\other.txt" ;;
  *) clue_file=$work/other.txt ;;
esac
cd "$work" || exit 1
failed=0
compared=0
for picture in "${pictures[@]}"; do
  "$linux" "$picture" - >"$work/linux.out" 2>"$work/linux.err"
  linux_status=$?
  # The program never fails without a message: a failure without one is
  # the emulator that could not start it (Wine, seen once in hundreds of
  # runs on a loaded machine), tried again, once, and said.
  for try in 1 2; do
    "${emulator[@]}" "$other" "$picture" - >"$work/other.out" 2>"$work/other.err"
    other_status=$?
    [ $other_status -ne 0 ] && [ ! -s "$work/other.err" ] && [ $try = 1 ] || break
    echo "the other build did not run on $picture (status $other_status): once more"
  done
  "${emulator[@]}" "$other" "$picture" "$clue_file" >/dev/null 2>&1
  file_status=$?
  if [ $linux_status -ne $other_status ] || [ $linux_status -ne $file_status ] ||
    ! cmp -s "$work/linux.out" "$work/other.out" || ! cmp -s "$work/linux.err" "$work/other.err"; then
    echo "DIFFERS: $picture (status $linux_status, $other_status, $file_status)"
    head -c 300 "$work/linux.err" "$work/other.err"
    failed=$((failed + 1))
  elif [ $linux_status -eq 0 ] && ! cmp -s "$work/linux.out" "$work/other.txt"; then
    echo "CLUE FILE DIFFERS: $picture"
    failed=$((failed + 1))
  fi
  rm -f "$work/other.txt"
  compared=$((compared + 1))
done
echo "compared $compared pictures, $failed differ"
[ $failed -eq 0 ] && [ $compared -eq ${#pictures[@]} ]
