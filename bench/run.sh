#!/usr/bin/env bash
# The speed and memory benchmark of the command-line tool.
#
#   bench/run.sh [--runs N] [--micro] [--remake] [CASE...]
#
# Builds the tool and the benchmark programs in build-bench/ (another build
# folder configured with -DNUVREL_BENCH=ON can be named in BUILD), makes the
# pictures and their reference clue texts in bench/out/ (or OUT) unless they
# are there already, and then for every case:
#   - runs the tool once and compares its clue file with the reference, byte
#     for byte; a case that differs is reported and not timed;
#   - times the floor: reading the picture (cat to /dev/null, from the page
#     cache) plus writing a file the size of the clue text (cat of the
#     reference to a fresh file), each the best of N runs;
#   - times the tool (INPUT to a fresh OUTPUT file), the best of N runs;
#   - measures its peak memory with /usr/bin/time -v;
#   - prints time, floor, ratio, peak memory and budget, and whether both are
#     within target: ratio <= 2.0, peak <= file + text + 1 bit a pixel + 64 MiB.
# Then the growth of time with pixels for the pairs of sizes, a soak run of
# many presses in one process over good and bad files (nuvrel-bench-soak:
# its memory must stay level), and with --micro the microbenchmarks of the
# steps (nuvrel-bench-micro). The machine's load average is printed before
# and after: other work on the machine makes every figure worse.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
out=${OUT:-$root/bench/out}
runs=5
micro=0
remake=0
cases=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --micro) micro=1; shift ;;
    --remake) remake=1; shift ;;
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) cases+=("$1"); shift ;;
  esac
done

if [ ! -x /usr/bin/time ]; then
  sudo=; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y time >/dev/null
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DNUVREL_GUI=OFF -DNUVREL_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target nuvrel-clues nuvrel-bench-cases nuvrel-bench-time \
  nuvrel-bench-micro nuvrel-bench-soak >/dev/null
tool=$build/nuvrel-clues
timer=$build/bench/nuvrel-bench-time
maker=$build/bench/nuvrel-bench-cases

mkdir -p "$out"
# The pictures are made again when the code that draws them changes.
stamp=$(cat "$root/bench/cases.cpp" | md5sum | cut -d' ' -f1)
if [ "$remake" = 1 ] || [ "$(cat "$out/stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -f "$out"/*.bmp "$out"/*.txt "$out/stamp"
fi
[ ${#cases[@]} -eq 0 ] && mapfile -t cases < <("$maker" --list | cut -d' ' -f1)
for c in "${cases[@]}"; do
  if [ ! -f "$out/$c.bmp" ] || [ ! -f "$out/$c.txt" ]; then
    echo "making $c ..." >&2
    "$maker" "$out" "$c"
  fi
done
echo "$stamp" > "$out/stamp"

declare -A seconds
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-12s %9s %9s %9s %6s %9s %9s  %s\n' case "time ms" "read ms" "write ms" ratio "peak MiB" "budget" verdict
for c in "${cases[@]}"; do
  read -r _ width height _ < <("$maker" --list | grep "^$c ")
  bmp=$out/$c.bmp
  ref=$out/$c.txt
  result=$out/$c.clues
  copy=$out/$c.copy
  cat "$bmp" "$ref" >/dev/null
  rm -f "$result"
  if ! "$tool" "$bmp" "$result" || ! cmp -s "$result" "$ref"; then
    printf '%-12s  DIFFERENT from the reference: not timed\n' "$c"
    continue
  fi
  read_s=$("$timer" "$runs" /dev/null - cat "$bmp")
  write_s=$("$timer" "$runs" "$copy" "$copy" cat "$ref")
  tool_s=$("$timer" "$runs" /dev/null "$result" "$tool" "$bmp" "$result")
  rm -f "$result"
  peak_kb=$(/usr/bin/time -v "$tool" "$bmp" "$result" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ {print $2}')
  rm -f "$result" "$copy"
  seconds[$c]=$tool_s
  file_bytes=$(stat -c %s "$bmp")
  text_bytes=$(stat -c %s "$ref")
  awk -v c="$c" -v t="$tool_s" -v r="$read_s" -v w="$write_s" -v peak="$peak_kb" \
      -v f="$file_bytes" -v x="$text_bytes" -v W="$width" -v H="$height" 'BEGIN {
    floor = r + w
    ratio = t / floor
    budget = (f + x + W * H / 8 + 64 * 1048576) / 1048576
    peak_mib = peak / 1024
    verdict = (ratio <= 2.0 ? "time ok" : "time OVER")
    verdict = verdict ", " (peak_mib <= budget ? "memory ok" : "memory OVER")
    printf "%-12s %9.1f %9.1f %9.1f %6.2f %9.1f %9.1f  %s\n", c, t * 1000, r * 1000, w * 1000,
           ratio, peak_mib, budget, verdict
  }'
done

# Four times the pixels should cost at most 4.4 times the time.
for pair in "rgb24-4000 rgb24-8000" "mono1-20000 mono1-40000"; do
  read -r small large <<<"$pair"
  if [ -n "${seconds[$small]:-}" ] && [ -n "${seconds[$large]:-}" ]; then
    awk -v s="${seconds[$small]}" -v l="${seconds[$large]}" -v a="$small" -v b="$large" 'BEGIN {
      g = l / s
      printf "growth %s -> %s (4x pixels): %.2fx time, %s\n", a, b, g, (g <= 4.4 ? "ok" : "OVER 4.4x")
    }'
  fi
done

if [ -f "$out/rgb24-4000.bmp" ] && [ -f "$out/rle8-4000.bmp" ] && [ -f "$out/mono1-20000.bmp" ]; then
  "$build/bench/nuvrel-bench-soak" "$out" 10 | tail -1
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$micro" = 1 ]; then
  NUVREL_BENCH_DIR=$out "$build/bench/nuvrel-bench-micro" --benchmark_min_time=0.5
fi
