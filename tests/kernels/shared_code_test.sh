#!/usr/bin/env bash
# A kernel file is compiled with its instruction set's flags, so everything
# in it may use that set: its own functions, which run only once the set is
# chosen, but also any inline function or template from a shared header
# that it happens to emit. Those are weak symbols, and the linker keeps one
# copy of each for the whole program: if it kept the one made with AVX-512
# flags, a processor without AVX-512 would fault in, say, a string
# constructor. This check disassembles every function that a kernel object
# shares with the rest of the program (weak or global, not named for its
# set) and fails when one uses an instruction beyond the baseline.
#
# Usage: shared_code_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: shared_code_test.sh BUILD_DIR}

# Object files of kernel sources, and the word their own entries carry.
declare -A own=(
  [kernel_avx512.cpp.o]=Avx512
  [bmprows_avx2.cpp.o]=Avx2
  [bmprows_sse2.cpp.o]=Sse2
)
# Baseline x86-64 has SSE2: what goes beyond it is VEX/EVEX encoding (every
# mnemonic starting with v), mask registers, and the bit instructions of
# BMI, BMI2, LZCNT and POPCNT.
beyond='^(v[a-z0-9]+|k[a-z]+[bwdq]?|andn|bextr|blsi|blsmsk|blsr|bzhi|pdep|pext|rorx|sarx|shlx|shrx|mulx|lzcnt|tzcnt|popcnt)$'

checked=0
failed=0
for name in "${!own[@]}"; do
  while IFS= read -r object; do
    checked=$((checked + 1))
    # Shared functions: defined, weak (W) or global (T), not the set's own.
    while IFS= read -r symbol; do
      [ -n "$symbol" ] || continue
      bad=$(objdump -d --no-show-raw-insn "--disassemble=$symbol" "$object" |
        awk -F'\t' 'NF >= 2 {split($2, w, " "); print w[1]}' | grep -E "$beyond" | sort -u | tr '\n' ' ' || true)
      if [ -n "$bad" ]; then
        echo "FAIL: $(basename "$object"): shared function $(c++filt "$symbol") uses $bad"
        failed=$((failed + 1))
      fi
    done < <(nm --defined-only "$object" | awk '$2 == "W" || $2 == "T" {print $3}' |
      while read -r s; do c++filt "$s" | grep -q "${own[$name]}" || echo "$s"; done)
  done < <(find "$build" -name "$name")
done
if [ "$checked" -eq 0 ]; then
  echo "no kernel object files built here: nothing to check"
  exit 0
fi
echo "$checked kernel object files checked, $failed shared functions beyond the baseline"
[ "$failed" -eq 0 ]
