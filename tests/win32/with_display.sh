#!/usr/bin/env bash
# Runs a Windows program that shows windows under Wine, on a virtual X
# display of its own, for the Windows builds' window tests:
#   with_display.sh WINE-RUN KIND PREFIX PROGRAM ARGS...
# (tools/wine-run.sh's arguments after its own name). Wine's server and the
# desktop process it starts hold the display they began on, so they are
# ended, and waited for, before the display goes away; the prefix should be
# one that only window tests use, as nothing else in it survives. Exit
# status 125 (skipped) when there is no virtual display to be had.
set -uo pipefail
if [ "${1:-}" != --on-display ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "with_display.sh: no xvfb-run here (Debian's xvfb), cannot show windows" >&2
    exit 125
  fi
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --on-display "$@"
fi
shift
prefix=$3
"$@"
status=$?
for server in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver32; do
  if [ -x "$server" ]; then
    WINEPREFIX="$prefix" "$server" -k 2>/dev/null
    WINEPREFIX="$prefix" "$server" -w 2>/dev/null
    break
  fi
done
exit $status
