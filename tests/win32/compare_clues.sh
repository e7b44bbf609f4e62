#!/usr/bin/env bash
# nuvrel-clues.exe under Wine against the Linux build's nuvrel-clues, on every
# picture of the suite (every layout the reader knows, good and damaged):
# the same exit status, the same message, and the same clue bytes, both on
# standard output ("-": binary, no CR CR LF) and in a clue file.
# compare_clues.sh LINUX_CLUES WINDOWS_CLUES SUITE_DIR EMULATOR...
set -uo pipefail
linux=$1
windows=$2
suite=$3
shift 3
emulator=("$@")
if [ ! -x "$linux" ]; then
  echo "no Linux build of nuvrel-clues at $linux: build it first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$suite" || exit 1
pictures=()
while IFS= read -r p; do pictures+=("$p"); done < <(find . -name '*.bmp' | sed 's|^\./||' | sort)
if [ ${#pictures[@]} -lt 10 ]; then
  echo "too few pictures found in $suite" >&2
  exit 1
fi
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
