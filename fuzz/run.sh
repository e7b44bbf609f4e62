#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer under the address and
# undefined-behaviour sanitizers and runs every target for SECONDS seconds,
# the targets side by side. The corpus grows in fuzz/out/corpus-TARGET from
# seeds: the public BMP suite beside the project, the layouts the tests build
# and the saved regressions. Crashes land in fuzz/out/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS}

source tools/setup.sh
nuvrel_setup

cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target bmpreader_fuzz clues_fuzz solver_fuzz fixer_fuzz fuzz_seeds

mkdir -p fuzz/out/crashes fuzz/out/seeds
build-fuzz/fuzz/fuzz_seeds fuzz/out/seeds
suite=../shared/bmpsuite
pids=()
for target in bmpreader clues solver fixer; do
  corpus=fuzz/out/corpus-$target
  mkdir -p "$corpus"
  seeds=(fuzz/out/seeds fuzz/regressions)
  for sub in g q b; do [ -d "$suite/$sub" ] && seeds+=("$suite/$sub"); done
  # The clue target pays for every pixel twice over; smaller files keep its pace.
  max_len=65536
  [ "$target" = clues ] && max_len=8192
  dict=(-dict=fuzz/bmp.dict)
  [ "$target" = solver ] && dict=()
  [ "$target" = fixer ] && dict=()
  build-fuzz/fuzz/${target}_fuzz "$corpus" "${seeds[@]}" \
    "${dict[@]}" -max_total_time="$seconds" -max_len=$max_len -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=fuzz/out/crashes/$target- >fuzz/out/$target.log 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in bmpreader clues solver fixer; do
  echo "== $target"
  grep -E "(INITED|DONE) +cov|^stat::" fuzz/out/$target.log | tail -n 8 || true
done
ls fuzz/out/crashes
exit $status
