#!/usr/bin/env bash
# The WebAssembly build against the native one (build-bench/), on this
# machine: the clues of the 4000 x 4000 pictures (rgb24-4000, rle8-4000)
# with nuvrel-clues.js under Node against nuvrel-clues (best of RUNS wall
# times each, Node's start and the module's compilation included); the
# check of the published tournament puzzles (../shared/puzzles/tournament,
# read in place, skipped when missing), whose WebAssembly build runs the
# learning search alone on one thread, against nuvrel-bench-searches
# learning, the same search natively (the sums of the checks' own times,
# Node's start left out); and the size of what the page loads, gzip -9.
# Figures and what they mean are in bench/WEB.md.
# bench/web.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
limit=${TOURNAMENT_LIMIT:-20}
build=$root/build-bench
web=$root/build-web
out=$root/bench/out
tournament=${PUZZLES:-$root/../shared/puzzles}/tournament
cd "$root"
tools/web.sh >/dev/null
[ -f "$build/CMakeCache.txt" ] || cmake --preset bench >/dev/null
cmake --build "$build" -j"$(nproc)" --target nuvrel-clues nuvrel-bench-cases nuvrel-bench-searches >/dev/null
mkdir -p "$out"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

best() { # command... : the best wall time of $runs runs, in ms
  local best_ms=
  for _ in $(seq "$runs"); do
    local start end ms
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  done
  echo "$best_ms"
}

# "node ms": nuvrel-clues.js from its start; "module ms": the module's
# clues() once loaded and run once (bench/web_clues.mjs), as an open page.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-12s %10s %10s %6s %10s %6s\n' case "native ms" "node ms" ratio "module ms" ratio
for c in rgb24-4000 rle8-4000; do
  [ -f "$out/$c.bmp" ] || "$build/bench/nuvrel-bench-cases" "$out" "$c"
  native_ms=$(best "$build/nuvrel-clues" "$out/$c.bmp" "$out/web-native.txt")
  node_ms=$(best node "$web/nuvrel-clues.js" "$out/$c.bmp" "$out/web-node.txt")
  module_ms=$(node "$root/bench/web_clues.mjs" "$web" "$runs" "$out/$c.bmp")
  cmp -s "$out/web-native.txt" "$out/web-node.txt" || echo "$c: the clue files differ"
  printf '%-12s %10s %10s %6s %10s %6s\n' "$c" "$native_ms" "$node_ms" "$(ratio "$node_ms" "$native_ms")" \
    "$module_ms" "$(ratio "$module_ms" "$native_ms")"
done
rm -f "$out/web-native.txt" "$out/web-node.txt"

if [ -d "$tournament" ]; then
  mapfile -t puzzles < <(printf '%s\n' "$tournament"/*.non)
  native_s=$("$build/bench/nuvrel-bench-searches" learning "$limit" "${puzzles[@]}" |
    awk '{ s += $3 } END { printf "%.2f", s }')
  node_s=0
  differ=0
  for p in "${puzzles[@]}"; do
    report=$(node "$web/nuvrel-clues.js" --check --quiet --time-limit "$limit" "$p" || true)
    node_s=$(awk -v s="$node_s" -v t="$(sed -n 's/^time: \([0-9.]*\) s$/\1/p' <<<"$report")" \
      'BEGIN { printf "%.3f", s + t }')
  done
  echo "tournament (${#puzzles[@]} puzzles, learning search, one thread): native ${native_s} s," \
    "node ${node_s} s, ratio $(ratio "$node_s" "$native_s")"
else
  echo "tournament: skipped, no folder $tournament"
fi

page=(index.html page.css page.js drawing.js nuvrel.js worker.js offline.js nuvrel-core.js)
raw=0
packed=0
for f in "${page[@]}"; do
  raw=$((raw + $(stat -c %s "$web/$f")))
  packed=$((packed + $(gzip -9 -c "$web/$f" | wc -c)))
done
echo "the page's files: $raw bytes, $packed gzip -9 (nuvrel-core.js: the module inside, base64)"
