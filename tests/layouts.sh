# Sourced by the scripts that hold another build against the Linux one.
# seed_layouts LINUX_BUILD: checks that the Linux build's nuvrel-clues and
# fuzz_seeds are there, makes a work folder (removed at exit) and draws
# every layout's seed pictures into $work/layouts. Sets linux, seeds and
# work; returns 1, having said why, when it cannot.
seed_layouts() {
  linux=$1/nuvrel-clues
  seeds=$1/fuzz/fuzz_seeds
  local program
  for program in "$linux" "$seeds"; do
    if [ ! -x "$program" ]; then
      echo "no Linux build of $(basename "$program") at $program: build it first" >&2
      return 1
    fi
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/layouts"
  "$seeds" "$work/layouts" >/dev/null
}
