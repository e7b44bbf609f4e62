#!/usr/bin/env bash
# A Windows program of ours runs from where it is unpacked, on Windows 7 and
# later: it imports only from the DLLs every Windows has (no run-time or
# threads DLL to ship beside it), and none of the functions those DLLs got
# after Windows 7 (the loader would refuse to start it there).
# stands_alone.sh OBJDUMP PROGRAM...
set -uo pipefail
objdump=$1
shift
system_dlls='^(kernel32|msvcrt|user32|gdi32|comctl32|advapi32|shell32|ole32|uxtheme)\.dll$'
newer='^(GetSystemTimePreciseAsFileTime|CreateFile2|WaitOnAddress|WakeByAddressSingle|WakeByAddressAll|GetCurrentThreadStackLimits|SetThreadDescription|GetThreadDescription|PrefetchVirtualMemory|GetDpiForWindow|GetDpiForSystem|SetProcessDpiAwarenessContext|SetThreadDpiAwarenessContext|AdjustWindowRectExForDpi|GetSystemMetricsForDpi)$'
status=0
for program in "$@"; do
  imports=$("$objdump" -p "$program") || { echo "cannot read $program"; exit 1; }
  dlls=$(grep -E '^\s*DLL Name:' <<<"$imports" | awk '{print tolower($3)}')
  if [ -z "$dlls" ]; then
    echo "no imports read from $program"
    status=1
  fi
  for dll in $dlls; do
    if ! grep -Eq "$system_dlls" <<<"$dll"; then
      echo "$program needs $dll beside it"
      status=1
    fi
  done
  # Import lines: hint, then the name.
  for name in $(awk 'NF == 3 && $2 ~ /^[0-9]+$/ {print $3}' <<<"$imports"); do
    if grep -Eq "$newer" <<<"$name"; then
      echo "$program imports $name, which Windows 7 does not have"
      status=1
    fi
  done
  echo "$program: $(echo $dlls)"
done
exit $status
