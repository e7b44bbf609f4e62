#!/usr/bin/env bash
# The solver's benchmark: nuvrel-clues --check, end to end, on the puzzles
# nuvrel-bench-solver-cases draws.
#
#   bench/solver.sh [CASE...]
#
# Builds the tool and the puzzle maker in build-bench/ (or BUILD, configured
# with -DNUVREL_BENCH=ON), makes the puzzles in bench/out-solver/ (or OUT)
# unless they are there, and runs the check once on each (a case is a file
# name there, e.g. draw-1000.bmp): the verdict, probes, search steps, the
# time the tool reports, the wall time and the peak memory (/usr/bin/time).
# LIMIT sets the time limit in seconds (60). Figures and choices are in
# bench/SOLVER.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
out=${OUT:-$root/bench/out-solver}
limit=${LIMIT:-60}

if [ ! -x /usr/bin/time ]; then
  sudo=; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y time >/dev/null
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DNUVREL_GUI=OFF -DNUVREL_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target nuvrel-clues nuvrel-bench-solver-cases >/dev/null
tool=$build/nuvrel-clues

mkdir -p "$out"
stamp=$(cat "$root/bench/solvercases.cpp" | md5sum | cut -d' ' -f1)
if [ "$(cat "$out/stamp" 2>/dev/null)" != "$stamp" ]; then
  "$build/bench/nuvrel-bench-solver-cases" "$out"
  echo "$stamp" >"$out/stamp"
fi

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for size in 100 250 500 1000 2000 4000; do cases+=("draw-$size.bmp"); done
  for size in 25 50 100 250 500 1000; do cases+=("noise-$size.bmp"); done
  for size in 25 50 100; do cases+=("clues-noise-$size.nin"); done
  for file in "$out"/hard-*.nin; do [ -e "$file" ] && cases+=("$(basename "$file")"); done
fi

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %-22s %10s %10s %10s %9s %9s\n' case verdict probes steps "tool s" "wall s" "peak MiB"
for name in "${cases[@]}"; do
  report=$(mktemp)
  status=0
  /usr/bin/time -f '%e %M' -o "$report.time" "$tool" --check --time-limit "$limit" "$out/$name" \
    >"$report" || status=$?
  verdict=$(head -n 1 "$report")
  probes=$(sed -n 's/^probes: //p' "$report")
  steps=$(sed -n 's/^search steps: //p' "$report")
  seconds=$(sed -n 's/^time: \([0-9.]*\) s$/\1/p' "$report")
  read -r wall peak < <(tail -n 1 "$report.time")
  printf '%-22s %-22s %10s %10s %10s %9s %9d\n' "$name" "$verdict (exit $status)" "$probes" \
    "$steps" "$seconds" "$wall" $((peak / 1024))
  rm -f "$report" "$report.time"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
