#!/usr/bin/env bash
# The web edition in Debian's Chromium, headless, driven by puppeteer-core (pinned by
# package-lock.json; it downloads no browser): web_test.mjs (or the SCRIPT named, such
# as touch_test.mjs) says what is checked.
#   test_web.sh SITE_FOLDER NATIVE_BUILD [SCRIPT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=$1
build=$2
script=${3:-web_test.mjs}
if [ ! -f "$site/index.html" ] || [ ! -f "$site/veldrune.wasm" ]; then
  echo "SKIPPED: no web edition in $site (make web builds it)"
  exit 77
fi
command -v chromium >/dev/null || { echo "FAIL: no chromium (bash scripts/setup.sh installs it)"; exit 1; }
command -v npm >/dev/null || { echo "FAIL: no npm (bash scripts/setup.sh installs it)"; exit 1; }
# The driver, installed from the lock file once (and again when the lock changes).
stamp="$here/node_modules/.veldrune-lock"
if [ ! -f "$stamp" ] || ! cmp -s "$here/package-lock.json" "$stamp"; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) >&2
  cp "$here/package-lock.json" "$stamp"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
node "$here/$script" "$site" "$build" "$tmp"
