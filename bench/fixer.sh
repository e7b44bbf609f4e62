#!/usr/bin/env bash
# The fixer's benchmark: nuvrel-clues --fix, end to end, on the pictures
# nuvrel-bench-fixer-cases draws, with --fewest (the fewest changes, as
# these spoiled drawings are measured by), each fix checked again with --check.
#
#   bench/fixer.sh [CASE...]
#
# Builds the tool and the picture maker in build-bench/ (or BUILD, configured
# with -DNUVREL_BENCH=ON), makes the pictures in bench/out-fixer/ (or OUT)
# unless they are there, and fixes each (a case is a file name there, e.g.
# noise-30-1.bmp): a line a case with the first line of the report, the
# cells changed (against K, the cells that spoiled a drawing), the time the
# tool reports and whether --check calls the fix unique line-solvable; then
# a summary by K and by the size of the noise. LIMIT sets the time limit in
# seconds (10). Figures and choices are in bench/FIXER.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
out=${OUT:-$root/bench/out-fixer}
limit=${LIMIT:-10}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DNUVREL_GUI=OFF -DNUVREL_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target nuvrel-clues nuvrel-bench-fixer-cases >/dev/null
tool=$build/nuvrel-clues

mkdir -p "$out/fixed"
stamp=$(cat "$root/bench/fixercases.cpp" | md5sum | cut -d' ' -f1)
if [ "$(cat "$out/stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -f "$out"/*.bmp "$out/cases.txt"
  "$build/bench/nuvrel-bench-fixer-cases" "$out"
  echo "$stamp" >"$out/stamp"
fi

declare -A kind size_or_k plain
while read -r name what value flips; do
  kind[$name]=$what
  size_or_k[$name]=$value
  plain[$name]=$flips
done <"$out/cases.txt"
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  while read -r name _; do cases+=("$name"); done <"$out/cases.txt"
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %-10s %6s %8s %9s %s\n' case status "K or N" changed "tool s" check
for name in "${cases[@]}"; do
  fixed=$out/fixed/$name
  rm -f "$fixed"
  status=0
  report=$("$tool" --fix "$fixed" --fewest --quiet --time-limit "$limit" "$out/$name") || status=$?
  first=$(head -n 1 <<<"$report")
  changed=$(sed -n 's/^cells changed: //p' <<<"$report")
  seconds=$(sed -n 's/^time: \([0-9.]*\) s$/\1/p' <<<"$report")
  check=-
  if [ -f "$fixed" ]; then
    check=$("$tool" --check "$fixed" | head -n 1 | tr ' ' '_') || true
  fi
  printf '%-28s %-10s %6s %8s %9s %s\n' "$name" "${first// /_}" "${size_or_k[$name]}" \
    "${changed:--}" "$seconds" "$check"
  echo "${kind[$name]} ${size_or_k[$name]} ${first// /_} ${changed:--} $seconds $check" \
    "${plain[$name]}" >>"$results"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

# By K for spoiled drawings, by size for noise: cases, fixed and checked
# unique line-solvable (or already so), fixes of at most K changes and of
# fewer than K, the mean of the changes, the mean of the plain way's (random
# flips in the open part), the longest time.
awk '
  { group = $1 " " $2; cases[group]++
    ok = ($3 == "fixed" || $3 == "unchanged") && $6 == "unique_line-solvable"
    if (ok) { good[group]++; sum[group] += $4 }
    if (ok && $1 == "spoil" && $4 <= $2) within[group]++
    if (ok && $1 == "spoil" && $4 < $2) fewer[group]++
    if ($5 > longest[group]) longest[group] = $5
    flips[group] += $7 }
  END {
    printf "\n%-10s %6s %6s %9s %9s %9s %9s %9s\n", "group", "cases", "fixed", "at most K",
      "fewer", "mean", "random", "longest s"
    for (group in cases) {
      split(group, part, " ")
      spoil = part[1] == "spoil"
      printf "%-10s %6d %6d %9s %9s %9.2f %9.2f %9.3f\n", group, cases[group], good[group],
        spoil ? within[group] + 0 : "-", spoil ? fewer[group] + 0 : "-",
        good[group] ? sum[group] / good[group] : 0, flips[group] / cases[group], longest[group]
    }
  }' "$results" | { read -r blank; read -r header; echo; echo "$header"; sort -k1,1 -k2,2n; }
