#!/usr/bin/env bash
# nuvrel-clues.exe --check under Wine against the Linux build's: the same
# verdict and exit status on the largest picture of every layout (with its
# picture as the goal, and as clues alone in a .nin file the Linux build
# writes) and on clue-only noise of 10 x 10 to 25 x 25 made here, which
# needs probing and search. Which search decides first may differ between
# the two, so the counts and the solutions shown are not compared.
# compare_checks.sh LINUX_BUILD WINDOWS_CLUES EMULATOR...
set -uo pipefail
linux_build=$1
windows=$2
shift 2
emulator=("$@")
source "$(dirname "$0")/../layouts.sh"
seed_layouts "$linux_build" || exit 1
puzzles=()
for seed in "$work"/layouts/*_2; do
  mv "$seed" "$seed.bmp"
  "$linux" --format nin "$seed.bmp" "$seed.nin" 2>/dev/null || continue
  puzzles+=("$seed.bmp" "$seed.nin")
done
# Noise as clues alone: each cell black with chance 1/2, the runs of each
# row, then of each column.
for size in 10 15 20 25; do
  for seed in 1 2 3; do
    awk -v n=$size -v seed=$seed 'BEGIN {
      srand(seed * 100 + n)
      for (y = 0; y < n; y++) for (x = 0; x < n; x++) cell[y, x] = rand() < 0.5
      print n, n
      for (y = 0; y < n; y++) { line = ""; run = 0
        for (x = 0; x <= n; x++) {
          if (x < n && cell[y, x]) run++
          else if (run) { line = line (line == "" ? "" : " ") run; run = 0 }
        }
        print (line == "" ? "0" : line) }
      for (x = 0; x < n; x++) { line = ""; run = 0
        for (y = 0; y <= n; y++) {
          if (y < n && cell[y, x]) run++
          else if (run) { line = line (line == "" ? "" : " ") run; run = 0 }
        }
        print (line == "" ? "0" : line) }
    }' >"$work/noise-$size-$seed.nin"
    puzzles+=("$work/noise-$size-$seed.nin")
  done
done
if [ ${#puzzles[@]} -lt 60 ]; then
  echo "too few puzzles: ${#puzzles[@]}" >&2
  exit 1
fi
cd "$work" || exit 1
failed=0
for puzzle in "${puzzles[@]}"; do
  "$linux" --check --time-limit 30 "$puzzle" >"$work/linux.out" 2>&1
  linux_status=$?
  linux_verdict=$(head -n 1 "$work/linux.out")
  "${emulator[@]}" "$windows" --check --time-limit 30 "$puzzle" >"$work/win.out" 2>&1
  win_status=$?
  win_verdict=$(head -n 1 "$work/win.out")
  if [ "$linux_verdict" != "$win_verdict" ] || [ $linux_status -ne $win_status ]; then
    echo "DIFFERS: $puzzle: $linux_verdict ($linux_status) against $win_verdict ($win_status)"
    failed=$((failed + 1))
  fi
done
echo "compared ${#puzzles[@]} checks, $failed differ"
[ $failed -eq 0 ]
