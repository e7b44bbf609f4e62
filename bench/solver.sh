#!/usr/bin/env bash
# The solver's benchmark: nuvrel-clues --check, end to end, on sets of
# puzzles, and the same clue-only puzzles through a SAT solver for reference.
#
#   bench/solver.sh [SET|CASE...]
#
# The sets: drawings, noise (pictures), clue-noise (noise as clues alone),
# hard (small puzzles with one solution that the solver works hard for),
# all drawn by nuvrel-bench-solver-cases; and two published sets read in
# place from ../shared/puzzles beside the repository (or PUZZLES), never
# copied, each skipped when its folder is missing: tournament (25 x 25
# contest puzzles) and survey (the 28 puzzles of a survey of solvers, with
# the best published time of each). A CASE is a file name of one of them
# (draw-1000.bmp, set2015-0047.non, webpbn-22336-gettys.nin); no argument
# runs every set.
#
# Builds the tool and the puzzle maker in build-bench/ (or BUILD, configured
# with -DNUVREL_BENCH=ON), makes the puzzles in bench/out-solver/ (or OUT)
# unless they are there, and runs the check once on each: the verdict,
# probes, search steps, the time the tool reports, the wall time and the
# peak memory (/usr/bin/time). Per set a summary: cases decided and
# unknown, total and worst wall time, peak memory, and for a published set
# how many verdicts differ from its verdicts.tsv; the tournament lists only
# its five slowest cases (VERBOSE=1: all of them).
#
# The reference (SAT=0 leaves it out): each clue-only puzzle (clue-noise,
# hard, tournament) through bench/sat_compare.py, which asks Debian's
# cadical (installed when missing) for a solution and then for another,
# the two calls sharing the case's limit; the same lines and summary, and
# how many of its verdicts differ from the check's.
#
# LIMIT sets the time limit of a case in seconds (60), TOURNAMENT_LIMIT
# that of a tournament puzzle (20), SURVEY_LIMIT that of a survey one (60).
# Figures and choices are in bench/SOLVER.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
out=${OUT:-$root/bench/out-solver}
puzzles=${PUZZLES:-$root/../shared/puzzles}
limit=${LIMIT:-60}
tournament_limit=${TOURNAMENT_LIMIT:-20}
survey_limit=${SURVEY_LIMIT:-60}
sat=${SAT:-1}
verbose=${VERBOSE:-0}
all_sets=(drawings noise clue-noise hard tournament survey)
published_sets=(tournament survey)

# need PROGRAM PACKAGE: installs the Debian package when PROGRAM is missing.
need() {
  if ! command -v "$1" >/dev/null; then
    local sudo=
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y "$2" >/dev/null
  fi
}

set_of() {
  case $1 in
    draw-*) echo drawings ;;
    noise-*) echo noise ;;
    clues-noise-*) echo clue-noise ;;
    hard-*) echo hard ;;
    *.non) echo tournament ;;
    webpbn-*.nin) echo survey ;;
    *) echo "solver.sh: no set or case named $1" >&2; exit 2 ;;
  esac
}

clue_only() {
  [ "$1" = clue-noise ] || [ "$1" = hard ] || published "$1"
}

published() {
  [[ " ${published_sets[*]} " == *" $1 "* ]]
}

