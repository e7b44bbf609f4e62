#!/usr/bin/env bash
# Runs a Windows program under Wine for the Windows builds' tests (their
# CMAKE_CROSSCOMPILING_EMULATOR): wine-run.sh wine64|wine PREFIX PROGRAM ARGS...
# The prefix is the build folder's own, made once (under a lock, as ctest
# starts tests side by side), and Wine's own chatter is off so that the
# program's output is all there is. Exit status 125 when this machine has
# no Wine loader for the program: 64-bit programs run on Debian's 64-bit
# loader, 32-bit ones need the 32-bit one and a kernel that runs 32-bit code.
set -uo pipefail
kind=$1
export WINEPREFIX=$2
shift 2
case $kind in
  wine64) loader=/usr/lib/wine/wine64 ;;
  *) loader=/usr/lib/wine/wine ;;
esac
if [ ! -x "$loader" ]; then
  echo "wine-run.sh: no $loader here, cannot run $1" >&2
  exit 125
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A display only where one is set: the console programs need none.
[ -n "${DISPLAY:-}" ] || unset DISPLAY
wineserver_program() {
  local server
  for server in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver32; do
    [ -x "$server" ] && { echo "$server"; return; }
  done
  echo wineserver
}
mkdir -p "$WINEPREFIX"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$loader" wineboot -i >/dev/null 2>&1 9>&-
  fi
  # A server that outlives each program by a minute: started afresh for
  # every test, Wine takes seconds; kept, a fraction of one. Started without
  # the lock's descriptor, which it would hold for life. A server already
  # running (tools/windows.sh keeps one for a whole test run) is left be.
  # A new server's first program also starts Wine's own background
  # programs (services.exe and the rest), which keep the descriptors they
  # inherit as long as the server lives: a test's output pipe among them
  # would hold ctest waiting for its end. So they are started here, by a
  # program whose output goes nowhere.
  if "$(wineserver_program)" -p60 9>&- 2>/dev/null; then
    "$loader" cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
# A listing of a test program's tests lists and exits; seen, rarely, to hang
# under Wine after its last line, which would stop the whole test run. It
# has no effects, so it gets a minute and is tried again, at most twice.
case " $* " in
  *" --gtest_list_tests "*)
    for try in 1 2 3; do
      timeout --kill-after=5 60 "$loader" "$@" && exit 0
      status=$?
      [ $status = 124 ] || [ $status = 137 ] || exit $status
      echo "wine-run.sh: the listing hung, try $try of 3" >&2
    done
    exit 124
    ;;
esac
# Seen about once in a thousand runs on a loaded machine: Wine's loader
# returns without having run the program, which then says nothing at all.
# Our programs never end silently where a test waits for their words (the
# tests set NUVREL_WINE_EXPECTS_OUTPUT), nor fail without a message; such a
# run is tried again, at most twice, and noted in PREFIX.retries. The
# output is held until the program ends, standard output first.
held=$(mktemp -d)
trap 'rm -rf "$held"' EXIT
for try in 1 2 3; do
  "$loader" "$@" >"$held/out" 2>"$held/err"
  status=$?
  if [ -s "$held/out" ] || [ -s "$held/err" ] ||
    { [ $status = 0 ] && [ "${NUVREL_WINE_EXPECTS_OUTPUT:-0}" != 1 ]; } || [ $try = 3 ]; then
    break
  fi
  echo "$(date -u +%FT%TZ) status $status, no output, try $try: $*" >>"$WINEPREFIX.retries"
done
cat "$held/out"
cat "$held/err" >&2
exit $status
