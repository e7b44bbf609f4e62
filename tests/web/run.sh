#!/usr/bin/env bash
# The WebAssembly build's tests, run by tools/web.sh --test:
# nuvrel-clues.js under Node against the Linux build's nuvrel-clues on every
# layout and damaged file, the JavaScript module under Node, and the page in
# headless chromium.
# run.sh LINUX_BUILD WEB_BUILD
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_build=$1
web_build=$2
failed=()

echo "== nuvrel-clues.js under Node against the Linux build"
"$here/../compare_clues.sh" "$linux_build" "$web_build/nuvrel-clues.js" \
  "$here/../../../shared/bmpsuite" posix node || failed+=(clues)

echo "== the JavaScript module under Node"
node "$here/module_test.mjs" "$linux_build" "$web_build" || failed+=(module)

echo "== the page in headless chromium"
# Debian's python3, which has Debian's selenium, whatever python3 is first
# on the path.
/usr/bin/python3 "$here/page_test.py" "$linux_build" "$web_build" || failed+=(page)

if [ ${#failed[@]} -ne 0 ]; then
  echo "web tests failed: ${failed[*]}"
  exit 1
fi
echo "web tests passed"
