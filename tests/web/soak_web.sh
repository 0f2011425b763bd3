#!/usr/bin/env bash
# The soak on the web edition (soak_web.mjs says what it checks), with SOAK_BUSY
# CPU-bound loops beside the browser all along.
#   soak_web.sh SECONDS SITE_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:?usage: soak_web.sh SECONDS SITE_FOLDER}
site=${2:?usage: soak_web.sh SECONDS SITE_FOLDER}
[ -f "$site/index.html" ] || { echo "FAIL: no web edition in $site (make web builds it)"; exit 1; }
command -v chromium >/dev/null || { echo "FAIL: no chromium (bash scripts/setup.sh installs it)"; exit 1; }
stamp="$here/node_modules/.veldrune-lock"
if [ ! -f "$stamp" ] || ! cmp -s "$here/package-lock.json" "$stamp"; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) >&2
  cp "$here/package-lock.json" "$stamp"
fi
busy=()
trap 'for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done' EXIT
for ((i = 0; i < ${SOAK_BUSY:-0}; i++)); do
  bash -c 'while :; do :; done' &
  busy+=($!)
done
node "$here/soak_web.mjs" "$site" "$seconds"