# What to run: whole sets, or cases picked by name (grouped by their set).
declare -A wanted=() picked=()
if [ $# -eq 0 ]; then
  for set in "${all_sets[@]}"; do wanted[$set]=1; done
fi
for arg in "$@"; do
  if [[ " ${all_sets[*]} " == *" $arg "* ]]; then
    wanted[$arg]=1
  else
    set=$(set_of "$arg")
    picked[$set]+="$arg "
  fi
done

for set in "${published_sets[@]}"; do
  if [ -n "${wanted[$set]:-}${picked[$set]:-}" ] && [ ! -d "$puzzles/$set" ]; then
    echo "$set: skipped, no folder $puzzles/$set"
    unset "wanted[$set]" "picked[$set]"
  fi
done

need /usr/bin/time time
[ "$sat" = 0 ] || need cadical cadical
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DNUVREL_GUI=OFF -DNUVREL_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target nuvrel-clues nuvrel-bench-solver-cases >/dev/null
tool=$build/nuvrel-clues

# The drawn puzzles, made again when their maker changed.
drawn=0
for set in "${!wanted[@]}" "${!picked[@]}"; do published "$set" || drawn=1; done
if [ "$drawn" = 1 ]; then
  mkdir -p "$out"
  stamp=$(md5sum <"$root/bench/solvercases.cpp" | cut -d' ' -f1)
  if [ "$(cat "$out/stamp" 2>/dev/null)" != "$stamp" ]; then
    "$build/bench/nuvrel-bench-solver-cases" "$out"
    echo "$stamp" >"$out/stamp"
  fi
fi

# files_of SET: the set's puzzle files, one a line.
files_of() {
  local size file
  if [ -n "${picked[$1]:-}" ]; then
    for file in ${picked[$1]}; do
      if published "$1"; then echo "$puzzles/$1/$file"; else echo "$out/$file"; fi
    done
  fi
  [ -n "${wanted[$1]:-}" ] || return 0
  case $1 in
    drawings) for size in 100 250 500 1000 2000 4000; do echo "$out/draw-$size.bmp"; done ;;
    noise) for size in 25 50 100 250 500 1000; do echo "$out/noise-$size.bmp"; done ;;
    clue-noise) for size in 25 50 60 70 80 100; do echo "$out/clues-noise-$size.nin"; done ;;
    hard) for file in "$out"/hard-*.nin; do [ ! -e "$file" ] || echo "$file"; done ;;
    tournament) printf '%s\n' "$puzzles/tournament"/*.non ;;
    survey) printf '%s\n' "$puzzles/survey"/*.nin ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check_case FILE SECONDS, sat_case FILE SECONDS: a tab-separated line a
# case. The check's: name, verdict, exit status, probes, steps, tool s,
# wall s, peak KiB. The reference's: name, verdict, seconds of the two
# cadical calls, cadical's peak KiB.
check_case() {
  local file=$1 seconds=$2 report=$work/report status=0 wall peak
  /usr/bin/time -f '%e %M' -o "$report.time" "$tool" --check --quiet --time-limit "$seconds" \
    "$file" >"$report" || status=$?
  read -r wall peak < <(tail -n 1 "$report.time")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(basename "$file")" "$(head -n 1 "$report")" \
    "$status" "$(sed -n 's/^probes: //p' "$report")" "$(sed -n 's/^search steps: //p' "$report")" \
    "$(sed -n 's/^time: \([0-9.]*\) s$/\1/p' "$report")" "$wall" "$peak"
}

sat_case() {
  local file=$1 seconds=$2 report=$work/report status=0
  python3 "$root/bench/sat_compare.py" --limit "$seconds" "$file" >"$report" 2>&1 || status=$?
  [ "$status" = 0 ] || sed -i "1s/^/failed (exit $status): /" "$report"
  printf '%s\t%s\t%s\t%s\n' "$(basename "$file")" "$(head -n 1 "$report")" \
    "$(sed -n 's/^time: \([0-9.]*\) s$/\1/p' "$report")" \
    "$(sed -n 's/^peak memory: \([0-9]*\) KiB$/\1/p' "$report")"
}

check_head() {
  printf '%-22s %-22s %10s %10s %10s %9s %9s\n' case verdict probes steps "tool s" "wall s" "peak MiB"
}
check_line() {
  awk -F'\t' '{ printf "%-22s %-22s %10s %10s %10s %9s %9d\n", $1, $2 " (exit " $3 ")", $4, $5, $6, $7, $8 / 1024 }'
}
sat_head() {
  printf '%-22s %-22s %10s %9s\n' case verdict "SAT s" "peak MiB"
}
sat_line() {
  awk -F'\t' '{ printf "%-22s %-22s %10s %9d\n", $1, $2, $3, $4 / 1024 }'
}

# summary RESULTS TIME_FIELD PEAK_FIELD: cases decided and unknown, total
# and worst time, the peak memory.
summary() {
  awk -F'\t' -v t="$2" -v m="$3" '
    { cases++; total += $t; if ($m > peak) peak = $m }
    $2 ~ /^(unique|multiple|none)/ { decided++ }
    $2 == "unknown" { unknown++ }
    $t + 0 >= worst + 0 { worst = $t; slowest = $1 }
    END {
      printf "%d cases: %d decided, %d unknown", cases, decided, unknown
      if (cases > decided + unknown) printf ", %d failed", cases - decided - unknown
      printf "; total %.2f s, worst %.2f s (%s); peak %d MiB", total, worst, slowest, peak / 1024
    }' "$1"
}

# differ RESULTS KNOWN LABEL: how many verdicts of RESULTS differ from those
# of KNOWN (name, verdict lines), of the cases decided in both; "unique"
# matches either unique verdict.
differ() {
  awk -F'\t' -v label="$3" '
    function decided(v) { return v ~ /^(unique|multiple|none)/ }
    FILENAME == ARGV[1] { known[$1] = $2; next }
    decided($2) && decided(known[$1]) {
      compared++
      if (!($2 == known[$1] || ($2 ~ /^unique/ && known[$1] ~ /^unique/))) differ++
    }
    END { printf "; %d of %d verdicts differ from %s", differ, compared, label }' "$2" "$1"
}

# known_verdicts SET: a published set's verdicts.tsv as name, verdict lines
# keyed by file name (the survey's names lack the .nin).
known_verdicts() {
  awk -F'\t' -v ext="$([ "$1" = survey ] && echo .nin)" '
    NR == 1 || /^#/ { next }
    { print $1 ext "\t" $2 }' "$puzzles/$1/verdicts.tsv"
}

# A count of the cases done on a terminal, while a brief set runs.
progress() {
  if [ -t 2 ] && [ "$brief" = 1 ]; then printf '\r%s\033[K' "$1" >&2; fi
}

# run_cases KIND RESULTS TIME_FIELD: check_case or sat_case on each of the
# set's files into RESULTS with a line a case, or for a brief set the lines
# of the five slowest at the end.
run_cases() {
  local kind=$1 results=$2 field=$3 i
  [ "$brief" = 1 ] || "${kind}_head"
  : >"$results"
  for i in "${!files[@]}"; do
    progress "$i/${#files[@]}"
    "${kind}_case" "${files[$i]}" "$seconds" >>"$results"
    [ "$brief" = 1 ] || tail -n 1 "$results" | "${kind}_line"
  done
  progress ""
  if [ "$brief" = 1 ]; then
    echo "the five slowest:"
    "${kind}_head"
    # sed, not head, reads all that sort writes: no broken pipe under pipefail.
    sort -t$'\t' -k"$field,$field"gr "$results" | sed -n 1,5p | "${kind}_line"
  fi
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for set in "${all_sets[@]}"; do
  [ -n "${wanted[$set]:-}${picked[$set]:-}" ] || continue
  seconds=$limit
  [ "$set" = tournament ] && seconds=$tournament_limit
  [ "$set" = survey ] && seconds=$survey_limit
  mapfile -t files < <(files_of "$set")
  # The tournament is long: of its case lines only the five slowest.
  brief=0
  if [ "$set" = tournament ] && [ "$verbose" != 1 ]; then brief=1; fi

  echo
  echo "== $set: ${#files[@]} cases, limit $seconds s"
  run_cases check "$work/check" 7
  line="check: $(summary "$work/check" 7 8)"
  if published "$set"; then
    known_verdicts "$set" >"$work/verdicts"
    line+=$(differ "$work/check" "$work/verdicts" verdicts.tsv)
  fi
  echo "$line"

  if ! clue_only "$set" || [ "$sat" = 0 ]; then continue; fi
  echo "reference: cadical, a solution and then another"
  run_cases sat "$work/sat" 3
  line="cadical: $(summary "$work/sat" 3 4)"
  if published "$set"; then line+=$(differ "$work/sat" "$work/verdicts" verdicts.tsv); fi
  line+=$(differ "$work/sat" "$work/check" "the check's")
  echo "$line"
done
echo
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
