#!/bin/sh
# The Debian package made from the build folder the other tests just ran
# against (cpack installs its programs as they are, no second build): it
# holds the files a desktop and Debian need, its dependencies were found in
# the programs, and the tool unpacked from it runs, and draws a sheet with
# the nuvrel-sheet unpacked with it.
# Usage: check_deb.sh BUILD_FOLDER
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$work/out/nuvrel_0.2_amd64.deb
[ -f "$deb" ] || { echo "no $deb"; ls "$work/out"; exit 1; }

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
status=0
for file in \
  ./usr/bin/nuvrel \
  ./usr/bin/nuvrel-clues \
  ./usr/libexec/nuvrel/nuvrel-sheet \
  ./usr/share/icons/hicolor/32x32/apps/nuvrel.png \
  ./usr/share/applications/nuvrel.desktop \
  ./usr/share/metainfo/nuvrel.metainfo.xml \
  ./usr/share/doc/nuvrel/copyright \
  ./usr/share/doc/nuvrel/changelog.gz; do
  grep -qx "$file" "$work/files" || { echo "missing from the package: $file"; status=1; }
done
# Manual pages kept anywhere in the project go in compressed.
for page in "$(dirname "$0")"/../../*/*.1; do
  [ -e "$page" ] || continue
  file=./usr/share/man/man1/$(basename "$page").gz
  grep -qx "$file" "$work/files" || { echo "missing from the package: $file"; status=1; }
done

# The libraries the programs link, as dpkg-shlibdeps found them (cairo in
# nuvrel-sheet: nuvrel-clues is linked statically).
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libcairo2 libqt6widgets6 fonts-dejavu-core; do
  case ", $depends," in
    *", $package "* | *", $package,"*) ;;
    *) echo "not in Depends ($depends): $package"; status=1 ;;
  esac
done

dpkg -x "$deb" "$work/root"
version=$("$work/root/usr/bin/nuvrel-clues" --version)
[ "$version" = "nuvrel-clues 0.2" ] || { echo "--version printed: $version"; status=1; }
: >"$work/empty.bmp"
"$work/root/usr/bin/nuvrel-clues" --format pdf "$work/empty.bmp" "$work/empty.pdf"
head -c 5 "$work/empty.pdf" | grep -qx "%PDF-" || { echo "no PDF made"; status=1; }
exit $status
