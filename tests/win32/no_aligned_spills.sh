#!/usr/bin/env bash
# GCC for Windows keeps the stack 16-byte aligned but may spill 32- and
# 64-byte vectors with aligned moves, which fault there; the toolchain files
# have the assembler write every such move as the unaligned one. This checks
# that no aligned ymm or zmm move to or from the stack is left in a program.
# no_aligned_spills.sh OBJDUMP PROGRAM...
set -uo pipefail
objdump=$1
shift
status=0
for program in "$@"; do
  found=$("$objdump" -d "$program" |
    grep -E '\svmov(dqa(32|64)?|ap[sd])\s[^#]*[yz]mm[^#]*\((%rsp|%rbp|%esp|%ebp)' | head -5)
  if [ -n "$found" ]; then
    echo "aligned vector moves on the stack in $program:"
    echo "$found"
    status=1
  fi
done
exit $status
